/*
 * Lets the user set the order, visibility, widths, heights, captions, fonts and totals of a grid's
 * columns. It edits the cursor named by list_column::alias(), one row per column, and not the grid
 * directly. The list box and m_inds run in parallel: position p holds a column's Column_Ind, and
 * that row's Column_Order is p + 1, so a move has to change all three. Field edits find their row
 * with toCurrentRow and are written at once, while the ticks stay in the list box until
 * QueryUnload copies them to Visible.
 */
#include "ui/grid/grid_property.h"

#include "core/app/prompter.h"
#include "platform/xbase/session/data_session.h"
#include "ui/controls/basecombobox.h"
#include "ui/controls/buttons.h"
#include "ui/controls/listboxcheck.h"
#include "ui/controls/plain_controls.h"
#include "ui/grid/rules/grid_column.h"
#include "ui/grid/rules/grid_list_column.h"
#include "ui/grid/smart_grid.h"
#include "ui/window/key_codes.h"
#include "ui/window/pictures.h"

#include <QCoreApplication>
#include <QFontDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace remit {

namespace {

// Runs parallel to Aggreg: the combo box shows the text at an index and the cursor stores the name
// at the same index, so "Сумма" at 1 stands for SUM. An entry added to one list must be added to
// the other at the same place.
const QStringList kShown = {QStringLiteral("   "),          QStringLiteral("Сумма"),  QStringLiteral("Среднее"),
                            QStringLiteral("Кол-во строк"), QStringLiteral("Миниум"), QStringLiteral("Максимум")};

// Bold 9 point Arial gives "Arial,9,B", bold italic ends in "BI", and a font with neither ends in
// "N".
QString fontText(const QString &name, int size, bool bold, bool italic)
{
    QString style;
    if (bold)
        style += u'B';
    if (italic)
        style += u'I';
    return QStringLiteral("%1,%2,%3").arg(name).arg(size).arg(style.isEmpty() ? QStringLiteral("N") : style);
}

// Takes and returns a font as text, so that FontPicker can be replaced without a dialog.
// Cancelling gives an empty text, which selectFont takes as no change.
QString platformFontPicker(QWidget *parent, const QString &current)
{
    const ColumnFont f = ColumnFont::parse(current, ColumnFont());
    QFont font(f.name, f.size);
    font.setBold(f.bold);
    font.setItalic(f.italic);
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, font, parent);
    if (!ok)
        return {};
    return ColumnFont{chosen.family(), chosen.pointSize(), chosen.bold(), chosen.italic()}.text();
}

// Made without a parent; the dialog's layout gives it one when it is added.
vspn *spinner(int low, int high)
{
    auto *s = new vspn;
    s->setRange(low, high);
    return s;
}

cmdformtoolbar *pictureButton(const QString &name, const QString &tip, const QString &stand = {})
{
    auto *b = new cmdformtoolbar;
    b->setPicture(name);
    // An installation without the picture still shows what the button does.
    if (!name.isEmpty() && picture(name).isNull())
        b->setText(stand);
    b->setToolTip(tip);
    return b;
}

} // namespace

// The names as the cursor's Aggregate field stores them; the first entry, three blanks, means no
// total.
const QStringList &grid_property::Aggreg()
{
    static const QStringList stored = {QStringLiteral("   "),   QStringLiteral("SUM"), QStringLiteral("AVG"),
                                       QStringLiteral("COUNT"), QStringLiteral("MIN"), QStringLiteral("MAX")};
    return stored;
}

