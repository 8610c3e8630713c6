// The logs of the central-server exchanges: the rolling v31 log of 401/402/403 with its roll-over onto
// the oldest row, and the month's log of 301 that write_prot fills while it is open. Rows are read
// back with python3-dbfread.

#include "core/errors/error_handler_boundary.h"
#include "core/logs/log_tables.h"
#include "exchange/central/fim_base.h"
#include "exchange/central/fim_log.h"
#include "exchange/central/fim_send.h"
#include "exchange/central/fim_stub_process.h"
#include "exchange/central/fim_test_link.h"
#include "support/scripted_prompter.h"

#include <QTemporaryDir>
#include <QTest>

using namespace remit;
using namespace remit::test;

namespace {

// The link keeps the address of the base's session, through which the senders reach the log
// tables, so the base must outlive the link. The clock is fixed, which makes logged times and
// message headers predictable.
FimLink baseLink(FimBase &base, int port)
{
    FimLink link;
    link.settings = demoSettings(port);
    link.clock = &demoClock();
    link.timeouts = shortWaits();
    link.session = &base.session;
    return link;
}

// Pads hour and minute to two digits, so at(9, 0) gives "2024-03-01 09:00:00". That is both the
// format add() is given to parse and the way Python prints a date-time when rows are read back.
QString at(int h, int m)
{
    return QStringLiteral("2024-03-01 %1:%2:00").arg(h, 2, 10, QLatin1Char('0')).arg(m, 2, 10, QLatin1Char('0'));
}

} // namespace

class TstFimLog : public QObject {
    Q_OBJECT
private slots:
    void everyExchangeLeavesARowCutTo254();
    void fullLogOverwritesItsOldestRow();
    void logThatCannotBeWrittenLeavesTheReply();
    void monthly301LogHoldsEveryAttemptInPieces();
    void message324GoesOutAsABatchAndIsLoggedWhole();
};

// Covers both ways an exchange can end: the 402 goes to the stub, while the 401 is answered
// locally because its date lies before the start date. Both must leave a row.
void TstFimLog::everyExchangeLeavesARowCutTo254()
{
    FimBase base;
    base.create(QStringLiteral("v31"), {QStringLiteral("v31__01")});
    StubProcess stub;
    const QString longText = QString(300, QChar(0x44F)); // "я" x 300
    QVERIFY(stub.start(QStringLiteral("confirm ") + longText + u'\n'));
    FimLink link = baseLink(base, stub.port());
    base.session.use(QStringLiteral("BASE\\v31.dbf"), QStringLiteral("v31"), UseMode::Shared); // the report has it open
    // Writing the log must not move the caller to another work area, so the selected number is
    // kept here and compared after the two sends.
    const int selected = base.session.selectedNumber();

    // With this account the 402 runs to at least 306 characters: 61 for code and header, 45 up to
    // the account, then 200 digits. The cut at 254 therefore falls inside the account, after 148
    // sevens.
    const QString account(200, u'7');
    QVERIFY(send402(link, "20240315", "77", "20240314", "80.00", account, "", "1", "101", "101").ok());
    QVERIFY(send401(link, "78", "20150101", "5.00", "3012", "123", "1").ok()); // before the start date

    QCOMPARE(base.session.selectedNumber(), selected);
    const QJsonArray rows = base.readBack(QStringLiteral("v31"));
    QCOMPARE(rows.size(), 2);
    const QString sent402 =
        QStringLiteral("402") + demoHeaderTail() + "5000000000|5000000001|220030|001|77|20240314|" + account;
    QCOMPARE(rows[0][0].toString(), QStringLiteral("2024-03-15 10:20:30"));
    QCOMPARE(rows[0][1].toString(), sent402.left(254));
    // The reply stands as it came, its two length bytes first.
    const QByteArray answer = toCp1251(QStringLiteral("402") + demoHeaderTail() + "0|" + longText);
    // The length counts its own two bytes, high byte first. Here the answer is 61 + 2 + 300 = 363
    // bytes, so the length is 365 and the bytes are 01 6D. Both take up a character of the 254 in
    // the column.
    const qsizetype length = answer.size() + 2;
    const QByteArray received = QByteArray(1, char(length >> 8)) + QByteArray(1, char(length & 0xFF)) + answer;
    QCOMPARE(rows[0][2].toString(), fromCp1251(received).left(254));
    QVERIFY(rows[1][1].toString().startsWith(QStringLiteral("401|")));
    // A local reply has no length bytes and no header, just the mark, the code and the text. The
    // stub's single frame below shows that this 401 never left.
    QCOMPARE(rows[1][2].toString(), QStringLiteral("|$|0|Дата начала проверки 20160101"));
    QCOMPARE(stub.frames().size(), 1);
}

