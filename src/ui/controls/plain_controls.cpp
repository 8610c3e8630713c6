/*
 * Defines thin subclasses of toolkit widgets, several of which do no more than declare their
 * layout properties on construction. The option group does more: its radio buttons sit in a button
 * group under ids equal to their option values, so reading, setting and looking up an option all
 * go by id.
 */
#include "ui/controls/plain_controls.h"

#include "ui/window/anchoring.h"
#include "ui/window/pictures.h"

#include <QButtonGroup>
#include <QRadioButton>
#include <QVBoxLayout>

namespace remit {

vlbl::vlbl(QWidget *parent) : QLabel(QStringLiteral("Label1"), parent)
{
    declareAnchoring(this);
}

vtxt::vtxt(QWidget *parent) : QLineEdit(parent)
{
    declareAnchoring(this);
}

vcbo::vcbo(QWidget *parent) : QComboBox(parent)
{
    declareAnchoring(this);
}

vlst::vlst(QWidget *parent) : QListWidget(parent)
{
    declareAnchoring(this);
}

vspn::vspn(QWidget *parent) : QSpinBox(parent)
{
    declareAnchoring(this);
}

vcnt::vcnt(QWidget *parent) : QFrame(parent)
{
    declareAnchoring(this);
}

vimg::vimg(QWidget *parent) : QLabel(parent)
{
    declareAnchoring(this);
}

void vimg::setPicture(const QString &name)
{
    setPixmap(remit::picture(name));
}

aoptiongroup::aoptiongroup(QWidget *parent) : QFrame(parent), m_group(new QButtonGroup(this))
{
    auto *layout = new QVBoxLayout(this);
    for (int value = 1; value <= 2; ++value) {
        auto *option = new QRadioButton(QStringLiteral("Option%1").arg(value), this);
        // The id is the option's value; without an explicit one QButtonGroup would assign negative
        // ids.
        m_group->addButton(option, value);
        layout->addWidget(option);
    }
    setValue(1);
    // idClicked comes only from a click on a button, so a call to setValue changes the option
    // without emitting valueChanged.
    connect(m_group, &QButtonGroup::idClicked, this, &aoptiongroup::valueChanged);
}

int aoptiongroup::value() const
{
    return m_group->checkedId();
}

void aoptiongroup::setValue(int value)
{
    // A value with no button, such as 3, leaves the current choice alone. Checking one button
    // unchecks the other, since the group is exclusive.
    if (QAbstractButton *b = m_group->button(value))
        b->setChecked(true);
}

QRadioButton *aoptiongroup::option(int value) const
{
    return qobject_cast<QRadioButton *>(m_group->button(value));
}

baseshapes::baseshapes(QWidget *parent) : QFrame(parent)
{
    setFrameShape(QFrame::StyledPanel);
}

stbar::stbar(QWidget *parent) : QStatusBar(parent) {}

export_::export_(QWidget *parent) : QCheckBox(QStringLiteral("Check1"), parent) {}

} // namespace remit
