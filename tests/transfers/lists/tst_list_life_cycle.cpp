// Confirming, annulling, deleting and copying lists over real tables, read back with dbfread: the
// numbers they take, the rows they copy and free, the window cursors they leave, the receipt they
// end with, and the reservations they send.

#include "list_fixture.h"

#include "exchange/central/fim_stub_process.h"
#include "exchange/central/fim_test_link.h"
#include "platform/xbase/session/cursor.h"
#include "platform/xbase/session/field_value.h"
#include "transfers/lists/list_life_cycle.h"
#include "transfers/lists/list_transfers.h"
#include "transfers/payment_orders.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

using namespace remit;
using namespace remit::test;

namespace {

// What a table holds, one text per row: the named fields joined by blanks (money with two decimals).
QStringList rowsOf(const QJsonArray &rows, const QStringList &fields)
{
    QStringList out;
    for (const QJsonValue &row : rows) {
        QStringList values;
        for (const QString &name : fields) {
            const QJsonValue v = row.toObject().value(name.toUpper());
            // Money comes as the text of a decimal.
            bool decimal = false;
            const double money = v.isString() && v.toString().contains(u'.') ? v.toString().toDouble(&decimal) : 0;
            if (v.isDouble() || decimal) {
                const double n = decimal ? money : v.toDouble();
                values << (n == std::floor(n) ? QString::number(qint64(n)) : QString::number(n, 'f', 2));
            } else if (v.isNull())
                values << QStringLiteral("null");
            else
                values << v.toVariant().toString().trimmed();
        }
        out << values.join(u' ');
    }
    return out;
}

} // namespace

class TestListLifeCycle : public QObject {
    Q_OBJECT

    std::unique_ptr<TransferFixture> f;
    std::unique_ptr<RecordingOutput> output;

    LifeCycleResult run(int mode, double key)
    {
        ListServices services{*output, fimLinkOf(f->env)};
        return save_v20(f->env, services, mode, key);
    }
    QStringList table(const QString &name, const QStringList &fields)
    {
        return rowsOf(readTable(*f, QStringLiteral("BASE/") + name + QStringLiteral(".dbf")), fields);
    }
    QList<double> shownLists()
    {
        WorkArea &lists = f->session.area(QStringLiteral("ListSpis"));
        QList<double> keys;
        for (const qint64 r : lists.visibleRecnos())
            keys << lists.source().value(r, lists.fieldIndex(V20::Key)).number();
        std::sort(keys.begin(), keys.end());
        return keys;
    }
    // The confirmed window's lists of a period: every row of v20 with its state's name, and the
    // transfers of `current` in ListPer.
    void showConfirmed(double current)
    {
        showConfirmedLists(*f);
        GetPerConfirmed(f->env, current);
    }

private slots:
    void init()
    {
        f = std::make_unique<TransferFixture>();
        seedLists(*f);
        output = std::make_unique<RecordingOutput>(f->dir.path());
    }