void TstFimLog::fullLogOverwritesItsOldestRow()
{
    FimBase base;
    base.create(QStringLiteral("v31"), {QStringLiteral("v31__01")});
    // Stored out of time order, so "oldest" cannot mean "first".
    for (const QString &moment : {at(10, 0), at(9, 0), at(11, 0)})
        base.add(QStringLiteral("v31"),
                 {{"v31__01", Value(QDateTime::fromString(moment, "yyyy-MM-dd HH:mm:ss"))},
                  {"v31__02", Value(QStringLiteral("old ") + moment)}});
    StubProcess stub;
    QVERIFY(stub.start(QStringLiteral("confirm\n")));
    FimLink link = baseLink(base, stub.port());
    // The count is compared before the new row is written and must exceed the limit to cause an
    // overwrite. With a limit of 3 the table therefore grows to 4 rows and stays there.
    link.logLimit = 3;

    QVERIFY(send403(link, "20240315", "20240314", "101").ok()); // 3 rows: one more is appended
    QCOMPARE(base.readBack(QStringLiteral("v31")).size(), 4);
    QVERIFY(send403(link, "20240315", "20240314", "102").ok()); // 4 rows: the 09:00 row goes
    QJsonArray rows = base.readBack(QStringLiteral("v31"));
    QCOMPARE(rows.size(), 4);
    // Rows come back in stored order, so the new entry must stand in the second place, where 09:00
    // was. The 10:00 and 11:00 rows keep their places and the row appended by the first send stays
    // last.
    QCOMPARE(rows[0][1].toString(), QStringLiteral("old ") + at(10, 0));
    QVERIFY(rows[1][1].toString().endsWith(QStringLiteral("|$|22003060030240315102|$|")));
    QCOMPARE(rows[1][0].toString(), QStringLiteral("2024-03-15 10:20:30"));
    QCOMPARE(rows[2][1].toString(), QStringLiteral("old ") + at(11, 0));
    QVERIFY(rows[3][1].toString().endsWith(QStringLiteral("|$|22003060030240315101|$|")));
}

// A failure to log must not change what the sender returns. It is tried first with the error
// handler installed and no table, then without the handler on a table that lacks its tag.
void TstFimLog::logThatCannotBeWrittenLeavesTheReply()
{
    FimBase base; // no v31 at all
    StubProcess stub;
    QVERIFY(stub.start(QStringLiteral("refuse 8 Нет резерва\n")));
    FimLink link = baseLink(base, stub.port());
    QTemporaryDir programDir;
    ScriptedPrompter prompter;
    ErrorHandlerContext handler;
    handler.programDir = programDir.path();
    handler.prompter = &prompter;
    handler.clock = &demoClock();
    int quits = 0;
    // The handler is global and refers to locals of this test, so it is removed right after the
    // send. The prompter's answer has to be queued before the send, because the box comes up
    // during it.
    ErrorBoundary::install(handler, [&] { ++quits; });
    prompter.answer(MsgResult::Ok);
    const FimReply reply = send403(link, "20240315", "20240314", "101");
    ErrorBoundary::uninstall();
    QCOMPARE(reply.code, QStringLiteral("8"));
    QCOMPARE(reply.text, QStringLiteral("Нет резерва"));
    QCOMPARE(prompter.shown().size(), 1); // the handler's box, and the user went on
    QCOMPARE(quits, 0);

    base.create(QStringLiteral("v31")); // present, but without its tag, and full
    base.add(QStringLiteral("v31"), {{"v31__02", Value(QStringLiteral("one"))}});
    link.logLimit = 0;
    QCOMPARE(send403(link, "20240315", "20240314", "101").code, QStringLiteral("8"));
    QCOMPARE(base.readBack(QStringLiteral("v31")).size(), 1);
    // The failed attempt must also leave no table open in the session. The row count of 1 above
    // shows that nothing was appended.
    QVERIFY(base.session.aliases().isEmpty());
}

