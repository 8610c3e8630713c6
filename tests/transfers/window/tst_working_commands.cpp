// The working window's commands over real tables: what each writes, and that the window's cursors,
// brought up to date in place, show what a window opened afresh computes.

#include "window_fixture.h"

#include "core/lookups/lookup_table.h"

using namespace remit;
using namespace remit::test;

namespace {

// Trims so that padding doesn't matter in comparisons. A value that is no string comes out empty,
// so it compares equal to QString().
QString textOf(const QJsonValue &v)
{
    return v.toString().trimmed();
}

} // namespace

// Each test scripts the user before it calls a command: dialogs.steps holds the fields to fill in
// for successive dialogs, with false for a cancelled one, and prompter.answer holds the reply to a
// question. The result is then read twice, from the tables through rows() and from the window's
// cursors through picture(). A test that changes tables behind the window has to call ReLoad
// before it uses the window.
class TestWorkingCommands : public QObject {
    Q_OBJECT

    std::unique_ptr<WindowFixture> f;

    // The window shows what a reload computes.
    void sameAsReload(double list) { QCOMPARE(f->picture(f->window, list), f->reloaded(list)); }

private slots:
    // Every test starts from newly seeded tables and an open window, so keys, numbers and record
    // positions can be stated exactly.
    void init()
    {
        f = std::make_unique<WindowFixture>();
        f->open();
    }

    // New list, three transfers, an edit, a copy, a deletion: after each step the in-place totals
    // are those of a reload.
    void aSequenceOfCommandsEqualsAReload()
    {
        f->show(f->list);
        f->dialogs.steps = {{{"SelUNN=190000018", "SelSch=" + kIban1}}};
        QCOMPARE(f->commands.AddNew().end, WorkingOutcome::Done);
        const double list = f->window.listKey();
        // The new list takes number 8, and MaxNumSpis already holds the number for the list after
        // it.
        QCOMPARE(f->window.lists().value(V20::Number).number(), 8.0);
        QCOMPARE(f->window.MaxNumSpis, 9.0);
        sameAsReload(list);

        f->window.enterGrid(WorkingGrid::Transfers);
        // The third person leaves the amount blank and so keeps the 250.50 the dialog opens with.
        f->dialogs.steps = {WindowFixture::person("100"), WindowFixture::person("250.50", "ПЕТРОВ"),
                            WindowFixture::person("", "СИДОРОВ", {"chkDost=1"})};
        QCOMPARE(f->commands.AddPer().end, WorkingOutcome::Done);
        // The columns add up: 100 + 250.50 + 250.50 = 601, fees 2.00 + 5.01 + 5.01 = 12.02, VAT
        // 0.40 + 1.00 + 1.30 = 2.70. The last line's 617.22 is 601 + 12.02 + 1.50 + 2.70. Writing
        // the figures out matters because sameAsReload alone would pass if both ways were wrong
        // alike.
        QCOMPARE(f->picture(f->window, list),
                 QStringLiteral("list 3.00 601.00 12.02 1.50 2.70\n"
                                "1 100.00 2.00 0.00 0.40 1\n"
                                "2 250.50 5.01 0.00 1.00 1\n"
                                "3 250.50 5.01 1.50 1.30 1\n"
                                "sum BYN 3.00 601.00 12.02 1.50 2.70 617.22"));
        sameAsReload(list);

        // The second transfer's amount goes up.
        f->window.goToTransfer(f->commands.lastTransfer() - 1);
        f->dialogs.steps = {{{"TxtSum=400"}}};
        QCOMPARE(f->commands.EditPer(0).end, WorkingOutcome::Done);
        sameAsReload(list);

        // A copy of it into the same list comes last with the next number.
        f->dialogs.steps = {{{"txtKod=8"}}};
        // The argument picks the kind of edit: 0 opened EDIT above and 2 opens COPY, as the list
        // of opened dialogs at the end confirms.
        QCOMPARE(f->commands.EditPer(2).end, WorkingOutcome::Done);
        QCOMPARE(f->window.transfers().value(V21::Number).number(), 4.0);
        QCOMPARE(f->window.lists().value(V20::Count).number(), 4.0);
        sameAsReload(list);

        // Puts the cursor on transfer 1, the one to be deleted. Afterwards the cursor stands on
        // number 2, so the remaining transfers are not renumbered.
        f->window.transfers().goTop();
        f->prompter.answer(MsgResult::Yes);
        QCOMPARE(f->commands.DelPer().end, WorkingOutcome::Done);
        QCOMPARE(f->prompter.messages().last(), QStringLiteral("Аннулировать перевод?"));
        QCOMPARE(f->window.transfers().value(V21::Number).number(), 2.0);
        sameAsReload(list);
        // AddNew accounts for one ADD and AddPer for four, because its dialog opens again after
        // the third transfer and finds no step left. The deletion asks through the prompter and
        // opens no dialog.
        QCOMPARE(f->dialogs.opened, (QStringList{"ADD", "ADD", "ADD", "ADD", "ADD", "EDIT", "COPY"}));
    }

