/*
 * Lays out the transfer dialog in code: a fixed column of common fields on the left, a two-page
 * recipient frame on the right and the message rows beneath. The DialogView supplies the input
 * controls by name, so the names used here have to match those the view and its model know. Both
 * recipient pages are built up front, and each refreshed signal brings the model's current page to
 * the front. An OK has to pass the view's confirm before the dialog closes, and edit wraps the
 * whole life of the model and the dialog in one call.
 */
#include "transfers/forms/per_addedit.h"

#include "transfers/dialogs/transfer_dialog.h"
#include "transfers/forms/dialog_view.h"
#include "ui/controls/page_frame.h"
#include "ui/lookup/in_uo.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QVBoxLayout>

#include <string_view>

namespace remit {

namespace {

// The width the labels of a column of look-ups take, so that their boxes line up.
constexpr int kLookupLabel = 120;

void lineUp(in_uo *field, int labelWidth = kLookupLabel)
{
    field->lblName->setFixedWidth(labelWidth);
}

} // namespace

per_addedit::per_addedit(const UiContext &context, aform *caller, TransferDialogModel &model)
    : edit_form(context), m_model(model), m_view(new DialogView(*this, model)), m_frames(new new_pageframe)
{
    setObjectName(QStringLiteral("frmEditNewPer"));
    auto *columns = new QHBoxLayout;
    columns->setContentsMargins(0, 0, 0, 0);
    // The common area has a fixed width and no stretch, so extra window width goes to the
    // recipient frame. Both get their parent widget when this layout is added to the body's layout
    // below.
    columns->addWidget(commonArea(), 0);

    auto *recipient = new QGroupBox(QStringLiteral(" Получатель "));
    recipient->setObjectName(QStringLiteral("Frames"));
    auto *inFrame = new QVBoxLayout(recipient);
    inFrame->setContentsMargins(4, 2, 4, 4);
    // Two pages without tabs: the recipient kind decides which is in front.
    m_frames->tabBar()->hide();
    m_frames->setDocumentMode(true);
    // Page 1 must be added first: the switch on refresh takes the tab index to be the page number
    // less one.
    for (int page : {1, 2}) {
        QWidget *p = recipientPage(page);
        m_frames->addTab(p, QStringLiteral("Page%1").arg(page));
    }
    inFrame->addWidget(m_frames);
    columns->addWidget(recipient, 1);

    // The local variable hides the method of the same name from here on, hence the explicit this.
    auto *body = new QVBoxLayout(this->body());
    body->setContentsMargins(0, 0, 0, 0);
    body->addLayout(columns);

    auto *message = new QGridLayout;
    message->setHorizontalSpacing(6);
    message->addWidget(new QLabel(QStringLiteral("Письменное сообщение")), 0, 0);
    message->addWidget(m_view->widget(QStringLiteral("Txtbase1")), 0, 1, 1, 3);
    message->addWidget(new QLabel(QStringLiteral("Назначение платежа")), 1, 0);
    message->addWidget(m_view->widget(QStringLiteral("Txtbase4")), 1, 1);
    message->addWidget(new QLabel(QStringLiteral("К-во слов")), 1, 2);
    QWidget *words = m_view->widget(QStringLiteral("Txtbase2"));
    words->setFixedWidth(80);
    // The cast is unchecked, so the control behind this name has to remain a QLineEdit.
    static_cast<QLineEdit *>(words)->setAlignment(Qt::AlignRight);
    message->addWidget(words, 1, 3);
    message->setColumnStretch(1, 1);
    body->addLayout(message);

    // The model counts pages from 1 and the tab widget from 0, so page 2 shows index 1. The
    // connection precedes the first refresh below, so that the dialog opens on the right page.
    connect(m_view, &DialogView::refreshed, this, [this] { m_frames->setCurrentIndex(m_model.page() - 1); });
    Init(caller);
    m_view->refresh();
    // The size hint is capped at 1010 by 700, so a large font cannot make the dialog open bigger
    // than that.
    resize(sizeHint().boundedTo(QSize(1010, 700)));
}

// Builds the left column from top to bottom: list, transfer, look-ups and flags. The widget is
// returned without a parent, and the layout the constructor puts it in takes it over.
QWidget *per_addedit::commonArea()
{
    auto *area = new QWidget;
    auto *column = new QVBoxLayout(area);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);

