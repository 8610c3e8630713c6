// remitctl's dialog commands on a new installation: the transfer dialog, the list header dialog and
// the copy-list dialog run by --type and --set, what their OK prints, and how it ends.

#include "installation.h"

#include <QJsonArray>
#include <QTest>

using namespace remit;

namespace {

// The rows of a base table as python3-dbfread reads them.
QJsonArray readBack(const QString &file)
{
    // str(v) turns dates into ISO text, since JSON has no date type, and _NullFlags is left out
    // because it is a system column, not data.
    const QString script = QStringLiteral(R"(
import dbfread, json, sys
print(json.dumps([{k: (v if v is None or isinstance(v, (int, float, str)) else str(v))
                   for k, v in r.items() if k != '_NullFlags'}
                  for r in dbfread.DBF(sys.argv[1], encoding='cp1251')]))
)");
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, file});
    p.waitForFinished(60000);
    // Output that is not JSON parses to an empty array, so the caller sees a size of 0.
    return QJsonDocument::fromJson(p.readAllStandardOutput()).array();
}

// Puts --type before each pair and keeps their order: A=1, B=2 becomes --type A=1 --type B=2. The
// order counts, because a later typing into the same control replaces the earlier one.
QStringList typed(const QStringList &pairs)
{
    QStringList args;
    for (const QString &p : pairs)
        args << QStringLiteral("--type") << p;
    return args;
}

} // namespace

// All tests run against one installation made in initTestCase, and rows written by one stay for
// the next. Tests that register something therefore count the rows first and compare with that
// count, not with a fixed number.
class TestDialogCommands : public QObject {
    Q_OBJECT

    test::Installation inst;
    // Keys of the rows made in initTestCase. Qt Test runs that before any _data function, so the
    // data rows can already build their arguments from them.
    double list = 0, dollars = 0, transfer = 0, person = 0;

    // withUser is off by default: checking an entry needs no user, while registering a new code,
    // sender or account does.
    test::Run run(const QStringList &args, bool withUser = false) { return inst.remitctl(args, withUser); }
    QString table(const QString &name) const { return inst.base + QStringLiteral("/BASE/") + name + ".dbf"; }

    // A new transfer of `list` to a person in Minsk, with what is typed besides.
    QStringList aPerson(const QStringList &more = {}) const
    {
        // What is in more is typed last, so it can override a default: with TxtSum=0 the amount
        // 1500 is typed first and then replaced.
        return QStringList{"check-transfer", "--list", QString::number(list), "--mode", "ADD"}
        + typed(QStringList{"TxtSum=1500", "SelNapr=1", "SelKat=1", "TxtFam=Иванов", "TxtName=Иван", "SelInd=220030"}
                + more);
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(inst.make(&error), qPrintable(error));
        person = inst.addPerson();
        list = inst.addList(4);
        // A second working list, in another currency and with number 8, which is the number the
        // copy test types into txtKod.
        dollars = inst.add(QStringLiteral("v20_"),
                           {{"v20__03", Value(inst.today)},
                            {"v20__04", Value(8)},
                            {"v20__05", Value(1)},
                            {"v20__09", Value(1)},
                            {"v20__10", Value(3)},
                            {"v20__11", Value(2)},
                            {"v20__12", Value(1)},
                            {"v20__13", Value(1)},
                            {"v20__16", Value(QStringLiteral("0"))},
                            {"v20__99", Value(0)}});
        // Lies in the first list, so a copy into that list keeps its currency and a copy into list
        // 8 does not.
        transfer = inst.addTransfer(list, 1, "00000", 100, 2, 0, 0.4, person);
    }