// The order of the steps matters: the widgets are named and laid out, Init runs, the list and
// boxes are filled from the cursor, and the signals are connected last, so the first fill triggers
// no handler.
grid_property::grid_property(const UiContext &context, aform *caller, smart_grid &grid)
    : edit_form(context, caller ? caller->widget() : nullptr), lstSetColumns(new listboxcheck), cmdUp(new button),
      cmdDown(new button), cmdShow(new button), cmdHide(new button), spnWColumn(spinner(10, 2048)),
      spnHeaderHeight(spinner(18, 120)), spnRowHeight(spinner(15, 120)), cmbSelAggregat(new basecombobox),
      txtCaptionDefault(new vtxt), txtCaption(new vtxt),
      cmdCopyOrigCaption(pictureButton(QStringLiteral("bitmaps\\_add.bmp"),
                                       QStringLiteral("Восстановить оригинальный заголовок"), QStringLiteral("<"))),
      cmdCopyOrigCaptionAll(pictureButton(QStringLiteral("bitmaps\\_addall.bmp"),
                                          QStringLiteral("Восстановиить ВСЕ оригинальные заголовки"),
                                          QStringLiteral("<<"))),
      txtFont(new vtxt), cmdSelFont(pictureButton(QString(), QStringLiteral("Выбор шрифта колонки"))),
      edtTestFont(new QPlainTextEdit), cmdSetAllFont(pictureButton(QStringLiteral("bitmaps\\clip2.bmp"),
                                                                   QStringLiteral("Установить шрифт у ВСЕХ колонок"))),
      m_grid(grid)
{
    setObjectName(QStringLiteral("frmEditPropGrid"));
    FontPicker = [this](const QString &current) { return platformFontPicker(this, current); };
    const struct {
        QWidget *w;
        const char *name;
    } names[] = {{lstSetColumns, "lstSetColumns"},
                 {cmdUp, "cmdUp"},
                 {cmdDown, "cmdDown"},
                 {cmdShow, "cmdShow"},
                 {cmdHide, "cmdHide"},
                 {spnWColumn, "spnWColumn"},
                 {spnHeaderHeight, "spnHeaderHeight"},
                 {spnRowHeight, "spnRowHeight"},
                 {cmbSelAggregat, "cmbSelAggregat"},
                 {txtCaptionDefault, "txtCaptionDefault"},
                 {txtCaption, "txtCaption"},
                 {cmdCopyOrigCaption, "cmdCopyOrigCaption"},
                 {cmdCopyOrigCaptionAll, "cmdCopyOrigCaptionAll"},
                 {txtFont, "txtFont"},
                 {cmdSelFont, "cmdSelFont"},
                 {edtTestFont, "edtTestFont"},
                 {cmdSetAllFont, "cmdSetAllFont"}};
    for (const auto &n : names)
        n.w->setObjectName(QLatin1String(n.name));
    cmdUp->setText(QStringLiteral("Вверх"));
    cmdDown->setText(QStringLiteral("Вниз"));
    cmdShow->setText(QStringLiteral("Показать"));
    cmdHide->setText(QStringLiteral("Скрыть"));
    cmdSelFont->setText(QStringLiteral("..."));
    // With click focus only, the Tab key passes over these four buttons.
    for (QWidget *w : {static_cast<QWidget *>(cmdUp), static_cast<QWidget *>(cmdDown), static_cast<QWidget *>(cmdShow),
                       static_cast<QWidget *>(cmdHide)})
        w->setFocusPolicy(Qt::ClickFocus);
    cmbSelAggregat->addItems(kShown);
    txtCaptionDefault->setReadOnly(true);
    txtCaption->setMaxLength(30);
    txtFont->setReadOnly(true);
    edtTestFont->setPlainText(QStringLiteral("Съешь еще этих мягких французских булок, да выпей чаю. 1234567890"));
    lstSetColumns->click_or_dblclick = true;
    lstSetColumns->setMinimumWidth(180);
    lstSetColumns->setDragDropMode(QAbstractItemView::InternalMove);
    // Keys arrive at the list itself and mouse events at its viewport, so eventFilter has to watch
    // both.
    lstSetColumns->installEventFilter(this);
    lstSetColumns->viewport()->installEventFilter(this);

    auto *layout = new QGridLayout(body());
    auto *buttons = new QVBoxLayout;
    for (QWidget *b : {static_cast<QWidget *>(cmdUp), static_cast<QWidget *>(cmdDown), static_cast<QWidget *>(cmdShow),
                       static_cast<QWidget *>(cmdHide)})
        buttons->addWidget(b);
    buttons->addStretch(1);
    layout->addWidget(lstSetColumns, 0, 0, 9, 1);
    layout->addLayout(buttons, 0, 1, 9, 1);
    auto *main = new QLabel(QStringLiteral("Основные параметры"));
    layout->addWidget(main, 0, 2, 1, 3);
    // Places one line of the form: the label in column 2, the editor in column 3 and an optional
    // button in column 4.
    auto row = [&](int r, const QString &label, QWidget *w, QWidget *extra = nullptr) {
        layout->addWidget(new QLabel(label), r, 2);
        layout->addWidget(w, r, 3);
        if (extra)
            layout->addWidget(extra, r, 4);
    };
    row(1, QStringLiteral("Ширина столбца (точек):"), spnWColumn);
    row(2, QStringLiteral("Высота заголовка (точек):"), spnHeaderHeight);
    row(3, QStringLiteral("Высота строк (точек):"), spnRowHeight);
    row(4, QStringLiteral("Итоговая функция:"), cmbSelAggregat);
    row(5, QStringLiteral("Ориг.заголовок"), txtCaptionDefault, cmdCopyOrigCaptionAll);
    row(6, QStringLiteral("Заголовок"), txtCaption, cmdCopyOrigCaption);
    auto *fontRow = new QHBoxLayout;
    fontRow->addWidget(txtFont, 1);
    fontRow->addWidget(cmdSelFont);
    layout->addWidget(new QLabel(QStringLiteral("Шрифт")), 7, 2);
    layout->addLayout(fontRow, 7, 3);
    layout->addWidget(cmdSetAllFont, 7, 4);
    layout->addWidget(edtTestFont, 8, 2, 1, 3);

    Init(caller);
    setCaption(QStringLiteral("Установка опций таблицы"));

    // The list in display order: each item's text is the caption, its key the place.
    lstSetColumns->SrcAlias = list_column::alias();
    lstSetColumns->SrcField = QStringLiteral("Name_Column");
    lstSetColumns->KeyF = QStringLiteral("Column_Order");
    lstSetColumns->FieldReadOnly = QStringLiteral("IsNotHide");
    lstSetColumns->Init();
    WorkArea &l = list();
    const WorkArea::State saved = l.saveState();
    int n = 0;
    // The walk has to follow the display order, because the count n serves as the place of the
    // item to tick and the order of appending gives m_inds its positions. A hidden column still
    // gets its entry in m_inds but no tick.
    for (l.goTop(); !l.eof(); l.skip(1)) {
        ++n;
        m_inds << int(l.value(QStringLiteral("Column_Ind")).number());
        if (l.value(QStringLiteral("Visible")).logical())
            lstSetColumns->SetItem(Value(n));
    }
    l.restoreState(saved);
    l.goTop();
    const int header = int(l.value(QStringLiteral("HeaderHeight")).number());
    // The present height shows as it is, below the box's bound too, until the user changes it.
    spnHeaderHeight->setMinimum(qMin(18, header));
    // currentRowChanged is not connected yet, so the boxes are filled by the explicit call that
    // follows.
    lstSetColumns->setCurrentRow(0);
    fillFromCurrent();

    connect(lstSetColumns, &QListWidget::currentRowChanged, this, [this] {
        fillFromCurrent();
        Refresh();
    });
    connect(lstSetColumns->QListWidget::model(), &QAbstractItemModel::rowsMoved, this,
            [this](const QModelIndex &, int start, int, const QModelIndex &, int to) {
                // Qt reports the target as the row before which the item lands, counted before the
                // move. Dragging row 1 in front of row 4 gives start 1 and to 4, and the item ends
                // at 3; dragging row 3 up to 1 needs no correction.
                const int target = to > start ? to - 1 : to;
                m_inds.move(start, target);
                orderFollowsList();
                Refresh();
            });
    connect(cmdUp, &QPushButton::clicked, this, [this] { moveCurrent(-1); });
    connect(cmdDown, &QPushButton::clicked, this, [this] { moveCurrent(1); });
    connect(cmdShow, &QPushButton::clicked, this, [this] { toggleCurrent(); });
    connect(cmdHide, &QPushButton::clicked, this, [this] { toggleCurrent(); });
    connect(spnWColumn, &QSpinBox::valueChanged, this, [this](int v) {
        // setValue in fillFromCurrent raises this signal too; m_filling keeps such a fill from
        // being written back as if the user had typed it. The width belongs to the current column
        // alone.
        if (!m_filling && toCurrentRow())
            list().replace(QStringLiteral("WColumn"), Value(v));
    });
    connect(spnHeaderHeight, &QSpinBox::valueChanged, this, [this](int v) {
        if (m_filling)
            return;
        // With a stored height of 12 the box starts with a minimum of 12. The user's first step to
        // 13 sets the bound back to 18, which lifts the value to 18, so v has to be read again.
        // The flag is set first because that lift raises this signal once more.
        if (!m_headerTouched) {
            m_headerTouched = true;
            spnHeaderHeight->setMinimum(18);
            v = spnHeaderHeight->value();
        }
        // The header height is common to the whole grid, so it goes into every row. The saved
        // state brings the cursor back to where it was.
        WorkArea &l = list();
        const WorkArea::State s = l.saveState();
        for (l.goTop(); !l.eof(); l.skip(1))
            l.replace(QStringLiteral("HeaderHeight"), Value(v));
        l.restoreState(s);
    });
    connect(spnRowHeight, &QSpinBox::valueChanged, this, [this](int v) {
        if (m_filling)
            return;
        // Like the header height, the row height is one value for the grid and is repeated in all
        // rows.
        WorkArea &l = list();
        const WorkArea::State s = l.saveState();
        for (l.goTop(); !l.eof(); l.skip(1))
            l.replace(QStringLiteral("RowHeight"), Value(v));
        l.restoreState(s);
    });
    connect(cmbSelAggregat, &QComboBox::currentIndexChanged, this, [this](int i) {
        // The index is -1 when nothing is selected, and then nothing is stored. Otherwise it picks
        // the stored name: 2 writes AVG.
        if (!m_filling && i >= 0 && toCurrentRow())
            list().replace(QStringLiteral("Aggregate"), Value(Aggreg().value(i)));
    });
    connect(txtCaption, &QLineEdit::editingFinished, this, [this] { storeCaption(); });
    connect(cmdCopyOrigCaption, &QPushButton::clicked, this, [this] { copyOriginalCaption(); });
    connect(cmdCopyOrigCaptionAll, &QPushButton::clicked, this, [this] { copyAllOriginalCaptions(); });
    connect(cmdSelFont, &QPushButton::clicked, this, [this] { selectFont(); });
    connect(cmdSetAllFont, &QPushButton::clicked, this, [this] { setFontForAll(); });
    Refresh();
    resize(640, 380);
}

