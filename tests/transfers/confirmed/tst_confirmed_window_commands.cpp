// remitctl's commands of the confirmed transfers window over a new installation: the lists of a
// period with their caption and marked totals, the copy of a confirmed transfer into a working
// list, and the annulment of a batch with its question, its new working lists and its receipt.

#include "../installation.h"

#include <QJsonArray>
#include <QTest>

using namespace remit;

class TestConfirmedWindowCommands : public QObject {
    Q_OBJECT

    test::Installation inst;
    double person = 0, first = 0, second = 0, target = 0;
    QString day;

    test::Run run(const QStringList &args, bool withUser = true) { return inst.remitctl(args, withUser); }
    QStringList period() const { return {"--from", day, "--to", day}; }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(inst.make(&error), qPrintable(error));
        day = inst.today.toString(Qt::ISODate);
        person = inst.addPerson();
        first = inst.addList(4);
        inst.addTransfer(first, 1, "00000", 100, 2, 0, 0.4, person);
        inst.addTransfer(first, 2, "01000", 250, 5, 1.5, 1.3, person);
        second = inst.addList(9);
        inst.addTransfer(second, 1, "00000", 1500, 15, 0, 3, person);
        const double batch = inst.add(QStringLiteral("v22"),
                                      {{"v22__02", Value(inst.today)}, {"v22__05", Value(1)}, {"v22__99", Value(0)}});
        const test::Run confirmed = run({"confirm", "--batch", QString::number(batch)});
        QVERIFY2(confirmed.code == 0, qPrintable(confirmed.err));
        target = inst.addList(5);
    }

    // The caption over the period, the lists highest number first with the fields the command
    // names, then the totals of the marked ones; no user needed, as nothing is written.
    void listsOfThePeriod()
    {
        const test::Run r = run(QStringList{"lists", "--confirmed", "--mark", "1,2"} + period(), false);
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QCOMPARE(r.lines.size(), 4);
        QCOMPARE(r.raw[0],
                 QStringLiteral("{\"caption\":\"Подтвержденные переводы за %1\"}")
                     .arg(inst.today.toString(QStringLiteral("dd.MM.yyyy"))));
        QCOMPARE(r.lines[1].keys().size(), 11);
        QVERIFY2(r.raw[1].startsWith(QStringLiteral("{\"v20__01\":2,\"v20__04\":2,\"v20__24\":\"Оплачен\","
                                                    "\"v20__31\":null,\"v20__20\":")),
                 qPrintable(r.raw[1]));
        QCOMPARE(r.lines[2].value("v20__04").toInt(), 1);
        QCOMPARE(r.lines[2].value("v20__25").toInt(), 2);
        QCOMPARE(r.lines[2].value("v20__26").toString(), QStringLiteral("350.0000"));
        QCOMPARE(r.lines[2].value("v20__29").toString(), QStringLiteral("1.7000"));
        QCOMPARE(r.raw[3],
                 QStringLiteral("{\"V22__01\":\"BYN\",\"V22__02\":2,\"V22__03\":3,\"V22__04\":\"1878.2000\"}"));

        // A period from after to shows nothing; a date that is not one cannot run.
        const test::Run none = run({"lists", "--confirmed", "--from", day, "--to", "2000-01-01"}, false);
        QCOMPARE(none.code, 0);
        QCOMPARE(none.lines.size(), 1);
        QCOMPARE(run({"lists", "--confirmed", "--from", "31.12.2024", "--to", day}, false).code, 1);
        QCOMPARE(run({"lists", "--confirmed", "--from", day}, false).code, 1);
    }

    // The transfer copy: into the working list typed, numbered after its rows, printed as the
    // working window's copy prints it; a number without a working list is refused.
    void copyOfATransfer()
    {
        const QString transfer = QStringLiteral("1");
        QCOMPARE(run({"copy-transfer", transfer, "--confirmed", "--type", "txtKod=5"}, false).code, 1);
        const test::Run refused = run({"copy-transfer", transfer, "--confirmed", "--type", "txtKod=77"});
        QCOMPARE(refused.code, 4);
        QCOMPARE(refused.lines.last().value("refused").toString(),
                 QStringLiteral("Список с таким номером не существует либо уже подтвержден!"));

        const test::Run r = run({"copy-transfer", transfer, "--confirmed", "--type", "txtKod=5"});
        QVERIFY2(r.code == 0, qPrintable(r.err + r.raw.join(u'\n')));
        QCOMPARE(r.lines.size(), 2);
        QCOMPARE(r.lines[0].value("v21__02").toDouble(), target);
        QCOMPARE(r.lines[0].value("v21__04").toInt(), 1);
        QCOMPARE(r.lines[0].value("v21__06").toDouble(), person);
        const test::Run lists = run({"lists"});
        QJsonObject listed;
        for (const QJsonObject &line : lists.lines) {
            if (line.value("v20__01").toDouble() == target)
                listed = line;
        }
        for (const char *field : {"v20__01", "v20__25", "v20__26", "v20__27", "v20__28", "v20__29"})
            QCOMPARE(r.lines[1].value(QLatin1String(field)), listed.value(QLatin1String(field)));
        QCOMPARE(r.lines[1].value("v20__26").toString(), QStringLiteral("100.0000"));
    }

    // The annulment asks; unanswered it stops, No stores nothing; Yes brings both lists back as
    // working lists after the highest live number, with the receipt; again, nothing is annulled.
    void annulment()
    {
        const QStringList annul = QStringList{"annul", "1"} + period();
        QCOMPARE(run(annul, false).code, 1);
        QCOMPARE(run(QStringList{"annul", "99"} + period()).code, 1);
        const test::Run unanswered = run(annul);
        QCOMPARE(unanswered.code, 3);
        QVERIFY(unanswered.err.contains(QStringLiteral("Удалить партию переводов из 2 списка(ов)?")));
        QCOMPARE(run(QStringList{"--no"} + annul).code, 4);

        const test::Run r = run(QStringList{"--yes"} + annul);
        QVERIFY2(r.code == 0, qPrintable(r.err + r.raw.join(u'\n')));
        QCOMPARE(r.lines.size(), 4);
        QCOMPARE(r.raw[0],
                 QStringLiteral("{\"question\":\"Удалить партию переводов из 2 списка(ов)?\",\"answer\":\"yes\"}"));
        QVERIFY2(QRegularExpression(QStringLiteral("^\\{\"v20__01\":1,\"new\":\\d+,\"v20__04\":6\\}$"))
                     .match(r.raw[1])
                     .hasMatch(),
                 qPrintable(r.raw[1]));
        QCOMPARE(r.lines[2].value("v20__01").toInt(), 2);
        QCOMPARE(r.lines[2].value("v20__04").toInt(), 7);
        QVERIFY(r.lines[3].contains("receipt"));
        const QString receipt = r.lines[3].value("text").toString();
        QVERIFY(receipt.contains(QStringLiteral("КВИТАНЦИЯ АННУЛИРОВАНИЯ")));
        QVERIFY(receipt.contains(QStringLiteral("\r\nАННУЛИРОВАНО\r\n")));
        QVERIFY(receipt.contains(QStringLiteral("Количество переводов по партии 3")));

        const test::Run shown = run(QStringList{"lists", "--confirmed"} + period(), false);
        QCOMPARE(shown.lines[1].value("v20__24").toString(), QStringLiteral("Аннулирован"));
        QCOMPARE(shown.lines[2].value("v20__24").toString(), QStringLiteral("Аннулирован"));
        const test::Run again = run(QStringList{"--yes"} + annul);
        QCOMPARE(again.code, 0);
        // The installation works without the central server: the question names no list.
        QCOMPARE(again.raw,
                 QStringList{"{\"question\":\"Удалить партию переводов из 0 списка(ов)?\",\"answer\":\"yes\"}"});
    }
};

QTEST_MAIN(TestConfirmedWindowCommands)
#include "tst_confirmed_window_commands.moc"
