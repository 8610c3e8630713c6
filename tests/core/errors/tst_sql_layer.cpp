// The database-server query layer: without a connection (as the program always runs) every call is
// shown, logged to LOG\ERRSQL.TXT in its layout and gives -1; with a scripted driver the retries of
// deadlock victims, the messages, the roll-backs, the unusable commands and the wait indicator.

#include "core/app/csfw.h"
#include "core/errors/sql_layer.h"
#include "platform/os/clock.h"
#include "platform/xbase/session/data_session.h"
#include "support/scripted_prompter.h"

#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>

using namespace remit;
using remit::test::ScriptedPrompter;

// addColumn<Value> and QFETCH(Value, ...) need the type known to Qt's meta-type system. The macro
// specialises a Qt template, so it stands outside the namespaces.
Q_DECLARE_METATYPE(remit::Value)

namespace {

// A driver that answers from a script: each execute takes the next result (the last one repeats).
class ScriptedConnection : public SqlConnection {
public:
    // What one execute gives back: above 0 the command is through, 0 means it still runs and is to
    // be polled again, below 0 it failed. number and text are what errorNumber() and errorText()
    // then report until the next scripted answer is taken.
    struct Answer {
        int result;
        int number = 0;
        QString text = {};
    };
    QList<Answer> script;
    QStringList executed;
    QList<bool> modes;
    QString cursorAsked;
    // Called after a positive result, to make the asked cursor in the session as a server's rows
    // would. It may stay unset; then no cursor appears.
    std::function<void(DataSession *, const QString &)> fillCursor;

    // One call is one poll, so a command that takes a while is listed in executed once for each
    // scripted 0. Roll-backs are listed there too but use up no answer.
    int execute(const QString &command, const QString &cursor, DataSession *session) override
    {
        executed << command;
        // Answered before anything else is touched: a roll-back must neither take the next
        // scripted result nor overwrite the number and text of the failure that led to it.
        if (command.startsWith(QLatin1String("IF @@TRANCOUNT")))
            return 1;
        cursorAsked = cursor;
        // The last answer is left in place, hence it repeats: a script of -1 and 1 gives -1, 1, 1
        // and so on. An empty script gives 1, a success, so a test that looks only at commands,
        // modes or cursors needs no script.
        const Answer a = script.size() > 1 ? script.takeFirst() : script.value(0, Answer{1});
        m_number = a.number;
        m_text = a.text;
        if (a.result > 0 && fillCursor)
            fillCursor(session, cursor);
        return a.result;
    }
    // Keeps the whole sequence of modes, not just the latest, so that a test can tell the mode of
    // a command from that of the roll-backs after it.
    void setAsynchronous(bool on) override { modes << on; }
    int errorNumber() const override { return m_number; }
    QString errorText() const override { return m_text; }

private:
    int m_number = 0;
    QString m_text;
};

} // namespace

class TstSqlLayer : public QObject {
    Q_OBJECT
private slots:
    void init();
    void withoutConnectionEveryCallFailsShownAndLogged();
    void withoutArgumentsNothingHappens();
    void deadlockVictimIsTriedAgain_data();
    void deadlockVictimIsTriedAgain();
    void failureMessages_data();
    void failureMessages();
    void passwordCommandIsNotLogged();
    void unusableCommands_data();
    void unusableCommands();
    void asynchronousWaitIndicator();
    void modesAndCursors();
    void serverDate();
    void literals_data();
    void literals();

private:
    QString logText() const;
    SqlLayerContext context(SqlConnection *connection);

    std::unique_ptr<QTemporaryDir> m_dir;
    // m_oapp is given a plain pointer to the prompter. Members are destroyed in reverse order, so
    // the prompter has to be declared before it.
    ScriptedPrompter m_prompter;
    // Moves only when advanced, by a test or by the pause of context(). init() does not set it
    // back, so time passed in one test carries over to the next; the test that expects 14:03:09 in
    // the log is therefore the first slot to run.
    FixedClock m_clock{QDateTime(QDate(2024, 7, 5), QTime(14, 3, 9))};
    std::unique_ptr<CSFW> m_oapp;
    std::unique_ptr<DataSession> m_session;
};

// Qt Test runs this before each test function and again before each data row, so counts of boxes
// and log blocks start from nothing every time.
void TstSqlLayer::init()
{
    // A new directory means no ERRSQL.TXT yet; replacing the old object removes the previous
    // directory with its log.
    m_dir = std::make_unique<QTemporaryDir>();
    m_prompter.clear();
    CsfwServices services;
    services.prompter = &m_prompter;
    m_oapp = std::make_unique<CSFW>(m_dir->path(), services);
    m_oapp->SQLServer = QStringLiteral("CENTRAL");
    m_oapp->User_Login = QStringLiteral("IVANOV");
    // The role decides how error 547 is worded, see failureMessages(), which sets its own.
    m_oapp->User_Role = QStringLiteral("U");
    m_session = std::make_unique<DataSession>();
}