    auto *list = new QGroupBox(QStringLiteral(" Список "));
    auto *l = new QGridLayout(list);
    l->addWidget(new QLabel(QStringLiteral("№")), 0, 0);
    QWidget *number = m_view->widget(QStringLiteral("txtKod"));
    number->setFixedWidth(70);
    l->addWidget(number, 0, 1);
    l->addWidget(new QLabel(QStringLiteral("от")), 0, 2, Qt::AlignRight);
    QWidget *date = m_view->widget(QStringLiteral("TxtDate"));
    date->setFixedWidth(90);
    l->addWidget(date, 0, 3);
    l->addWidget(new QLabel(QStringLiteral("Отправитель")), 1, 0, 1, 2);
    l->addWidget(m_view->widget(QStringLiteral("Txtbase3")), 2, 0, 1, 4);
    l->setColumnStretch(2, 1);
    column->addWidget(list);

    auto *transfer = new QGroupBox(QStringLiteral(" Перевод "));
    auto *t = new QGridLayout(transfer);
    t->setVerticalSpacing(3);
    t->addWidget(new QLabel(QStringLiteral("№")), 0, 0);
    QWidget *transferNumber = m_view->widget(QStringLiteral("TxtKod1"));
    transferNumber->setFixedWidth(70);
    t->addWidget(transferNumber, 0, 1, Qt::AlignLeft);
    // One entry for each amount row: control name, caption and the name of its currency label. A
    // null currency means the row has no such label, and the loop tests for it before converting
    // the name.
    const struct {
        const char *box, *label, *currency;
    } sums[] = {{"TxtSum", "Сумма", "LabelBase6"},
                {"TxtTarif", "Сумма  платы", "LabelBase10"},
                {"TxtDopUsl", "Сумма  доп. услуг", nullptr},
                {"TxtNDS", "Сумма НДС", nullptr}};
    // Row 0 is taken by the transfer number.
    int row = 1;
    for (const auto &s : sums) {
        t->addWidget(new QLabel(QString::fromUtf8(s.label)), row, 0);
        QWidget *box = m_view->widget(QString::fromLatin1(s.box));
        box->setFixedWidth(140);
        t->addWidget(box, row, 1);
        if (s.currency)
            t->addWidget(m_view->label(QString::fromLatin1(s.currency)), row, 2);
        ++row;
    }
    t->setColumnStretch(2, 1);
    column->addWidget(transfer);

    for (const char *name : {"SelNapr", "SelKat", "SelUved"}) {
        in_uo *field = m_view->lookup(QString::fromLatin1(name));
        // Narrower labels than the default 120, as this column is only 380 pixels wide.
        lineUp(field, 90);
        column->addWidget(field);
    }

    auto *flags = new QGridLayout;
    flags->setVerticalSpacing(2);
    const char *boxes[] = {"chkDog", "chkDost", "chkPen", "chkAlim", "chkPerson", "chkRash"};
    // Fills three rows of two, left to right: index 3, for example, goes to row 1, column 1.
    for (int i = 0; i < 6; ++i)
        flags->addWidget(m_view->widget(QString::fromLatin1(boxes[i])), i / 2, i % 2);
    column->addLayout(flags);
    column->addStretch(1);
    area->setFixedWidth(380);
    return area;
}

// Adds the seven address rows that both recipient pages share, starting at `row`. `page` is the
// name prefix with its dot, such as "page1.", which keeps the controls of the two pages apart.
// `row` is passed by value, so the caller does not see how far it advanced.
void per_addedit::addressBlock(QGridLayout *grid, int row, const QString &page)
{
    const auto field = [&](const char *name) { return m_view->lookup(page + QString::fromLatin1(name)); };
    for (const char *name : {"SelInd", "SelCountry", "SelPunkt"}) {
        in_uo *f = field(name);
        lineUp(f);
        grid->addWidget(f, row++, 0, 1, 6);
    }
    grid->addWidget(new QLabel(QStringLiteral("Область,район")), row, 0);
    // The label and the box share a row, so the row number moves on only with the second of them.
    grid->addWidget(m_view->widget(page + QStringLiteral("TxtObl")), row++, 1, 1, 5);

    // The street type before the street, whose label is the type's name.
    in_uo *type = field("SelStreet");
    type->lblName->hide();
    // This fixes the whole look-up, not just its label: with the label hidden, the street type
    // takes about the width of the label column.
    type->setFixedWidth(kLookupLabel + 4);
    in_uo *street = field("SelStr");
    street->lblName->hide();
    auto *streetRow = new QHBoxLayout;
    streetRow->addWidget(type);
    streetRow->addWidget(m_view->label(page + QStringLiteral("Labelbase11"), QStringLiteral("улица")));
    streetRow->addWidget(street, 1);
    grid->addLayout(streetRow, row++, 0, 1, 6);

    const struct {
        const char *box, *label;
    } house[] = {{"TxtDom", "Дом"}, {"TxtKor", "Корп."}, {"TxtKv", "Квар."}};
    auto *houseRow = new QHBoxLayout;
    houseRow->setSpacing(6);
    for (const auto &h : house) {
        auto *label = new QLabel(QString::fromUtf8(h.label));
        // Comparing through string_view compares the characters, where two plain pointers would
        // compare addresses. The first label starts flush left; the others stand 8 pixels off the
        // box before them.
        label->setContentsMargins(h.box == std::string_view("TxtDom") ? 0 : 8, 0, 0, 0);
        houseRow->addWidget(label);
        QWidget *box = m_view->widget(page + QString::fromLatin1(h.box));
        box->setFixedWidth(70);
        houseRow->addWidget(box);
    }
    houseRow->addStretch(1);
    grid->addLayout(houseRow, row++, 0, 1, 6);
    grid->addWidget(new QLabel(QStringLiteral("Телефон")), row, 0);
    grid->addWidget(m_view->widget(page + QStringLiteral("Txttel")), row++, 1, 1, 3);
}

