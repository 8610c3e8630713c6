// remitctl's commands of the lists' life cycle on a seeded installation: the control digit, the
// confirmation with its receipt (stored as gzip checks it, rendered as pdftotext reads it), the copy
// of a confirmed list, the transfers of a list and its printout; what they print and how they end.

#include "core/money/check_digits.h"
#include "installation.h"
#include "platform/os/ini_file.h"
#include "platform/xbase/table/code_page.h"

#include <QJsonArray>
#include <QProcess>
#include <QTest>

using namespace remit;

namespace {

QString pdfText(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

class TestListCommands : public QObject {
    Q_OBJECT

    test::Installation inst;
    double person = 0, first = 0, second = 0, batch = 0;
    QList<double> firstTransfers;

    test::Run remitctl(const QStringList &args, bool withUser = true) { return inst.remitctl(args, withUser); }
    double addBatch(int state = 0)
    {
        return inst.add(QStringLiteral("v22"),
                        {{"v22__02", Value(inst.today)}, {"v22__05", Value(1)}, {"v22__99", Value(state)}});
    }
    // A table's rows of field `at` (0-based), as numbers.
    QList<double> column(const QString &table, int at)
    {
        QList<double> values;
        auto t = inst.open(table);
        for (qint64 r = 1; r <= t->recordCount(); ++r)
            values << t->read(r).at(at).number();
        return values;
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(inst.make(&error), qPrintable(error));
        person = inst.addPerson();
        first = inst.addList(4);
        firstTransfers << inst.addTransfer(first, 1, "00000", 100, 2, 0, 0.4, person)
                       << inst.addTransfer(first, 2, "01000", 250, 5, 1.5, 1.3, person);
        second = inst.addList(9);
        inst.addTransfer(second, 1, "00000", 1500, 15, 0, 3, person);
        batch = addBatch();
    }

    // The month's digit and the counters as stored after: a new installation gets its digit and
    // counters that start from the beginning.
    void controlDigit()
    {
        QCOMPARE(remitctl({"control-digit"}, false).code, 1);
        const test::Run r = remitctl({"control-digit"});
        QCOMPARE(r.code, 0);
        const QString digit = find_no(QStringLiteral("220030"), inst.today.month());
        QCOMPARE(
            r.raw,
            QStringList{
                QStringLiteral("{\"digit\":\"%1\",\"kontrolraz\":\"%1\",\"newspis\":0,\"newperev\":0}").arg(digit)});
    }

    // What confirm refuses before anything is written.
    void confirmRefuses_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("withUser");
        QTest::newRow("no user") << QStringList{"confirm", "--batch", "1"} << false;
        QTest::newRow("no batch") << QStringList{"confirm"} << true;
        QTest::newRow("a batch that is not there") << QStringList{"confirm", "--batch", "77"} << true;
        QTest::newRow("a list not among the user's") << QStringList{"confirm", "--batch", "1", "999"} << true;
    }
    void confirmRefuses()
    {
        QFETCH(QStringList, args);
        QFETCH(bool, withUser);
        const test::Run r = remitctl(args, withUser);
        QCOMPARE(r.code, 1);
        QCOMPARE(r.lines.size(), 0);
        QCOMPARE(column(QStringLiteral("v20"), 0), QList<double>());
    }

    // A free batch row is no batch to confirm against.
    void confirmNeedsALiveBatch()
    {
        const double freed = addBatch(1);
        QCOMPARE(remitctl({"confirm", "--batch", QString::number(freed)}).code, 1);
    }

    // The lists named move with their transfers; the others stay; the receipt is stored as one
    // gzip stream that unpacks to exactly the text printed, and rendered into the PDF asked for.
    void confirmPrintsWhatMoved()
    {
        const QString pdf = inst.dir.filePath(QStringLiteral("receipt.pdf"));
        const test::Run r =
            remitctl({"confirm", "--batch", QString::number(batch), "--receipt-pdf", pdf, QString::number(first)});
        QCOMPARE(r.code, 0);
        QCOMPARE(r.raw.size(), 5);
        QCOMPARE(r.raw[0], QStringLiteral("{\"list\":%1,\"v20__01\":1,\"v20__04\":1}").arg(first));
        QCOMPARE(r.raw[1], QStringLiteral("{\"transfer\":%1,\"v21__01\":1,\"v21__04\":1}").arg(firstTransfers[0]));
        QCOMPARE(r.raw[2], QStringLiteral("{\"transfer\":%1,\"v21__01\":2,\"v21__04\":2}").arg(firstTransfers[1]));
        QCOMPARE(r.raw[3], QStringLiteral("{\"kept\":[%1]}").arg(second));
        const QJsonObject receipt = r.lines[4];
        QCOMPARE(receipt.value("receipt").toInt(), 1);
        QCOMPARE(receipt.value("v26__01").toInt(), 1);
        const QString text = receipt.value("text").toString();
        QVERIFY(text.startsWith(QStringLiteral("УНП ")));
        QVERIFY(text.endsWith(QStringLiteral("СПАСИБО")));
        QVERIFY2(text.contains(QStringLiteral("Итого с учетом НДС                  360.20")), qPrintable(text));

        const QString packed = inst.dir.filePath(QStringLiteral("receipt.gz"));
        {
            auto v26 = inst.open(QStringLiteral("v26"));
            QCOMPARE(v26->recordCount(), qint64(1));
            QCOMPARE(v26->read(1).at(3).number(), 3.0);
            QFile out(packed);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(v26->read(1).at(4).bytes());
        }
        QProcess gzip;
        gzip.start(QStringLiteral("gzip"), {QStringLiteral("-t"), packed});
        QVERIFY(gzip.waitForFinished(30000));
        QCOMPARE(gzip.exitCode(), 0);
        gzip.start(QStringLiteral("gzip"), {QStringLiteral("-dc"), packed});
        QVERIFY(gzip.waitForFinished(30000));
        QCOMPARE(gzip.readAllStandardOutput(), CodePage::forNumber(1251).encode(text));

        // Line for line, as pdftotext reads it back (it takes two blanks for one).
        QStringList printed;
        for (const QString &line : pdfText(pdf).split(u'\n')) {
            if (!line.trimmed().isEmpty())
                printed << line.simplified();
        }
        QStringList written;
        for (const QString &line : text.split(QStringLiteral("\r\n"))) {
            if (!line.trimmed().isEmpty())
                written << line.simplified();
        }
        // The page header above the text is the office's name.
        QCOMPARE(printed.mid(1), written);
    }

    // The copy of a confirmed list is a new working list with every transfer; a list that is not
    // confirmed cannot be copied.
    void copyList()
    {
        QCOMPARE(remitctl({"copy-list", "1"}, false).code, 1);
        QCOMPARE(remitctl({"copy-list", "99"}).code, 1);
        const test::Run r = remitctl({"copy-list", "1"});
        QCOMPARE(r.code, 0);
        QCOMPARE(r.raw, QStringList{"{\"v20__01\":3,\"v20__04\":10,\"transfers\":2}"});
    }

    // The transfers of a list as its window loads them: the copy's, incomplete; the confirmed
    // list's, confirmed, without a user.
    void transfersOfALists()
    {
        QCOMPARE(remitctl({"transfers", "3"}, false).code, 1);
        const test::Run working = remitctl({"transfers", "3"});
        QCOMPARE(working.code, 0);
        QCOMPARE(working.lines.size(), 3);
        QCOMPARE(working.lines[0].keys().size(), 15);
        QCOMPARE(working.lines[0].value("V21__04").toInt(), 1);
        QCOMPARE(working.lines[0].value("V21__99").toInt(), 0);
        QCOMPARE(working.lines[0].value("V21__42").toString(), QStringLiteral("Не завершен"));
        QCOMPARE(working.lines[1].value("V21__50").toString(), QStringLiteral("250.0000"));
        QCOMPARE(working.lines[1].value("V21__43").toString(), QStringLiteral("ПЕТРОВ ИВАН"));
        // In the order the command names them.
        QVERIFY2(QRegularExpression(QStringLiteral("^\\{\"V21__01\":\\d+,\"V21__04\":1,\"V21__99\":0,\"V21__41\":"))
                     .match(working.raw[0])
                     .hasMatch(),
                 qPrintable(working.raw[0]));

        // The list's totals, as the window shows them under its transfers.
        QCOMPARE(working.raw[2],
                 QStringLiteral("{\"V22__01\":\"BYN\",\"V22__02\":2,\"V22__03\":\"350.0000\","
                                "\"V22__04\":\"7.0000\",\"V22__05\":\"1.5000\",\"V22__06\":\"1.7000\","
                                "\"V22__07\":\"360.2000\"}"));
        QCOMPARE(working.lines[2].keys().size(), 7);

        const test::Run confirmed = remitctl({"transfers", "1", "--confirmed"}, false);
        QCOMPARE(confirmed.code, 0);
        QCOMPARE(confirmed.lines.size(), 3);
        QCOMPARE(confirmed.lines[1].value("V21__04").toInt(), 2);
        QCOMPARE(confirmed.lines[1].value("V21__42").toString(), QStringLiteral("Принят"));
        QCOMPARE(confirmed.lines[1].value("V21__52").toString(), QStringLiteral("1.5000"));
        QCOMPARE(remitctl({"transfers", "7", "--confirmed"}).code, 1);
    }

    // The printout of the confirmed list into a PDF: the values the layout got, the transfers by
    // number with their extra services, and the pages as pdftotext reads them.
    void printList()
    {
        const QString pdf = inst.dir.filePath(QStringLiteral("list.pdf"));
        QCOMPARE(remitctl({"print-list", "1", "--confirmed"}).code, 1);
        const test::Run r = remitctl({"print-list", "1", "--confirmed", "--pdf", pdf}, false);
        QCOMPARE(r.code, 0);
        QCOMPARE(r.lines.size(), 3);
        QCOMPARE(r.lines[0].keys().size(), 9);
        QCOMPARE(r.lines[0].value("mvar1").toString(), QStringLiteral("Варента"));
        QVERIFY2(r.lines[0].value("mvar3").toString().contains(QStringLiteral("BY12PRBK30120000000000010933")),
                 qPrintable(r.raw[0]));
        QCOMPARE(r.lines[0].value("pages").toInt(), 1);
        QCOMPARE(r.raw[1], QStringLiteral("{\"v21__04\":1,\"services\":\"\"}"));
        QVERIFY2(r.raw[2].startsWith(QStringLiteral("{\"v21__04\":2,\"services\":\"")), qPrintable(r.raw[2]));
        QVERIFY2(r.raw[2].contains(QStringLiteral("1.50")), qPrintable(r.raw[2]));
        const QString pages = pdfText(pdf);
        QVERIFY2(pages.contains(QStringLiteral("СПИСОК ПЕРЕВОДОВ")), qPrintable(pages));
        QVERIFY2(pages.contains(QStringLiteral("BY12PRBK30120000000000010933")), qPrintable(pages));
        QVERIFY2(pages.indexOf(QStringLiteral("ПЕТРОВ ИВАН")) >= 0, qPrintable(pages));
    }

    // Confirming every list of the user: the one left and the copy move, the copy's incomplete
    // transfers with it; the receipt is the second.
    void confirmTheRest()
    {
        const test::Run r = remitctl({"confirm", "--batch", QString::number(batch)});
        QCOMPARE(r.code, 0);
        QCOMPARE(r.raw.size(), 7);
        QCOMPARE(r.raw[0], QStringLiteral("{\"list\":%1,\"v20__01\":2,\"v20__04\":2}").arg(second));
        QCOMPARE(r.raw[1].section(u',', 1), QStringLiteral("\"v21__01\":3,\"v21__04\":3}"));
        QCOMPARE(r.raw[2], QStringLiteral("{\"list\":3,\"v20__01\":3,\"v20__04\":3}"));
        QCOMPARE(r.raw[5], QStringLiteral("{\"kept\":[]}"));
        QCOMPARE(r.lines[6].value("receipt").toInt(), 2);
    }

    // A client installation without a digit of the month refuses to confirm, as its working
    // window refuses to open.
    void noDigitNoConfirmation()
    {
        {
            auto v12 = inst.open(QStringLiteral("v12"));
            for (qint64 row = 1; row <= v12->recordCount(); ++row) {
                if (v12->read(row).at(1).text().trimmed() == u"kontrolraz")
                    v12->setValue(row, 3, Value(QString()));
            }
        }
        IniFile config(inst.base + QStringLiteral("/CONFIG.INI"));
        config.setValue(QStringLiteral("Options"), QStringLiteral("ClientMode"), QStringLiteral("1"));
        QVERIFY(config.save());
        const test::Run r = remitctl({"confirm", "--batch", QString::number(batch)});
        QCOMPARE(r.code, 4);
        QCOMPARE(column(QStringLiteral("v20"), 0).size(), 3);
    }
};

QTEST_GUILESS_MAIN(TestListCommands)
#include "tst_list_commands.moc"