    // Three transfers in one go: consecutive numbers, each dialog opened with the amount before.
    void threeTransfersByKeys()
    {
        f->show(f->list);
        // Read before the command, since MaxNumPer moves on with each transfer written.
        const double next = f->window.MaxNumPer;
        f->dialogs.steps = {WindowFixture::person("100"), WindowFixture::person("", "ПЕТРОВ"),
                            WindowFixture::person("70", "СИДОРОВ")};
        QCOMPARE(f->commands.AddPer().end, WorkingOutcome::Done);
        // Four openings for three transfers: the first starts at 0, the second at the 100 just
        // entered, the third at 100 again because the second left it alone, and the last at 70
        // before the run ends.
        QCOMPARE(f->dialogs.amountOnOpen, (QList<double>{0, 100, 100, 70}));
        QStringList numbers;
        for (const QJsonValue &row : f->rows("v21_")) {
            if (row["V21__02"].toDouble() == f->list)
                numbers << QString::number(row["V21__04"].toDouble()) + u' '
                        + QString::number(row["V21__99"].toDouble());
        }
        // The first entry is the transfer the fixture put into this list, so it is skipped. Each
        // remaining entry pairs a transfer's number with its V21__99, which is 1 for a working
        // transfer.
        QCOMPARE(numbers.mid(1),
                 (QStringList{QString::number(next) + " 1", QString::number(next + 1) + " 1",
                              QString::number(next + 2) + " 1"}));
        QCOMPARE(f->window.MaxNumPer, next + 3);
        sameAsReload(f->list);
    }

    void cancelledDialogsWriteNothing()
    {
        // Row counts reveal anything appended to the lists, transfers, amounts or addresses. They
        // can't reveal a row changed in place, so the window's picture is compared as well.
        const auto counts = [&] {
            return QList<qsizetype>{f->rows("v20_").size(), f->rows("v21_").size(), f->rows("v25_").size(),
                                    f->rows("v24").size()};
        };
        const QList<qsizetype> before = counts();
        f->show(f->list);
        const QString shown = f->picture(f->window, f->list);
        f->dialogs.steps = {{{}, false}};
        QCOMPARE(f->commands.AddPer().end, WorkingOutcome::Cancelled);
        // A zero amount is turned down inside the dialog. With no further step to correct it the
        // command ends as cancelled, not as refused.
        f->dialogs.steps = {{{"TxtSum=0"}}};
        QCOMPARE(f->commands.AddPer().end, WorkingOutcome::Cancelled);
        QCOMPARE(f->dialogs.refusals, QStringList{"Сумма перевода не может быть нулевой!"});
        f->dialogs.steps = {{{}, false}};
        QCOMPARE(f->commands.AddNew().end, WorkingOutcome::Cancelled);
        f->dialogs.steps = {{{}, false}};
        QCOMPARE(f->commands.EditPer(0).end, WorkingOutcome::Cancelled);
        f->prompter.answer(MsgResult::No);
        QCOMPARE(f->commands.DelPer().end, WorkingOutcome::Cancelled);
        f->prompter.answer(MsgResult::No);
        QCOMPARE(f->commands.Delete().end, WorkingOutcome::Cancelled);
        QCOMPARE(counts(), before);
        QCOMPARE(f->picture(f->window, f->list), shown);
    }

