// The working window's loads and totals: which lists and transfers it shows, the next numbers, the
// marked totals per currency and the current list's totals.

#include "window_fixture.h"

#include "transfers/window/working_totals.h"

using namespace remit;
using namespace remit::test;

namespace {

// The rows of a totals cursor as "code n n amounts...".
QStringList rowsOf(DataSession &session, const QString &alias)
{
    WorkArea &a = session.area(alias);
    QStringList rows;
    for (const qint64 r : a.visibleRecnos()) {
        QStringList row;
        for (int i = 0; i < a.schema().count(); ++i) {
            const Value v = a.source().value(r, i);
            row << (v.isText() ? v.text().trimmed()
                               : QString::number(v.number(), 'f', v.type() == Value::Type::Currency ? 2 : 0));
        }
        rows << row.join(u' ');
    }
    return rows;
}

} // namespace

class TestWorkingWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<WindowFixture> f;

    void markOnly(const QList<double> &keys)
    {
        WorkArea &lists = f->window.lists();
        const int key = lists.fieldIndex(V20::Key), flag = lists.fieldIndex(V20::Marked);
        for (const qint64 r : lists.visibleRecnos())
            lists.source().setValue(r, flag, Value(keys.contains(lists.source().value(r, key).number()) ? 1 : 0));
    }