WorkArea &grid_property::list() const
{
    return session()->area(list_column::alias());
}

bool grid_property::runDialog()
{
    return run().logical();
}

// Moves the cursor to the row of the selected item and returns true; callers read and write that
// row straight afterwards. List rows count from 0 and Column_Order from 1, so item 0 is looked up
// as 1. On false the cursor may stand at the end, and no field may be used.
bool grid_property::toCurrentRow()
{
    const int row = lstSetColumns->currentRow();
    if (row < 0 || row >= m_inds.size())
        return false;
    WorkArea &l = list();
    for (l.goTop(); !l.eof(); l.skip(1)) {
        if (int(l.value(QStringLiteral("Column_Order")).number()) == row + 1)
            return true;
    }
    return false;
}

void grid_property::fillFromCurrent()
{
    // The setters below raise the change signals; while this flag is set the handlers for the
    // numbers and the total return without writing.
    m_filling = true;
    if (toCurrentRow()) {
        WorkArea &l = list();
        spnWColumn->setValue(int(l.value(QStringLiteral("WColumn")).number()));
        spnHeaderHeight->setValue(int(l.value(QStringLiteral("HeaderHeight")).number()));
        spnRowHeight->setValue(int(l.value(QStringLiteral("RowHeight")).number()));
        txtCaption->setText(l.value(QStringLiteral("Name_Column")).text().trimmed());
        txtCaptionDefault->setText(l.value(QStringLiteral("Caption_Default")).text().trimmed());
        // A blank Aggregate is trimmed to an empty text, which is not the stored three blanks, so
        // the search gives -1. qMax turns that, like an unknown name, into the first entry.
        const int function = int(Aggreg().indexOf(l.value(QStringLiteral("Aggregate")).text().trimmed().toUpper()));
        cmbSelAggregat->setCurrentIndex(qMax(0, function));
    }
    m_filling = false;
    ViewFont();
}

