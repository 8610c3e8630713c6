/*
 * Checks how the setters turn a list and a transfer into the variables an operation works with.
 * The main test is a table of setter, variable and expected text: run calls the setter by its name
 * with a hand-built list and transfer, and describe spells the value. A TransferContext has to
 * exist before the setter runs and until the values are read, as its end removes them. The other
 * tests cover refusals, locking, consecutive new transfers and the context's own limits.
 */
#include "reference_rows.h"

#include "transfers/lookup_rows.h"
#include "transfers/transfer_context.h"
#include "transfers/working_lists.h"

#include <QTest>

using namespace remit;
using namespace remit::test;

// The five setters of the transfer context and how they differ.

namespace {

// A value as the tests spell it: its type letter, then ":" and the value, or "~" and the value
// trimmed when the text carries blanks around it; "unset" when reading the name fails.
QString describe(Vars &vars, const QString &name)
{
    // An unset name is kept apart from one holding false: recount leaves pr01 unset, while the
    // import check has L:F there.
    if (!vars.exists(name))
        return QStringLiteral("unset");
    const Value v = vars.value(name);
    switch (v.type()) {
    case Value::Type::Char: {
        const QString t = v.text();
        // The two marks make padding visible without spelling out its width: "улица" gives
        // C:улица, and the same word with trailing blanks gives C~улица. Text of blanks alone
        // gives just C~.
        return t == t.trimmed() ? QStringLiteral("C:") + t : QStringLiteral("C~") + t.trimmed();
    }
    case Value::Type::Logical: return v.logical() ? QStringLiteral("L:T") : QStringLiteral("L:F");
    case Value::Type::Currency: return QStringLiteral("Y:") + QString::number(v.number(), 'f', 4);
    case Value::Type::Date: return QStringLiteral("D:") + v.date().toString(Qt::ISODate);
    default: return QStringLiteral("N:") + QString::number(v.number(), 'g', 10);
    }
}

// The default account and currency are accepted by the setters. Tests of refusals replace them:
// account 4 has no IBAN, and currency 2 needs a rate of the day.
ContextList workingList(double account = 1, double currency = 1)
{
    ContextList l;
    l.key = 1;
    l.number = 5;
    l.date = QDate(2024, 3, 10);
    l.sender = 1;
    l.currency = currency;
    l.account = account;
    l.feeCurrency = 1;
    l.feeAccount = 1;
    l.contract = true;
    return l;
}

ContextTransfer toPerson()
{
    ContextTransfer t;
    t.key = 11;
    t.list = 1;
    t.number = 3;
    t.address = 3;
    t.flags = QStringLiteral("10011");
    t.direction = 1;
    t.category = 1;
    t.notice = 1;
    // The bar divides the message: what precedes it goes to pr17, what follows to pr17_.
    t.message = QStringLiteral("01001 Привет мама|служебная");
    // Differs from the real count of 3, so the source of pr18 shows: editing and the import check
    // count the text and give 3, the confirmed setter takes the stored 9, and adding starts at 0.
    t.words = 9;
    t.state = 1;
    // Amounts are whole ten-thousandths: 1000000 is 100.0000 and appears as pr05. The next three
    // are 2.0000, 1.5000 and 0.7000 for pr06, pr07 and pr08.
    t.totals.units[0] = 1000000;
    t.totals.units[1] = 20000;
    t.totals.units[2] = 15000;
    t.totals.units[3] = 7000;
    return t;
}

// Starts from the person's transfer, so number and amounts are the same and a different result
// comes from the fields changed here. With an account set, the leading 01001 moves to prname38 and
// pr17 keeps the rest with a blank around it, hence its C~.
ContextTransfer toAccount()
{
    ContextTransfer t = toPerson();
    t.account = 3;
    t.address = 2;
    t.flags = QStringLiteral("00000");
    t.message = QStringLiteral("01001 налог за 2023|отметка");
    return t;
}

} // namespace

class TestTransferContext : public QObject {
    Q_OBJECT

    std::unique_ptr<TransferFixture> f;

    // Runs one setter in a context of its own; false when it refused.
    bool run(const QString &setter, const ContextTransfer &t, const ContextList &list = workingList())
    {
        LookupRows lookups(f->session);
        if (setter == u"adding")
            return setAddingContext(f->env, lookups, list, &t);
        if (setter == u"editing")
            return setEditingContext(f->env, lookups, list, t);
        if (setter == u"confirmed") {
            setConfirmedContext(f->env, lookups, list, t);
            return true;
        }
        // Recount and import check share setStoredContext, with the currencies and today's rate
        // put in place first. Any name not handled above and other than recount ends as
        // ImportCheck, so a misspelt setter would run that check.
        setCurrencyValues(f->env, lookups, list.currency, list.feeCurrency);
        setTodaysRate(f->env, list.currency);
        setStoredContext(f->env, lookups, setter == u"recount" ? ContextSetter::Recount : ContextSetter::ImportCheck,
                         list, t);
        return true;
    }

private slots:
    void init()
    {
        // init runs before each data row too, so a clock, mode or variable changed by one test
        // does not reach the next.
        f = std::make_unique<TransferFixture>();
        seedReference(*f);
        openWorkingCursors(f->env);
    }