// Gives the log as text, decoded from the code page 1251 it is written in. A log that does not
// exist also reads as empty, which is why withoutArgumentsNothingHappens() asks for the file
// itself.
QString TstSqlLayer::logText() const
{
    QFile f(m_dir->path() + "/LOG/ERRSQL.TXT");
    return f.open(QIODevice::ReadOnly) ? QStringDecoder("windows-1251").decode(f.readAll()) : QString();
}

// Everything the layer needs from outside. A null connection is the state without a server; the
// objects pointed to belong to the test and must outlive the layer built on them.
SqlLayerContext TstSqlLayer::context(SqlConnection *connection)
{
    SqlLayerContext c;
    c.connection = connection;
    c.oapp = m_oapp.get();
    c.clock = &m_clock;
    c.programDir = m_dir->path();
    c.session = m_session.get();
    c.station = QStringLiteral("POST-01 # operator");
    // Waiting moves the fixed clock instead of sleeping: retries and polls cost no real time, and
    // the time the layer measures grows in exact steps.
    c.pause = [this](int ms) { m_clock.advance(ms); };
    return c;
}

void TstSqlLayer::withoutConnectionEveryCallFailsShownAndLogged()
{
    SqlLayer layer(context(nullptr));
    QCOMPARE(layer.SQL({Value("SELECT * FROM rep_user")}), -1);
    // 61 seconds on, 14:03:09 becomes 14:04:10, so the second block must carry the time of its own
    // call.
    m_clock.advance(61000);
    QCOMPARE(layer.SQL({Value("DELETE FROM rep_user WHERE id = 5"), Value("cur")}), -1);

    const QString block1 = QStringLiteral("\r\n********** 05.07.2024  14:03:09 **********\r\n"
                                          "ODBC драйвер вернул ошибку № 0\r\n"
                                          "Сервер: CENTRAL\r\n"
                                          "SQL-Login: IVANOV\r\n"
                                          "%1\r\n"
                                          "Пользователь - POST-01 # operator\r\n"
                                          "Команда SELECT * FROM rep_user\r\n")
                               .arg(SqlLayer::noConnectionText());
    // The second call also named a cursor; the block has no trace of it, only the command.
    const QString block2 = QStringLiteral("\r\n********** 05.07.2024  14:04:10 **********\r\n"
                                          "ODBC драйвер вернул ошибку № 0\r\n"
                                          "Сервер: CENTRAL\r\n"
                                          "SQL-Login: IVANOV\r\n"
                                          "%1\r\n"
                                          "Пользователь - POST-01 # operator\r\n"
                                          "Команда DELETE FROM rep_user WHERE id = 5\r\n")
                               .arg(SqlLayer::noConnectionText());
    // One block per call, no retry; the file begins with an empty line, blocks are one apart.
    QCOMPARE(logText(), block1 + block2);
    QCOMPARE(m_oapp->LastErr, SqlLayer::noConnectionText());

    // Each call: the no-connection box of SQL_COMMAND, then the error box of SQL.
    const auto shown = m_prompter.shown();
    // Two calls with two boxes each. The boxes of one call share their text and are told apart by
    // type, 48 and then 16; only the second has its caption checked.
    QCOMPARE(shown.size(), 4);
    QCOMPARE(shown.at(0).text, SqlLayer::noConnectionText());
    QCOMPARE(shown.at(0).type, 48);
    QCOMPARE(shown.at(1).text, SqlLayer::noConnectionText());
    QCOMPARE(shown.at(1).caption, QStringLiteral("ОШИБКА!"));
    QCOMPARE(shown.at(1).type, 16);
}

void TstSqlLayer::withoutArgumentsNothingHappens()
{
    // A driver is present here, so the -1 can come only from the empty argument list and not from
    // a lack of connection.
    ScriptedConnection driver;
    SqlLayer layer(context(&driver));
    QCOMPARE(layer.SQL({}), -1);
    QVERIFY(driver.executed.isEmpty());
    QVERIFY(m_prompter.shown().isEmpty());
    QVERIFY(!QFile::exists(m_dir->path() + "/LOG/ERRSQL.TXT"));
}

