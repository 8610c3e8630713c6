// Reserving a confirmed list's amount on its batch's payment orders (402) and cancelling the
// reservations (403), against the stand-in server, on real tables read back with python3-dbfread;
// and the spreading of the service-code lines on its own.

#include "exchange/central/fim_base.h"
#include "exchange/central/fim_reservations.h"
#include "exchange/central/fim_stub_process.h"
#include "exchange/central/fim_test_link.h"
#include "exchange/central/fim_write402.h"
#include "exchange/central/fim_write403.h"
#include "platform/xbase/eval/eval_context.h"
#include "support/scripted_prompter.h"

#include <QTest>

using namespace remit;
using namespace remit::test;

namespace {

// Drives write402() and write403() against a stub server process and checks the messages the stub
// received, the tables read back from disk and the texts shown to the operator. ListFixture builds
// the tables, starts the stub with a script of replies and wires both into a FimLink; a test then
// calls reserve(), cancel() or both. The two calls share the counter v20__17, which reserve()
// raises with the confirmed parts and cancel() takes its ids from. The lineReduction pair needs
// neither tables nor server and feeds service-code lines straight to reducedLines() and
// allocations().
const QDate kListDay(2024, 3, 15);

// One confirmed list (id 1, number 15) of batch 5 with a domestic transfer of 80.00 and an
// international one of 60.00, rules 101 (domestic) and 102 (international), and two payment
// orders of 100.00 and 50.00 on an account of the old form.
struct ListFixture {
    FimBase base;
    ScriptedPrompter prompter;
    StubProcess stub;
    // Holds plain pointers to base.session and prompter, so both are declared before it and
    // outlive it. A copied fixture would have a link that still points into the original.
    FimLink link;

    // The script has one reply per line, and the last line goes on answering once the script runs
    // out: a lone "confirm" serves all three 402s of the basic case.
    explicit ListFixture(const QString &script)
    {
        base.create(QStringLiteral("v20"), {QStringLiteral("v20__01")});
        base.create(QStringLiteral("v21"), {QStringLiteral("v21__02")});
        base.create(QStringLiteral("v25"), {QStringLiteral("v25__01")});
        base.create(QStringLiteral("v23"), {QStringLiteral("v23__01")});
        base.create(QStringLiteral("v30"));
        base.create(QStringLiteral("v31"), {QStringLiteral("v31__01")});
        for (const char *name : {"v03", "v07", "v08"})
            base.create(QString::fromLatin1(name));
        // Only the last three digits, 749, appear in the 402 message.
        base.add("v03", {{"v03__02", Value("153001749")}});
        base.add("v07", {{"v07__02", Value("191000107")}});
        base.add("v08", {{"v08__02", Value(1)}, {"v08__03", Value("3012000000001")}, {"v08__05", Value(1)}});
        // v20__01 is not given here; list() seeks the value 1, so this must stay the first list
        // added.
        base.add("v20",
                 {{"v20__02", Value(5)}, {"v20__03", Value(kListDay)}, {"v20__04", Value(15)}, {"v20__99", Value(1)}});
        transfer(1, 80.00);
        transfer(2, 60.00);
        rule(101, "v21__08=1", "v_04");
        rule(102, "v21__08=2", "v_04");
        order(5, "11", 100.00);
        // With room for the whole 140.00 and a place between the two orders of batch 5, this order
        // would take the 40.00 left after order 11 if orders were not picked by batch.
        order(9, "99", 500.00); // another batch's
        order(5, "12", 50.00);
        // QVERIFY would merely return from the constructor and let the test run on without a
        // server; qFatal ends the process.
        if (!stub.start(script))
            qFatal("no stub");
        link.settings = demoSettings(stub.port());
        link.clock = &demoClock();
        link.timeouts = shortWaits();
        link.session = &base.session;
        link.prompter = &prompter;
    }