    void settersFillWhatTheirOperationNeeds_data()
    {
        QTest::addColumn<QString>("setter");
        QTest::addColumn<bool>("account");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        const QString org = QStringLiteral("C:ООО \"Торговый дом Северный\"");
        struct Row {
            const char *setter;
            bool account;
            const char *name;
            QString expected;
        };
        // The same name is asked of several setters where they differ. prname34 is AKRBBY2X when
        // editing but 153001004 in a recount, and prname35 is 10000035 against 010000035; adding
        // gives both as empty text, because a new transfer starts without a recipient. A change to
        // one setter should therefore alter only the rows that begin with its name.
        const QList<Row> rows = {
            // The list's values.
            {"adding", false, "pr00", "unset"},
            {"editing", false, "pr00", "N:1"},
            {"confirmed", false, "pr00", "N:1"},
            {"recount", false, "pr00", "unset"},
            {"import", false, "pr00", "unset"},
            {"adding", false, "pr01", org},
            {"editing", false, "pr02", "N:5"},
            {"confirmed", false, "pr03", "D:2024-03-10"},
            {"recount", false, "pr01", "unset"},
            {"import", false, "pr01", "L:F"},
            {"import", false, "pr03", "L:F"},
            {"adding", false, "pr12", "L:T"},
            {"recount", false, "pr12", "L:T"},
            // Number and amounts.
            {"adding", false, "pr04", "N:0"},
            {"recount", false, "pr04", "N:3"},
            {"adding", false, "pr05", "Y:0.0000"},
            {"adding", false, "pr06", "Y:0.0000"},
            {"editing", false, "pr05", "Y:100.0000"},
            {"confirmed", false, "pr07", "Y:1.5000"},
            {"recount", false, "pr08", "Y:0.7000"},
            {"import", false, "pr06", "Y:2.0000"},
            // Codes and their names; adding takes over direction, category and flags of the transfer
            // under the cursor, never its notification.
            {"adding", false, "pr09", "N:1"},
            {"adding", false, "prname09", "C~По республике"},
            {"adding", false, "pr11", "N:0"},
            {"adding", false, "prname11", "C:"},
            {"editing", false, "prname11", "C~Уведомление о выплате"},
            {"recount", false, "prname10", "unset"},
            {"import", false, "prname11", "L:F"},
            {"import", false, "pr11", "N:1"},
            {"adding", false, "pr15", "L:T"},
            {"adding", false, "pr13", "L:F"},
            {"recount", false, "pr50", "L:T"},
            {"adding", false, "pr16", "L:F"},
            {"editing", true, "pr16", "L:T"},
            // The message: a person's transfer keeps a leading payment code in its text.
            {"adding", false, "pr17", "C:"},
            {"editing", false, "pr17", "C:01001 Привет мама"},
            {"editing", false, "pr17_", "C:служебная"},
            {"editing", false, "prname38", "C:"},
            {"editing", true, "pr17", "C~налог за 2023"},
            {"recount", true, "prname38", "C:01001"},
            {"adding", false, "pr18", "N:0"},
            {"editing", false, "pr18", "N:3"},
            {"confirmed", false, "pr18", "N:9"},
            {"import", false, "pr18", "N:3"},
            // The recipient.
            {"adding", false, "pr19", "N:2"},
            {"adding", false, "prname19", "C~женский"},
            {"editing", false, "prname19", "C:женский"},
            {"recount", false, "pr19", "N:2"},
            {"recount", false, "prname19", "C:"},
            {"adding", false, "pr20", "N:112"},
            {"adding", false, "pr_20", "C:BY"},
            {"confirmed", false, "pr_20", "C:BY"},
            {"recount", false, "pr_20", "C~BY"},
            {"adding", false, "pr27", "N:1"},
            {"adding", false, "prname27", "C:улица"},
            {"editing", false, "prname27", "C~улица"},
            {"import", false, "prname27", "C:"},
            {"adding", false, "pr22", "C:"},
            {"editing", false, "pr22", "C:ИВАНОВА"},
            {"recount", false, "pr22", "C:ИВАНОВА"},
            {"editing", false, "pr21", "N:2"},
            {"editing", false, "prname21", "C:222310"},
            {"editing", false, "prname25", "C:МОЛОДЕЧНО"},
            {"recount", false, "pr26", "C:МИНСКАЯ МОЛОДЕЧНЕНСКИЙ"},
            {"confirmed", false, "pr31", "C~7"},
            {"editing", false, "pr25", "N:0"},
            // The recipient account, its bank and owner.
            {"editing", true, "pr33", "N:3"},
            {"editing", true, "prname33", QStringLiteral("C:") + kIban3},
            {"adding", false, "prname34", "C:"},
            {"editing", true, "prname34", "C:AKRBBY2X"},
            {"confirmed", true, "prname34", "C:AKRBBY2X"},
            {"recount", true, "prname34", "C:153001004"},
            {"adding", false, "prname35", "C:"},
            {"editing", true, "prname35", "C:10000035"},
            {"recount", true, "prname35", "C:010000035"},
            {"import", true, "prname35", "C:010000035"},
            {"editing", true, "pr36", "C~ОАО \"Аграрный кредитный банк\""},
            {"import", true, "pr36", "C:ОАО \"Аграрный кредитный банк\""},
            {"editing", true, "pr37", "C:Инспекция по налогам и сборам"},
            // Currencies, rate and the lock of the dialog.
            {"adding", false, "pr_10", "C:BYN"},
            {"recount", false, "mNomin2", "N:0.01"},
            {"adding", false, "_curs", "N:1"},
            {"adding", false, "pFlagUpdate", "L:T"},
            {"editing", false, "pFlagUpdate", "L:T"},
            {"confirmed", false, "pFlagUpdate", "L:F"},
            {"recount", false, "pFlagUpdate", "unset"},
            {"import", false, "pFlagUpdate", "unset"},
        };
        // The account mark keeps row names apart: editing pr17 is in the table twice, once for
        // each kind of transfer.
        for (const Row &r : rows)
            QTest::addRow("%s %s%s", r.setter, r.name, r.account ? " (account)" : "")
                << QString::fromLatin1(r.setter) << r.account << QString::fromLatin1(r.name) << r.expected;
    }
    void settersFillWhatTheirOperationNeeds()
    {
        QFETCH(QString, setter);
        QFETCH(bool, account);
        QFETCH(QString, name);
        QFETCH(QString, expected);
        TransferContext context(f->vars);
        QVERIFY(run(setter, account ? toAccount() : toPerson()));
        QCOMPARE(describe(f->vars, name), expected);
    }

