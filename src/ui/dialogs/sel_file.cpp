/*
 * Runs a dialog with the files of one or more directories on the left and the chosen files on the
 * right. Init takes its inputs from the context's variables, prepares the cursors and grids and
 * calls change_dir, which reads the disk into m_listing and copies it into the directory cursor.
 * Buttons and keys move marked rows through FileChoice, after which pops_show works out the
 * labels, the enabled buttons and the results vibornow and fsize_now. Closing goes through done to
 * release, which lets go of the grids and then the cursors.
 */
#include "ui/dialogs/sel_file.h"

#include "core/app/prompter.h"
#include "platform/os/desktop_open.h"
#include "platform/xbase/eval/vars.h"
#include "platform/xbase/session/cursor.h"
#include "platform/xbase/session/data_session.h"
#include "ui/controls/buttons.h"
#include "ui/controls/plain_controls.h"
#include "ui/dialogs/sel_file_choice.h"
#include "ui/grid/grid_model.h"
#include "ui/grid/smart_grid.h"
#include "ui/window/key_codes.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace remit {

namespace {

const QString kDirFiles = QStringLiteral("dir_files");
const QString kEmpty = QStringLiteral("Список пуст");
const QString kViewTip = QStringLiteral("Посмотреть файл");
const QString kCaption = QStringLiteral("Внимание!");

QPushButton *makeButton(const QString &name, const QString &text, const QString &tip)
{
    auto *b = new button;
    b->setObjectName(name);
    b->setText(text);
    b->setToolTip(tip);
    b->setFocusPolicy(Qt::ClickFocus); // no tab stop
    b->setFixedWidth(36);
    return b;
}

QLabel *makeText(const QString &name, const QString &text = {})
{
    auto *l = new QLabel(text);
    l->setObjectName(name);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

// The text of an input variable, or `fallback` when it is missing or not text.
QString textVar(const Vars *vars, const QString &name, const QString &fallback = {})
{
    const Variable *v = vars ? vars->find(name) : nullptr;
    if (!v || v->isArray || v->object || v->value.type() != Value::Type::Char)
        return fallback;
    return v->value.text();
}

// The number of an input variable, or 0 when it is missing, an array, an object, null or not
// numeric.
double numberVar(const Vars *vars, const QString &name)
{
    const Variable *v = vars ? vars->find(name) : nullptr;
    if (!v || v->isArray || v->object || !v->value.isNumeric() || v->value.isNull())
        return 0;
    return v->value.number();
}

QString dayText(const QDate &date)
{
    return date.isValid() ? date.toString(QStringLiteral("dd.MM.yyyy")) : QString();
}

} // namespace

// Only creates, lays out and connects the controls. Columns, cursors and input variables come with
// Init, and pops_show and release return early until Init has set m_ready.
sel_file::sel_file(const UiContext &context, QWidget *parent)
    : formdialiog(context, parent), Text1(new vtxt),
      Command5(makeButton(QStringLiteral("Command5"), QStringLiteral("…"), QStringLiteral("Выбрать директорию"))),
      List1(new smart_grid), Text2(makeText(QStringLiteral("Text2"), QStringLiteral("Дата:"))),
      Text3(makeText(QStringLiteral("Text3"))), Text4(makeText(QStringLiteral("Text4"), QStringLiteral("Размер:"))),
      Text5(makeText(QStringLiteral("Text5"))), Command1(makeButton(QStringLiteral("Command1"), QStringLiteral("→"),
                                                                    QStringLiteral("Добавить файл(ы) в список"))),
      Command3(
          makeButton(QStringLiteral("Command3"), QStringLiteral("←"), QStringLiteral("Удалить файл(ы) из списка"))),
      Command6(makeButton(QStringLiteral("Command6"), QStringLiteral("◉"), kViewTip)), List2(new smart_grid),
      Text6(makeText(QStringLiteral("Text6"), QStringLiteral("Дата:"))), Text7(makeText(QStringLiteral("Text7"))),
      Text8(makeText(QStringLiteral("Text8"), QStringLiteral("Размер:"))), Text9(makeText(QStringLiteral("Text9"))),
      Text10(makeText(QStringLiteral("Text10"), QStringLiteral("Итого:"))), Text11(makeText(QStringLiteral("Text11")))
{
    setObjectName(QStringLiteral("SelectFile"));
    setCaption(QStringLiteral("Выберите файлы"));
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setReadOnly(true);
    List1->setObjectName(QStringLiteral("List1"));
    List2->setObjectName(QStringLiteral("List2"));
    Command6->setEnabled(false);
    cmdOK->setToolTip(QStringLiteral("Подтвердить выбор файлов"));
    cmdCancel->setToolTip(QStringLiteral("Отменить выбор файлов"));
    // Sizes are right-aligned in a fixed-pitch face so that their digits line up and do not shift
    // as the current file changes.
    for (QLabel *size : {Text5, Text9, Text11}) {
        size->setFont(QFont(QStringLiteral("DejaVu Sans Mono")));
        size->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }

    // Column 0 holds the directory side, column 1 the buttons and column 2 the chosen side; only
    // the two lists share extra width.
    auto *grid = new QGridLayout(body());
    auto *dirRow = new QHBoxLayout;
    dirRow->addWidget(Text1, 1);
    dirRow->addWidget(Command5);
    grid->addLayout(dirRow, 0, 0);
    grid->addWidget(List1, 1, 0);
    auto *buttons = new QVBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Command1);
    buttons->addWidget(Command3);
    buttons->addSpacing(12);
    buttons->addWidget(Command6);
    buttons->addStretch(1);
    grid->addLayout(buttons, 1, 1);
    grid->addWidget(List2, 1, 2);
    auto *info1 = new QHBoxLayout;
    info1->addWidget(Text2);
    info1->addWidget(Text3, 1);
    info1->addWidget(Text4);
    info1->addWidget(Text5);
    grid->addLayout(info1, 2, 0);
    auto *info2 = new QHBoxLayout;
    info2->addWidget(Text6);
    info2->addWidget(Text7, 1);
    info2->addWidget(Text8);
    info2->addWidget(Text9);
    grid->addLayout(info2, 2, 2);
    auto *total = new QHBoxLayout;
    total->addStretch(1);
    total->addWidget(Text10);
    total->addWidget(Text11);
    grid->addLayout(total, 3, 2);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(2, 1);
    resize(640, 400);

