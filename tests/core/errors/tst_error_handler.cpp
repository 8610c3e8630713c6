// The global error handler without windows: the row it writes to DATA\error.dbf (read back by
// python3-dbfread, its listings unpacked by the system's gzip), the report and box texts, the
// passwords kept out of the memory listing, the routine stack, and the boundary's choices.

#include "core/app/csfw.h"
#include "core/errors/error_handler.h"
#include "core/errors/error_handler_boundary.h"
#include "core/errors/error_handler_listings.h"
#include "core/errors/error_handler_trace.h"
#include "platform/os/clock.h"
#include "platform/xbase/eval/vars.h"
#include "platform/xbase/session/data_session.h"
#include "platform/xbase/session/table_opener.h"
#include "platform/xbase/xbase_error.h"
#include "support/scripted_prompter.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>

using namespace remit;
using remit::test::ScriptedPrompter;

namespace {

// Every row of DATA\error.dbf as python3-dbfread reads it; the binary memos as hex.
QJsonArray readErrorLog(const QString &programDir)
{
    // Strict decoding makes the script fail on a byte that code page 1251 does not define. Binary
    // memos become an object with a "hex" field, which gunzip() takes apart, and dates turn into
    // text such as "2024-07-05 14:03:09". The internal _NullFlags column is left out of the field
    // list.
    const QString script = QStringLiteral(R"(
import dbfread, json, sys
t = dbfread.DBF(sys.argv[1], encoding='cp1251', char_decode_errors='strict')
rows = []
for r in t:
    row = {}
    for k, v in r.items():
        if isinstance(v, (bytes, bytearray)):
            row[k] = {'hex': bytes(v).hex()}
        elif v is None or isinstance(v, (int, float, str)):
            row[k] = v
        else:
            row[k] = str(v)
    rows.append(row)
print(json.dumps({'fields': [[f.name, f.type] for f in t.fields if f.name != '_NullFlags'], 'rows': rows}))
)");
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"), script, programDir + QStringLiteral("/DATA/error.dbf")});
    p.waitForFinished(60000);
    // An empty array comes back on failure, so a caller's size or value checks fail instead of
    // passing on old data.
    if (p.exitCode() != 0) {
        qWarning("dbfread failed: %s", p.readAllStandardError().constData());
        return {};
    }
    const QJsonObject doc = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    QJsonArray out;
    // Element 0 is the field list, so the rows start at 1 and a log of two errors has size 3.
    out.append(doc.value("fields"));
    for (const QJsonValue &row : doc.value("rows").toArray())
        out.append(row);
    return out;
}

// The system's gzip unpacks a stored listing; the text is in code page 1251.
QString gunzip(const QJsonValue &memo)
{
    // The argument is the {"hex": ...} object made by readErrorLog(). Any other kind of value
    // yields no bytes at all.
    const QByteArray packed = QByteArray::fromHex(memo.toObject().value("hex").toString().toLatin1());
    QProcess p;
    p.start(QStringLiteral("gzip"), {QStringLiteral("-dc")});
    p.write(packed);
    // gzip reads until its input ends; with the channel left open it would wait and the call below
    // would run into its time limit.
    p.closeWriteChannel();
    p.waitForFinished(30000);
    // The failure is returned as text, so it appears in the output of the check that expected the
    // listing.
    if (p.exitCode() != 0)
        return QStringLiteral("<gzip refused: %1>").arg(QString::fromLocal8Bit(p.readAllStandardError()));
    return QStringDecoder("windows-1251").decode(p.readAllStandardOutput());
}

// A fixed error for the text and log tests. The failing routine is also the last entry of the
// stack, as in a real trace, and the expected texts below repeat these values literally.
ErrorReport sampleError()
{
    ErrorReport e;
    e.number = 109;
    e.message = QStringLiteral("Record is in use by another user.");
    e.statement = QStringLiteral("REPLACE v09__99 WITH 1");
    e.routine = QStringLiteral("frmAdminMain.DelUser");
    e.line = 42;
    e.stack = {QStringLiteral("main"), QStringLiteral("frmAdminMain.Delete"), QStringLiteral("frmAdminMain.DelUser")};
    return e;
}

// The statement is set just before the throw, so the trace must report this routine and this text.
// The scope ends by unwinding and not by a normal return, which is what lets takeEscaped() find
// the trace later.
[[noreturn]] void failDeep()
{
    RoutineScope routine(QStringLiteral("GetVar"));
    routine.step(QStringLiteral("lnValue = EVALUATE(v12__04)"));
    throw XbaseError(XbaseError::VariableNotFound, QStringLiteral("Variable 'ZZ' is not found."));
}

// Adds a level between the caller and the throw. It names no statement of its own, so the one
// reported can only come from failDeep().
void failMiddle()
{
    RoutineScope routine(QStringLiteral("fobr_301"));
    failDeep();
}

} // namespace