    // Code 0 in v25__02 carries the transfer's own amount, the one the rules sum as v_04. An extra
    // code adds a second v25 row, which counts in the list's total but not in v_04. The default -1
    // means no such row.
    qint64 transfer(int direction, double amount, int extraCode = -1, double extra = 0)
    {
        const Record t =
            base.add("v21", {{"v21__02", Value(1)}, {"v21__07", Value("00000")}, {"v21__08", Value(direction)}});
        const qint64 id = qint64(t[0].number());
        base.add("v25",
                 {{"v25__01", Value(id)}, {"v25__02", Value(0)}, {"v25__04", Value::currencyFromDouble(amount)}});
        if (extraCode >= 0)
            base.add(
                "v25",
                {{"v25__01", Value(id)}, {"v25__02", Value(extraCode)}, {"v25__04", Value::currencyFromDouble(extra)}});
        return id;
    }
    void rule(int code, const char *condition, const char *sum, const char *subtract = "")
    {
        base.add("v30",
                 {{"v30__01", Value(1)},
                  {"v30__04", Value(code)},
                  {"v30__05", Value(condition)},
                  {"v30__06", Value(sum)},
                  {"v30__08", Value(subtract)},
                  {"v30__09", Value(1)}});
    }
    void order(int batch, const char *number, double amount)
    {
        base.add("v23",
                 {{"v23__01", Value(batch)},
                  {"v23__02", Value(QDate(2024, 3, 14))},
                  {"v23__03", Value(number)},
                  {"v23__04", Value(1)},
                  {"v23__06", Value(amount, 2)},
                  {"v23__08", Value(1)},
                  {"v23__09", Value::currency(0)}});
    }

    // Reuses the session's v20 area if it is open, and on each call sets the order and seeks
    // again, so callers get the area standing on list 1 wherever earlier work left it.
    WorkArea &list()
    {
        WorkArea *a = base.session.find(QStringLiteral("v20"));
        if (!a)
            a = &base.session.use(QStringLiteral("BASE\\v20.dbf"), QStringLiteral("v20"), UseMode::Shared);
        a->setOrder(QStringLiteral("v20__01"));
        a->seek(Value(1));
        return *a;
    }
    // The id, batch and day passed here repeat what the constructor stored in the v20 row; change
    // them together.
    ReservationOutcome reserve()
    {
        EvalContext context(&base.session);
        return write402(link, context, list(), 1, 5, kListDay);
    }
    int cancel()
    {
        EvalContext context(&base.session);
        return write403(link, context, list(), 1, 5, kListDay);
    }

    // Fields 13 ... 16 of each 402 the stub received: order number, service code, amount, id.
    QStringList sent402() const
    {
        QStringList out;
        for (const StubFrame &f : stub.frames()) {
            const QStringList p = f.text.split(u'|');
            out << QStringList{p[15], p[23], p[24], p[25].right(3)}.join(u' ');
        }
        return out;
    }
    QList<double> reservedOnOrders() const
    {
        QList<double> out;
        // Columns go by position from zero: 0 is the batch, 8 the reserved amount v23__09. The
        // amount may come back as text or as a number, so both are accepted.
        for (const QJsonValue &row : base.readBack(QStringLiteral("v23")))
            if (row[0].toInt() == 5)
                out << (row[8].isString() ? row[8].toString().toDouble() : row[8].toDouble());
        return out;
    }
    QJsonValue reservations() const { return base.readBack(QStringLiteral("v20"))[0][17]; }
};

} // namespace

class TstFimReservations : public QObject {
    Q_OBJECT
private slots:
    void linesSpreadOverTheOrdersInTurn();
    void confirmedPartsAreWhatTheTablesHold();
    void linesThatMissTheTotalReserveItUnder828();
    void ruleThatCannotBeEvaluatedGivesNoLine();
    void ninetyNineReservationsAtMost();
    void cancellationRepeatsEachIdPerOrder();
    void noReservationsNoCancellation();
    void lineReduction_data();
    void lineReduction();
};

// Order 11 takes all 80.00 of code 101 and has 20.00 left for code 102; the other 40.00 of 102
// goes to order 12. Each part is a reservation with its own sequence number, hence three ids for
// two lines.
void TstFimReservations::linesSpreadOverTheOrdersInTurn()
{
    ListFixture f(QStringLiteral("confirm\n"));
    const ReservationOutcome out = f.reserve();
    QCOMPARE(f.sent402(), (QStringList{"11 101 80.00 101", "11 102 20.00 102", "12 102 40.00 103"}));
    QCOMPARE(f.reservedOnOrders(), (QList<double>{100.00, 40.00}));
    QCOMPARE(f.reservations().toInt(), 3);
    QCOMPARE(out.listTotal, 14000);
    QCOMPARE(out.unreserved, 0);
    QVERIFY(f.prompter.messages().isEmpty());
    // The whole 402 as the report of the log reads it back: account, bank code, УНП.
    QCOMPARE(f.stub.frames()[0].text.section(u'|', 11, 25),
             QStringLiteral("5000000000|5000000001|220030|001|11|20240314|3012000000001|749|191000107|1|$|20240315|101|"
                            "80.00|22003060030240315101"));
    // Each of the three confirmed parts leaves one row in v31.
    QCOMPARE(f.base.readBack(QStringLiteral("v31")).size(), 3);
}