    // A transfer that can no longer be changed opens locked, unless the installation is a client's.
    void documentStateLocksTheDialog()
    {
        // docState 1 is enough to lock: the same transfer without it opens with pFlagUpdate true.
        ContextTransfer fromTextList = toPerson();
        fromTextList.docState = 1;
        {
            // The block ends the first context before ClientMode changes, so the second reading
            // cannot come from the first run.
            TransferContext context(f->vars);
            QVERIFY(run("editing", fromTextList));
            QCOMPARE(describe(f->vars, "pFlagUpdate"), QStringLiteral("L:F"));
        }
        // Mode 1 outweighs docState: the same transfer now gives true.
        f->oapp.ClientMode = 1;
        TransferContext context(f->vars);
        QVERIFY(run("editing", fromTextList));
        QCOMPARE(describe(f->vars, "pFlagUpdate"), QStringLiteral("L:T"));
    }

    // The context is the operation's own: what it assigns is gone when it ends, and a caller's
    // variable of the same name is hidden meanwhile.
    void theContextEndsWithItsOperation()
    {
        f->vars.setPublic("pr05", Value("public"));
        {
            TransferContext context(f->vars);
            // The name is hidden from the moment the context is made, before a setter has assigned
            // it, so a caller's value cannot be mistaken for the transfer's.
            QCOMPARE(describe(f->vars, "pr05"), QStringLiteral("unset"));
            QVERIFY(run("editing", toPerson()));
            QCOMPARE(describe(f->vars, "pr05"), QStringLiteral("Y:100.0000"));
        }
        // The setter wrote 100.0000 under the same name, yet the public text comes back unchanged.
        // pr22 had no value outside, so it is gone.
        QCOMPARE(describe(f->vars, "pr05"), QStringLiteral("C:public"));
        QVERIFY(!f->vars.exists("pr22"));
    }