class TstErrorHandler : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void firstErrorCreatesTheLog();
    void reportAndBoxTexts();
    void listingsUnpackAndHoldNoPassword();
    void secretsByNameAndValue_data();
    void secretsByNameAndValue();
    void boxChoices_data();
    void boxChoices();
    void failureInsideTheHandlerStillAsks();
    void escapedTraceNamesEveryLevelOnce();
    void handledErrorLeavesNoStaleTrace();
    void boundaryAbandonsTheOperation();

private:
    // Held by pointer because a QTemporaryDir cannot be reassigned; replacing it in init() removes
    // the old folder and gives the next test an empty one.
    std::unique_ptr<QTemporaryDir> m_dir;
    ScriptedPrompter m_prompter;
    // The clock stands still until a test advances it, and init() does not set it back. A test
    // that compares logged times must therefore not count on the starting value once another has
    // moved it.
    FixedClock m_clock{QDateTime(QDate(2024, 7, 5), QTime(14, 3, 9))};
    // Gives the least that the handler is run with here: no application object, variables,
    // sessions or beep, which tests add to their copy. It points into the fixture, so it must not
    // outlive the test object. The cast is needed because this method is const while the prompter
    // is used for writing.
    ErrorHandlerContext context() const
    {
        ErrorHandlerContext c;
        c.programDir = m_dir->path();
        c.clock = &m_clock;
        c.prompter = const_cast<ScriptedPrompter *>(&m_prompter);
        c.version = {QStringLiteral("1.2.3"), QStringLiteral("01.07.2024")};
        return c;
    }
};

void TstErrorHandler::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    // The prompter is shared by all tests, so answers and boxes of the previous one must go or the
    // counts would be wrong.
    m_prompter.clear();
}

void TstErrorHandler::cleanup()
{
    // The boundary is installed globally. Qt Test calls cleanup() even after a failed check has
    // left the test early, so nothing stays installed for the next one.
    ErrorBoundary::uninstall();
}

void TstErrorHandler::firstErrorCreatesTheLog()
{
    // Before a login there is no application object: operator code 0. No DATA\ folder either.
    QVERIFY(!QDir(m_dir->path()).exists("DATA"));
    // The result is the number of the row. The second call below must give 2, which shows that the
    // existing table is continued and not created again.
    QCOMPARE(writeErrorRow(sampleError(), context()), 1);

    CSFW oapp(m_dir->path(), {});
    oapp.User_Kod = 4711;
    ErrorHandlerContext c = context();
    c.oapp = &oapp;
    // Moves the time between the two rows; the first row is compared with the starting time, so
    // this has to come after it is written.
    m_clock.advance(1000);
    QCOMPARE(writeErrorRow(sampleError(), c), 2);

    const QJsonArray log = readErrorLog(m_dir->path());
    // The field list and two rows.
    QCOMPARE(log.size(), 3);
    // The database service's error export reads this layout: names and types in this order.
    QCOMPARE(
        QJsonDocument(log.at(0).toArray()).toJson(QJsonDocument::Compact),
        QByteArray(
            R"([["V15__01","I"],["V15__02","T"],["V15__03","I"],["V15__04","M"],["V15__05","M"],["V15__06","M"]])"));
    const QJsonObject first = log.at(1).toObject();
    const QJsonObject second = log.at(2).toObject();
    QCOMPARE(first.value("V15__01").toInt(), 1);
    QCOMPARE(first.value("V15__03").toInt(), 0);
    QCOMPARE(first.value("V15__02").toString(), QStringLiteral("2024-07-05 14:03:09"));
    QCOMPARE(second.value("V15__01").toInt(), 2);
    QCOMPARE(second.value("V15__03").toInt(), 4711);
    QVERIFY(first.value("V15__04").toString().startsWith(QStringLiteral("Korvand.exe Версия 1.2.3 от 01.07.2024\r\n")));

    // The temporary listing and its packed copy are gone.
    QCOMPARE(QDir(m_dir->path() + "/TEMP").entryList(QDir::Files), QStringList());
}