    // The marked lists with a transfer total move with every transfer in state 0 or 1, numbered
    // from the counters; the amount rows are summed per code, class and percent; the working rows
    // are freed; a marked list with a total of 0 stays marked in the window; then the receipt.
    void confirmationMovesTheMarkedLists()
    {
        const double a = addList(*f, ListRow(1));
        const double t1 = addTransfer(*f, a, TransferRow(1, 100, 2, 0, 0.4));
        const double t2 = addTransfer(*f, a, TransferRow(2, 250, 3.75, 1.5, 1.05, TransferState::Incomplete));
        // A second fee row of the same code, class and percent, and a row freed long ago.
        f->add("v25_", {{"v25__01", Value(t1)}, {"v25__02", Value(1)}, {"v25__04", Value::currencyFromDouble(0.5)}});
        f->add("v25_",
               {{"v25__01", Value(t1)},
                {"v25__02", Value(2)},
                {"v25__04", Value::currencyFromDouble(9)},
                {"v25__99", Value(1)}});
        const double nothing = addList(*f, ListRow(2));
        addTransfer(*f, nothing, TransferRow(1, 0));
        const double unmarked = addList(*f, ListRow(3));
        addTransfer(*f, unmarked, TransferRow(1, 10));
        showAndMark(*f, {a, nothing});

        const LifeCycleResult result = run(LifeCycle::Confirm, 1);
        QCOMPARE(result.lists.size(), size_t(1));
        QCOMPARE(result.lists[0].from, a);
        QCOMPARE(result.lists[0].number, 1.0);
        QCOMPARE(result.lists[0].transfers.size(), size_t(2));
        QCOMPARE(result.lists[0].transfers[0].from, t1);
        QCOMPARE(result.lists[0].transfers[1].from, t2);
        QCOMPARE(result.lists[0].transfers[1].number, 2.0);

        QCOMPARE(table("v20",
                       {"v20__01", "v20__02", "v20__03", "v20__04", "v20__05", "v20__09", "v20__11", "v20__14",
                        "v20__99", "v20__17"}),
                 QStringList{"1 1 2024-03-15 1 1 1 1 3 1 null"});
        QCOMPARE(table("v21", {"v21__01", "v21__02", "v21__03", "v21__04", "v21__06", "v21__99"}),
                 (QStringList{"1 1 2024-03-14 09:00:00 1 3 1", "2 1 2024-03-14 09:00:00 2 3 1"}));
        QCOMPARE(table("v25", {"v25__01", "v25__02", "v25__03", "v25__04", "v25__99"}),
                 (QStringList{"1 0 0 100 0", "1 1 0 2.50 0", "1 99999 0 0.40 0", "2 0 0 250 0", "2 1 0 3.75 0",
                              "2 2 0 1.50 0", "2 99999 0 1.05 0"}));
        QCOMPARE(table("v20_", {"v20__01", "v20__02", "v20__04", "v20__99"}),
                 (QStringList{"1 1 1 1", "2 0 2 0", "3 0 3 0"}));
        QCOMPARE(table("v21_", {"v21__01", "v21__04", "v21__99"}).mid(0, 2), (QStringList{"1 1 2", "2 2 2"}));
        // Every row of the moved transfers is free; the other lists keep theirs.
        for (const QString &row : table("v25_", {"v25__01", "v25__99"}))
            QVERIFY2(row == u"0 1" || row == u"3 0" || row == u"4 0", qPrintable(row));

        QCOMPARE(shownLists(), (QList<double>{nothing, unmarked}));
        WorkArea &lists = f->session.area(QStringLiteral("ListSpis"));
        for (const qint64 r : lists.visibleRecnos()) {
            if (lists.source().value(r, lists.fieldIndex(V20::Key)).number() == nothing)
                QCOMPARE(lists.source().value(r, lists.fieldIndex(V20::Marked)).number(), 1.0);
        }
        QCOMPARE(stored(*f, "newspis"), QStringLiteral("1"));
        QCOMPARE(stored(*f, "newperev"), QStringLiteral("2"));
        QCOMPARE(stored(*f, "newkvit"), QStringLiteral("42"));
        QVERIFY(result.receipt);
        QCOMPARE(result.receipt->number, 42.0);
        QCOMPARE(output->previews.size(), 1);
        QCOMPARE(output->previews[0].layout, QStringLiteral("rep06w"));
        QCOMPARE(output->previews[0].text, result.receipt->text);
        // The receipt lists the working rows as they stood, unsummed.
        QVERIFY(result.receipt->text.contains(QStringLiteral("ПЕРЕВОД №3/1 ОБЫЧНЫЙ\r\n")));
        QVERIFY(result.receipt->text.contains(QStringLiteral("Плата по тарифу                       2.50")));
        QVERIFY(!result.receipt->text.contains(QStringLiteral("9.00")));
        // The work cursors are gone.
        QVERIFY(!f->session.isUsed(QStringLiteral("s21")));
        QVERIFY(!f->session.isUsed(QStringLiteral("s25")));
    }

    // Transfer numbers run on from the counter and start again at the station's lower bound past
    // its upper one; bounds that are missing or below 1 are 1 and 9999.
    void transferNumbersWrapWithinTheBounds_data()
    {
        QTest::addColumn<int>("min");
        QTest::addColumn<int>("max");
        QTest::addColumn<QString>("counter");
        QTest::addColumn<QList<double>>("numbers");
        QTest::newRow("past 9999") << 1 << 9999 << "9998" << QList<double>{9999, 1, 2};
        QTest::newRow("a station's own range") << 500 << 502 << "501" << QList<double>{502, 500, 501};
        QTest::newRow("bounds missing") << 0 << 0 << "9999" << QList<double>{1, 2, 3};
        QTest::newRow("a counter below the range") << 500 << 600 << "7" << QList<double>{500, 501, 502};
    }
    void transferNumbersWrapWithinTheBounds()
    {
        QFETCH(int, min);
        QFETCH(int, max);
        QFETCH(QString, counter);
        QFETCH(QList<double>, numbers);
        f->oapp.OrderNumberMin = min;
        f->oapp.OrderNumberMax = max;
        setStored(*f, "newperev", counter);
        const double list = addList(*f, ListRow(1));
        for (int n = 1; n <= 3; ++n)
            addTransfer(*f, list, TransferRow(n, 10 * n));
        showAndMark(*f, {list});
        const LifeCycleResult result = run(LifeCycle::Confirm, 1);
        QList<double> given;
        for (const MovedTransfer &t : result.lists.at(0).transfers)
            given << t.number;
        QCOMPARE(given, numbers);
        QCOMPARE(table("v21", {"v21__04"}),
                 (QStringList{QString::number(numbers[0]), QString::number(numbers[1]), QString::number(numbers[2])}));
    }

