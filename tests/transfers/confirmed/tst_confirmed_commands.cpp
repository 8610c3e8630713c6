// The confirmed transfers window's commands over real tables: what the annulment asks in each mode,
// which lists of the batch it annuls, the numbers of their new working lists, the receipt and the
// cancellations it sends; the copies of a list and of a transfer; the views that write nothing.

#include "confirmed_fixture.h"

#include "exchange/central/fim_stub_process.h"
#include "exchange/central/fim_test_link.h"
#include "transfers/payment_orders.h"

#include <QJsonArray>
#include <QJsonObject>

using namespace remit;
using namespace remit::test;

namespace {

const QString kAnnulQuestion = QStringLiteral("Удалить партию переводов из %1 списка(ов)?");
const QString kSentToLavit = QStringLiteral("Партия переводов уже отгружена в ЛАВИТ!");

// A table's rows as "field field ..." of the named fields, as dbfread reads them.
QStringList rowsOf(const QJsonArray &rows, const QStringList &fields)
{
    QStringList out;
    for (const QJsonValue &row : rows) {
        QStringList values;
        for (const QString &name : fields) {
            const QJsonValue v = row.toObject().value(name.toUpper());
            values << (v.isDouble() ? QString::number(v.toDouble()) : v.toVariant().toString().trimmed());
        }
        out << values.join(u' ');
    }
    return out;
}

} // namespace

class TestConfirmedCommands : public QObject {
    Q_OBJECT

    std::unique_ptr<ConfirmedFixture> f;
    QList<double> batch; // the three lists of batch 1, numbers 1 to 3

    // Batch 1 of three lists of one transfer each, sent as told; a list of another batch.
    void scene(const QList<int> &stamps, const QList<int> &states)
    {
        batch.clear();
        for (int i = 0; i < 3; ++i) {
            ConfirmedFixture::Confirmed l(i + 1);
            l.stamp = stamps[i];
            l.state = states[i];
            l.reservations = i == 0 ? 2 : 1;
            batch << f->confirmed(l);
            f->confirmedTransfer(batch.last(), TransferRow(1, 100 * (i + 1), 2, 0, 0, states[i]));
        }
        ConfirmedFixture::Confirmed other(4, 2);
        f->confirmedTransfer(f->confirmed(other), TransferRow(1, 50, 1));
    }
    QStringList table(const QString &name, const QStringList &fields) { return rowsOf(f->rows(name), fields); }

private slots:
    void init() { f = std::make_unique<ConfirmedFixture>(); }

    // The annulment asks with the count of the lists it may annul, annuls just those (the other
    // batch's list stays), numbers their new working lists on from the highest live one (7), turns
    // the window's rows to annulled in place, and ends with the receipt except in client mode.
    void annulment_data()
    {
        QTest::addColumn<int>("clientMode");
        QTest::addColumn<QList<int>>("stamps");
        QTest::addColumn<QList<int>>("states");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QStringList>("shown"); // the window's lists afterwards, highest number first
        QTest::addColumn<QList<double>>("newNumbers");
        QTest::addColumn<bool>("receipt");
        const QList<int> paid{1, 1, 1}, annulled{2, 2, 2}, secondSent{0, 5, 0}, allSent{5, 6, 7}, none{0, 0, 0};
        const QStringList untouched{"4 Оплачен", "3 Оплачен", "2 Оплачен", "1 Оплачен"};
        const QStringList wasAnnulled{"4 Оплачен", "3 Аннулирован", "2 Аннулирован", "1 Аннулирован"};
        QTest::newRow("post office, one of three sent")
            << 0 << secondSent << paid << true << QStringList{kAnnulQuestion.arg(2)}
            << QStringList{"4 Оплачен", "3 Аннулирован", "2 Оплачен", "1 Аннулирован"} << QList<double>{8, 9} << true;
        QTest::newRow("post office, all sent")
            << 0 << allSent << paid << true << QStringList{kSentToLavit} << untouched << QList<double>{} << false;
        QTest::newRow("post office, answered No") << 0 << none << paid << false << QStringList{kAnnulQuestion.arg(3)}
                                                  << untouched << QList<double>{} << false;
        QTest::newRow("client installation, sent ones too")
            << 1 << secondSent << paid << true << QStringList{kAnnulQuestion.arg(3)} << wasAnnulled
            << QList<double>{8, 9, 10} << false;
        QTest::newRow("without the central server, sent ones too")
            << -1 << allSent << paid << true << QStringList{kAnnulQuestion.arg(3)} << wasAnnulled
            << QList<double>{8, 9, 10} << true;
        QTest::newRow("post office, already annulled")
            << 0 << none << annulled << true << QStringList{} << wasAnnulled << QList<double>{} << false;
        QTest::newRow("without the central server, already annulled")
            << -1 << none << annulled << true << QStringList{kAnnulQuestion.arg(0)} << wasAnnulled << QList<double>{}
            << false;
    }
    void annulment()
    {
        QFETCH(int, clientMode);
        QFETCH(QList<int>, stamps);
        QFETCH(QList<int>, states);
        QFETCH(bool, yes);
        QFETCH(QStringList, messages);
        QFETCH(QStringList, shown);
        QFETCH(QList<double>, newNumbers);
        QFETCH(bool, receipt);
        f->oapp.ClientMode = clientMode;
        scene(stamps, states);
        const QStringList workingBefore = table("v20_", {"v20__01", "v20__04"});
        f->openConfirmed();
        f->showConfirmed(batch[1]);
        f->prompter.answer(yes ? MsgResult::Yes : MsgResult::No);

        f->confirmedCommands.Delete();
        QCOMPARE(f->prompter.messages(), messages);
        if (!messages.isEmpty() && messages.first().startsWith(QStringLiteral("Удалить"))) {
            QCOMPARE(f->prompter.shown().first().caption, QStringLiteral("ВНИМАНИЕ!"));
        }
        // Not re-read: the same rows with their new states, the same list current.
        QCOMPARE(f->shownLists(), shown);
        QCOMPARE(f->confirmedWindow.listKey(), batch[1]);
        QList<double> numbers;
        for (const MovedList &moved : f->confirmedCommands.lastAnnulment().lists)
            numbers << moved.number;
        QCOMPARE(numbers, newNumbers);
        const QStringList working = table("v20_", {"v20__01", "v20__04"});
        QCOMPARE(working.size(), workingBefore.size() + newNumbers.size());

        // The tables say what the window says; the other batch's list is never touched.
        QStringList confirmedStates = table("v20", {"v20__04", "v20__99"});
        QStringList expected;
        for (const QString &row : shown)
            expected.prepend(row.section(u' ', 0, 0) + (row.endsWith(QStringLiteral("Оплачен")) ? " 1" : " 2"));
        QCOMPARE(confirmedStates, expected);
        // Each annulled list's transfer comes back ready in its new working list.
        QStringList transfers = table("v21_", {"v21__04", "v21__99"});
        QCOMPARE(transfers.mid(transfers.size() - newNumbers.size()), QStringList(newNumbers.size(), "1 1"));

        QCOMPARE(bool(f->confirmedCommands.lastAnnulment().receipt), receipt);
        QCOMPARE(f->reports.previews.size(), receipt ? 1 : 0);
    }

