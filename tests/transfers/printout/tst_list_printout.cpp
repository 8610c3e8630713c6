// The recipient texts of the list windows, the transfers they load, and the list printout: its
// values, its transfers in number order, and its pages as pdftotext reads them.

#include "../lists/list_fixture.h"

#include "core/lookups/lookup_cursors.h"
#include "platform/xbase/index_key.h"
#include "transfers/lists/list_life_cycle.h"
#include "transfers/lists/list_transfers.h"
#include "transfers/payment_orders.h"
#include "transfers/printout/inform_pol.h"
#include "transfers/printout/prn_spis.h"

#include <QProcess>
#include <QTest>

using namespace remit;
using namespace remit::test;

// Fills the tables through the fixture, loads the ListSpis and ListPer cursors as the list windows
// do, and then checks the cursors' contents or prints from them. The order matters: rows are added
// first, GetListSpis and GetPer load them, and prn_spis receives only the environment, an output
// and a flag, so it prints what the cursors hold at that moment.
class TestListPrintout : public QObject {
    Q_OBJECT

    std::unique_ptr<TransferFixture> f;

    // A recipient row of v24 at postal code row `postal`.
    double addPerson(double postal, const QString &street, const QString &house = QStringLiteral("5"))
    {
        // Returns the key of the new row, for use as a transfer's recipient. Without a street its
        // kind is stored as 0 too, and `postal` 0 leaves the person without a postal code.
        return f
            ->add("v24",
                  {{"v24__02", Value("СИДОРОВ")},
                   {"v24__03", Value("ОЛЕГ")},
                   {"v24__05", Value(112)},
                   {"v24__07", Value("МИНСК")},
                   {"v24__10", Value(street.isEmpty() ? 0 : 2)},
                   {"v24__11", Value(street)},
                   {"v24__12", Value(house)},
                   {"v24__13", Value("2")},
                   {"v24__17", Value(postal)}})
            .at(0)
            .number();
    }
    // Describes each visible transfer as number, state, state in words and amount, for example "1
    // 0 Не завершен 10.00". The rows come in the window's current order, so comparing the list
    // checks the sorting and the filter together.
    QStringList transfersShown()
    {
        QStringList rows;
        WorkArea &per = f->session.area(QStringLiteral("ListPer"));
        for (const qint64 r : per.visibleRecnos()) {
            // Rows are read by record number from the source, so no record pointer has to be moved
            // and put back.
            const Record row = per.source().read(r);
            rows << QStringLiteral("%1 %2 %3 %4")
                        .arg(row.at(per.fieldIndex(V21::Number)).number())
                        .arg(row.at(per.fieldIndex(V21::State)).number())
                        .arg(row.at(per.fieldIndex(QStringLiteral("v21__42"))).text().trimmed())
                        .arg(row.at(per.fieldIndex(V21::Amount)).number(), 0, 'f', 2);
        }
        return rows;
    }

private slots:
    // There is no cleanup(): assigning the new fixture releases the one of the previous test or
    // data row.
    void init()
    {
        f = std::make_unique<TransferFixture>();
        seedLists(*f);
    }

    // The recipient and the account-and-address texts, and whether the postal code is usable.
    void recipientTexts_data()
    {
        QTest::addColumn<int>("address"); // 0 none; -1 a new person without a street; -2 one without a postal code
        QTest::addColumn<int>("account");
        QTest::addColumn<QString>("recipient");
        QTest::addColumn<QString>("accountAndAddress");
        QTest::addColumn<bool>("usable");
        QTest::newRow("a person") << 3 << 0 << "ИВАНОВА МАРИЯ ПЕТРОВНА"
                                  << "222310 МИНСКАЯ МОЛОДЕЧНЕНСКИЙ МОЛОДЕЧНО  ул. ГАГАРИНА д.40 кв.7" << true;
        // Without a street two blanks remain between the town and the house; the expected text
        // keeps them.
        QTest::newRow("a person without a street") << -1 << 0 << "СИДОРОВ ОЛЕГ"
                                                   << "220030 МИНСК  д.5 корп.2" << true;
        // With an account the recipient is the organisation with its taxpayer number, and the
        // account and bank code come before the address.
        QTest::newRow("an organisation's account")
            << 2 << 3 << "Инспекция по налогам и сборам, УНП 010000035"
            << "Р/счет BY63AKRB36020000000000040933/933 МФО AKRBBY2X 220030 МИНСК  ул. ЛЕНИНА д.5" << true;
        // The text is still built, starting with the town, but the result is false, so the caller
        // can tell that the address is incomplete.
        QTest::newRow("no postal code") << -2 << 0 << "СИДОРОВ ОЛЕГ"
                                        << "МИНСК  пр-т ПОБЕДИТЕЛЕЙ д.5 корп.2" << false;
        // No recipient at all is not a postal code error: the result stays true and both texts are
        // empty.
        QTest::newRow("no recipient row") << 0 << 0 << ""
                                          << "" << true;
    }
    void recipientTexts()
    {
        QFETCH(int, address);
        QFETCH(int, account);
        QFETCH(QString, recipient);
        QFETCH(QString, accountAndAddress);
        QFETCH(bool, usable);
        // Negative values are markers, not keys: -1 and -2 are replaced by the key of a person
        // added for this data row.
        double row = address;
        if (address == -1)
            row = addPerson(1, {});
        else if (address == -2)
            row = addPerson(0, QStringLiteral("ПОБЕДИТЕЛЕЙ"));
        const double list = addList(*f, ListRow(1));
        addTransfer(*f, list, TransferRow(1, 100, 0, 0, 0, 1, int(row), account));
        // The transfer must be loaded and made current before inform_pol is called, as the texts
        // are read from the current row of ListPer.
        GetPer(f->env, list);
        WorkArea &per = f->session.area(QStringLiteral("ListPer"));
        per.goTop();
        QCOMPARE(inform_pol(f->env, 1), usable);
        QCOMPARE(per.value(QStringLiteral("v21__43")).text().trimmed(), recipient);
        QCOMPARE(per.value(QStringLiteral("v21__44")).text().trimmed(), accountAndAddress);
    }

