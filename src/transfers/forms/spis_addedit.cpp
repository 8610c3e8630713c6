/*
 * Builds the header dialog of a transfer list and runs it modally. edit creates the model for the
 * given mode and the dialog over it; the constructor places the fields that DialogView supplies by
 * name, with accountGroup doing so for the two account blocks. On an OK, QueryUnload has the view
 * confirm the input, and a refusal keeps the dialog open.
 */
#include "transfers/forms/spis_addedit.h"

#include "transfers/dialogs/list_header_dialog.h"
#include "transfers/forms/dialog_view.h"
#include "ui/lookup/in_uo.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace remit {

namespace {

// One caption width for the sender lookup and the lookups of both account groups, so that their
// boxes line up.
constexpr int kLabel = 70;

} // namespace

spis_addedit::spis_addedit(const UiContext &context, aform *caller, ListHeaderDialogModel &model)
    : edit_form(context), m_view(new DialogView(*this, model))
{
    setObjectName(QStringLiteral("frmEditNewSpis"));
    auto *column = new QVBoxLayout(body());
    column->setContentsMargins(0, 0, 0, 0);

    auto *head = new QHBoxLayout;
    const struct {
        const char *box, *label;
        int width;
    } heads[] = {{"txtKod", "Номер списка", 80}, {"TxtKod1", "Пачка", 60}, {"TxtDate", "от", 90}};
    // The labels are Cyrillic text in UTF-8 and the field names plain ASCII, hence the two
    // conversions.
    for (const auto &h : heads) {
        head->addWidget(new QLabel(QString::fromUtf8(h.label)));
        QWidget *box = m_view->widget(QString::fromLatin1(h.box));
        box->setFixedWidth(h.width);
        head->addWidget(box);
    }
    head->addStretch(1);
    column->addLayout(head);

    auto *sender = new QGroupBox(QStringLiteral(" Отправитель "));
    auto *s = new QVBoxLayout(sender);
    in_uo *unn = m_view->lookup(QStringLiteral("SelUNN"));
    unn->lblName->setFixedWidth(kLabel);
    unn->txtUO->setFixedWidth(110);
    auto *unnRow = new QHBoxLayout;
    unnRow->addWidget(unn);
    unnRow->addStretch(1);
    unnRow->addWidget(m_view->widget(QStringLiteral("chkDog")));
    s->addLayout(unnRow);
    s->addWidget(m_view->widget(QStringLiteral("Txtbase2")));
    column->addWidget(sender);

    // The bank name boxes are Txtbase1 and Txtbase3; Txtbase2 is the sender's box above.
    column->addWidget(accountGroup(QStringLiteral(" Счет отправителя для перечисления перевода "), "selval", "SelSch",
                                   "SelBank", "Txtbase1"));
    column->addWidget(accountGroup(QStringLiteral(" Счет отправителя для перечисления тарифа "), "selval1", "SelSch1",
                                   "SelBank1", "Txtbase3"));
    column->addStretch(1);

    Init(caller);
    m_view->refresh();
    // The width is at least 620 and the height is the layout's: a hint of 540 by 400 gives 620 by
    // 400, one of 700 by 400 stays.
    resize(sizeHint().expandedTo(QSize(620, 0)));
}

QWidget *spis_addedit::accountGroup(const QString &title, const char *currency, const char *account, const char *bank,
                                    const char *bankName)
{
    auto *group = new QGroupBox(title);
    auto *g = new QGridLayout(group);
    g->setVerticalSpacing(3);
    int row = 0;
    for (const char *name : {currency, account, bank}) {
        in_uo *field = m_view->lookup(QString::fromLatin1(name));
        field->lblName->setFixedWidth(kLabel);
        auto *line = new QHBoxLayout;
        line->addWidget(field, name == currency ? 0 : 1);
        // Compares addresses, not text: the loop runs over the parameters themselves, so the
        // currency row is told by its pointer. It stays short, while account and bank stretch.
        if (name == currency) {
            // A numeric code of three digits.
            field->txtUO->setFixedWidth(70);
            line->addStretch(1);
        }
        g->addLayout(line, row++, 0, 1, 2);
    }
    // The three lookups took rows 0 to 2 across both columns, so `row` is 3 here.
    g->addWidget(new QLabel(QStringLiteral("Наименование банка")), row, 0);
    g->addWidget(m_view->widget(QString::fromLatin1(bankName)), row, 1);
    g->setColumnStretch(1, 1);
    return group;
}

bool spis_addedit::QueryUnload()
{
    if (!Response.logical())
        return true;
    if (m_view->confirm())
        return true;
    // Without this a refused OK would leave Response true, and a later close would be taken for an
    // OK again.
    Response = Value(false);
    return false;
}

bool spis_addedit::edit(const UiContext &context, aform *caller, TransferEnv &env, const QString &mode)
{
    // Must outlive the dialog, which holds a view over it; the order of these two lines ensures
    // that.
    ListHeaderDialogModel model(env, mode);
    spis_addedit dialog(context, caller, model);
    return dialog.run().logical();
}

} // namespace remit
