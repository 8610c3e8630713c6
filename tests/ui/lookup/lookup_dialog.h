#pragma once

#include "platform/xbase/session/data_session.h"
#include "ui/controls/txtbase.h"
#include "ui/lookup/in_uo.h"
#include "ui/window/edit_form.h"

#include <QFormLayout>
#include <QLabel>

namespace remit::test {

// An add/edit dialog with lookup fields, set up the way the program's dialogs set theirs: each field
// names a lookup cursor of the caller's session, its key and name variables, and hooks of the common
// form. A plain text box after the fields takes the focus when a field is left.
class lookup_dialog : public edit_form {
    Q_OBJECT
public:
    explicit lookup_dialog(const UiContext &context, QWidget *parent = nullptr)
        : edit_form(context, parent), other(new txtbase), m_form(new QFormLayout(body()))
    {
        setCaption(QStringLiteral("Редактирование счета"));
        other->setObjectName(QStringLiteral("txtNote"));
        m_form->setContentsMargins(4, 4, 4, 4);
        m_form->setVerticalSpacing(8);
    }

    // Adds `field` over `cursor`: the key variable `keyVar`, the box bound to `nameVar`.
    template<typename Field>
    Field *addField(const QString &cursor, const QString &keyVar, const QString &nameVar, const QString &caption,
                    const QString &captionSel)
    {
        auto *field = new Field;
        field->setObjectName(QStringLiteral("in") + keyVar);
        field->CursorUO = cursor;
        field->Tabl_Name = cursor;
        field->UO_ID_FIELD = keyVar;
        field->FIELD_STRING = QStringLiteral("Name");
        field->IsNeedCloseCursor = false;
        field->CaptionSel = captionSel;
        field->setCaption(caption);
        field->lblName->setFixedWidth(70);
        field->GetUO = [cursor](in_uo &f) {
            if (DataSession *s = f.session(); s && s->find(cursor)) {
                s->select(cursor);
                s->current().goTop();
            }
        };
        field->UpdateData = [keyVar, nameVar](in_uo &f) {
            f.setProperty("updates", f.property("updates").toInt() + 1);
            f.storeKeyAndName(keyVar, nameVar);
        };
        m_form->addRow(field);
        // Bound once it is inside the dialog, whose variables it reads.
        field->txtUO->setControlSource(nameVar);
        return field;
    }

    // Adds the text box after the fields (once).
    void finish()
    {
        if (!other->parentWidget())
            m_form->addRow(QStringLiteral("Примечание"), other);
    }

    txtbase *other;

private:
    QFormLayout *m_form;
};

} // namespace remit::test