void TstSqlLayer::deadlockVictimIsTriedAgain_data()
{
    // blocks counts log entries, boxes counts messages: a victim that is tried again is logged
    // each time, but the user hears of it only when the layer gives up.
    QTest::addColumn<int>("deadlocks");
    QTest::addColumn<bool>("succeedsAfter");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("blocks");
    QTest::addColumn<int>("boxes");
    // Two tries: the first fails and is logged, the second goes through. SQL gives 0 for it
    // although the driver answered 1; SQL_COMMAND, in the tests below, hands the driver's own
    // number back.
    QTest::newRow("once, then through") << 1 << true << 0 << 1 << 0;
    // The layer stops after 30 tries. The script holds 40 failures, more than that, so the 30
    // blocks come from the layer's own limit.
    QTest::newRow("every try") << 40 << false << -1 << 30 << 1;
}

void TstSqlLayer::deadlockVictimIsTriedAgain()
{
    QFETCH(int, deadlocks);
    QFETCH(bool, succeedsAfter);
    QFETCH(int, result);
    QFETCH(int, blocks);
    QFETCH(int, boxes);
    ScriptedConnection driver;
    // With one deadlock the script becomes -1, 1. A roll-back between the tries does not shift it,
    // as the driver answers that without using the script.
    for (int i = 0; i < deadlocks; ++i)
        driver.script << ScriptedConnection::Answer{-1, 1205,
                                                    "[Microsoft][ODBC SQL Server Driver][SQL Server]deadlock victim"};
    if (succeedsAfter)
        driver.script << ScriptedConnection::Answer{1};
    SqlLayer layer(context(&driver));
    QCOMPARE(layer.SQL({Value("UPDATE rep_user SET x = 1")}), result);
    QCOMPARE(logText().count(QStringLiteral("ODBC драйвер вернул ошибку № 1205")), blocks);
    QCOMPARE(m_prompter.messages().size(), boxes);
    // The box leaves out the bracketed sources that stand before the words in the driver's text.
    if (boxes)
        QCOMPARE(m_prompter.messages().first(), QStringLiteral("deadlock victim"));
}

void TstSqlLayer::failureMessages_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("message");
    // Holds four quoted names and the word COLUMN twice, once in capitals before the constraint's
    // name. The administrator's message must still pick the table rep_user and the column
    // id_layout, not the constraint or the database.
    const QString reference = QStringLiteral(
        "[Microsoft][ODBC SQL Server Driver][SQL Server]DELETE statement conflicted with COLUMN REFERENCE constraint "
        "'FK_rep'. The conflict occurred in database 'korvand', table 'rep_user', column 'id_layout'.");
    QTest::newRow("547 for a user") << 547 << reference << "U"
                                    << "Удаление невозможно. На этот объект есть ссылки в документах !";
    QTest::newRow("547 for a user, any text") << 547 << ""
                                              << "U"
                                              << "Удаление невозможно. На этот объект есть ссылки в документах !";
    // The second line is centred under the first, which is 57 characters long: 34 characters of
    // text leave 23 blanks, 11 before and 12 after. In the next row 23 characters leave 17 on both
    // sides.
    QTest::newRow("547 for an administrator") << 547 << reference << "A"
                                              << "Попытка нарушения декларативной целостности базы данных !\r"
                                                 "           Таблица rep_user (поле id_layout).            ";
    // Without the word, the quotes are looked for from the start: the table's name serves twice.
    QTest::newRow("547, no column named") << 547 << "conflict in table 'v20'"
                                          << "A"
                                          << "Попытка нарушения декларативной целостности базы данных !\r"
                                             "                 Таблица v20 (поле v20).                 ";
    // When no name can be read, the first line stands alone, without a half-filled second one. A
    // quote that is never closed, as in the next row, counts as no name.
    QTest::newRow("547, no names") << 547 << "conflict"
                                   << "A"
                                   << "Попытка нарушения декларативной целостности базы данных !";
    QTest::newRow("547, an unclosed quote") << 547 << "table 'v20"
                                            << "A"
                                            << "Попытка нарушения декларативной целостности базы данных !";
    // Only the leading bracketed parts go; the quoted name in the rest stays as the server sent
    // it.
    QTest::newRow("bracketed sources") << 208 << "[Microsoft][ODBC][SQL Server]Invalid object name 'rep'."
                                       << "A"
                                       << "Invalid object name 'rep'.";
    QTest::newRow("no brackets") << 102 << "Incorrect syntax"
                                 << "U"
                                 << "Incorrect syntax";
}