void grid_property::ViewFont()
{
    // Looks the row up again, as callers may have left the cursor elsewhere. Without a selected
    // column the font text is emptied and the sample keeps its font.
    if (!toCurrentRow()) {
        txtFont->clear();
        return;
    }
    WorkArea &l = list();
    const QString name = l.value(QStringLiteral("FontName")).text().trimmed();
    const int size = int(l.value(QStringLiteral("FontSize")).number());
    const bool bold = l.value(QStringLiteral("FontBold")).logical();
    const bool italic = l.value(QStringLiteral("FontItalic")).logical();
    txtFont->setText(fontText(name, size, bold, italic));
    // A column whose font may not be changed still shows it, but the picker button is off.
    cmdSelFont->setEnabled(l.value(QStringLiteral("FontChangeAllow")).logical());
    QFont font(name);
    font.setPointSize(qMax(1, size));
    font.setBold(bold);
    font.setItalic(italic);
    edtTestFont->setFont(font);
}

// Sets the four buttons from the selected item and the ticks. It has to run after a change of row,
// order or ticks, because toggleCurrent relies on the state of cmdHide.
void grid_property::Refresh()
{
    const int row = lstSetColumns->currentRow();
    const int count = lstSetColumns->count();
    const auto &marks = lstSetColumns->ItemSel();
    int ticked = 0;
    for (int i = 0; i < count && i < marks.size(); ++i)
        ticked += marks[i].checked == 1 ? 1 : 0;
    const bool isTicked = row >= 0 && row < marks.size() && marks[row].checked == 1;
    const bool readOnly = row >= 0 && row < marks.size() && marks[row].readOnly != 0;
    cmdUp->setEnabled(row > 0);
    cmdDown->setEnabled(row >= 0 && row < count - 1);
    cmdShow->setEnabled(row >= 0 && !isTicked);
    // The last ticked column cannot be hidden: with one tick left the count is 1 and the button
    // goes off. Read-only items cannot be hidden either.
    cmdHide->setEnabled(isTicked && !readOnly && ticked > 1);
}

