// remitctl's commands of the working lists window over a new installation: each runs the dialog's
// model with what is typed, then the window's command; the list's row it prints is what `lists`
// computes afterwards, and a refusal stores nothing.

#include "../installation.h"

#include <QJsonArray>
#include <QTest>

using namespace remit;

namespace {

QStringList typed(const QStringList &pairs)
{
    QStringList args;
    for (const QString &p : pairs)
        args << QStringLiteral("--type") << p;
    return args;
}

// A new transfer to a person in Minsk.
QStringList person(const QString &amount, const QString &surname = QStringLiteral("Иванов"))
{
    return typed({QStringLiteral("TxtSum=") + amount, "SelNapr=1", "SelKat=1", QStringLiteral("TxtFam=") + surname,
                  "TxtName=Иван", "SelInd=220030"});
}

// sameAsLists compares exactly these six fields, so a field added to what the commands print has
// to be added here as well.
const QStringList kListFields = {"v20__01", "v20__25", "v20__26", "v20__27", "v20__28", "v20__29"};

} // namespace

// Qt Test runs the slots in the order they are declared, and all share one installation. The
// commands in the sequence work on a list of their own and marking() adds its transfer to another,
// so `list` still has no transfers when the refusals, which need that, come last.
class TestWorkingWindowCommands : public QObject {
    Q_OBJECT

    test::Installation inst;
    double list = 0;

    test::Run run(const QStringList &args) { return inst.remitctl(args); }

    // The list's line as `lists` prints it, cut to the fields the window's commands print.
    QJsonObject listed(double key)
    {
        // Runs `lists` anew on each call, so the comparison is with what it computes after the
        // command and not with anything the command printed itself.
        const test::Run r = run({"lists"});
        for (const QJsonObject &line : r.lines) {
            if (line["v20__01"].toDouble() == key) {
                QJsonObject cut;
                for (const QString &f : kListFields)
                    cut.insert(f, line[f]);
                return cut;
            }
        }
        return {};
    }

    // Takes the last printed line as the list's row, whatever came before it. A failed check here
    // returns from this helper alone, so the calling test goes on to its next step.
    void sameAsLists(const test::Run &r)
    {
        QVERIFY2(r.code == 0, qPrintable(r.err + r.raw.join(u'\n')));
        const QJsonObject row = r.lines.last();
        QCOMPARE(QStringList(row.keys()).size(), kListFields.size());
        QCOMPARE(row, listed(row["v20__01"].toDouble()));
    }

    qsizetype rows(const QString &table)
    {
        auto t = inst.open(table);
        qsizetype n = 0;
        for (qint64 r = 1; r <= t->recordCount(); ++r)
            n += t->isDeleted(r) ? 0 : 1;
        return n;
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(inst.make(&error), qPrintable(error));
        inst.addPerson();
        list = inst.addList(4);
    }