    // Held as a replaceable function. An empty result means the user backed out, and Command5Click
    // then leaves the directory as it was.
    pickFolder = [](QWidget *owner, const QString &title, const QString &start) {
        return QFileDialog::getExistingDirectory(owner, title, start);
    };
    openFile = [](const QString &path) { return openWithDesktop(path); };
    connect(Command1, &QPushButton::clicked, this, &sel_file::Command1Click);
    connect(Command3, &QPushButton::clicked, this, &sel_file::Command3Click);
    connect(Command5, &QPushButton::clicked, this, &sel_file::Command5Click);
    connect(Command6, &QPushButton::clicked, this, &sel_file::Command6Click);
}

sel_file::~sel_file()
{
    // Covers a dialog destroyed without passing through done; after done this returns at once
    // because m_released is set.
    release();
}

FileChoice sel_file::choice() const
{
    // Made anew per call over the session's area, so Init must have opened kAlias before this is
    // used.
    return FileChoice(session()->area(FileChoice::kAlias));
}

void sel_file::setupGrid(smart_grid *grid, const QString &alias, const QString &field, const QString &caption)
{
    grid->setFormName(objectName());
    grid->addColumn(alias + u'.' + field, caption, 310);
    grid->Init();
    grid->RecordSource_Assign(alias);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grid->installEventFilter(this);
    // The number tells pops_show which list the event came from, and so whose current file the
    // view button should follow.
    const int number = grid == List1 ? 1 : 2;
    // Connected after the record source is assigned, since a Qt view gets a new selection model
    // when its model is set and connections to the old one would go quiet.
    connect(grid->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this, number] { pops_show(number); });
    connect(grid->selectionModel(), &QItemSelectionModel::currentChanged, this, [this, number] { pops_show(number); });
}