// Builds page 1 for a person (three name boxes and the sex) or, for any other number, the page of
// an organisation with its bank details. The shared address block follows, from row 4 on page 1
// and from row 6 on page 2.
QWidget *per_addedit::recipientPage(int page)
{
    auto *p = new apage;
    p->setObjectName(QStringLiteral("page%1").arg(page));
    const QString prefix = QStringLiteral("page%1.").arg(page);
    auto *grid = new QGridLayout(p);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setVerticalSpacing(3);
    // Gives plain labels the same column width as the look-ups' own labels, so the boxes of both
    // kinds begin at about the same place.
    grid->setColumnMinimumWidth(0, kLookupLabel);
    int row = 0;
    if (page == 1) {
        for (const auto &[box, label] :
             {std::pair{"TxtFam", "Фамилия"}, {"TxtName", "Имя"}, {"TxtName1", "Отчество"}}) {
            grid->addWidget(new QLabel(QString::fromUtf8(label)), row, 0);
            grid->addWidget(m_view->widget(prefix + QString::fromLatin1(box)), row++, 1, 1, 5);
        }
        in_uo *sex = m_view->lookup(prefix + QStringLiteral("SelPol"));
        lineUp(sex);
        grid->addWidget(sex, row++, 0, 1, 6);
    } else {
        grid->addWidget(new QLabel(QStringLiteral("Наименование организации")), row++, 0, 1, 6);
        grid->addWidget(m_view->widget(prefix + QStringLiteral("Txtbase5")), row++, 0, 1, 6);
        for (const char *name : {"SelUnn", "SelBank", "SelSch", "SelPlat"}) {
            in_uo *f = m_view->lookup(prefix + QString::fromLatin1(name));
            lineUp(f);
            grid->addWidget(f, row++, 0, 1, 6);
        }
        // An account of 28 characters is read whole.
        QLineEdit *account = m_view->lookup(prefix + QStringLiteral("SelSch"))->txtUO;
        // Measured from a sample text in the box's own font, so the minimum follows the font size;
        // 16 pixels are added around the text.
        account->setMinimumWidth(account->fontMetrics().horizontalAdvance(QStringLiteral("BY00WWWW0000000000000000000"))
                                 + 16);
    }
    addressBlock(grid, row, prefix);
    // rowCount is one past the last used row, 11 on page 1 and 13 on page 2. Stretching that empty
    // row pushes the fields to the top, and it spares this method from knowing how many rows
    // addressBlock added.
    grid->setRowStretch(grid->rowCount(), 1);
    grid->setColumnStretch(1, 1);
    return p;
}

// A false Response lets the dialog close unconfirmed; a true one needs a successful confirm.
bool per_addedit::QueryUnload()
{
    if (!Response.logical())
        return true;
    if (m_view->confirm())
        return true;
    // Withdraws the refused OK, so that it does not linger as the answer while the user goes on
    // editing.
    Response = Value(false);
    return false;
}

bool per_addedit::edit(const UiContext &context, aform *caller, TransferEnv &env, const QString &mode)
{
    // Declared before the dialog so that it is destroyed after it: the dialog and its view keep
    // references to this model.
    TransferDialogModel model(env, mode);
    per_addedit dialog(context, caller, model);
    return dialog.run().logical();
}

} // namespace remit