    // The fees follow the entries: a person, then with home delivery.
    void aPersonsTransfer_data()
    {
        QTest::addColumn<QStringList>("more");
        QTest::addColumn<QStringList>("lines");
        // Compared as raw text, so the order of the keys and the form of the values are part of
        // the check: amounts are strings with four decimals, whole numbers are bare. %1 is the
        // charge for home delivery, %2 the amount of row 99999.
        const QString accepted = QStringLiteral(
            "{\"accepted\":true,\"pr00\":null,\"pr04\":0,\"pr05\":\"1500.0000\",\"pr06\":\"15.0000\",\"pr07\":\"%1\","
            "\"pr08\":\"%2\",\"pr09\":1,\"pr10\":1,\"pr11\":0,\"pr18\":0,\"pr19\":1,\"pr20\":112,\"pr21\":1,"
            "\"prname21\":\"220030\",\"prname25\":\"МИНСК\",\"pr26\":\"\",\"pr33\":0,\"pr35\":0,\"prname38\":\"\"}");
        // 1 percent of 1500 is 15. The rate comes last in the row, with six decimals.
        const QString fee = QStringLiteral("{\"v25__02\":1,\"v25__03\":0,\"v25__04\":\"15.0000\",\"v25__05\":\"15."
                                           "0000\",\"v25__06\":\"1.000000\"}");
        // Row 99999 is 20 percent of the fee: 15 gives 3.
        QTest::newRow("a person")
            << QStringList{}
            << QStringList{accepted.arg("0.0000", "3.0000"), fee,
                           "{\"v25__02\":99999,\"v25__03\":0,\"v25__04\":\"3.0000\",\"v25__05\":\"3.0000\",\"v25__06\":"
                           "\"20.000000\"}"};
        // Delivery adds row 2 with 1.50, and the 20 percent is taken from the fee and the delivery
        // together: 16.50 gives 3.30. The rows come in order of their code.
        QTest::newRow("with home delivery")
            << QStringList{"chkDost=1"}
            << QStringList{accepted.arg("1.5000", "3.3000"), fee,
                           "{\"v25__02\":2,\"v25__03\":0,\"v25__04\":\"1.5000\",\"v25__05\":\"1.5000\",\"v25__06\":\"0."
                           "000000\"}",
                           "{\"v25__02\":99999,\"v25__03\":0,\"v25__04\":\"3.3000\",\"v25__05\":\"3.3000\",\"v25__06\":"
                           "\"20.000000\"}"};
    }
    void aPersonsTransfer()
    {
        QFETCH(QStringList, more);
        QFETCH(QStringList, lines);
        const test::Run r = run(aPerson(more));
        QVERIFY2(r.code == 0, qPrintable(r.err));
        // The whole output is compared, so an extra line, such as an unexpected message, fails the
        // test as well.
        QCOMPARE(r.raw, lines);
    }

    // An organisation's budget account brings its owner and address, and keeps its payment code.
    void anOrganisationsBudgetAccount()
    {
        // Neither name nor address is typed. The owner and the postal code checked below have to
        // come from the account, and 01001 from the payment code begun as "Подоход".
        const test::Run r =
            run(QStringList{"check-transfer", "--list", QString::number(list), "--mode", "ADD"}
                + typed({"TxtSum=250", "SelNapr=1", "SelKat=1", "chkRash=1", "SelSch=BY63AKRB36020000000000040933",
                         "SelPlat=Подоход", "Txtbase1=налог за март"}));
        QVERIFY2(r.code == 0, qPrintable(r.err));
        const QJsonObject a = r.lines[0];
        QCOMPARE(a["pr33"].toInt(), 4);
        QCOMPARE(a["pr35"].toInt(), 3);
        QCOMPARE(a["prname38"].toString(), QStringLiteral("01001"));
        QCOMPARE(a["prname21"].toString(), QStringLiteral("220004"));
        // Three words were typed as the message and pr18 is 3; the MESS case further down types
        // four words and expects 4.
        QCOMPARE(a["pr18"].toInt(), 3);
        // 250 gives 3.75, a rate of 1.5 percent, where the person's 1500 above was charged 1
        // percent.
        QCOMPARE(a["pr06"].toString(), QStringLiteral("3.7500"));
    }