void grid_property::toggleCurrent()
{
    const int row = lstSetColumns->currentRow();
    const auto &marks = lstSetColumns->ItemSel();
    if (row < 0 || row >= marks.size() || marks[row].readOnly != 0)
        return;
    // Showing is open to any item that is not read-only; hiding also needs the rule Refresh
    // applied to cmdHide, which keeps one column visible.
    if (marks[row].checked == 1 && !cmdHide->isEnabled())
        return;
    // The list box toggles its current item on Space; the rules above decide whether it may.
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    // With the filter in place the sent key would pass through eventFilter, which can call
    // toggleCurrent again. It is put back right after the list has handled the key.
    lstSetColumns->removeEventFilter(this);
    QCoreApplication::sendEvent(lstSetColumns, &space);
    lstSetColumns->installEventFilter(this);
    Refresh();
}

void grid_property::moveCurrent(int by)
{
    const int row = lstSetColumns->currentRow();
    const int target = row + by;
    // Moving the first item up or the last one down does nothing, so the calls below get valid
    // places.
    if (row < 0 || target < 0 || target >= lstSetColumns->count())
        return;
    // OnMoveItem takes the place counted from 1, while m_inds and the list's rows count from 0.
    // For row 2 and by -1 it gets 3, and m_inds moves its entry from 2 to 1.
    lstSetColumns->OnMoveItem(0, 0, row + 1, by);
    m_inds.move(row, target);
    orderFollowsList();
    lstSetColumns->setCurrentRow(target);
    // The boxes are filled here as well, so they are right even if selecting the target row raises
    // no change signal.
    fillFromCurrent();
    Refresh();
}