    // Through the stand-in: one cancellation per reservation of each annulled list on each payment
    // order of the batch; a refusal shows the server's text and the annulment goes on. A client
    // installation sends none.
    void annulmentCancelsTheReservations_data()
    {
        QTest::addColumn<int>("clientMode");
        QTest::newRow("post office") << 0;
        QTest::newRow("client installation") << 1;
    }
    void annulmentCancelsTheReservations()
    {
        QFETCH(int, clientMode);
        f->oapp.ClientMode = clientMode;
        scene({0, 0, 5}, {1, 1, 1});
        for (const char *day : {"2024-03-13", "2024-03-14"})
            f->add("v23",
                   {{"v23__01", Value(1)},
                    {"v23__02", Value(QDate::fromString(QString::fromLatin1(day), Qt::ISODate))},
                    {"v23__03", Value("0042")},
                    {"v23__04", Value(1)},
                    {"v23__05", Value(1)},
                    {"v23__06", Value(10000.0, 2)},
                    {"v23__08", Value(1)}});
        StubProcess stub;
        QVERIFY(stub.start(QStringLiteral("refuse 8 Резерв не найден\nconfirm\n")));
        f->confirmedCommands.fimLink = [&](TransferEnv &env) {
            FimLink link = fimLinkOf(env);
            link.settings = demoSettings(stub.port());
            link.settings.clientMode = env.oapp.ClientMode;
            link.timeouts = shortWaits();
            return link;
        };
        f->openConfirmed();
        f->showConfirmed(batch[0]);
        f->prompter.answer(MsgResult::Yes);

        f->confirmedCommands.Delete();
        const int lists = clientMode == 1 ? 3 : 2;
        QCOMPARE(f->confirmedCommands.lastAnnulment().lists.size(), size_t(lists));
        QStringList sent;
        for (const StubFrame &frame : stub.frames())
            sent << frame.text.section(u'|', 0, 0) + u' ' + frame.text.section(QStringLiteral("|$|"), 1, 1);
        if (clientMode == 1) {
            QCOMPARE(sent, QStringList());
            QCOMPARE(f->prompter.messages(), QStringList{kAnnulQuestion.arg(3)});
            return;
        }
        // The first list holds two reservations, the second one; the third was sent and stays.
        // The reservation's id: office, workstation, the list's date, the list's key and the sequence.
        const QString first = "22003060030240314" + QString::number(batch[0]),
                      second = "22003060030240314" + QString::number(batch[1]);
        QCOMPARE(sent,
                 (QStringList{"403 " + first + "01", "403 " + first + "02", "403 " + first + "01",
                              "403 " + first + "02", "403 " + second + "01", "403 " + second + "01"}));
        QCOMPARE(f->prompter.messages().size(), 2);
        QVERIFY(f->prompter.messages().last().contains(QStringLiteral("Резерв не найден")));
        QCOMPARE(table("v20", {"v20__04", "v20__99"}), (QStringList{"1 2", "2 2", "3 1", "4 1"}));
    }

