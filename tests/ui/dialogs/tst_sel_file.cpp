/*
 * Runs the file picker against real folders of small files and checks its two lists, totals,
 * messages and the cursor it leaves in the session. open() hands over folders, masks, option
 * letters and size limit as public variables, which are set before the picker is built. Tests then
 * mark rows or move the current row and call the click handlers directly, with scripted answers to
 * questions and lambdas in place of the folder dialog and the file viewer. The folders last for
 * the whole run, while variables, session and prompter are new for each test.
 */
#include "platform/xbase/eval/vars.h"
#include "platform/xbase/session/data_session.h"
#include "support/scripted_prompter.h"
#include "ui/controls/buttons.h"
#include "ui/controls/plain_controls.h"
#include "ui/dialogs/sel_file.h"
#include "ui/dialogs/sel_file_choice.h"
#include "ui/grid/grid_model.h"
#include "ui/grid/smart_grid.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace remit;
using namespace remit::test;

namespace {

void writeFile(const QString &path, qint64 bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(bytes, 'x'));
}

QStringList shownNames(smart_grid *grid)
{
    QStringList names;
    for (int r = 0; r < grid->gridModel()->rowCount(); ++r)
        names << grid->gridModel()->index(r, 0).data().toString();
    return names;
}

// Replaces the marks instead of adding to them, and leaves the current row alone. Marks decide
// what Command1 and Command3 act on; the current row is what Command6 and Text9 follow.
void markRows(smart_grid *grid, const QList<int> &rows)
{
    grid->selectionModel()->clearSelection();
    for (int r : rows)
        grid->selectionModel()->select(grid->gridModel()->index(r, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

void makeCurrent(smart_grid *grid, int row)
{
    grid->selectionModel()->setCurrentIndex(grid->gridModel()->index(row, 0), QItemSelectionModel::NoUpdate);
}

} // namespace

class TestSelFile : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QDir root(m_dir.path());
        root.mkdir(QStringLiteral("in1"));
        root.mkdir(QStringLiteral("in2"));
        root.mkdir(QStringLiteral("void"));
        // Sizes are shown in units of 1024 * 1000 bytes: 614400 / 1024 = 600, and 600 / 1000 =
        // 0.600.
        writeFile(root.filePath(QStringLiteral("in1/qz0001.zip")), 614400); // 0.600
        writeFile(root.filePath(QStringLiteral("in1/notes.txt")), 0);
        writeFile(root.filePath(QStringLiteral("in1/data.csv")), 10);
        writeFile(root.filePath(QStringLiteral("in2/qz0002.zip")), 512000); // 0.500
        writeFile(root.filePath(QStringLiteral("in2/qz0001.zip")), 7);      // listed from in1 only
        writeFile(root.filePath(QStringLiteral("in2/page.TXT")), 307200);   // 0.300
    }

    void init()
    {
        m_prompter = ScriptedPrompter();
        m_vars = std::make_unique<Vars>();
        m_session = std::make_unique<DataSession>();
        // The context holds plain pointers, so it is refilled after the objects behind it were
        // replaced; a picker must not outlive the test that opened it.
        m_context = UiContext{};
        m_context.prompter = &m_prompter;
        m_context.vars = m_vars.get();
        m_context.mainSession = m_session.get();
    }

    // A limit of 0 puts no cap on the total: tests that leave it out add files without a size
    // message.
    std::unique_ptr<sel_file> open(const QString &dirs, const QString &masks, const QString &options, double limit = 0)
    {
        m_vars->setPublic(QStringLiteral("dir_defa"), Value(dirs));
        m_vars->setPublic(QStringLiteral("file_mask"), Value(masks));
        m_vars->setPublic(QStringLiteral("nast_defa"), Value(options));
        m_vars->setPublic(QStringLiteral("max_size"), Value(limit));
        auto picker = std::make_unique<sel_file>(m_context);
        picker->Init();
        picker->show();
        return picker;
    }

    QString dir(const QString &name) const { return QDir(m_dir.path()).filePath(name); }

    void twoFoldersTwoMasksAndALimit()
    {
        auto p = open(dir("in1") + u';' + dir("in2"), QStringLiteral("qz*.zip,*.txt"), QStringLiteral("C"), 1);
        QCOMPARE(p->Caption(), QStringLiteral("Выберите файлы общим размером не более 1 МБт."));
        // The order follows the masks first and the folders second. qz0001.zip is in both folders
        // but is listed once, and page.TXT matches *.txt despite its case.
        QCOMPARE(shownNames(p->List1), (QStringList{"qz0001.zip", "qz0002.zip", "notes.txt", "page.TXT"}));
        QCOMPARE(p->listing().at(0).dir, dir("in1") + u'/');
        // Until a row is marked nothing can be added, and nothing chosen cannot be confirmed.
        QVERIFY(!p->Command1->isEnabled());
        QVERIFY(!p->cmdOK->isEnabled());
        markRows(p->List1, {0, 1, 3});
        QVERIFY(p->Command1->isEnabled());
        p->Command1Click();
        // 0.600 goes in, 0.500 would pass the limit, 0.300 still fits.
        QCOMPARE(m_prompter.shown().size(), 1);
        QCOMPARE(m_prompter.shown()[0].text,
                 QStringLiteral(
                     "Общий размер выбранных файлов не может превышать 1 МБт!\n\n1 файла(ов) в список не добавлены!"));
        QCOMPARE(m_prompter.shown()[0].caption, QStringLiteral("Внимание!"));
        QCOMPARE(m_prompter.shown()[0].type, 48);
        // The chosen list is sorted by name, so page.TXT stands first although it was added last.
        QCOMPARE(shownNames(p->List2), (QStringList{"page.TXT", "qz0001.zip"}));
        QCOMPARE(p->Text11->text(), QStringLiteral("     0.900 МБт в 2 файлах"));
        QCOMPARE(p->fsize_now, 0.9);
        // Full paths in the order of List2, joined by a comma with none at the end.
        QCOMPARE(p->vibornow, dir("in2") + QStringLiteral("/page.TXT,") + dir("in1") + QStringLiteral("/qz0001.zip"));
        QVERIFY(p->cmdOK->isEnabled());
        makeCurrent(p->List2, 0);
        QCOMPARE(p->Text9->text(), QStringLiteral("     0.300"));
        p->cmdOKClick();
        QVERIFY(p->Response.logical());
        // Kept for the caller with option "C".
        WorkArea *chosen = m_session->find(QStringLiteral("user_files"));
        QVERIFY(chosen);
        QCOMPARE(FileChoice(*chosen).count(), 2);
        QVERIFY(!m_session->find(QStringLiteral("dir_files")));
    }

    void emptyListing()
    {
        // One folder exists and is empty, the other does not exist; both just contribute no files.
        auto p = open(dir("void") + QStringLiteral(";") + dir("missing"), QStringLiteral("*.zip"), {});
        QCOMPARE(p->Text1->text(), dir("void") + QStringLiteral(";") + dir("missing"));
        QCOMPARE(shownNames(p->List1), QStringList{QStringLiteral("Список пуст")});
        markRows(p->List1, {0});
        makeCurrent(p->List1, 0);
        QVERIFY(!p->Command1->isEnabled());
        QVERIFY(p->Text3->text().isEmpty() && p->Text5->text().isEmpty());
        // Calling the handler directly gets past the disabled button, so the handler itself has to
        // refuse the message row.
        p->Command1Click();
        QCOMPARE(FileChoice(m_session->area(QStringLiteral("user_files"))).count(), 0);
    }

    void cursorAfterClosing_data()
    {
        QTest::addColumn<QString>("options");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<bool>("kept");
        // The cursor stays when the options contain a capital C and the picker was closed with OK;
        // both are needed, and other letters may stand beside the C.
        QTest::newRow("C and OK") << "C" << true << true;
        QTest::newRow("C and Cancel") << "VC" << false << false;
        QTest::newRow("OK without C") << "V" << true << false;
        QTest::newRow("lower-case c") << "c" << true << false;
    }
    void cursorAfterClosing()
    {
        QFETCH(QString, options);
        QFETCH(bool, ok);
        QFETCH(bool, kept);
        auto p = open(dir("in1"), QStringLiteral("*.*"), options);
        markRows(p->List1, {0});
        p->Command1Click();
        if (ok)
            p->cmdOKClick();
        else
            p->cmdCancelClick();
        QCOMPARE(p->Response.logical(), ok);
        QCOMPARE(m_session->find(QStringLiteral("user_files")) != nullptr, kept);
        if (!ok)
            QVERIFY(p->vibornow.isEmpty());
    }

    void anEarlierChoiceIsTakenOver()
    {
        // Opened before the picker, which then finds user_files in the session and continues with
        // it. The folder /old/ need not exist for that.
        WorkArea &earlier = FileChoice::open(*m_session);
        FileChoice(earlier).add(
            {ListedFile{QStringLiteral("qz0002.zip"), 1, QDate(2026, 1, 1), {}, {}, QStringLiteral("/old/")}}, 0);
        auto p = open(dir("in1") + u',' + dir("in2"), QStringLiteral("qz*.zip"), QStringLiteral("C"));
        QCOMPARE(shownNames(p->List2), QStringList{QStringLiteral("qz0002.zip")});
        markRows(p->List1, {0, 1}); // qz0002.zip again, from another folder: left alone
        p->Command1Click();
        QVERIFY(m_prompter.shown().isEmpty());
        QCOMPARE(shownNames(p->List2), (QStringList{"qz0001.zip", "qz0002.zip"}));
        // 0.600 for qz0001.zip plus 0.001 for the earlier entry, which keeps its own size: the
        // qz0002.zip on disk would have made it 1.100.
        QCOMPARE(p->Text11->text(), QStringLiteral("     0.601 МБт в 2 файлах"));
    }

    void viewButton_data()
    {
        QTest::addColumn<QString>("options");
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("enabled");
        // The button needs a capital V in the options and a current file of a viewable type; .txt
        // is one and .csv is not.
        QTest::newRow("V and TXT") << "V"
                                   << "notes.txt" << true;
        QTest::newRow("V and CSV") << "V"
                                   << "data.csv" << false;
        QTest::newRow("TXT without V") << "C"
                                       << "notes.txt" << false;
        QTest::newRow("lower-case v") << "v"
                                      << "notes.txt" << false;
    }
    void viewButton()
    {
        QFETCH(QString, options);
        QFETCH(QString, file);
        QFETCH(bool, enabled);
        auto p = open(dir("in1"), QStringLiteral("*.*"), options);
        QStringList opened;
        p->openFile = [&](const QString &path) {
            opened << path;
            return true;
        };
        const int row = int(shownNames(p->List1).indexOf(file));
        QVERIFY(row >= 0);
        makeCurrent(p->List1, row);
        QCOMPARE(p->Command6->isEnabled(), enabled);
        QCOMPARE(p->Command6->toolTip(),
                 enabled ? QStringLiteral("Посмотреть файл ") + file : QStringLiteral("Посмотреть файл"));
        // Called even when the button is disabled: the handler must then open nothing.
        p->Command6Click();
        QCOMPARE(opened, enabled ? QStringList{dir("in1") + u'/' + file} : QStringList{});
    }

    void viewFailures()
    {
        auto p = open(dir("in1"), QStringLiteral("*.txt"), QStringLiteral("V"));
        p->openFile = [](const QString &) { return false; };
        makeCurrent(p->List1, 0);
        const QString path = dir("in1") + QStringLiteral("/notes.txt");
        p->Command6Click();
        QCOMPARE(m_prompter.messages().value(0),
                 QStringLiteral("Не удалось открыть файл!\n\n") + path
                     + QStringLiteral("\n\nВозможно нет соответствующей программы!"));
        // Renamed after listing, so the row still names a file that is no longer on disk; the
        // check has to happen at the click.
        QVERIFY(QFile::rename(path, path + QStringLiteral(".gone")));
        p->Command6Click();
        // Put back before the comparisons, because a failing one leaves the test at once and later
        // tests use the same folder.
        QVERIFY(QFile::rename(path + QStringLiteral(".gone"), path));
        QCOMPARE(m_prompter.messages().value(1), QStringLiteral("Нет файла!\n\n") + path);
        QCOMPARE(m_prompter.shown().value(1).type, 16);
        QVERIFY(p->isVisible()); // the picker stays open
    }

    void removeByKeys()
    {
        // Three files in each folder minus the second qz0001.zip makes five. A space separates the
        // folders here, as a semicolon and a comma do in other tests.
        auto p = open(dir("in1") + u' ' + dir("in2"), QStringLiteral("*.*"), {});
        p->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(p.get()));
        markRows(p->List1, {0, 1, 2, 3, 4});
        p->Command1Click();
        QCOMPARE(p->List2->gridModel()->rowCount(), 5);
        // One marked file goes without a question.
        p->List2->setFocus();
        markRows(p->List2, {0});
        QVERIFY(p->Command3->isEnabled());
        QTest::keyClick(p->List2, Qt::Key_Delete);
        QVERIFY(m_prompter.shown().isEmpty());
        QCOMPARE(p->List2->gridModel()->rowCount(), 4);
        // Three are asked about; Cancel keeps them, OK removes them.
        p->List2->setFocus();
        markRows(p->List2, {0, 1, 2});
        m_prompter.answer(MsgResult::Cancel);
        QTest::keyClick(p->List2, Qt::Key_Minus);
        QCOMPARE(m_prompter.messages(),
                 QStringList{QStringLiteral("Убрать все отмеченные файлы (всего 3 ) из списка выбранных файлов?")});
        QCOMPARE(m_prompter.shown()[0].type, 1 + 32);
        QCOMPARE(p->List2->gridModel()->rowCount(), 4);
        p->List2->setFocus();
        // With data.csv gone, rows 0 to 2 are notes.txt, page.TXT and qz0001.zip, which leaves
        // qz0002.zip with its 0.500.
        markRows(p->List2, {0, 1, 2});
        p->Command3Click();
        QCOMPARE(shownNames(p->List2), QStringList{QStringLiteral("qz0002.zip")});
        QCOMPARE(p->Text11->text(), QStringLiteral("     0.500 МБт в 1 файле"));
        QCOMPARE(p->focusWidget(), p->List1);
    }

    void directoryButton()
    {
        auto p = open(dir("in1"), QStringLiteral("*.zip"), QStringLiteral("D"));
        // Here it is the small d that enables the button, unlike C and V, which count as capitals.
        QVERIFY(!p->Command5->isEnabled());
        // The handler ignores the call while its button is disabled, so the folder returned here
        // must not arrive in Text1.
        p->pickFolder = [](QWidget *, const QString &, const QString &) { return QStringLiteral("/tmp"); };
        p->Command5Click();
        QCOMPARE(p->Text1->text(), dir("in1"));

        auto q = open(dir("in1"), QStringLiteral("*.zip"), QStringLiteral("d"));
        QVERIFY(q->Command5->isEnabled());
        markRows(q->List1, {0});
        q->Command1Click();
        QString title, start;
        q->pickFolder = [&](QWidget *, const QString &t, const QString &s) {
            title = t;
            start = s;
            return dir("in2");
        };
        q->Command5Click();
        QCOMPARE(title, QStringLiteral("Выберите директорию"));
        QCOMPARE(start, dir("in1") + u'/');
        // With in1 gone from the search, in2's own qz0001.zip is no longer hidden behind the first
        // one.
        QCOMPARE(shownNames(q->List1), (QStringList{"qz0001.zip", "qz0002.zip"}));
        QCOMPARE(q->listing().at(0).dir, dir("in2") + u'/');
        QCOMPARE(shownNames(q->List2), QStringList{QStringLiteral("qz0001.zip")}); // the choice stays
    }

private:
    QTemporaryDir m_dir;
    ScriptedPrompter m_prompter;
    std::unique_ptr<Vars> m_vars;
    std::unique_ptr<DataSession> m_session;
    UiContext m_context;
};

QTEST_MAIN(TestSelFile)
#include "tst_sel_file.moc"