void TstFimLog::monthly301LogHoldsEveryAttemptInPieces()
{
    FimBase base;
    StubProcess stub;
    QVERIFY(stub.start(QStringLiteral("refuse 2 Повтор\nrefuse 2 Повтор\nconfirm\n")));
    FimLink link = baseLink(base, stub.port());
    // The 1100 letters make the message longer than the four 254-character pieces of the log can
    // hold, 4 * 254 = 1016.
    const QString record = QStringLiteral("BY123456AB2406150027|") + QString(1100, u'ж') + QStringLiteral("|||||");

    // This send uses up the first line of the stub's script and is frame 0. The first logged
    // attempt is therefore frame 1, which is the one compared below.
    const FimReply first = send301(link, record); // no log open: sent, not logged, no error
    QCOMPARE(first.code, QStringLiteral("2"));
    // The table is named after the clock's year and month, v312403 for March 2024, and is opened
    // under the alias v31a. It stays open across both attempts, and the test closes it before
    // reading it back.
    QVERIFY(open_prot(base.session, base.baseDir(), demoClock()).open);
    QVERIFY(!write301(link, record));
    QVERIFY(write301(link, record));
    base.session.close(QStringLiteral("v31a"));

    QCOMPARE(stub.frames().size(), 3);
    const QString sent = stub.frames()[1].text;
    const QJsonArray rows = base.readBack(QStringLiteral("v312403"));
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0][1].toString(), QStringLiteral("BY123456AB2406150027"));
    QCOMPARE(rows[0][2].toInt(), 0);
    // Columns 3 to 6 hold consecutive slices of the sent text, starting at characters 0, 254, 508
    // and 762. The reply follows in column 7.
    for (int piece = 0; piece < 4; ++piece)
        QCOMPARE(rows[0][3 + piece].toString(), sent.mid(piece * 254, 254));
    QVERIFY(sent.size() > 1016);
    QVERIFY(rows[0][7].toString().endsWith(QStringLiteral("|$|2|Повтор")));
    QVERIFY(rows[1][7].toString().endsWith(QStringLiteral("|$|0|")));
}

void TstFimLog::message324GoesOutAsABatchAndIsLoggedWhole()
{
    FimBase base;
    StubProcess stub;
    QVERIFY(stub.start(QStringLiteral("refuse 7 Не принят\nconfirm Принят\n")));
    FimLink link = baseLink(base, stub.port());
    const QStringList records{QStringLiteral("BY123456AB2406150027|Йорк|100.00|||||"),
                              QStringLiteral("BY123456AB2406150028|Цена $5|7.50|||||")};

    QCOMPARE(send324(link, records).code, QStringLiteral("7")); // no log open: sent, not logged
    // Uses the same alias v31a as the 301 log but a table of its own, s312403. The refusal before
    // it was not logged, so one row is expected at the end.
    QVERIFY(open_p324(base.session, base.baseDir(), demoClock()).open);
    const FimReply reply = send324(link, records);
    base.session.close(QStringLiteral("v31a"));
    QVERIFY(reply.ok());
    QCOMPARE(reply.text, QStringLiteral("Принят"));

    // After the header comes the number of records, then the records, each closed by its own tail
    // and mark. The tail joins 220030, 60003 and the last ten digits of the transfer code,
    // 2406150027. The dollar sign in the second record turns into a blank, hence two blanks before
    // the 5.
    const QString sent = QStringLiteral("324") + demoHeaderTail() + "2|$|"
        + "BY123456AB2406150027|Йорк|100.00|||||220030600032406150027|$|"
        + "BY123456AB2406150028|Цена  5|7.50|||||220030600032406150028|$|";
    QCOMPARE(stub.frames().size(), 2);
    QCOMPARE(stub.frames()[1].text, sent);
    const QJsonArray rows = base.readBack(QStringLiteral("s312403"));
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0][0].toString(), QStringLiteral("2024-03-15 10:20:30"));
    QCOMPARE(rows[0][1].toInt(), 0);
    QCOMPARE(rows[0][2].toString(), sent);
    QVERIFY(rows[0][3].toString().endsWith(QStringLiteral("|$|0|Принят")));

    // A batch the message cannot carry goes nowhere.
    QStringList tooMany;
    for (int i = 0; i < 41; ++i)
        tooMany << records.first();
    // Both 41 records and an empty list give code 5 without reaching the stub, so the frame count
    // stays at 2.
    QCOMPARE(send324(link, tooMany).code, QStringLiteral("5"));
    QCOMPARE(send324(link, {}).code, QStringLiteral("5"));
    QCOMPARE(stub.frames().size(), 2);
}

QTEST_GUILESS_MAIN(TstFimLog)
#include "tst_fim_log.moc"