    // The working window's transfers: those in state 0 or 1, by number, with their totals; a
    // transfer whose postal code was deleted from the directory is shown incomplete, and stored so.
    void workingTransfersAreLoaded()
    {
        const double list = addList(*f, ListRow(1));
        // A postal code of its own is added for this test, so deleting it leaves the other
        // recipients' addresses whole.
        const double code =
            f->add("v01", {{"v01__02", Value("220099")}, {"v01__03", Value(112)}, {"v01__06", Value("МИНСК")}})
                .at(0)
                .number();
        const double deletedCode = addPerson(code, QStringLiteral("ПОБЕДИТЕЛЕЙ"));
        // The transfers are stored as 3, 1, 2, 4, so the expected order 1, 2, 3 can only come from
        // sorting by number.
        addTransfer(*f, list, TransferRow(3, 30, 1));
        addTransfer(*f, list, TransferRow(1, 10, 0, 0, 0, 1, int(deletedCode)));
        addTransfer(*f, list, TransferRow(2, 20, 0.5, 1.5, 0.4));
        addTransfer(*f, list, TransferRow(4, 40, 0, 0, 0, TransferState::Moved));
        {
            // v01__99 marks the row as deleted without removing it. The block releases the table
            // before the lookup cursor is loaded again.
            auto v01 = f->openShared("v01");
            v01->setValue(qint64(code), v01->schema().indexOf(QStringLiteral("v01__99")), Value(1));
        }
        // The lookup cursor keeps its own copy of the directory; without this reload GetPer could
        // still find the deleted postal code.
        reload_v01(f->env.access(), QStringLiteral("ListInd"));
        // The result is the next free number, 3 + 1. The moved transfer 4 is not loaded and does
        // not count.
        QCOMPARE(GetPer(f->env, list), 4.0);
        QCOMPARE(transfersShown(), (QStringList{"1 0 Не завершен 10.00", "2 1 Принят 20.00", "3 1 Принят 30.00"}));
        WorkArea &per = f->session.area(QStringLiteral("ListPer"));
        per.goTop();
        per.skip();
        QCOMPARE(per.value(V21::Fee).number(), 0.5);
        QCOMPARE(per.value(V21::Services).number(), 1.5);
        QCOMPARE(per.value(V21::Vat).number(), 0.4);
        auto v21 = f->openShared("v21_");
        // Record numbers follow the order of storing: record 2 is transfer 1, whose state must
        // have been written back as 0, and record 1 is transfer 3, still in state 1.
        QCOMPARE(v21->read(2).at(v21->schema().indexOf(V21::State)).number(), 0.0);
        QCOMPARE(v21->read(1).at(v21->schema().indexOf(V21::State)).number(), 1.0);
        // An empty list: the next transfer is number 1.
        QCOMPARE(GetPer(f->env, addList(*f, ListRow(2))), 1.0);
        QCOMPARE(transfersShown(), QStringList());
    }

    // The confirmed window's transfers: states below 3, as stored, with their confirmed amounts.
    void confirmedTransfersAreLoaded()
    {
        const double list = addList(*f, ListRow(1));
        // The rows go to v25, the table the confirmed window reads, and number 2 is stored first
        // on purpose.
        addTransfer(*f, list, TransferRow(2, 20, 1), "v25");
        addTransfer(*f, list, TransferRow(1, 10), "v25");
        addTransfer(*f, list, TransferRow(3, 30, 0, 0, 0, 3), "v25");
        GetPerConfirmed(f->env, list);
        // Unlike the working window, the stored order is kept, so 2 comes before 1. Transfer 3 has
        // state 3 and is left out.
        QCOMPARE(transfersShown(), (QStringList{"2 1 Принят 20.00", "1 1 Принят 10.00"}));
    }