void TstSqlLayer::failureMessages()
{
    QFETCH(int, number);
    QFETCH(QString, text);
    QFETCH(QString, role);
    QFETCH(QString, message);
    m_oapp->User_Role = role;
    ScriptedConnection driver;
    // A single failing answer, which would repeat for as long as it was asked. That the command is
    // executed once shows that these numbers, unlike 1205, are not tried again.
    driver.script << ScriptedConnection::Answer{-1, number, text};
    SqlLayer layer(context(&driver));
    QCOMPARE(layer.SQL({Value("DELETE FROM rep_user")}), -1);
    QCOMPARE(m_prompter.messages(), QStringList{message});
    // LastErr keeps the driver's text unchanged, brackets included, while the box shows the
    // reworded message.
    QCOMPARE(m_oapp->LastErr, text);
    // The failing command, then the roll-back after the loop and once more before the box.
    QCOMPARE(driver.executed,
             (QStringList{"DELETE FROM rep_user", "IF @@TRANCOUNT > 0 ROLLBACK TRANSACTION",
                          "IF @@TRANCOUNT > 0 ROLLBACK TRANSACTION"}));
    // The first mode belongs to the failing command and is skipped. Both roll-backs must run
    // synchronously, so that they are finished before the layer goes on.
    QCOMPARE(driver.modes.mid(1), (QList<bool>{false, false}));
}

void TstSqlLayer::passwordCommandIsNotLogged()
{
    SqlLayer layer(context(nullptr));
    // Without a connection the call fails and is logged, which is the path on which a password
    // could reach the file.
    layer.SQL({Value("sp_password 'old', 'new', 'IVANOV'")});
    // Written with a capital P, so the search for the word has to ignore case.
    layer.SaveLogODBCError(5, "text", "ALTER LOGIN x WITH Password = 'Secret'");
    const QString log = logText();
    QVERIFY2(!log.contains("sp_password") && !log.contains("Secret"), qPrintable(log));
    // The blocks are still written, both of them, with nothing after the word for the command.
    QCOMPARE(log.count(QStringLiteral("\r\nКоманда \r\n")), 2);
}

void TstSqlLayer::unusableCommands_data()
{
    QTest::addColumn<Value>("command");
    QTest::addColumn<QString>("reason");
    // The second column is what the log shows in place of the command. Text of blanks alone counts
    // as empty and gets the same reason as a number.
    QTest::newRow("null") << Value() << "Значение команды для SQL сервера - NULL";
    QTest::newRow("logical") << Value(true) << "Команда для SQL Server имеет тип Logical";
    QTest::newRow("number") << Value(5) << "Непонятная команда для SQL Server";
    QTest::newRow("empty") << Value("   ") << "Непонятная команда для SQL Server";
}

void TstSqlLayer::unusableCommands()
{
    QFETCH(Value, command);
    QFETCH(QString, reason);
    ScriptedConnection driver;
    SqlLayer layer(context(&driver));
    // Calls SQL_COMMAND directly, so there is one box and not the second one that SQL adds.
    QCOMPARE(layer.SQL_COMMAND({command, Value("cur")}), -1);
    QVERIFY(driver.executed.isEmpty());
    QCOMPARE(m_prompter.messages(), QStringList{"Невыполнимая команда SQL сервера !!!"});
    const QString log = logText();
    // 999 is the layer's own number: the driver was not called and would still report 0.
    QVERIFY2(log.contains(QStringLiteral("ODBC драйвер вернул ошибку № 999\r\n")), qPrintable(log));
    QVERIFY2(log.contains(QStringLiteral("\r\nНевыполнимая команда SQL сервера !!!\r\n")), qPrintable(log));
    QVERIFY2(log.endsWith(QStringLiteral("\r\nКоманда ") + reason + QStringLiteral("\r\n")), qPrintable(log));
}