bool sel_file::Init(aform *loForm)
{
    formdialiog::Init(loForm);
    // A session that is already there is kept; otherwise the dialog opens its own, because the
    // cursors below need one.
    if (!session())
        usePrivateSession();
    FileChoice::open(*session());
    const Vars *vars = context().vars;
    const QString here = QDir::currentPath();
    Text1->setText(file_listing::chooseDirectories(textVar(vars, QStringLiteral("dir_defa")), here, here));
    // Shows the start of a long path, where the field would otherwise stand at its end.
    Text1->setCursorPosition(0);
    file_mask = textVar(vars, QStringLiteral("file_mask"));
    // A mask of blanks alone counts as missing too.
    if (file_mask.trimmed().isEmpty())
        file_mask = QStringLiteral("*.*");
    nast_defa = textVar(vars, QStringLiteral("nast_defa"));
    max_size = numberVar(vars, QStringLiteral("max_size"));
    setCaption(file_listing::caption(max_size));
    // Option D ties the user to the given directory; Command5Click checks the button's state, so a
    // direct call is stopped as well.
    Command5->setEnabled(!hasOption(u'D'));
    // The field order must match the Record that change_dir appends: name, size, date, time,
    // attributes, directory.
    session()->createCursor(kDirFiles,
                            Schema{Field::character(QStringLiteral("fname"), FileChoice::kNameWidth),
                                   Field::numeric(QStringLiteral("fsize"), 15), Field::date(QStringLiteral("fdate")),
                                   Field::character(QStringLiteral("ftime"), 8),
                                   Field::character(QStringLiteral("fattr"), 4),
                                   Field::character(QStringLiteral("fdir"), FileChoice::kPathWidth)},
                            false);
    setupGrid(List1, kDirFiles, QStringLiteral("fname"), QStringLiteral("Файлы"));
    setupGrid(List2, FileChoice::kAlias, QStringLiteral("f_name"), QStringLiteral("Выбранные файлы"));
    // Raised once both cursors and both grids exist, because pops_show uses them all, and before
    // change_dir, whose selection changes should already update the labels.
    m_ready = true;
    change_dir();
    return true;
}

// Refills the cursor in the order of m_listing, so record n is m_listing entry n - 1. pops_show
// and markedFiles depend on this match; sorting or filtering one without the other would pick the
// wrong files.
void sel_file::change_dir()
{
    m_listing = file_listing::list(Text1->text(), file_mask, QDir::currentPath());
    WorkArea &area = session()->area(kDirFiles);
    // The old rows must go first, so that record numbers start at 1 again and match the new
    // listing.
    if (auto *rows = dynamic_cast<Cursor *>(&area.source()))
        rows->zap();
    if (m_listing.isEmpty()) {
        // This row only displays the empty-list text and is no file. Other methods test m_listing
        // for empty before they use a row, so it can never be added or viewed.
        area.append(Record{Value(kEmpty)});
    } else {
        for (const ListedFile &f : m_listing)
            area.append(Record{Value(f.name), Value(double(f.bytes)), Value(f.date),
                               Value(f.time.toString(QStringLiteral("HH:mm:ss"))), Value(f.attributes), Value(f.dir)});
    }
    area.goTop();
    List1->Refresh();
    // The grid makes its first row current; nothing is marked until the user marks it.
    List1->selectionModel()->clearSelection();
    List1->viewport()->update();
}

QList<ListedFile> sel_file::markedFiles() const
{
    QList<ListedFile> files;
    if (m_listing.isEmpty())
        return files;
    // Qt promises no order for selected rows, so they are sorted to add the files in the order the
    // user sees them.
    QModelIndexList rows = List1->selectionModel()->selectedRows();
    std::sort(rows.begin(), rows.end(), [](const QModelIndex &a, const QModelIndex &b) { return a.row() < b.row(); });
    for (const QModelIndex &row : rows) {
        // Record numbers count from 1 and the list from 0: record 3 is m_listing.at(2). A number
        // outside the listing is skipped.
        const qint64 recno = List1->gridModel()->recnoAt(row.row());
        if (recno >= 1 && recno <= m_listing.size())
            files << m_listing.at(recno - 1);
    }
    return files;
}

// Returns names rather than record numbers, because FileChoice removes by name. They are trimmed
// of the blanks that pad a fixed-width character field.
QStringList sel_file::markedChosen() const
{
    QStringList names;
    QModelIndexList rows = List2->selectionModel()->selectedRows();
    std::sort(rows.begin(), rows.end(), [](const QModelIndex &a, const QModelIndex &b) { return a.row() < b.row(); });
    const WorkArea &area = session()->area(FileChoice::kAlias);
    for (const QModelIndex &row : rows) {
        const qint64 recno = List2->gridModel()->recnoAt(row.row());
        if (recno >= 1 && recno <= area.recordCount())
            names << area.source().value(recno, 0).text().trimmed();
    }
    return names;
}

// The directory and name are joined without a separator, so `dir` must end with a slash. For a
// file that cannot be viewed file_now keeps its earlier path, and the disabled button keeps that
// path from being opened.
void sel_file::followForView(const QString &dir, const QString &name)
{
    const bool viewable = hasOption(u'V') && file_listing::isViewable(name, Valid_ext);
    Command6->setEnabled(viewable);
    if (viewable) {
        Command6->setToolTip(kViewTip + u' ' + name);
        file_now = dir + name;
    } else {
        Command6->setToolTip(kViewTip);
    }
}