    // A list whose sender account is no IBAN, or in a foreign currency without a rate of today,
    // takes no transfers: the message, no dialog.
    void refusalsBeforeTheDialog_data()
    {
        QTest::addColumn<int>("account");
        QTest::addColumn<bool>("withRate");
        QTest::addColumn<QString>("message");
        // Each row breaks one condition only: account 4 keeps the rates, and account 2 is used
        // with its rate removed, so the message shows which check stopped the command.
        QTest::newRow("no IBAN") << 4 << true << "Счет отправителя не соответствует IBAN!";
        QTest::newRow("no rate") << 2 << false << "Установите курсы валют!";
    }
    void refusalsBeforeTheDialog()
    {
        QFETCH(int, account);
        QFETCH(bool, withRate);
        QFETCH(QString, message);
        if (!withRate) {
            // Only marks the record as deleted. The commands must treat such a rate as missing.
            auto rates = f->openShared("v05");
            rates->setDeleted(1, true);
        }
        ListRow l(9);
        l.account = account;
        l.currency = account == 2 ? 2 : 1;
        const double key = addList(*f, l);
        // Gives the two edits a current transfer, so that they are refused for the list's sake and
        // not for want of a row.
        addTransfer(*f, key, TransferRow(1, 10));
        f->window.ReLoad();
        f->show(key);
        QCOMPARE(f->commands.AddPer().end, WorkingOutcome::Refused);
        QCOMPARE(f->commands.EditPer(0).end, WorkingOutcome::Refused);
        QCOMPARE(f->commands.EditPer(3).end, WorkingOutcome::Refused);
        QCOMPARE(f->prompter.messages(), (QStringList{message, message, message}));
        QVERIFY(f->dialogs.opened.isEmpty());
    }

    void deletingTheOnlyTransfer()
    {
        f->show(f->list);
        QCOMPARE(f->window.transfers().recordCount(), 1);
        f->prompter.answer(MsgResult::Yes);
        const WorkingOutcome out = f->commands.DelPer();
        QCOMPARE(out.end, WorkingOutcome::Done);
        QCOMPARE(out.focus, WorkingOutcome::Transfers);
        // Only the list's line is left, all zeros: no transfer lines, and no sum line for a
        // currency without transfers.
        QCOMPARE(f->picture(f->window, f->list), QStringLiteral("list 0.00 0.00 0.00 0.00 0.00"));
        sameAsReload(f->list);
        // The row is free and its amount rows too.
        for (const QJsonValue &row : f->rows("v21_")) {
            if (row["V21__01"].toDouble() == f->transfer)
                QCOMPARE(row["V21__99"].toDouble(), 3.0);
        }
        // Goes over the whole table without a filter, because freeing a row clears the transfer
        // key it could be found by.
        for (const QJsonValue &row : f->rows("v25_")) {
            QCOMPARE(row["V25__01"].toDouble(), 0.0);
            QCOMPARE(row["V25__99"].toDouble(), 1.0);
        }
    }

    // A category change of the current list while another list is marked recounts the current
    // list alone and gives both their marks back.
    void wholeListChangesRecountTheCurrentListAlone()
    {
        const double other = addList(*f, ListRow(3));
        addTransfer(*f, other, TransferRow(1, 100, 9, 0, 9)); // charged wrongly: a recount would mend it
        // Fee and VAT are off the tariff here too, so a recount of the current list has to change
        // them.
        addTransfer(*f, f->list, TransferRow(2, 200, 1, 0, 1));
        f->window.ReLoad();
        WorkArea &lists = f->window.lists();
        QVERIFY(f->window.goToList(other));
        // Marks the other list, then show() makes the fixture's list current again. A command that
        // worked on marked lists would now hit the wrong one.
        lists.replace(V20::Marked, Value(1));
        const QString otherBefore = f->picture(f->window, other);
        f->show(f->list);
        f->dialogs.steps = {{{"SelKat=7"}}};
        QCOMPARE(f->commands.EditPer(3).end, WorkingOutcome::Done);
        QCOMPARE(f->dialogs.opened, QStringList{"KATEG"});
        for (const QJsonValue &row : f->rows("v21_")) {
            if (row["V21__02"].toDouble() == f->list)
                QCOMPARE(row["V21__09"].toDouble(), 7.0);
            if (row["V21__02"].toDouble() == other)
                QCOMPARE(row["V21__09"].toDouble(), 1.0);
        }
        // The current list is charged as the tariff says now.
        QCOMPARE(f->picture(f->window, f->list).section(u'\n', 0, 0),
                 QStringLiteral("list 2.00 300.00 6.00 0.00 1.20"));
        sameAsReload(f->list);
        QCOMPARE(f->picture(f->window, other), otherBefore);
        QVERIFY(f->window.goToList(other));
        QCOMPARE(lists.value(V20::Marked).number(), 1.0);
        QVERIFY(f->window.goToList(f->list));
        QCOMPARE(lists.value(V20::Marked).number(), 0.0);
    }