// Writes the places of m_inds back to the cursor. If m_inds is 3, 1, 2, the row with Column_Ind 3
// gets Column_Order 1, the row with 1 gets 2 and the row with 2 gets 3.
void grid_property::orderFollowsList()
{
    WorkArea &l = list();
    // The places are written while Tag2 is the order, and Tag1 is set again after the loop, so the
    // following walks run in Tag1.
    l.setOrder(QStringLiteral("Tag2"));
    for (int p = 0; p < m_inds.size(); ++p) {
        for (l.goTop(); !l.eof(); l.skip(1)) {
            if (int(l.value(QStringLiteral("Column_Ind")).number()) == m_inds[p]) {
                l.replace(QStringLiteral("Column_Order"), Value(p + 1));
                // Column_Ind identifies one row, so the search stops at the first match.
                break;
            }
        }
    }
    l.setOrder(QStringLiteral("Tag1"));
    // Each item's key follows its place, as the rows' places do.
    l.goTop();
}

// Keeps the cursor and the list item in step, as both hold the caption. Without a selected column
// nothing is stored.
void grid_property::storeCaption()
{
    if (!toCurrentRow())
        return;
    const QString caption = txtCaption->text();
    list().replace(QStringLiteral("Name_Column"), Value(caption));
    if (QListWidgetItem *item = lstSetColumns->currentItem())
        item->setText(caption);
}

void grid_property::copyOriginalCaption()
{
    txtCaption->setText(txtCaptionDefault->text());
    // setText does not raise editingFinished, so the restored caption has to be stored by hand.
    storeCaption();
}

// Without a prompter the answer counts as no, so the changes to all columns are never made
// unasked.
bool grid_property::ask(const QString &text)
{
    Prompter *p = context().prompter;
    if (!p)
        return false;
    MessageSpec q;
    q.text = text;
    q.caption = QStringLiteral("ВНИМАНИЕ!");
    q.icon = MsgIcon::Question;
    q.buttons = MsgButtons::YesNo;
    return p->message(q) == MsgResult::Yes;
}

void grid_property::copyAllOriginalCaptions()
{
    if (!ask(QStringLiteral("Восстановить ВСЕ оригинальные заголовки?")))
        return;
    WorkArea &l = list();
    for (l.goTop(); !l.eof(); l.skip(1)) {
        const QString caption = l.value(QStringLiteral("Caption_Default")).text();
        l.replace(QStringLiteral("Name_Column"), Value(caption));
        const int place = int(l.value(QStringLiteral("Column_Order")).number());
        // The item is found by the row's place and not by counting the walk; Column_Order 1 is
        // item 0. A place outside the list gives a null item and is passed over.
        if (QListWidgetItem *item = lstSetColumns->item(place - 1))
            item->setText(caption.trimmed());
    }
    // The loop ends behind the last row, so the cursor must be put on the selected column before
    // its caption is read.
    if (toCurrentRow()) {
        lstSetColumns->SetItem(Value(lstSetColumns->currentRow() + 1));
        txtCaption->setText(l.value(QStringLiteral("Name_Column")).text().trimmed());
    }
    Refresh();
}

void grid_property::selectFont()
{
    if (!toCurrentRow() || !FontPicker)
        return;
    WorkArea &l = list();
    const ColumnFont present{
        l.value(QStringLiteral("FontName")).text().trimmed(), int(l.value(QStringLiteral("FontSize")).number()),
        l.value(QStringLiteral("FontBold")).logical(), l.value(QStringLiteral("FontItalic")).logical()};
    // FontPicker has to leave this cursor where it is, since the four replaces below write to the
    // row toCurrentRow found.
    const QString answer = FontPicker(present.text());
    // An empty or blank answer means the user cancelled, and the font stays.
    if (answer.trimmed().isEmpty())
        return;
    const ColumnFont chosen = ColumnFont::parse(answer, present);
    l.replace(QStringLiteral("FontName"), Value(chosen.name));
    l.replace(QStringLiteral("FontSize"), Value(chosen.size));
    l.replace(QStringLiteral("FontBold"), Value(chosen.bold));
    l.replace(QStringLiteral("FontItalic"), Value(chosen.italic));
    ViewFont();
}