void sel_file::stopViewing()
{
    Command6->setEnabled(false);
    Command6->setToolTip(kViewTip);
}

// Both sides are brought up to date whatever `list` says. The value only decides the view button:
// 1 follows the directory list, 2 the chosen list, and 0 leaves the button alone.
void sel_file::pops_show(int list)
{
    if (!m_ready)
        return;
    // The directory side.
    if (m_listing.isEmpty()) {
        Text3->clear();
        Text5->clear();
        Command1->setEnabled(false);
        if (list == 1)
            stopViewing();
    } else {
        // The add button depends on marked rows, while date and size describe the current row; the
        // two can differ, as when the current row is not marked.
        Command1->setEnabled(List1->selectionModel()->hasSelection());
        const QModelIndex current = List1->currentIndex();
        // 0 stands for no current row. It fails the range test below, and the labels keep what
        // they showed.
        const qint64 recno = current.isValid() ? List1->gridModel()->recnoAt(current.row()) : 0;
        if (recno >= 1 && recno <= m_listing.size()) {
            const ListedFile &f = m_listing.at(recno - 1);
            Text3->setText(dayText(f.date));
            Text5->setText(file_listing::sizeText(file_listing::megabytes(f.bytes)));
            if (list == 1)
                followForView(f.dir, f.name);
        }
    }
    // The chosen side.
    FileChoice chosen = choice();
    const int count = chosen.count();
    // The choice can be confirmed only with at least one file in it.
    cmdOK->setEnabled(count > 0);
    Command3->setEnabled(List2->selectionModel()->hasSelection());
    const QModelIndex current = List2->currentIndex();
    const qint64 row = current.isValid() ? List2->gridModel()->recnoAt(current.row()) : 0;
    const RecordSource &rows = chosen.area().source();
    // The current row gives a name, and find turns that name into the record the fields are read
    // from. No row, or a name that is not found, clears the labels.
    const qint64 recno = row > 0 ? chosen.find(rows.value(row, 0).text()) : 0;
    if (recno > 0) {
        Text7->setText(dayText(rows.value(recno, 3).date()));
        // Field 2 goes to sizeText unconverted, whereas the listing's sizes are turned from bytes
        // into megabytes first; the chosen cursor therefore holds megabytes.
        Text9->setText(file_listing::sizeText(rows.value(recno, 2).number()));
        if (list == 2)
            followForView(rows.value(recno, 1).text().trimmed(), rows.value(recno, 0).text().trimmed());
    } else {
        Text7->clear();
        Text9->clear();
        if (list == 2)
            stopViewing();
    }
    // The total.
    fsize_now = chosen.total();
    Text11->setText(file_listing::totalLine(fsize_now, count));
    // Renewed on each full pass, so the caller finds the latest choice here after OK even though
    // the cursor may be closed by then.
    vibornow = chosen.chosenList();
}

// An icon of 16 gives the stop sign and any other number the exclamation mark. Without a prompter
// the text is dropped and the caller carries on.
void sel_file::warn(const QString &text, int icon) const
{
    if (!context().prompter)
        return;
    MessageSpec request;
    request.text = text;
    request.caption = kCaption;
    request.icon = icon == 16 ? MsgIcon::Stop : MsgIcon::Exclamation;
    context().prompter->message(request);
}

void sel_file::afterChange()
{
    List2->Refresh();
    // Marks are dropped after the rows have changed, so that a second press of the remove button
    // cannot act on rows the user did not mark.
    List2->selectionModel()->clearSelection();
    List1->setFocus(Qt::OtherFocusReason);
    List2->viewport()->update();
    // With 0 the totals and buttons are renewed without moving the view button.
    pops_show(0);
    // Back in the directory list, the view button follows its current file.
    pops_show(1);
}

void sel_file::Command1Click()
{
    // Holds a direct call to the same rule as a click, which a disabled button would not pass on.
    if (!Command1->isEnabled())
        return;
    // Refused files come back as two counts, one per reason, and each count above zero gets its
    // own message. The lists are refreshed in either case, since other files of the same batch may
    // have been added.
    const FileChoice::AddResult result = choice().add(markedFiles(), max_size);
    if (result.overLimit > 0)
        warn(FileChoice::overLimitMessage(max_size, result.overLimit), 48);
    if (result.tooLong > 0)
        warn(FileChoice::tooLongMessage(result.tooLong), 48);
    afterChange();
}