    // A message for the whole list keeps each transfer's own payment code.
    void aMessageKeepsEachPaymentCode()
    {
        // Three cases meet in this list: the fixture's transfer, one whose text begins with the
        // code 01001, and one with plain text. Only the leading code may survive; the old words on
        // both sides of the bar are replaced.
        addTransfer(*f, f->list, TransferRow(2, 50, 0, 0, 0, 1, 2, 3, "00000", "01001налог|старое"));
        addTransfer(*f, f->list, TransferRow(3, 60, 0, 0, 0, 1, 3, 0, "00000", "просто текст"));
        f->window.ReLoad();
        f->show(f->list);
        f->dialogs.steps = {{{"Txtbase1=новое сообщение", "Txtbase4=отметка"}}};
        QCOMPARE(f->commands.EditPer(1).end, WorkingOutcome::Done);
        QStringList messages;
        for (const QJsonValue &row : f->rows("v21_")) {
            if (row["V21__02"].toDouble() == f->list)
                messages << textOf(row["V21__11"]) + u' ' + QString::number(row["V21__12"].toDouble());
        }
        QCOMPARE(
            messages,
            (QStringList{"новое сообщение|отметка 2", "01001новое сообщение|отметка 2", "новое сообщение|отметка 2"}));
        sameAsReload(f->list);
    }

    // Free rows are claimed, every field written anew; a new list from a free row has no import
    // file name.
    void freeRowsAreReused()
    {
        {
            // Frees the first list and the first transfer by their states, 4 and 3, and leaves old
            // values in them. Any field the commands forget to write would show up as one of these
            // leftovers.
            auto lists = f->openShared("v20_");
            Record freed = lists->read(1);
            freed[lists->schema().indexOf(V20::State)] = Value(4);
            freed[lists->schema().indexOf(V20::TextList)] = Value("list01.txt");
            freed[lists->schema().indexOf(V20::Batch)] = Value(77);
            lists->write(1, freed);
            auto transfers = f->openShared("v21_");
            Record gone = transfers->read(1);
            gone[transfers->schema().indexOf(V21::State)] = Value(3);
            gone[transfers->schema().indexOf(V21::Message)] = Value("старое");
            transfers->write(1, gone);
        }
        f->window.ReLoad();
        f->dialogs.steps = {{{"SelUNN=190000018", "SelSch=" + kIban1}}};
        QCOMPARE(f->commands.AddNew().end, WorkingOutcome::Done);
        // The claimed row keeps its key, so the new list answers to the key of the freed one.
        QCOMPARE(f->window.listKey(), f->othersList);
        // Read from the table and not from the window, since the planted file name and batch 77
        // have to be gone from the stored row.
        const QJsonObject list = f->rows("v20_").at(0).toObject();
        QCOMPARE(list["V20__01"].toDouble(), f->othersList);
        QCOMPARE(list["V20__05"].toDouble(), 1.0);
        QCOMPARE(list["V20__02"].toDouble(), 0.0);
        QCOMPARE(list["V20__99"].toDouble(), 0.0);
        QCOMPARE(textOf(list["V20__18"]), QString());
        QCOMPARE(list["V20__17"].toDouble(), 0.0);

        f->dialogs.steps = {WindowFixture::person("10")};
        QCOMPARE(f->commands.AddPer().end, WorkingOutcome::Done);
        // The transfer's key is reused in the same way, while its list, number, state and message
        // are all new. Numbering starts at 1 because the new list holds no transfers.
        QCOMPARE(f->commands.lastTransfer(), f->transfer);
        const QJsonObject transfer = f->rows("v21_").at(0).toObject();
        QCOMPARE(transfer["V21__02"].toDouble(), f->othersList);
        QCOMPARE(transfer["V21__04"].toDouble(), 1.0);
        QCOMPARE(transfer["V21__99"].toDouble(), 1.0);
        QCOMPARE(textOf(transfer["V21__11"]), QString());
        sameAsReload(f->othersList);
    }