void TstErrorHandler::reportAndBoxTexts()
{
    // Hour, minute and second have one digit each, so the expected 09:03:01 also proves the
    // padding.
    const QString report = errorReportText(sampleError(), {QStringLiteral("1.2.3"), QStringLiteral("01.07.2024")},
                                           QDateTime(QDate(2024, 7, 5), QTime(9, 3, 1)));
    QCOMPARE(report,
             QStringLiteral("Korvand.exe Версия 1.2.3 от 01.07.2024\r\n"
                            "05.07.2024 09:03:01\r\n"
                            "Error number: 109\r\n"
                            "Error message: Record is in use by another user.\r\n"
                            "Line of code with error: REPLACE v09__99 WITH 1\r\n"
                            "Line number of error: 42\r\n"
                            "Program with error: frmAdminMain.DelUser\r\n"
                            "      main\r\n"
                            "      frmAdminMain.Delete\r\n"
                            "      frmAdminMain.DelUser\r\n"));
    // The box leaves out the version, the time and the stack, and separates its lines with a bare
    // CR where the report uses CR LF. The last line has no separator behind it.
    QCOMPARE(errorBoxText(sampleError()),
             QStringLiteral("Error number: 109\r"
                            "Error message: Record is in use by another user.\r"
                            "Line of code with error: REPLACE v09__99 WITH 1\r"
                            "Line number of error: 42\r"
                            "Program with error: frmAdminMain.DelUser"));
}

void TstErrorHandler::listingsUnpackAndHoldNoPassword()
{
    Vars vars;
    vars.setPublic("mbasepath", Value(m_dir->path() + "/BASE\\"));
    vars.setPublic("mdatain", Value(QDate(2024, 7, 1)));
    vars.setPublicArray("mes_text", {Value("января"), Value("февраля")});
    // Each frame opens a level of private variables, and the listing numbers them: this one shows
    // as Priv 1 and the dialog's as Priv 2. Both must be alive when the row is written.
    PrivateFrame login(vars);
    login.set("muser_name", Value("Иванов И.И."));
    PrivateFrame dialog(vars);
    dialog.set("pr02", Value("IVANOV"));
    // This text differs from the kept password, so the value gives nothing away and only the
    // variable's name can cause it to be hidden.
    dialog.set("pr03_1", Value("Typed-Secret1"));
    dialog.set("pr03_2", Value("Typed-Secret1"));
    dialog.set("pr03", Value("$argon2id$v=19$m=65536,t=2,p=1$c2FsdA$aGFzaA"));
    dialog.set("proldpassword", Value("Kept-Secret9"));
    // The reverse case: the name is harmless, and the password stands inside a longer text. It can
    // be recognised only by comparing with Login_Pass, which is why the application object must
    // hold the same string.
    dialog.set("lccommand", Value("SET PASSWORD Kept-Secret9"));

    CSFW oapp(m_dir->path(), {});
    oapp.Login_Pass = QStringLiteral("Kept-Secret9");
    oapp.User_Kod = 7;

    QDir().mkpath(m_dir->path() + "/BASE");
    DataSession session(SessionSettings::mainSession(), tableOpener(Paths(m_dir->path())));
    session.createCursor("ListUsers", Schema{Field::integer("v09__01"), Field::character("v09__03", 10)});

    ErrorHandlerContext c = context();
    c.oapp = &oapp;
    c.vars = &vars;
    // The function captures the session by reference and is called while the row is written, so
    // the session must live until then.
    c.sessions = [&] { return QList<ListedSession>{{QStringLiteral("Настройки системы"), &session}}; };
    QCOMPARE(writeErrorRow(sampleError(), c), 1);

    const QJsonObject row = readErrorLog(m_dir->path()).at(1).toObject();
    const QString memory = gunzip(row.value("V15__05"));
    const QString status = gunzip(row.value("V15__06"));
    // Both passwords contain "Secret", so one search covers them in the two unpacked listings and
    // in the report text.
    for (const QString &text : {memory, status, row.value("V15__04").toString()}) {
        QVERIFY2(!text.contains("Secret"), qPrintable(text));
        QVERIFY2(!text.contains("argon2"), qPrintable(text));
    }
    // What is no secret is there, with its scope and type.
    QVERIFY2(memory.contains(QRegularExpression(R"(MUSER_NAME\s+Priv 1\s+C\s+"Иванов И.И.")")), qPrintable(memory));
    QVERIFY2(memory.contains(QRegularExpression(R"(PR02\s+Priv 2\s+C\s+"IVANOV")")), qPrintable(memory));
    // A hidden variable is still listed with its scope and type; only its value is replaced by a
    // note.
    QVERIFY2(memory.contains(QRegularExpression(R"(PR03_1\s+Priv 2\s+C\s+\(значение не показано\))")),
             qPrintable(memory));
    QVERIFY2(memory.contains(QRegularExpression(R"(MDATAIN\s+Pub\s+D\s+01.07.2024)")), qPrintable(memory));
    QVERIFY2(memory.contains("\"февраля\""), qPrintable(memory));
    QVERIFY2(status.contains("Настройки системы") && status.contains("LISTUSERS", Qt::CaseInsensitive),
             qPrintable(status));
    QVERIFY2(status.contains("DELETED ON"), qPrintable(status));
}

