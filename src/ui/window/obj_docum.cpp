/*
 * Takes a document window from opening to closing. The static open stores the caller's arguments
 * on the form first, because Init builds the caption and name from the number and Destroy needs
 * the object's row. Load copies the public period into the form; Destroy publishes that copy again
 * and gives the registry row back before the base class closes the window.
 */
#include "ui/window/obj_docum.h"

#include "platform/xbase/eval/vars.h"
#include "ui/window/document_registry.h"
#include "ui/window/documents.h"
#include "ui/window/pictures.h"

namespace remit {

namespace {

const QString kPeriodStart = QStringLiteral("mdatain");
const QString kPeriodEnd = QStringLiteral("mdataout");

// A missing variable or one of another type gives an invalid date, which Destroy then does not
// publish.
QDate dateOf(Vars *vars, const QString &name)
{
    if (!vars || !vars->exists(name))
        return {};
    const Value v = vars->value(name);
    return v.type() == Value::Type::Date ? v.date() : QDate();
}

} // namespace

obj_docum::obj_docum(const UiContext &context, QWidget *parent) : baseform(context, parent)
{
    setObjectName(QStringLiteral("obj_docum"));
    setCaption(QStringLiteral("Форма для документов-объектов"));
    Icon = QStringLiteral("bitmaps\\catalog.ico");
    setWindowIcon(pictureIcon(Icon));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
}

bool obj_docum::open(obj_docum *form, int lnIDObject, int lnNumber, int lnumpad, const QString &lpopup,
                     const Value &lnDK_ID, const Value &lnSTR_ID)
{
    form->DK_ID = lnDK_ID.isNumeric() ? int(lnDK_ID.number()) : -1;
    form->STR_ID = lnSTR_ID.isNumeric() ? int(lnSTR_ID.number()) : -1;
    form->m_number = lnNumber;
    form->IDObject = lnIDObject;
    return baseform::open(form, lnumpad, lpopup);
}

bool obj_docum::Load()
{
    if (!baseform::Load())
        return false;
    // The application object keeps no period of its own: the working period is the public pair.
    DateStart = dateOf(context().vars, kPeriodStart);
    DateEnd = dateOf(context().vars, kPeriodEnd);
    return true;
}

bool obj_docum::Init(int lnNumPad, const QString &lcPopUp)
{
    // Number 2 turns obj_docum into obj_docum2 and adds " Окно # 2" to the caption; zero leaves
    // both alone. Done before the base Init so that it already runs under the final name.
    if (m_number > 0) {
        setCaption(Caption() + QStringLiteral(" Окно # ") + QString::number(m_number));
        setObjectName(objectName() + QString::number(m_number));
    }
    return baseform::Init(lnNumPad, lcPopUp);
}

void obj_docum::Destroy()
{
    // Keeps a repeated call from publishing the period or releasing the row again.
    if (isDestroyed())
        return;
    if (Vars *vars = context().vars; vars && UpdateDate) {
        if (DateEnd.isValid())
            vars->setPublic(kPeriodEnd, Value(DateEnd));
        if (DateStart.isValid())
            vars->setPublic(kPeriodStart, Value(DateStart));
    }
    if (registry && IDObject > 0) {
        // Only a holder with ModeCreated set is detached; its pointer is cleared before the row is
        // released.
        if (documents *holder = registry->holder(IDObject); holder && holder->ModeCreated) {
            holder->Document = nullptr;
            registry->ReleaseDocum(IDObject);
        }
    }
    baseform::Destroy();
}

} // namespace remit