private slots:
    void init() { f = std::make_unique<WindowFixture>(); }

    // The user's own working lists, newest number first, the first current with its transfers.
    void theOpening()
    {
        const double freed = addTransfer(*f, f->list, TransferRow(2, 40, 1, 0, 0, 3));
        Q_UNUSED(freed);
        addTransfer(*f, f->list, TransferRow(3, 60, 2, 0, 0.4, 0));
        f->open();
        QStringList numbers;
        WorkArea &lists = f->window.lists();
        for (lists.goTop(); !lists.eof(); lists.skip())
            numbers << QString::number(lists.value(V20::Number).number());
        QCOMPARE(numbers, (QStringList{"7", "5"}));
        lists.goTop();
        QCOMPARE(f->window.MaxNumSpis, 8.0);
        QCOMPARE(f->window.listKey(), f->dollarList);
        QCOMPARE(f->window.MaxNumPer, 1.0);
        QCOMPARE(f->window.currencies.pr_10, QStringLiteral("USD"));
        QCOMPARE(f->window.currencies.pr_12, QStringLiteral("BYN"));
        QCOMPARE(f->window.currencies.TypeVal, 2.0);
        QCOMPARE(f->vars.value("mkontrlraz").text().trimmed().size(), 1);
        f->show(f->list);
        QCOMPARE(f->picture(f->window, f->list),
                 QStringLiteral("list 2.00 160.00 7.00 0.00 1.40\n"
                                "1 100.00 5.00 0.00 1.00 1\n"
                                "3 60.00 2.00 0.00 0.40 0\n"
                                "sum BYN 2.00 160.00 7.00 0.00 1.40 168.40"));
        QCOMPARE(f->window.MaxNumPer, 4.0);
        QCOMPARE(f->window.transfers().value(V21::Number).number(), 1.0);
        // The dialogs find the list's transfer currency under ListVal's pointer.
        QCOMPARE(f->session.area("ListVal").value("v04__03").text().trimmed(), QStringLiteral("BYN"));
    }

    // A transfer whose recipient's postal code was deleted turns incomplete when its list is shown,
    // in the pane and in the table.
    void aDeletedPostalCodeMakesATransferIncomplete()
    {
        {
            auto codes = f->openShared("v01");
            codes->setValue(2, codes->schema().indexOf(QStringLiteral("v01__99")), Value(1));
        }
        f->open();
        f->show(f->list);
        WorkArea &t = f->window.transfers();
        QCOMPARE(t.value(V21::State).number(), 0.0);
        QCOMPARE(t.value(QStringLiteral("V21__42")).text().trimmed(), QStringLiteral("Не завершен"));
        QVERIFY(t.value(QStringLiteral("V21__43")).text().startsWith(QStringLiteral("ИВАНОВА МАРИЯ ПЕТРОВНА")));
        for (const QJsonValue &row : f->rows("v21_")) {
            if (row["V21__01"].toDouble() == f->transfer)
                QCOMPARE(row["V21__99"].toDouble(), 0.0);
        }
        // An incomplete transfer can still be deleted and edited; the flags follow the pane.
        f->window.enterGrid(WorkingGrid::Transfers);
        QCOMPARE(f->window.RefreshToolBars(), (WorkingFlags{true, true, true, false}));
    }

    void aUserWithoutLists()
    {
        f->oapp.User_ID = 9;
        f->open();
        QVERIFY(!f->window.hasList());
        QCOMPARE(f->window.MaxNumSpis, 1.0);
        QCOMPARE(f->window.MaxNumPer, 1.0);
        QVERIFY(rowsOf(f->session, "ListSum1").isEmpty());
        QCOMPARE(f->window.RefreshToolBars(), (WorkingFlags{true, false, false, false}));
        f->window.enterGrid(WorkingGrid::Transfers);
        QCOMPARE(f->window.RefreshToolBars(), (WorkingFlags{false, false, false, false}));
    }

    // Marked lists add up per currency: amounts in the transfer currency, charges in the fee
    // currency, only currencies above 0, in the order of their letter codes.
    void markedTotals_data()
    {
        QTest::addColumn<QString>("marked");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("none") << "" << QStringList{};
        QTest::newRow("one") << "5" << QStringList{"BYN 1 1 106.00"};
        QTest::newRow("two in one currency") << "5 8" << QStringList{"BYN 2 2 317.20"};
        QTest::newRow("a foreign currency with national fees")
            << "5 7" << QStringList{"BYN 1 1 108.40", "USD 1 1 20.00"};
        QTest::newRow("a currency whose total is 0") << "9" << QStringList{};
    }
    void markedTotals()
    {
        QFETCH(QString, marked);
        QFETCH(QStringList, rows);
        const double eight = addList(*f, ListRow(8));
        addTransfer(*f, eight, TransferRow(1, 200, 10, 0, 1.2));
        addTransfer(*f, f->dollarList, TransferRow(1, 20, 2, 0, 0.4));
        ListRow empty(9);
        empty.currency = 2;
        empty.account = 2;
        const double nine = addList(*f, empty);
        f->open();
        const QMap<QString, double> keys = {{"5", f->list}, {"7", f->dollarList}, {"8", eight}, {"9", nine}};
        QList<double> wanted;
        for (const QString &n : marked.split(u' ', Qt::SkipEmptyParts))
            wanted << keys.value(n);
        markOnly(wanted);
        f->window.GetSelSpis();
        QCOMPARE(rowsOf(f->session, "ListSum"), rows);
        // Payment needs a marked list with an amount.
        QCOMPARE(f->window.RefreshToolBars().lAllowSave, !rows.isEmpty());
    }

    // The current list's totals: one row when both currencies are one or the charges are 0.
    void currentListTotals()
    {
        addTransfer(*f, f->dollarList, TransferRow(1, 20, 2, 1, 0.6));
        ListRow free(9);
        free.currency = 2;
        free.account = 2;
        const double noCharges = addList(*f, free);
        addTransfer(*f, noCharges, TransferRow(1, 30));
        f->open();
        f->show(f->dollarList);
        QCOMPARE(rowsOf(f->session, "ListSum1"),
                 (QStringList{"USD 1 20.00 0.00 0.00 0.00 20.00", "BYN 0 0.00 2.00 1.00 0.60 3.60"}));
        f->show(noCharges);
        QCOMPARE(rowsOf(f->session, "ListSum1"), (QStringList{"USD 1 30.00 0.00 0.00 0.00 30.00"}));
        f->show(f->list);
        QCOMPARE(rowsOf(f->session, "ListSum1"), (QStringList{"BYN 1 100.00 5.00 0.00 1.00 106.00"}));
    }
};

QTEST_GUILESS_MAIN(TestWorkingWindow)
#include "tst_working_window.moc"