void TstFimReservations::confirmedPartsAreWhatTheTablesHold()
{
    // The second 402 is refused: its box is shown, order 12 is tried with the same sequence, and
    // what order 12 cannot take is reported once for the list.
    ListFixture f(QStringLiteral("confirm\nrefuse 17 Превышен лимит\nconfirm\n"));
    const ReservationOutcome out = f.reserve();
    // The refused 20.00 used up neither the line nor the number: order 12 is asked for 50.00 of
    // the 60.00 still open, again as 102, and 10.00 stays unreserved.
    QCOMPARE(f.sent402(), (QStringList{"11 101 80.00 101", "11 102 20.00 102", "12 102 50.00 102"}));
    QCOMPARE(f.reservedOnOrders(), (QList<double>{80.00, 50.00}));
    QCOMPARE(f.reservations().toInt(), 2);
    QCOMPARE(out.reserved, 13000);
    QCOMPARE(out.unreserved, 1000);
    QCOMPARE(f.prompter.messages(),
             (QStringList{"Превышен лимит", "Список № 15 от 15.03.2024: сумма 10.00 не зарезервирована в ФИМ."}));
    QCOMPARE(f.prompter.shown()[0].caption, QStringLiteral("Внимание ! "));

    // Annulment cancels reservations 1 and 2 on both orders and changes neither table.
    QCOMPARE(f.cancel(), 4);
    QStringList ids;
    // The first three frames are the 402s sent by reserve().
    for (const StubFrame &fr : f.stub.frames().mid(3))
        ids << fr.text.section(u'|', 11, 11).right(3);
    QCOMPARE(ids, (QStringList{"101", "102", "101", "102"}));
    QCOMPARE(f.reservedOnOrders(), (QList<double>{80.00, 50.00}));
    QCOMPARE(f.reservations().toInt(), 2);
}

// The list totals 147.50, while the lines give 85.00 for 101 and 60.00 for 102, together 145.00.
// The lines are then dropped and the whole total goes under 828, still split by what each order
// can hold: 100.00 and 47.50.
void TstFimReservations::linesThatMissTheTotalReserveItUnder828()
{
    ListFixture f(QStringLiteral("confirm\n"));
    f.transfer(1, 5.00, 1, 2.50); // a fee no rule sums: the lines miss the total by 2.50
    f.reserve();
    QCOMPARE(f.sent402(), (QStringList{"11 828 100.00 101", "12 828 47.50 102"}));
    QCOMPARE(f.reservedOnOrders(), (QList<double>{100.00, 47.50}));
}

// One rule fails in its condition, the other in its sum. Neither stops the reservation nor upsets
// the total, so the messages equal those of the basic case.
void TstFimReservations::ruleThatCannotBeEvaluatedGivesNoLine()
{
    ListFixture f(QStringLiteral("confirm\n"));
    f.rule(103, "nosuchfield = 1", "v_04");
    f.rule(104, "", "v_04 +");
    f.reserve();
    QCOMPARE(f.sent402(), (QStringList{"11 101 80.00 101", "11 102 20.00 102", "12 102 40.00 103"}));
}

void TstFimReservations::ninetyNineReservationsAtMost()
{
    ListFixture f(QStringLiteral("confirm\n"));
    // From 98 there is one number left. The first part takes 99, and the 60.00 of code 102 is
    // reported as unreserved although the orders still have room.
    f.list().replace(QStringLiteral("v20__17"), Value(98));
    const ReservationOutcome out = f.reserve();
    QCOMPARE(f.sent402(), QStringList{"11 101 80.00 199"});
    QCOMPARE(f.reservations().toInt(), 99);
    QCOMPARE(out.unreserved, 6000);
    QCOMPARE(f.prompter.messages(), QStringList{"Список № 15 от 15.03.2024: сумма 60.00 не зарезервирована в ФИМ."});
}