void TstSqlLayer::asynchronousWaitIndicator()
{
    ScriptedConnection driver;
    // Every 0 is followed by a pause that moves the clock 10 ms, hence 140 × 10 ms = 1.4 s before
    // the answer 3 ends the wait.
    for (int i = 0; i < 140; ++i) // 1.4 s of polls 10 ms apart
        driver.script << ScriptedConnection::Answer{0};
    driver.script << ScriptedConnection::Answer{3};
    m_oapp->TimeLevel = 1;
    SqlLayer layer(context(&driver));
    QCOMPARE(layer.SQL_COMMAND({Value("EXEC long_report")}), 3);
    QStringList notices;
    // Entries other than notices are listed by their kind, so the removal of the indicator shows
    // up in its place in the order.
    for (const auto &s : m_prompter.shown())
        notices << (s.kind == "notice" ? s.text : s.kind);
    // Nothing for the first second, then a frame every 0.1 s, then the indicator goes.
    QCOMPARE(notices.size(), 5);
    QCOMPARE(notices.first(), QStringLiteral(" [ >----- ]  Обработка запроса на сервере 1 сек."));
    QCOMPARE(notices.at(3), QStringLiteral(" [ --->-- ]  Обработка запроса на сервере 1 сек."));
    QCOMPARE(notices.last(), QStringLiteral("clear"));
    // Frame 13 has the arrow where the first frame shown had it, and frame 12 has it pointing back
    // at the left end. Seconds are rounded: 2.5 gives 3 and 0.4 gives 0.
    QCOMPARE(sqlWaitText(13, 2.5), QStringLiteral(" [ >----- ]  Обработка запроса на сервере 3 сек."));
    QCOMPARE(sqlWaitText(12, 0.4), QStringLiteral(" [ <----- ]  Обработка запроса на сервере 0 сек."));
}

void TstSqlLayer::modesAndCursors()
{
    ScriptedConnection driver;
    SqlLayer layer(context(&driver));
    // Two arguments, the second logical: the mode, and no cursor.
    QCOMPARE(layer.SQL_COMMAND({Value("EXEC p"), Value(false)}), 1);
    QCOMPARE(driver.modes, QList<bool>{false});
    QCOMPARE(driver.cursorAsked, QString());
    // A cursor of that name that is open goes first; the mode defaults to asynchronous.
    m_session->createCursor("rep_list", Schema{Field::integer("id")});
    QCOMPARE(layer.SQL_COMMAND({Value("SELECT id FROM rep"), Value("rep_list")}), 1);
    QVERIFY(!m_session->isUsed("rep_list"));
    QCOMPARE(driver.cursorAsked, QStringLiteral("rep_list"));
    QCOMPARE(driver.modes.last(), true);
    // With three arguments the last is the mode, and an empty name in the middle means no cursor.
    QCOMPARE(layer.SQL_COMMAND({Value("SELECT 1"), Value(""), Value(false)}), 1);
    QCOMPARE(driver.cursorAsked, QString());
    QCOMPARE(driver.modes.last(), false);
}

void TstSqlLayer::serverDate()
{
    {
        SqlLayer layer(context(nullptr));
        QCOMPARE(layer.GetDateTime(), m_clock.now());
        QCOMPARE(layer.GetDate(), QDate(2024, 7, 5));
    }
    ScriptedConnection driver;
    // A day later than the station's clock, so the results show which of the two was asked.
    const QDateTime server(QDate(2024, 7, 6), QTime(1, 2, 3));
    // The cursor's name comes from the layer, which reads the date from the field exp.
    driver.fillCursor = [&](DataSession *session, const QString &cursor) {
        WorkArea &area = session->createCursor(cursor, Schema{Field::dateTime("exp")});
        area.append({Value(server)});
    };
    SqlLayer layer(context(&driver));
    QCOMPARE(layer.GetDateTime({Value(1)}), server);
    // The helper cursor must be gone after the call, or the session would gather a leftover work
    // area.
    QVERIFY(!m_session->isUsed("_tCurDat"));
    QCOMPARE(layer.GetDate(), QDate(2024, 7, 6));
}

void TstSqlLayer::literals_data()
{
    QTest::addColumn<Value>("value");
    QTest::addColumn<QString>("literal");
    // Empty values of whatever type, zero included, become NULL and not 0 or ''.
    QTest::newRow("zero") << Value(0) << "NULL";
    QTest::newRow("empty text") << Value("   ") << "NULL";
    QTest::newRow("empty date") << Value(QDate()) << "NULL";
    QTest::newRow("null") << Value::null(Value::Type::Char) << "NULL";
    // Numbers are written whole, with halves rounded away from zero: 12.5 gives 13 and -2.5 gives
    // -3, not -2.
    QTest::newRow("12.5") << Value(12.5) << "13";
    QTest::newRow("-2.5") << Value(-2.5) << "-3";
    // Outer blanks are cut and an inner quote is doubled, without which it would end the literal
    // early.
    QTest::newRow("text") << Value("  O'Brien  ") << "'O''Brien'";
    QTest::newRow("date") << Value(QDate(2024, 7, 5)) << "'05.07.2024'";
}

void TstSqlLayer::literals()
{
    QFETCH(Value, value);
    QFETCH(QString, literal);
    QCOMPARE(NULLIF(value), literal);
}

QTEST_GUILESS_MAIN(TstSqlLayer)
#include "tst_sql_layer.moc"