    // Consecutive new transfers start with the previous amount, direction, category and flags,
    // but with notification 0 and an empty recipient.
    void consecutiveNewTransfersKeepWhatTheOperatorRepeats()
    {
        TransferContext context(f->vars);
        QVERIFY(run("adding", toPerson()));
        // These assignments stand for what the operator entered. They let a kept value be told
        // from a reset one: pr05 goes from 0 to 50.0000 and stays, while pr11 goes from 0 to 1 and
        // must return to 0.
        f->vars.assign("pr05", Value::currency(500000));
        f->vars.assign("pr09", Value(2));
        f->vars.assign("pr10", Value(7));
        f->vars.assign("pr11", Value(1));
        f->vars.assign("pr14", Value(true));
        // The first transfer started with this true and pr19 at 2; clearing it is what makes pr19
        // start at 1 for the next one.
        f->vars.assign("pr15", Value(false));
        f->vars.assign("pr22", Value("ПЕТРОВ"));
        f->vars.assign("pr33", Value(3));
        LookupRows lookups(f->session);
        // Runs in the context of the first transfer, because the values it keeps are the variables
        // assigned there.
        nextNewTransfer(f->env, lookups);
        QCOMPARE(describe(f->vars, "pr05"), QStringLiteral("Y:50.0000"));
        QCOMPARE(describe(f->vars, "pr09"), QStringLiteral("N:2"));
        QCOMPARE(describe(f->vars, "pr10"), QStringLiteral("N:7"));
        QCOMPARE(describe(f->vars, "pr14"), QStringLiteral("L:T"));
        QCOMPARE(describe(f->vars, "pr11"), QStringLiteral("N:0"));
        QCOMPARE(describe(f->vars, "pr22"), QStringLiteral("C:"));
        QCOMPARE(describe(f->vars, "pr33"), QStringLiteral("N:0"));
        // No alimony any more: the recipient's sex starts as male again.
        QCOMPARE(describe(f->vars, "pr19"), QStringLiteral("N:1"));
        QCOMPARE(describe(f->vars, "pr00"), QStringLiteral("unset"));
    }

    void settersRefuseWhatCannotBePaid_data()
    {
        QTest::addColumn<QString>("setter");
        QTest::addColumn<double>("account");
        QTest::addColumn<double>("currency");
        QTest::addColumn<QString>("message");
        // Account 4 fails for its IBAN even in currency 1. Account 2 passes that check and fails
        // for the missing rate of currency 2.
        QTest::newRow("adding, no IBAN") << "adding" << 4.0 << 1.0 << "Счет отправителя не соответствует IBAN!";
        QTest::newRow("editing, no IBAN") << "editing" << 4.0 << 1.0 << "Счет отправителя не соответствует IBAN!";
        QTest::newRow("adding, no rate") << "adding" << 2.0 << 2.0 << "Установите курсы валют!";
        QTest::newRow("editing, no rate") << "editing" << 2.0 << 2.0 << "Установите курсы валют!";
    }
    void settersRefuseWhatCannotBePaid()
    {
        QFETCH(QString, setter);
        QFETCH(double, account);
        QFETCH(double, currency);
        QFETCH(QString, message);
        // The rate of USD is of the fixture's day only.
        f->clock.set(f->clock.now().addDays(1));
        // On the fixture's own day the rate 3.275 would be found and the two cases without a rate
        // would not be refused.
        TransferContext context(f->vars);
        QVERIFY(!run(setter, toPerson(), workingList(account, currency)));
        QCOMPARE(f->prompter.messages(), QStringList{message});
        QCOMPARE(f->prompter.shown().last().caption, QStringLiteral("Подготовка переводов"));
    }

    // Viewing a confirmed transfer never stops: without a rate of today _curs is -1.
    void confirmedTransfersOpenWithoutARate()
    {
        TransferContext context(f->vars);
        QVERIFY(run("confirmed", toPerson(), workingList(2, 2)));
        QCOMPARE(describe(f->vars, "_curs"), QStringLiteral("N:3.275"));
        // The rate belongs to one day, so the day before has none either. The second run reuses
        // the context and must overwrite 3.275, or the old rate would remain.
        f->clock.set(f->clock.now().addDays(-1));
        QVERIFY(run("confirmed", toPerson(), workingList(2, 2)));
        QCOMPARE(describe(f->vars, "_curs"), QStringLiteral("N:-1"));
        QVERIFY(f->prompter.messages().isEmpty());
    }

    void wordsAreCountedBetweenBlanks_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("words");
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("blanks") << "   " << 0;
        QTest::newRow("one") << "привет" << 1;
        // A run of blanks counts as one gap and those at the ends as none; the exclamation mark is
        // part of its word.
        QTest::newRow("around and between") << "  С днем   рождения! " << 3;
        // Tab, carriage return and line feed separate words like blanks, and the last two together
        // make no empty word between them.
        QTest::newRow("tabs and breaks") << "a\tb\r\nc" << 3;
    }
    void wordsAreCountedBetweenBlanks()
    {
        QFETCH(QString, text);
        QFETCH(int, words);
        QCOMPARE(wordCount(text), words);
    }
};

QTEST_GUILESS_MAIN(TestTransferContext)
#include "tst_transfer_context.moc"