// The ids are rebuilt from the counter alone, as no 402 was sent here. Three numbers on two orders
// make six messages; the refused second one still counts in the result and does not stop the rest.
void TstFimReservations::cancellationRepeatsEachIdPerOrder()
{
    ListFixture f(QStringLiteral("confirm\nrefuse 3 Резерв не найден\nconfirm\n"));
    f.list().replace(QStringLiteral("v20__17"), Value(3));
    QCOMPARE(f.cancel(), 6);
    QStringList ids;
    for (const StubFrame &fr : f.stub.frames()) {
        QVERIFY(fr.text.startsWith(QStringLiteral("403|")));
        ids << fr.text.section(u'|', 11, 11);
    }
    QCOMPARE(ids.size(), 6);
    // The same id that the first 402 of this list carries, which is what ties a cancellation to
    // its reservation.
    QCOMPARE(ids[0], QStringLiteral("22003060030240315101"));
    QCOMPARE(ids.mid(0, 3), ids.mid(3, 3));
    QCOMPARE(ids[2].right(2), QStringLiteral("03"));
    QCOMPARE(f.prompter.messages(), QStringList{"Резерв не найден"});
}

void TstFimReservations::noReservationsNoCancellation()
{
    ListFixture f(QStringLiteral("confirm\n"));
    QCOMPARE(f.cancel(), 0);
    QVERIFY(f.stub.frames().isEmpty());
}

void TstFimReservations::lineReduction_data()
{
    QTest::addColumn<QStringList>("lines"); // code:kopecks:subtract
    QTest::addColumn<qint64>("total");
    QTest::addColumn<QStringList>("plan"); // code:kopecks
    QTest::newRow("lines add up") << QStringList{"101:8000:", "102:6000:"} << qint64(14000)
                                  << QStringList{"101:8000", "102:6000"};
    QTest::newRow("130 and 820 dropped, subtract nothing")
        << QStringList{"101:8000:820", "130:500:", "820:900:", "102:6000:"} << qint64(14000)
        << QStringList{"101:8000", "102:6000"};
    // 101 becomes 9000 - 2000 = 7000, and 103 subtracts that reduced figure: 8000 - 7000 = 1000.
    // Subtracting the original 9000 would give -1000 and miss the total of 10000.
    QTest::newRow("reduced line counts reduced") << QStringList{"101:9000:102", "102:2000:", "103:8000:101"}
                                                 << qint64(10000) << QStringList{"101:7000", "103:1000", "102:2000"};
    // 102 becomes 1000 - 5000 = -4000 and stays in the plan; without it the sum would be 8000, not
    // 4000.
    QTest::newRow("negative line counts in the sum")
        << QStringList{"101:5000:", "102:1000:101", "103:3000:"} << qint64(4000)
        << QStringList{"101:5000", "102:-4000", "103:3000"};
    QTest::newRow("miss: the total under 828")
        << QStringList{"101:8000:", "102:6000:"} << qint64(14500) << QStringList{"828:14500"};
    QTest::newRow("zero lines send nothing")
        << QStringList{"101:0:", "102:6000:"} << qint64(6000) << QStringList{"102:6000"};
}

void TstFimReservations::lineReduction()
{
    QFETCH(QStringList, lines);
    QFETCH(qint64, total);
    QFETCH(QStringList, plan);
    QList<ServiceLine> in;
    // The codes to subtract are wrapped in semicolons at both ends, so an empty part becomes ";;".
    for (const QString &l : lines)
        in << ServiceLine{l.section(u':', 0, 0), l.section(u':', 1, 1).toLongLong(),
                          u';' + l.section(u':', 2, 2).replace(u',', u';') + u';'};
    QStringList got;
    for (const Allocation &a : allocations(reducedLines(in), total))
        got << a.code + u':' + QString::number(a.cents);
    // Both sides are sorted, so the order in which allocations() returns its parts is not checked.
    std::sort(got.begin(), got.end());
    std::sort(plan.begin(), plan.end());
    QCOMPARE(got, plan);
}

QTEST_GUILESS_MAIN(TstFimReservations)
#include "tst_fim_reservations.moc"
