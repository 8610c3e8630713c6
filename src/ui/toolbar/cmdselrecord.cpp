/*
 * Builds a strip of four buttons that pass marking commands to the window's record marker. The
 * owner fills in the marker, cursor and field after construction; each click reads them afresh,
 * while Refresh() must be called for the buttons to follow a change in them.
 */
#include "ui/toolbar/cmdselrecord.h"

#include "platform/xbase/session/data_session.h"
#include "ui/controls/buttons.h"
#include "ui/toolbar/select_records.h"
#include "ui/window/anchoring.h"
#include "ui/window/baseform.h"

#include <QHBoxLayout>

namespace remit {

cmdselrecord::cmdselrecord(baseform *form, QWidget *parent) : QWidget(parent ? parent : form), m_form(form)
{
    declareAnchoring(this);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    struct SelectButton {
        const char *name;
        const char *picture;
        QString toolTip;
        int mode;
    };
    // The rows must keep the order of the Button enum, because button() indexes by it. The last
    // number is the select_records mode: 1 toggles the row, 2 marks all, 3 unmarks all, 4 inverts
    // all.
    const SelectButton selectButtons[] = {
        {"cmdSel", "bitmaps\\clip1.bmp", QStringLiteral("Выделить / снять (пробел)"), 1},
        {"cmdSelAll", "bitmaps\\clip2.bmp", QStringLiteral("Выделить все (+)"), 2},
        {"cmdUnSelAll", "bitmaps\\clip3.bmp", QStringLiteral("Не выделить ВСЕ (-)"), 3},
        {"cmdRevAll", "bitmaps\\clip4.bmp", QStringLiteral("Обратить (*)"), 4},
    };
    for (int i = 0; i < 4; ++i) {
        auto *b = new cmdformtoolbar(this);
        b->setObjectName(QString::fromLatin1(selectButtons[i].name));
        b->setPicture(QString::fromLatin1(selectButtons[i].picture));
        b->setToolTip(selectButtons[i].toolTip);
        layout->addWidget(b);
        m_buttons[i] = b;
        // Copied because the table is gone once the constructor returns, while the handler lives
        // on.
        const int mode = selectButtons[i].mode;
        connect(b, &QPushButton::clicked, this, [this, mode] {
            if (ClasSelLib)
                ClasSelLib->SelRec(FieldSel, mode, CursorForSel);
        });
    }
    layout->addStretch(1);
}

void cmdselrecord::Refresh()
{
    // Stays false if anything needed is absent, so an empty cursor disables all four.
    bool on = false;
    if (ClasSelLib && !FieldSel.isEmpty() && !CursorForSel.isEmpty()) {
        DataSession *session = m_form->session();
        WorkArea *area = session ? session->find(CursorForSel) : nullptr;
        on = area && !area->eof();
    }
    for (cmdformtoolbar *b : m_buttons)
        b->setEnabled(on);
}

} // namespace remit