    // The printout's values: the title, the office line, the sender's account and address, the
    // first four payment orders of the list's batch (none without one); its transfers by number.
    void printoutValues_data()
    {
        QTest::addColumn<int>("orders");
        QTest::addColumn<bool>("batch");
        // Three payment orders exist here as well; they must not be printed, because the list does
        // not point to their batch.
        QTest::newRow("a list without a batch") << 3 << false;
        QTest::newRow("a batch with five orders") << 5 << true;
    }
    void printoutValues()
    {
        QFETCH(int, orders);
        QFETCH(bool, batch);
        for (int i = 1; i <= orders; ++i)
            f->add("v23",
                   {{"v23__01", Value(1)},
                    {"v23__02", Value(QDate(2024, 3, i))},
                    {"v23__03", Value(QStringLiteral("00%1").arg(i))},
                    {"v23__04", Value(1)},
                    {"v23__05", Value(1)},
                    {"v23__06", Value(100.0 * i, 2)},
                    {"v23__08", Value(1)}});
        const double list = addList(*f, ListRow(1));
        if (batch) {
            auto v20 = f->openShared("v20_");
            // The list is linked to batch 1, the value the orders carry in v23__01.
            v20->setValue(1, v20->schema().indexOf(V20::Batch), Value(1));
        }
        addTransfer(*f, list, TransferRow(2, 20, 0, 1.5));
        addTransfer(*f, list, TransferRow(1, 10));
        GetListSpis(f->env);
        GetPer(f->env, list);
        WorkArea &per = f->session.area(QStringLiteral("ListPer"));
        // Puts the window on its last transfer, so that a printout which walks through the rows
        // and fails to return is noticed below.
        per.goBottom();
        const qint64 current = per.recno();
        RecordingOutput output(f->dir.path());
        const ListPrintout printout = prn_spis(f->env, output, 0);
        QVERIFY(printout.printed);
        QCOMPARE(printout.mvar[0], QStringLiteral("Варента"));
        QVERIFY2(printout.mvar[1].startsWith(QStringLiteral("РУП \"Белпочта\" Минское отделение связи УНП 191000107")),
                 qPrintable(printout.mvar[1]));
        QCOMPARE(printout.mvar[2],
                 QStringLiteral("ООО \"Торговый дом Северный\", УНП 190000018 Р/счет ") + kIban1
                     + QStringLiteral("/933 МФО PRBKBY2X"));
        QVERIFY2(printout.mvar[3].contains(QStringLiteral("НЕЗАВИСИМОСТИ")), qPrintable(printout.mvar[3]));
        // The form has room for four orders, so the fifth of the batch is dropped.
        const QStringList expected = batch
            ? QStringList{"Платежное поручение № 001 от 01.03.2024", "Платежное поручение № 002 от 02.03.2024",
                          "Платежное поручение № 003 от 03.03.2024", "Платежное поручение № 004 от 04.03.2024"}
            : QStringList{"", "", "", ""};
        QCOMPARE((QStringList{printout.mplat[0], printout.mplat[1], printout.mplat[2], printout.mplat[3]}), expected);
        QCOMPARE(output.previews.size(), 1);
        QCOMPARE(output.previews[0].layout, QStringLiteral("rep04w"));
        // One printed row per transfer: the list has two.
        QCOMPARE(output.previews[0].rows, 2);
        QCOMPARE(output.previews[0].lastPage, 1);
        QCOMPARE(printout.pages, 1);
        // Printing must leave the window on the transfer the operator had selected, and must close
        // its own working cursor ListP.
        QCOMPARE(per.recno(), current);
        QVERIFY(!f->session.isUsed(QStringLiteral("ListP")));
    }