void sel_file::Command3Click()
{
    if (!Command3->isEnabled())
        return;
    const QStringList names = markedChosen();
    if (names.isEmpty())
        return;
    // One file is removed without asking. Several need an OK, and when there is no prompter to
    // ask, nothing is removed.
    if (names.size() > 1) {
        if (!context().prompter)
            return;
        MessageSpec question;
        question.text = FileChoice::removeQuestion(int(names.size()));
        question.caption = kCaption;
        question.icon = MsgIcon::Question;
        question.buttons = MsgButtons::OkCancel;
        if (context().prompter->message(question) != MsgResult::Ok)
            return;
    }
    choice().remove(names);
    afterChange();
}

void sel_file::Command5Click()
{
    if (!Command5->isEnabled())
        return;
    const QStringList dirs = file_listing::splitDirectories(Text1->text());
    // Text1 can hold several directories; the picker opens at the first, or gets an empty start
    // when there is none.
    const QString start =
        dirs.isEmpty() ? QString() : file_listing::resolveDirectory(dirs.first(), QDir::currentPath());
    const QString chosen = pickFolder ? pickFolder(this, QStringLiteral("Выберите директорию"), start) : QString();
    if (!chosen.isEmpty()) {
        // cleanPath drops a trailing slash except at the root, and file names are appended
        // directly to the directory: /data/in becomes /data/in/, while / stays as it is.
        QString dir = QDir::cleanPath(chosen);
        if (!dir.endsWith(u'/'))
            dir += u'/';
        Text1->setText(dir);
        Text1->setCursorPosition(0);
        change_dir();
    }
    // Runs after a cancelled picker too, so the keyboard returns to the directory list and the
    // view button follows its current file.
    List1->setFocus(Qt::OtherFocusReason);
    pops_show(1);
}

void sel_file::Command6Click()
{
    // Only a file of the list of viewable types goes to the desktop, whatever enabled the button.
    if (!Command6->isEnabled() || !hasOption(u'V')
        || !file_listing::isViewable(QFileInfo(file_now).fileName(), Valid_ext))
        return;
    // The listing may be older than the disk, so the file is looked up again before it is opened.
    if (!QFileInfo(file_now).isFile()) {
        warn(QStringLiteral("Нет файла!\n\n") + file_now, 16);
        return;
    }
    // A missing openFile counts as a failed opening, so the user gets a message rather than
    // silence.
    if (!openFile || !openFile(file_now))
        warn(QStringLiteral("Не удалось открыть файл!\n\n") + file_now
                 + QStringLiteral("\n\nВозможно нет соответствующей программы!"),
             16);
}

bool sel_file::KeyPress(QKeyEvent *event)
{
    // Works wherever the focus is in the dialog. While the remove button is disabled the key falls
    // through to the handling below.
    if ((isKey(event, KL_DEL) || event->text() == u"-") && Command3->isEnabled()) {
        Command3Click();
        return true;
    }
    QWidget *focus = focusWidget();
    const int list = focus == List1 ? 1 : (focus == List2 ? 2 : 0);
    // On either list these keys only renew the details and count as handled, so the base form does
    // not see them.
    if (list != 0 && (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right || isKey(event, KL_OPEN))) {
        pops_show(list);
        return true;
    }
    return formdialiog::KeyPress(event);
}

// Entering a list moves the view button to that list's current file. The event still goes on to
// the base, so the grid handles its focus as usual.
bool sel_file::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn && (watched == List1 || watched == List2))
        pops_show(watched == List1 ? 1 : 2);
    return formdialiog::eventFilter(watched, event);
}

void sel_file::done(int result)
{
    if (result == QDialog::Rejected) {
        // A cancelled choice never reaches the caller, option "C" or not.
        vibornow.clear();
        nast_defa.clear();
    }
    // Both vibornow and fsize_now are fields of the dialog, so they remain readable after the
    // cursors are closed here.
    release();
    formdialiog::done(result);
}

void sel_file::release()
{
    // Both done and the destructor call this, so it acts once; without a finished Init there is
    // nothing to let go of.
    if (m_released || !m_ready)
        return;
    m_released = true;
    // The grids are bound to the cursors closed below, so they are shut down first.
    List1->Destroy();
    List2->Destroy();
    if (DataSession *s = session()) {
        s->close(kDirFiles);
        // With option C the cursor of chosen files stays open in the session, while the directory
        // cursor is closed regardless.
        if (!hasOption(u'C'))
            s->close(FileChoice::kAlias);
    }
}

} // namespace remit