void TstErrorHandler::secretsByNameAndValue_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("secret");
    QTest::newRow("user dialog password") << "pr03_1"
                                          << "x" << true;
    // The value is empty and the name is in capitals, so the name alone must decide, whatever its
    // case.
    QTest::newRow("user dialog verifier") << "PR03"
                                          << "" << true;
    QTest::newRow("password change") << "prPassword1"
                                     << "x" << true;
    QTest::newRow("a pin") << "cr_sig_pin"
                           << "1234" << true;
    // The blanks around the word must not prevent a match with the kept password "kept-one" given
    // to the check.
    QTest::newRow("the kept password as value") << "lcText"
                                                << "  kept-one " << true;
    QTest::newRow("a verifier as value") << "lcRow"
                                         << "$argon2id$v=19$..." << true;
    QTest::newRow("login") << "pr02"
                           << "IVANOV" << false;
    QTest::newRow("operator code") << "pr01"
                                   << "12" << false;
    // The letters "pin" occur inside this name, so a plain search for them would hide too much; in
    // "cr_sig_pin" they form a part of their own.
    QTest::newRow("a pinned word is no pin") << "mspinner"
                                             << "x" << false;
}

void TstErrorHandler::secretsByNameAndValue()
{
    QFETCH(QString, name);
    QFETCH(QString, value);
    QFETCH(bool, secret);
    // Either test may find a secret, and a row does not say which one did. Where false is
    // expected, both must say no.
    QCOMPARE(isSecretName(name) || isSecretText(value, QStringLiteral("kept-one")), secret);
}

void TstErrorHandler::boxChoices_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("choice");
    QTest::newRow("OK goes on") << int(MsgResult::Ok) << int(ErrorChoice::Resume);
    QTest::newRow("Cancel quits") << int(MsgResult::Cancel) << int(ErrorChoice::Quit);
}

void TstErrorHandler::boxChoices()
{
    QFETCH(int, answer);
    QFETCH(int, choice);
    int beeps = 0;
    ErrorHandlerContext c = context();
    c.beep = [&] { ++beeps; };
    // The answer is queued first because the box is asked inside Err_Proc, which returns only
    // after it has the choice.
    m_prompter.answer(MsgResult(answer));
    QCOMPARE(int(Err_Proc(sampleError(), c)), choice);
    QCOMPARE(beeps, 1);
    QCOMPARE(m_prompter.shown().size(), 1);
    const auto &box = m_prompter.shown().first();
    QCOMPARE(box.caption, QStringLiteral("Внимание!"));
    QCOMPARE(box.type, 1); // OK and Cancel, no icon, OK preselected
    // The user sees the short text, not the full report that goes to the log.
    QCOMPARE(box.text, errorBoxText(sampleError()));
}

void TstErrorHandler::failureInsideTheHandlerStillAsks()
{
    // A folder where the table should be: the row cannot be written, yet the user is told and asked.
    QVERIFY(QDir().mkpath(m_dir->path() + "/DATA/error.dbf"));
    m_prompter.answer(MsgResult::Ok);
    QCOMPARE(Err_Proc(sampleError(), context()), ErrorChoice::Resume);
    // Exactly one box: the failure to write the log brings no second message and does not replace
    // the original error.
    QCOMPARE(m_prompter.messages(), QStringList{errorBoxText(sampleError())});
}