    // The printed pages as pdftotext reads them: the sender with its account, its address, the
    // payment orders and every transfer in number order, whatever order the window shows them in.
    void printedPages()
    {
        for (int i = 1; i <= 2; ++i)
            f->add("v23",
                   {{"v23__01", Value(1)},
                    {"v23__02", Value(QDate(2024, 3, 10 + i))},
                    {"v23__03", Value(QStringLiteral("77%1").arg(i))},
                    {"v23__04", Value(1)},
                    {"v23__05", Value(1)},
                    {"v23__06", Value(500.0, 2)},
                    {"v23__08", Value(1)}});
        const double list = addList(*f, ListRow(1));
        // Neither sorted nor consecutive, so that confirming has to give new numbers: 5, 2, 9, 1,
        // 7 become 1 to 5 in this stored order.
        const int numbers[] = {5, 2, 9, 1, 7};
        for (const int n : numbers)
            addTransfer(*f, list, TransferRow(n, 100 + n, 2, n == 9 ? 1.5 : 0));
        GetListSpis(f->env);
        showAndMark(*f, {list});
        RecordingOutput receipts(f->dir.path());
        // Confirming gets an output of its own, so whatever it prints stays apart from the list
        // printout examined later.
        ListServices confirming{receipts, fimLinkOf(f->env)};
        // Confirming stores the list in v20 and its transfers in v25, the tables the rest of the
        // test reads from.
        save_v20(f->env, confirming, LifeCycle::Confirm, 1);
        // The confirmed list as its window shows it.
        WorkArea &lists =
            f->session.createCursor(QStringLiteral("ListSpis"), SchemaCatalog::schema(QStringLiteral("ListSpis")));
        auto v20 = f->openShared("v20");
        Record shown;
        // Fields are matched by name, as the cursor and v20 differ in layout. A field that v20
        // lacks gets an empty value of its type, which keeps the record complete and in schema
        // order.
        for (const Field &field : lists.schema()) {
            const int i = v20->schema().indexOf(field.name);
            shown << (i >= 0 ? v20->read(1).at(i) : Value::empty(field.valueType()));
        }
        lists.append(shown);
        GetPerConfirmed(f->env, 1);
        // The window shows them highest number first.
        WorkArea &per = f->session.area(QStringLiteral("ListPer"));
        const int number = per.fieldIndex(V21::Number);
        // The key is encoded so that comparing keys gives numeric order. The field index is
        // captured by value because the tag goes on using the function after this statement.
        per.source().addTag(QStringLiteral("nomer"), [number](const Record &r) { return encodeKey(r.at(number)); });
        per.setOrder(QStringLiteral("nomer"), WorkArea::Direction::Descending);
        per.goTop();
        // Proves that the descending order is really in force before printing; otherwise the check
        // of the printed order would show nothing.
        QCOMPARE(per.value(V21::Number).number(), 5.0);

        const QString pdf = f->path("list.pdf");
        RecordingOutput output(f->dir.path(), pdf);
        const ListPrintout printout = prn_spis(f->env, output, 1);
        QVERIFY(printout.printed);
        QProcess text;
        // -layout keeps the columns of a row on one text line, which the row pattern below depends
        // on, and "-" sends the text to standard output. The tool must be installed: if it cannot
        // be started, the wait returns false and the test fails.
        text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        QVERIFY(text.waitForFinished(30000));
        const QString pages = QString::fromUtf8(text.readAllStandardOutput());
        for (const QString &wanted :
             {QStringLiteral("ООО \"Торговый дом Северный\", УНП 190000018"), kIban1, QStringLiteral("НЕЗАВИСИМОСТИ"),
              QStringLiteral("Платежное поручение № 771 от 11.03.2024"),
              QStringLiteral("Платежное поручение № 772 от 12.03.2024"), QStringLiteral("Подтвержденный список")})
            QVERIFY2(pages.contains(wanted), qPrintable(wanted + QStringLiteral(" in\n") + pages));
        // The confirmed numbers, 1 ... 5 in the order the transfers were stored, printed by number.
        qsizetype at = 0;
        // The number is expected twice at the start of a line, as the row's count and as the
        // transfer's number, and then the recipient. The multiline option lets ^ match at each
        // line.
        for (int n = 1; n <= 5; ++n) {
            const QRegularExpression line(QStringLiteral("^\\s*%1\\s+%1\\s+ИВАНОВА").arg(n),
                                          QRegularExpression::MultilineOption);
            // The search starts where the last match ended, so a transfer printed ahead of a lower
            // number is not found and the test fails.
            const QRegularExpressionMatch found = line.match(pages, at);
            QVERIFY2(found.hasMatch(), qPrintable(QStringLiteral("transfer %1 in\n").arg(n) + pages));
            at = found.capturedEnd();
        }
    }

    // A window without transfers prints nothing.
    void nothingToPrint()
    {
        const double list = addList(*f, ListRow(1));
        GetListSpis(f->env);
        GetPer(f->env, list);
        RecordingOutput output(f->dir.path());
        // An empty list is a normal result, not an error: `printed` is false and no preview is
        // opened.
        QVERIFY(!prn_spis(f->env, output, 0).printed);
        QCOMPARE(output.previews.size(), 0);
    }
};

// Laying out pages needs fonts, which Qt offers only with a GUI application, so the guiless main
// would not be enough here.
QTEST_MAIN(TestListPrintout)
#include "tst_list_printout.moc"