    void refusals_data()
    {
        QTest::addColumn<QStringList>("args");
        // 4 stands for an OK that was refused, with its message and focus printed; 1 for a command
        // that could not be carried out, with nothing on standard output.
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("refused"); // the refused line for exit 4
        QTest::newRow("amount zero") << aPerson({"TxtSum=0"}) << 4
                                     << "{\"refused\":\"Сумма перевода не может быть нулевой!\",\"focus\":\"TxtSum\"}";
        // --set gives pr14 its value directly, without a control. The category is still 1 from
        // aPerson(), so the stored rule refuses the transfer, and the focus is the OK button and
        // not an entry.
        QTest::newRow("a stored rule")
            << aPerson() + QStringList{"--set", "pr14=.T."} << 4
            << "{\"refused\":\"Пенсионный перевод должен иметь категорию \\\"Пенсия\\\"!\",\"focus\":\"cmdOK\"}";
        QTest::newRow("a box shown only") << aPerson({"TxtTarif=1"}) << 1 << QString();
        QTest::newRow("the list number of a new transfer") << aPerson({"txtKod=4"}) << 1 << QString();
        // The organisation's account box is not within reach while chkRash is not ticked; the
        // budget account test ticks it before typing into SelSch.
        QTest::newRow("a control behind the page") << aPerson({"SelSch=1"}) << 1 << QString();
        QTest::newRow("no such control") << aPerson({"TxtNothing=1"}) << 1 << QString();
        // A typing needs the form control=value, and this one has no equals sign.
        QTest::newRow("not a typing") << aPerson({"TxtSum"}) << 1 << QString();
        QTest::newRow("viewing has no OK")
            << QStringList{"check-transfer", "--transfer", QString::number(transfer), "--mode", "VIEW"} << 1
            << QString();
        QTest::newRow("a new transfer names its list")
            << QStringList{"check-transfer", "--transfer", QString::number(transfer), "--mode", "ADD"} << 1
            << QString();
        QTest::newRow("no such list") << QStringList{"check-transfer", "--list", "999", "--mode", "ADD"} << 1
                                      << QString();
        QTest::newRow("edit of a list") << QStringList{"check-list", "--mode", "EDIT"} << 1 << QString();
        QTest::newRow("find-list without a date") << QStringList{"find-list", "12"} << 1 << QString();
        QTest::newRow("find-list of a long number")
            << QStringList{"find-list", "123456789", "01.01.2024"} << 1 << QString();
        // The text has the form of a date, but February has no 31st day.
        QTest::newRow("find-list of no date") << QStringList{"find-list", "12", "31.02.2024"} << 1 << QString();
    }
    void refusals()
    {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, refused);
        const test::Run r = run(args);
        QCOMPARE(r.code, code);
        QVERIFY(!r.err.isEmpty());
        if (code == 4) {
            // A refusal prints two lines: the message with the window's caption, then the refused
            // line with the control that gets the focus.
            QCOMPARE(r.lines.size(), 2);
            QCOMPARE(r.lines[0]["caption"].toString(), QStringLiteral("Подготовка переводов"));
            QCOMPARE(r.raw[1], refused);
        } else {
            QVERIFY(r.lines.isEmpty());
        }
    }

    // A new postal code: a question; its Yes writes and needs the user; its No ends the OK.
    void registeringAPostalCode()
    {
        const QStringList args = aPerson({"SelInd=220099", "SelPunkt=Минск"});
        // Counted before any run, so the later checks hold whatever codes the installation starts
        // with.
        const int codes = readBack(table("v01")).size();
        test::Run r = run(args);
        // With neither --yes nor --no the question cannot be answered: the run ends with 3 and the
        // question goes to the error output.
        QCOMPARE(r.code, 3);
        QVERIFY(r.err.contains("Занести почтовый код в справочник?"));
        // --yes and --no stand before the command name. After No there is no message, only the
        // focus returning to the postal code.
        r = run(QStringList{"--no"} + args);
        QCOMPARE(r.code, 4);
        QCOMPARE(r.raw.last(), QStringLiteral("{\"refused\":\"\",\"focus\":\"SelInd\"}"));
        r = run(QStringList{"--yes"} + args);
        // The answer is Yes, but without a user nothing may be registered, so the run fails and
        // the table keeps its size.
        QCOMPARE(r.code, 1);
        QCOMPARE(readBack(table("v01")).size(), codes);
        r = run(QStringList{"--yes"} + args, true);
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QCOMPARE(r.lines[0]["question"].toString(), QStringLiteral("Занести почтовый код в справочник?"));
        QCOMPARE(r.lines[0]["answer"].toString(), QStringLiteral("yes"));
        const QJsonArray rows = readBack(table("v01"));
        QCOMPARE(rows.size(), codes + 1);
        // dbfread gives field names as the file stores them, in upper case. pr21 has to be the key
        // of the row just appended, not the code that was typed.
        QCOMPARE(r.lines[1]["pr21"].toInt(), rows.last().toObject()["V01__01"].toInt());
        QCOMPARE(rows.last().toObject()["V01__02"].toString().trimmed(), QStringLiteral("220099"));
        // The place was typed as "Минск" and is stored in capitals.
        QCOMPARE(rows.last().toObject()["V01__06"].toString().trimmed(), QStringLiteral("МИНСК"));
    }

    // The modes of a stored transfer: the message and the category of a whole list, a copy.
    void theModesOfAStoredTransfer_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        const QString t = QString::number(transfer);
        QTest::newRow("message") << QStringList{"check-transfer",
                                                "--transfer",
                                                t,
                                                "--mode",
                                                "MESS",
                                                "--type",
                                                "Txtbase1=всем по одному слову"}
                                 << "pr18"
                                 << "4";
        QTest::newRow("category") << QStringList{"check-transfer", "--transfer", t,         "--mode",
                                                 "KATEG",          "--type",     "SelKat=7"}
                                  << "pr10"
                                  << "7";
        // The flag that makes the OK refuse category 1 in refusals_data is accepted here, since
        // category 7 satisfies the rule.
        QTest::newRow("category with the pension flag")
            << QStringList{"check-transfer", "--transfer", t,        "--mode",  "KATEG",
                           "--set",          "pr14=.T.",   "--type", "SelKat=7"}
            << "pr10"
            << "7";
        // Nothing is typed, so the copy goes to the transfer's own list and pr00 carries that
        // list's key.
        QTest::newRow("copy into the same list")
            << QStringList{"check-transfer", "--transfer", t, "--mode", "COPY"} << "pr00" << QString::number(list);
        QTest::newRow("edit") << QStringList{"check-transfer", "--transfer", t,           "--mode",
                                             "EDIT",           "--type",     "TxtSum=200"}
                              << "pr06"
                              << "3.0000";
    }
    void theModesOfAStoredTransfer()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, key);
        QFETCH(QString, value);
        const test::Run r = run(args);
        QVERIFY2(r.code == 0, qPrintable(r.err + r.raw.join('\n')));
        const QJsonValue v = r.lines[0][key];
        // Amounts arrive as strings and keys as numbers, so both are brought to text first: a
        // numeric 7 becomes "7", while "3.0000" is taken as it is.
        QCOMPARE(v.isString() ? v.toString() : QString::number(v.toDouble()), value);
    }

    void copyIntoAListOfAnotherCurrency()
    {
        // txtKod takes the list's number, 8, and not its key. The refusal puts the focus back on
        // that box.
        const test::Run r =
            run({"check-transfer", "--transfer", QString::number(transfer), "--mode", "COPY", "--type", "txtKod=8"});
        QCOMPARE(r.code, 4);
        QCOMPARE(
            r.raw.last(),
            QStringLiteral("{\"refused\":\"Валюта списка не совпадает с валютой перевода!\",\"focus\":\"txtKod\"}"));
    }

    // The list header: an edit with its date; a new sender with a new account registered on Yes.
    void theListHeader()
    {
        // The date is typed as day.month.year and printed in ISO form. No other entry is changed,
        // so the remaining values are the list's own.
        test::Run r =
            run({"check-list", "--mode", "EDIT", "--list", QString::number(list), "--type", "TxtDate=01.03.2024"});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QCOMPARE(r.raw[0],
                 QStringLiteral("{\"accepted\":true,\"pr02\":\"2024-03-01\",\"pr04\":1,\"pr06\":1,\"pr07\":1,"
                                "\"pr08\":1,\"pr10\":1,\"pr11\":1,\"pr12\":1,\"pr_04\":false}"));
        // A new list from this one, in dollars: the fee group keeps the national account.
        r = run({"check-list", "--mode", "ADD", "--list", QString::number(list), "--type", "selval=840", "--type",
                 "SelSch=BY49PRBK30120000000000020840"});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        // Changing the currency gives the list another account, pr06 = 2, while pr10, the account
        // for the fees, stays 1. pr02 is null because a new list has no date yet.
        QCOMPARE(r.raw[0],
                 QStringLiteral("{\"accepted\":true,\"pr02\":null,\"pr04\":1,\"pr06\":2,\"pr07\":3,"
                                "\"pr08\":1,\"pr10\":1,\"pr11\":1,\"pr12\":1,\"pr_04\":false}"));

        // No --list is given, so nothing is taken over from an existing list and the sender, bank
        // and account all come from what is typed.
        const QStringList newSender = {"check-list",
                                       "--mode",
                                       "ADD",
                                       "--type",
                                       "SelUNN=191234561",
                                       "--type",
                                       "Txtbase2=ООО Новый отправитель",
                                       "--type",
                                       "SelBank=PRBKBY2X",
                                       "--type",
                                       "SelSch=BY27PRBK30120000000000099933"};
        const int organisations = readBack(table("v07")).size(), accounts = readBack(table("v08")).size();
        r = run(QStringList{"--yes"} + newSender);
        // As with the postal code, Yes without a user ends with 1 and leaves the organisations as
        // they were.
        QCOMPARE(r.code, 1);
        QCOMPARE(readBack(table("v07")).size(), organisations);
        r = run(QStringList{"--yes"} + newSender, true);
        QVERIFY2(r.code == 0, qPrintable(r.err));
        const QJsonArray orgs = readBack(table("v07")), accs = readBack(table("v08"));
        QCOMPARE(orgs.size(), organisations + 1);
        QCOMPARE(accs.size(), accounts + 1);
        QCOMPARE(orgs.last().toObject()["V07__03"].toString().trimmed(), QStringLiteral("ООО Новый отправитель"));
        // The answered questions are printed first, so the accepted line is the last one.
        const QJsonObject last = r.lines.last();
        QCOMPARE(last["pr04"].toInt(), orgs.last().toObject()["V07__01"].toInt());
        QCOMPARE(last["pr06"].toInt(), accs.last().toObject()["V08__01"].toInt());
        // With no earlier list to take a fee account from, the new account serves for the fees
        // too.
        QCOMPARE(last["pr10"].toInt(), last["pr06"].toInt());
    }

    void findingAConfirmedList()
    {
        // Goes into v20, the table of confirmed lists, and not into the working table v20_ that
        // the other lists here are added to.
        const double key =
            inst.add(QStringLiteral("v20"),
                     {{"v20__03", Value(QDate(2024, 2, 1))}, {"v20__04", Value(17)}, {"v20__99", Value(2)}});
        test::Run r = run({"find-list", "17", "01.02.2024"});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QCOMPARE(r.raw, QStringList{QStringLiteral("{\"v20__01\":%1}").arg(key)});
        // The same number one day later finds nothing, so number and date both have to match.
        r = run({"find-list", "17", "02.02.2024"});
        QCOMPARE(r.code, 4);
        QCOMPARE(r.raw.last(), QStringLiteral("{\"refused\":\"Указанный список не найден!\",\"focus\":\"TxtNomer\"}"));
    }
};

// No GUI application is needed, as the dialogs run inside the remitctl processes and only their
// output is read here.
QTEST_GUILESS_MAIN(TestDialogCommands)
#include "tst_dialog_commands.moc"