    void aSequenceOfCommands()
    {
        test::Run r = run(QStringList{"new-list", "--from", QString::number(list)});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        const double made = r.lines[0]["v20__01"].toDouble();
        // The whole raw line is compared, field order included; the new list gets number 5, one
        // above the 4 made at the start.
        QCOMPARE(r.raw[0], QStringLiteral("{\"v20__01\":%1,\"v20__04\":5}").arg(made));
        sameAsLists(r);

        r = run(QStringList{"add-transfer", QString::number(made)} + person("1500"));
        sameAsLists(r);
        const QJsonObject added = r.lines[0];
        QCOMPARE(added["v21__02"].toDouble(), made);
        QCOMPARE(added["v21__04"].toDouble(), 1.0);
        QVERIFY(added["v21__06"].toDouble() > 0);
        // Money is printed as text with four decimals, while the count checked further down is a
        // number.
        QCOMPARE(r.lines.last()["v20__26"].toString(), QStringLiteral("1500.0000"));
        const QString transfer = QString::number(added["v21__01"].toDouble());

        r = run(QStringList{"add-transfer", QString::number(made)} + person("200", "Петров"));
        sameAsLists(r);
        QCOMPARE(r.lines[0]["v21__04"].toDouble(), 2.0);

        r = run(QStringList{"edit-transfer", transfer} + typed({"TxtSum=1000"}));
        sameAsLists(r);
        QCOMPARE(r.lines[0]["v21__01"].toDouble(), added["v21__01"].toDouble());
        // 1000 for the edited transfer and 200 for the second one.
        QCOMPARE(r.lines.last()["v20__26"].toString(), QStringLiteral("1200.0000"));

        r = run(QStringList{"copy-transfer", transfer} + typed({"txtKod=5"}));
        sameAsLists(r);
        QCOMPARE(r.lines[0]["v21__04"].toDouble(), 3.0);
        QCOMPARE(r.lines.last()["v20__25"].toInt(), 3);

        r = run(QStringList{"list-category", QString::number(made)} + typed({"SelKat=7"}));
        sameAsLists(r);
        r = run(QStringList{"list-message", QString::number(made)} + typed({"Txtbase1=к празднику"}));
        sameAsLists(r);

        // The answer is given ahead of the command, and the question with its answer is printed
        // first, so the list's row is still the last line.
        r = run(QStringList{"--yes", "delete-transfer", transfer});
        sameAsLists(r);
        QCOMPARE(r.raw[0], QStringLiteral("{\"question\":\"Аннулировать перевод?\",\"answer\":\"yes\"}"));
        QCOMPARE(r.lines.last()["v20__25"].toInt(), 2);

        r = run(QStringList{"edit-list", QString::number(made)}
                + typed({"selval=840", "SelSch=BY49PRBK30120000000000020840"}));
        sameAsLists(r);
        QCOMPARE(r.raw[0], QStringLiteral("{\"v20__01\":%1,\"v20__04\":5}").arg(made));

        // A deleted list has no row to compare, so sameAsLists does not fit here: the exit code
        // and the absence from `lists` are checked instead.
        r = run(QStringList{"--yes", "delete-list", QString::number(made)});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QVERIFY(listed(made).isEmpty());
    }

    // The marked lists' totals per currency after the lists.
    void marking()
    {
        const double other = inst.addList(6);
        inst.addTransfer(other, 1, "00000", 100, 2, 0, 0.4, 1);
        test::Run r = run({"lists", "--mark", QString::number(list) + "," + QString::number(other)});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        // Two lists but one transfer, as the first list is empty: 100 + 2 + 0 + 0.4 = 102.4.
        QCOMPARE(r.raw.last(),
                 QStringLiteral("{\"V22__01\":\"BYN\",\"V22__02\":2,\"V22__03\":1,\"V22__04\":\"102.4000\"}"));
        r = run({"lists", "--mark", "999"});
        QCOMPARE(r.code, 1);
    }

    // Code 4 is a refusal by the dialog or by the answer No, 3 a question left unanswered, and 1 a
    // request that cannot be carried out, such as an unknown key or control.
    void refusalsStoreNothing_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::newRow("no surname") << QStringList{"add-transfer", "LIST"}
                + typed({"TxtSum=10", "SelNapr=1", "SelKat=1"})
                                    << 4;
        QTest::newRow("no sender") << QStringList{"new-list"} << 4;
        QTest::newRow("a list not shown") << QStringList{"add-transfer", "999"} + person("10") << 1;
        QTest::newRow("no such transfer") << QStringList{"edit-transfer", "999"} << 1;
        QTest::newRow("an unanswered question") << QStringList{"delete-list", "LIST"} << 3;
        QTest::newRow("answered No") << QStringList{"--no", "delete-list", "LIST"} << 4;
        QTest::newRow("a whole-list change without transfers")
            << QStringList{"list-category", "LIST"} + typed({"SelKat=7"}) << 1;
        QTest::newRow("a control the dialog lacks")
            << QStringList{"add-transfer", "LIST"} + typed({"TxtNothing=1"}) << 1;
    }
    void refusalsStoreNothing()
    {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        // LIST stands for the shared list's key. The match is case-sensitive, so the word in
        // "delete-list" is left alone.
        args.replaceInStrings(QStringLiteral("LIST"), QString::number(list));
        // Deleted records are left out of the counts, so a row added or a row deleted by the
        // refused command would show.
        const QList<qsizetype> before = {rows("v20_"), rows("v21_"), rows("v25_")};
        const test::Run r = run(args);
        QCOMPARE(r.code, code);
        QCOMPARE((QList<qsizetype>{rows("v20_"), rows("v21_"), rows("v25_")}), before);
        QVERIFY(!listed(list).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestWorkingWindowCommands)
#include "tst_working_window_commands.moc"