    // A marked list that another workstation has moved meanwhile, or that has gone from v20_, is
    // passed over and leaves the window; no number is taken for it; the receipt is made all the same.
    void listsMovedElsewhereArePassedOver()
    {
        const double moved = addList(*f, ListRow(1));
        addTransfer(*f, moved, TransferRow(1, 100));
        const double gone = addList(*f, ListRow(2));
        addTransfer(*f, gone, TransferRow(1, 50));
        showAndMark(*f, {moved, gone});
        {
            auto v20 = f->openShared("v20_");
            v20->setValue(1, v20->schema().indexOf(V20::State), Value(1));
            v20->setDeleted(2, true);
        }
        const LifeCycleResult result = run(LifeCycle::Confirm, 1);
        QVERIFY(result.lists.empty());
        QCOMPARE(readTable(*f, "BASE/v20.dbf").size(), 0);
        QCOMPARE(readTable(*f, "BASE/v21.dbf").size(), 0);
        QCOMPARE(shownLists(), QList<double>{});
        QCOMPARE(stored(*f, "newspis"), QStringLiteral("0"));
        QVERIFY(result.receipt);
        QVERIFY(result.receipt->text.contains(QStringLiteral("Количество переводов по партии 0")));
    }

    // With the link to the central server and payment checking on, each confirmed list reserves
    // its amounts with 402 messages, counted in its confirmed row; without them nothing is sent.
    void reservationsGoOutPerConfirmedList_data()
    {
        QTest::addColumn<bool>("checking");
        QTest::newRow("checking on") << true;
        QTest::newRow("checking off") << false;
    }
    void reservationsGoOutPerConfirmedList()
    {
        QFETCH(bool, checking);
        f->create("v30");
        f->add("v30",
               {{"v30__01", Value(1)},
                {"v30__04", Value(101)},
                {"v30__05", Value("v21__08=1")},
                {"v30__06", Value("v_04")},
                {"v30__09", Value(1)}});
        f->add("v23",
               {{"v23__01", Value(1)},
                {"v23__02", Value(QDate(2024, 3, 15))},
                {"v23__03", Value("0042")},
                {"v23__04", Value(1)},
                {"v23__05", Value(1)},
                {"v23__06", Value(10000.0, 2)},
                {"v23__08", Value(1)}});
        const double a = addList(*f, ListRow(1));
        addTransfer(*f, a, TransferRow(1, 100, 2));
        const double b = addList(*f, ListRow(2));
        addTransfer(*f, b, TransferRow(1, 200, 4));
        showAndMark(*f, {a, b});
        StubProcess stub;
        QVERIFY(stub.start("confirm\n"));
        ListServices services{*output, fimLinkOf(f->env)};
        services.fim.settings = demoSettings(stub.port());
        services.fim.settings.checkPayment = checking;
        services.fim.timeouts = shortWaits();
        const LifeCycleResult result = save_v20(f->env, services, LifeCycle::Confirm, 1);
        QCOMPARE(result.lists.size(), size_t(2));
        QStringList sent;
        for (const StubFrame &frame : stub.frames())
            sent << frame.text.section(u'|', 0, 0);
        QCOMPARE(sent, checking ? (QStringList{"402", "402"}) : QStringList());
        QCOMPARE(table("v20", {"v20__04", "v20__17"}),
                 checking ? (QStringList{"1 1", "2 1"}) : (QStringList{"1 null", "2 null"}));
    }