void TstErrorHandler::escapedTraceNamesEveryLevelOnce()
{
    RoutineScope entry(QStringLiteral("main"));
    RoutineTrace trace;
    try {
        // This scope lies inside the try block, so it is already destroyed when the handler runs.
        // The trace has to survive the unwinding, or only "main" would be left to report.
        RoutineScope menu(QStringLiteral("frmListSpis.Pay"));
        failMiddle();
    } catch (const XbaseError &) {
        trace = RoutineScope::takeEscaped();
    }
    // "main" is still alive while the three levels below it were unwound, yet the stack joins them
    // in calling order without repeating any.
    QCOMPARE(trace.stack, (QStringList{"main", "frmListSpis.Pay", "fobr_301", "GetVar"}));
    QCOMPARE(trace.routine, QStringLiteral("GetVar"));
    QCOMPARE(trace.statement, QStringLiteral("lnValue = EVALUATE(v12__04)"));
    QVERIFY(trace.line > 0);
    // Only the file's name is kept, without its folder, so the result does not depend on where the
    // sources lie.
    QCOMPARE(trace.file, QStringLiteral("tst_error_handler.cpp"));
    // Taken once; afterwards the live stack is back to the entry.
    QVERIFY(RoutineScope::takeEscaped().isEmpty());
    QCOMPARE(RoutineScope::current().stack, QStringList{"main"});
}

void TstErrorHandler::handledErrorLeavesNoStaleTrace()
{
    RoutineScope entry(QStringLiteral("main"));
    {
        // The guard's scope surrounds the try block, so the inner scopes unwind while this one
        // ends by the normal way. Its normal end discards the trace they left; otherwise a later
        // error could be reported with the routines of this one.
        RoutineScope guard(QStringLiteral("check_usl"));
        try {
            failMiddle();
        } catch (const XbaseError &) {
            // guarded: turned into a result of its own
        }
    } // the guard ends normally: the error was dealt with
    QVERIFY(RoutineScope::takeEscaped().isEmpty());
}

void TstErrorHandler::boundaryAbandonsTheOperation()
{
    RoutineScope entry(QStringLiteral("main"));
    int quits = 0;
    // The counter stands in for ending the program, so the test can see which answer asks for it
    // and still go on.
    ErrorBoundary::install(context(), [&] { ++quits; });
    bool afterFailure = false;

    m_prompter.answer(MsgResult::Ok);
    // The boundary catches the exception, logs it, asks the user and returns false. The answer
    // must be queued before each failing run.
    QVERIFY(!ErrorBoundary::run(QStringLiteral("frmAdminMain.AddNew"), [&] {
        failMiddle();
        afterFailure = true;
    }));
    QVERIFY(!afterFailure); // the rest of the operation never runs
    QCOMPARE(quits, 0);

    m_prompter.answer(MsgResult::Cancel);
    // An exception that is no XbaseError is caught as well; it carries no number of its own and is
    // logged as 1098 with its what() text.
    QVERIFY(
        !ErrorBoundary::run(QStringLiteral("frmAdminMain.Edit"), [] { throw std::runtime_error("plain failure"); }));
    QCOMPARE(quits, 1);

    // An operation that ends normally returns true and writes no row, which the size checked next
    // confirms: the field list and two failures.
    QVERIFY(ErrorBoundary::run(QStringLiteral("frmAdminMain.ReLoad"), [] {}));

    const QJsonArray log = readErrorLog(m_dir->path());
    QCOMPARE(log.size(), 3);
    // Section 2 onward skips the version and the time. The line number changes with every edit of
    // this source, so it is taken from the log itself (section 5, behind ": ") and put into the
    // expected text; the check after this one makes sure it is a positive number. The name given
    // to run() appears in the stack as a level of its own.
    QCOMPARE(log.at(1).toObject().value("V15__04").toString().section("\r\n", 2),
             QStringLiteral("Error number: 12\r\nError message: Variable 'ZZ' is not found.\r\n"
                            "Line of code with error: lnValue = EVALUATE(v12__04)\r\n"
                            "Line number of error: %1\r\nProgram with error: GetVar\r\n"
                            "      main\r\n      frmAdminMain.AddNew\r\n      fobr_301\r\n      GetVar\r\n")
                 .arg(log.at(1).toObject().value("V15__04").toString().section("\r\n", 5, 5).section(": ", 1)));
    QVERIFY(log.at(1).toObject().value("V15__04").toString().section("\r\n", 5, 5).section(": ", 1).toInt() > 0);
    QCOMPARE(log.at(2).toObject().value("V15__04").toString().section("\r\n", 2, 3),
             QStringLiteral("Error number: 1098\r\nError message: plain failure"));
}

QTEST_GUILESS_MAIN(TstErrorHandler)
#include "tst_error_handler.moc"