    // The list copy asks first; No writes nothing. Yes copies every transfer of an annulled list
    // as an incomplete one into a new working list numbered after the highest live one.
    void listCopy()
    {
        scene({0, 0, 0}, {2, 1, 1});
        f->openConfirmed();
        f->showConfirmed(batch[0]);
        const QStringList before = table("v20_", {"v20__01"});
        f->prompter.answer(MsgResult::No);
        f->confirmedCommands.NewCopy();
        QCOMPARE(f->prompter.messages(), QStringList{"Создать новый список на основании текущего?"});
        QCOMPARE(table("v20_", {"v20__01"}), before);

        f->prompter.answer(MsgResult::Yes);
        const ListOutcome done = f->confirmedCommands.NewCopy();
        QCOMPARE(done.focus, ListOutcome::Lists);
        const double copy = f->confirmedCommands.lastCopy();
        QVERIFY(copy > 0);
        QCOMPARE(table("v20_", {"v20__01", "v20__04", "v20__99"}).last(), QStringLiteral("%1 8 0").arg(copy));
        QCOMPARE(table("v21_", {"v21__02", "v21__04", "v21__99"}).last(), QStringLiteral("%1 1 0").arg(copy));
        // The window is not re-read.
        QCOMPARE(f->shownLists().size(), 4);
    }

    // The transfer copy: numbered one after the highest number of any row of the receiving list,
    // free ones included, or 1; into the first free row; the first flag from the confirmed list.
    void transferCopy_data()
    {
        QTest::addColumn<int>("target");
        QTest::addColumn<int>("number");
        QTest::newRow("a list with transfers 1 to 4, one of them free") << 5 << 5;
        QTest::newRow("another operator's list without transfers") << 6 << 1;
    }
    void transferCopy()
    {
        QFETCH(int, target);
        QFETCH(int, number);
        ConfirmedFixture::Confirmed source(1);
        source.contract = true;
        const double list = f->confirmed(source);
        f->confirmedTransfer(list, TransferRow(1, 100, 2));
        for (int n = 2; n <= 4; ++n)
            addTransfer(*f, f->list, TransferRow(n, 10, 0, 0, 0, n == 4 ? 3 : 1));
        // The free row the copy takes: the first in table order, another list's.
        const QStringList rowsBefore = table("v21_", {"v21__01"});
        {
            auto v21 = f->openShared("v21_");
            v21->setValue(1, v21->schema().indexOf(V21::State), Value(2));
        }
        f->openConfirmed();
        f->showConfirmed(list);
        f->confirmedDialogs.steps = {{{"txtKod=99"}}, {{QStringLiteral("txtKod=%1").arg(target)}}};

        QCOMPARE(f->confirmedCommands.EditPer(ConfirmedEditPer::Copy).end, ListOutcome::Cancelled);
        QCOMPARE(f->confirmedDialogs.refusals,
                 QStringList{"Список с таким номером не существует либо уже подтвержден!"});
        QCOMPARE(table("v21_", {"v21__01"}), rowsBefore);

        const ListOutcome done = f->confirmedCommands.EditPer(ConfirmedEditPer::Copy);
        QCOMPARE(done.focus, ListOutcome::Transfers);
        QCOMPARE(f->confirmedDialogs.opened, (QStringList{"PERIOD", "COPY", "COPY"}));
        const double copy = f->confirmedCommands.lastCopy();
        QCOMPARE(table("v21_", {"v21__01"}), rowsBefore); // the free row was reused: no row more
        const QString first = table("v21_", {"v21__01", "v21__04", "v21__07", "v21__13", "v21__99"}).first();
        QCOMPARE(first, QStringLiteral("%1 %2 10000 0 1").arg(copy).arg(number));
        // Its amount row.
        QVERIFY(table("v25_", {"v25__01", "v25__02", "v25__04"}).contains(QStringLiteral("%1 0 100").arg(copy)));
    }

    // Viewing writes nothing and offers Cancel alone; printing needs a transfer shown.
    void viewsAndPrint()
    {
        scene({0, 0, 0}, {1, 1, 1});
        ConfirmedFixture::Confirmed empty(9, 5);
        const double without = f->confirmed(empty);
        f->openConfirmed();
        f->showConfirmed(batch[0]);
        f->confirmedCommands.Edit();
        QCOMPARE(f->confirmedDialogs.enabled, QStringList{"cmdCancel"});
        f->confirmedCommands.EditPer(ConfirmedEditPer::View);
        QCOMPARE(f->confirmedDialogs.opened, (QStringList{"PERIOD", "LIST", "VIEW"}));
        QCOMPARE(f->confirmedDialogs.enabled, QStringList{"cmdCancel"});

        f->confirmedCommands.PReport();
        QCOMPARE(f->reports.previews.size(), 1);
        QCOMPARE(f->reports.previews[0].layout, QStringLiteral("rep04w"));
        f->showConfirmed(without);
        f->confirmedCommands.PReport();
        QCOMPARE(f->reports.previews.size(), 1);
    }
};

QTEST_MAIN(TestConfirmedCommands)
#include "tst_confirmed_commands.moc"