    // Annulment: each confirmed list of the batch the window shows, unsent at a post office,
    // becomes a new working list numbered on from the live ones, with its transfers ready and
    // numbered 1 ... n and copies of their amount rows; the confirmed rows and the window's rows are
    // annulled; the annulment receipt follows.
    void annulmentBringsTheListsBack_data()
    {
        QTest::addColumn<int>("clientMode");
        QTest::newRow("post office") << 0;
        QTest::newRow("client installation") << 1;
    }
    void annulmentBringsTheListsBack()
    {
        QFETCH(int, clientMode);
        const double a = addList(*f, ListRow(1));
        addTransfer(*f, a, TransferRow(1, 100, 2, 0, 0.4));
        addTransfer(*f, a, TransferRow(2, 40, 1));
        const double b = addList(*f, ListRow(2));
        addTransfer(*f, b, TransferRow(1, 70, 1.4));
        showAndMark(*f, {a, b});
        run(LifeCycle::Confirm, 1);
        ListRow other(7);
        other.owner = 2;
        addList(*f, other);
        {
            // The second confirmed list went out in an exchange file.
            auto v20 = f->openShared("v20");
            v20->setValue(2, v20->schema().indexOf(V20::Stamp), Value(5));
        }
        f->oapp.ClientMode = clientMode;
        showConfirmed(1);
        output->previews.clear();

        const LifeCycleResult result = run(LifeCycle::Annul, 1);
        const bool postOffice = clientMode == 0;
        QCOMPARE(result.lists.size(), size_t(postOffice ? 1 : 2));
        QCOMPARE(result.lists[0].number, 8.0);
        QCOMPARE(table("v20", {"v20__01", "v20__99"}), (QStringList{"1 2", postOffice ? "2 1" : "2 2"}));
        QCOMPARE(table("v21", {"v21__01", "v21__99"}), (QStringList{"1 2", "2 2", postOffice ? "3 1" : "3 2"}));
        // The new working lists: after the free rows of the confirmed ones and the other user's list.
        QStringList lists =
            table("v20_", {"v20__01", "v20__02", "v20__03", "v20__04", "v20__05", "v20__14", "v20__15", "v20__99"});
        QCOMPARE(lists.mid(3),
                 postOffice ? (QStringList{"4 0 2024-03-15 8 1 3 0 0"})
                            : (QStringList{"4 0 2024-03-15 8 1 3 0 0", "5 0 2024-03-15 9 1 3 0 0"}));
        QStringList transfers = table("v21_", {"v21__01", "v21__02", "v21__03", "v21__04", "v21__99"});
        QCOMPARE(transfers.mid(3, 2), (QStringList{"4 4 2024-03-14 09:00:00 1 1", "5 4 2024-03-14 09:00:00 2 1"}));
        QStringList amounts = table("v25_", {"v25__01", "v25__02", "v25__04", "v25__99"});
        QVERIFY(amounts.contains(QStringLiteral("4 0 100 0")));
        QVERIFY(amounts.contains(QStringLiteral("4 1 2 0")));
        QVERIFY(amounts.contains(QStringLiteral("4 99999 0.40 0")));
        QVERIFY(amounts.contains(QStringLiteral("5 1 1 0")));

        WorkArea &window = f->session.area(QStringLiteral("ListSpis"));
        window.goTop();
        QCOMPARE(window.value(V20::State).number(), 2.0);
        QCOMPARE(window.value(V20::StateName).text().trimmed(), QStringLiteral("Аннулирован"));
        WorkArea &per = f->session.area(QStringLiteral("ListPer"));
        for (per.goTop(); !per.eof(); per.skip()) {
            QCOMPARE(per.value(V21::State).number(), 2.0);
            QCOMPARE(per.value(QStringLiteral("v21__42")).text().trimmed(), QStringLiteral("Аннулирован"));
        }
        if (postOffice) {
            QVERIFY(result.receipt);
            QVERIFY(result.receipt->text.contains(QStringLiteral("КВИТАНЦИЯ АННУЛИРОВАНИЯ 15.03.2024 10:30:00")));
            QVERIFY(result.receipt->text.contains(QStringLiteral("\r\nАННУЛИРОВАНО\r\n")));
            QCOMPARE(stored(*f, "newkvit"), QStringLiteral("43"));
        } else {
            QVERIFY(!result.receipt);
            QCOMPARE(output->previews.size(), 0);
        }

        // Annulling the same batch again finds nothing left to annul.
        output->previews.clear();
        const LifeCycleResult again = run(LifeCycle::Annul, 1);
        QCOMPARE(again.lists.size(), size_t(0));
        QVERIFY(!again.receipt);
    }