    // A header edit keeps the number, takes the new accounts, and detaches the list from its batch.
    void aHeaderEditDetachesTheBatch()
    {
        {
            auto lists = f->openShared("v20_");
            // Records run from 1 to recordCount inclusive, and the list is found by its key in
            // field 0, not by an assumed position.
            for (qint64 r = 1; r <= lists->recordCount(); ++r) {
                if (lists->read(r).at(0).number() == f->list)
                    lists->setValue(r, lists->schema().indexOf(V20::Batch), Value(12));
            }
        }
        f->window.ReLoad();
        f->show(f->list);
        f->dialogs.steps = {{{"TxtDate=01.03.2024", "selval=840", "SelSch=" + kIban2}}};
        QCOMPARE(f->commands.Edit().end, WorkingOutcome::Done);
        for (const QJsonValue &row : f->rows("v20_")) {
            if (row["V20__01"].toDouble() != f->list)
                continue;
            // The batch 12 planted above is back to 0.
            QCOMPARE(row["V20__02"].toDouble(), 0.0);
            QCOMPARE(row["V20__03"].toString(), QStringLiteral("2024-03-01"));
            QCOMPARE(row["V20__04"].toDouble(), 5.0);
            // The table stores keys: the account and the currency chosen in the dialog are both
            // row 2 of their reference tables. The window's cursor shows what they stand for,
            // kIban2 and 840.
            QCOMPARE(row["V20__10"].toDouble(), 2.0);
            QCOMPARE(row["V20__11"].toDouble(), 2.0);
        }
        WorkArea &lists = f->window.lists();
        QCOMPARE(lists.value(V20::AccountNumber).text().trimmed(), kIban2);
        QCOMPARE(lists.value(V20::CurrencyCode).number(), 840.0);
        // The pane follows the new currency at once.
        QCOMPARE(f->window.currencies.pr_10, QStringLiteral("USD"));
        sameAsReload(f->list);
    }

    // An account transfer edited for the same organisation starts from its own address row; for
    // another organisation from that one's current address.
    void theAddressAnAccountTransferStartsFrom()
    {
        const double toAccount = addTransfer(*f, f->list, TransferRow(2, 50, 0, 0, 0, 1, 2, 3, "00000", "01001налог"));
        f->window.ReLoad();
        f->show(f->list);
        QVERIFY(f->window.goToTransfer(toAccount));
        f->dialogs.steps = {{{"page2.TxtDom=77"}}};
        QCOMPARE(f->commands.EditPer(0).end, WorkingOutcome::Done);
        // Returns -1 for a transfer that isn't in the table, a value no address key equals, so a
        // lost row fails the comparison.
        const auto addressOf = [&](double transfer) {
            for (const QJsonValue &row : f->rows("v21_")) {
                if (row["V21__01"].toDouble() == transfer)
                    return row["V21__06"].toDouble();
            }
            return -1.0;
        };
        // Row 2 was the transfer's own and nothing confirmed names it: rewritten in place.
        QCOMPARE(addressOf(toAccount), 2.0);
        // The JSON array counts from 0, so at(1) is address row 2. The new value in it shows that
        // the edit rewrote that row instead of adding another.
        QCOMPARE(textOf(f->rows("v24").at(1).toObject()["V24__12"]), QStringLiteral("77"));
        sameAsReload(f->list);
    }
};

// No GUI application is needed, as the fixture's scripted dialogs and prompter stand in for the
// screen.
QTEST_GUILESS_MAIN(TestWorkingCommands)
#include "tst_working_commands.moc"