void grid_property::setFontForAll()
{
    // The question comes first and the row is looked up afterwards, so the cursor is on the
    // selected column when its font is read.
    if (!ask(QStringLiteral("Установить этот шрифт для ВСЕХ колонок?")) || !toCurrentRow())
        return;
    WorkArea &l = list();
    const qint64 current = l.recno();
    // The font is copied into locals before the walk, because reading a field later would give the
    // value of the row just reached.
    const Value name = l.value(QStringLiteral("FontName")), size = l.value(QStringLiteral("FontSize"));
    const Value bold = l.value(QStringLiteral("FontBold")), italic = l.value(QStringLiteral("FontItalic"));
    for (l.goTop(); !l.eof(); l.skip(1)) {
        // Columns that lock their font keep it, even in a change meant for all.
        if (!l.value(QStringLiteral("FontChangeAllow")).logical())
            continue;
        l.replace(QStringLiteral("FontName"), name);
        l.replace(QStringLiteral("FontSize"), size);
        l.replace(QStringLiteral("FontBold"), bold);
        l.replace(QStringLiteral("FontItalic"), italic);
    }
    // Returns to the selected column's record after the walk; ViewFont then shows its font again.
    l.go(current);
    ViewFont();
}

bool grid_property::QueryUnload()
{
    // OK: each row is visible when the item at its place is ticked. Cancel keeps the list as it is.
    if (!Response.logical())
        return true;
    // A caption still being typed has not raised editingFinished if the focus never left the box,
    // so it is stored here before the dialog closes.
    storeCaption();
    const auto &marks = lstSetColumns->ItemSel();
    WorkArea &l = list();
    for (l.goTop(); !l.eof(); l.skip(1)) {
        const int place = int(l.value(QStringLiteral("Column_Order")).number());
        // Column_Order 3 reads the mark at index 2. A place outside the marks counts as not
        // ticked, which hides the column.
        const bool ticked = place >= 1 && place <= marks.size() && marks[place - 1].checked == 1;
        l.replace(QStringLiteral("Visible"), Value(ticked));
    }
    return true;
}

// Takes over the keys, double clicks and context menu that can change ticks, so that the rules of
// toggleCurrent apply or the buttons are refreshed afterwards. Returning true keeps the event from
// the list; other events go to the base class.
bool grid_property::eventFilter(QObject *watched, QEvent *event)
{
    const bool onList = watched == lstSetColumns || watched == lstSetColumns->viewport();
    if (onList && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (isKey(key, KL_SEL) || isKey(key, KL_NEW)) {
            const int row = lstSetColumns->currentRow();
            toggleCurrent();
            // KL_NEW also steps to the next item, which lets the user toggle several in a row; on
            // the last item the selection stays.
            if (isKey(key, KL_NEW) && row + 1 < lstSetColumns->count())
                lstSetColumns->setCurrentRow(row + 1);
            return true;
        }
        if (isKey(key, KL_SELALL) || isKey(key, KL_SELUN) || isKey(key, KL_SELREV)) {
            // The list box does these bulk changes itself. The key is sent to it with the filter
            // off, or it would come back here, and the buttons are refreshed from the new ticks.
            lstSetColumns->removeEventFilter(this);
            QCoreApplication::sendEvent(lstSetColumns, key);
            lstSetColumns->installEventFilter(this);
            Refresh();
            return true;
        }
    }
    if (onList && event->type() == QEvent::MouseButtonDblClick) {
        // The double click ends here, so the list does not handle it a second time.
        toggleCurrent();
        return true;
    }
    if (watched == lstSetColumns && event->type() == QEvent::ContextMenu) {
        QMenu *menu = lstSetColumns->shortcutMenu();
        menu->exec(static_cast<QContextMenuEvent *>(event)->globalPos());
        // exec returns when the menu has closed, so it can be deleted at once; a choice made in it
        // may have changed ticks, hence the refresh.
        delete menu;
        Refresh();
        return true;
    }
    return edit_form::eventFilter(watched, event);
}

} // namespace remit