    // Deleting a working list frees it with every transfer and amount row it has.
    void deletionFreesTheList()
    {
        const double a = addList(*f, ListRow(1));
        const double t = addTransfer(*f, a, TransferRow(1, 100, 2));
        addTransfer(*f, a, TransferRow(2, 30, 1, 0, 0, TransferState::Incomplete));
        const double b = addList(*f, ListRow(2));
        addTransfer(*f, b, TransferRow(1, 10));
        showAndMark(*f, {});
        run(LifeCycle::Delete, a);
        QCOMPARE(shownLists(), QList<double>{b});
        QCOMPARE(table("v20_", {"v20__01", "v20__99"}), (QStringList{"1 4", "2 0"}));
        QCOMPARE(table("v21_", {"v21__01", "v21__99"}), (QStringList{"1 3", "2 3", "3 1"}));
        for (const QString &row : table("v25_", {"v25__01", "v25__99"}))
            QVERIFY2(row == u"0 1" || row == u"3 0", qPrintable(row));
        Q_UNUSED(t);
    }

    // A copy is a new working list of the user for today, numbered after every live working list,
    // with every transfer of the confirmed list (annulled ones too) incomplete, entered now,
    // numbered 1 ... n, with its live amount rows.
    void copyMakesAnIncompleteWorkingList()
    {
        const double a = addList(*f, ListRow(1));
        addTransfer(*f, a, TransferRow(1, 100, 2, 1.5, 0.7));
        addTransfer(*f, a, TransferRow(2, 40, 1));
        showAndMark(*f, {a});
        run(LifeCycle::Confirm, 1);
        {
            auto v21 = f->openShared("v21");
            v21->setValue(2, v21->schema().indexOf(V21::State), Value(2));
        }
        ListRow mine(4);
        addList(*f, mine);
        f->oapp.User_ID = 3;
        f->clock.set(QDateTime(QDate(2024, 3, 20), QTime(8, 15)));

        QVERIFY(!copy_v20(f->env, 99));
        const std::optional<MovedList> copy = copy_v20(f->env, 1);
        QVERIFY(copy);
        QCOMPARE(copy->number, 5.0);
        QCOMPARE(copy->transfers.size(), size_t(2));
        QCOMPARE(
            table("v20_",
                  {"v20__01", "v20__02", "v20__03", "v20__04", "v20__05", "v20__09", "v20__14", "v20__15", "v20__99"})
                .last(),
            QStringLiteral("3 0 2024-03-20 5 3 1 3 0 0"));
        const QStringList transfers =
            table("v21_", {"v21__01", "v21__02", "v21__03", "v21__04", "v21__06", "v21__13", "v21__99"});
        QCOMPARE(transfers.mid(2), (QStringList{"3 3 2024-03-20 08:15:00 1 3 0 0", "4 3 2024-03-20 08:15:00 2 3 0 0"}));
        QStringList copied;
        for (const QString &row : table("v25_", {"v25__01", "v25__02", "v25__04", "v25__99"})) {
            if (row.startsWith(u"3 ") || row.startsWith(u"4 "))
                copied << row;
        }
        QCOMPARE(copied, (QStringList{"3 0 100 0", "3 1 2 0", "3 2 1.50 0", "3 99999 0.70 0", "4 0 40 0", "4 1 1 0"}));
    }

    // Paying is possible when the window shows a list and a marked one has a transfer total.
    void paymentNeedsAMarkedTotal()
    {
        const double a = addList(*f, ListRow(1));
        addTransfer(*f, a, TransferRow(1, 100));
        const double zero = addList(*f, ListRow(2));
        addTransfer(*f, zero, TransferRow(1, 0));
        showAndMark(*f, {});
        QVERIFY(!check_s20(f->env));
        showAndMark(*f, {zero});
        QVERIFY(!check_s20(f->env));
        showAndMark(*f, {zero, a});
        WorkArea &lists = f->session.area(QStringLiteral("ListSpis"));
        lists.goBottom();
        const qint64 current = lists.recno();
        QVERIFY(check_s20(f->env));
        QCOMPARE(lists.recno(), current);
        lists.goBottom();
        lists.skip();
        QVERIFY(!check_s20(f->env));
    }
};

QTEST_GUILESS_MAIN(TestListLifeCycle)
#include "tst_list_life_cycle.moc"
