// The month's control digit and the counters it restarts, at a post office and in a client
// installation.

#include "list_fixture.h"

#include "core/money/check_digits.h"
#include "transfers/lists/list_numbering.h"

#include <QTest>

using namespace remit;
using namespace remit::test;

class TestListNumbering : public QObject {
    Q_OBJECT

    std::unique_ptr<TransferFixture> f;

    void addConfirmedList(const QDate &date)
    {
        f->add("v20", {{"v20__03", Value(date)}, {"v20__04", Value(1)}, {"v20__99", Value(2)}});
    }

private slots:
    void init()
    {
        f = std::make_unique<TransferFixture>();
        seedLists(*f);
        setStored(*f, "newspis", "17");
        setStored(*f, "newperev", "4711");
    }

    // The digit in force, and whether the counters start again: a new digit always restarts them;
    // at a post office an unchanged digit restarts them only in a month after the newest confirmed
    // list's; a client installation restarts them at every call, and does nothing without a digit.
    void digitAndRestart_data()
    {
        QTest::addColumn<int>("clientMode");
        QTest::addColumn<QString>("stored"); // "=": this month's digit
        QTest::addColumn<QDate>("newestList");
        QTest::addColumn<QString>("digit");
        QTest::addColumn<bool>("restarted");
        const QDate february(2024, 2, 29), march(2024, 3, 1), lastYear(2023, 3, 20);
        QTest::newRow("post office, another digit") << 0 << "X" << march << "=" << true;
        QTest::newRow("post office, the same digit, a list of last month") << 0 << "=" << february << "=" << true;
        QTest::newRow("post office, the same digit, a list of March last year") << 0 << "=" << lastYear << "=" << true;
        QTest::newRow("post office, the same digit, a list of this month") << 0 << "=" << march << "=" << false;
        QTest::newRow("post office, the same digit, no list") << 0 << "=" << QDate() << "=" << false;
        QTest::newRow("post office, no digit yet") << 0 << "" << march << "=" << true;
        QTest::newRow("post office without the server, another digit") << -1 << "X" << march << "=" << true;
        QTest::newRow("client, the same digit") << 1 << "=" << march << "=" << true;
        QTest::newRow("client, no digit") << 1 << "" << february << "" << false;
    }
    void digitAndRestart()
    {
        QFETCH(int, clientMode);
        QFETCH(QString, stored);
        QFETCH(QDate, newestList);
        QFETCH(QString, digit);
        QFETCH(bool, restarted);
        const QString thisMonth = find_no(QStringLiteral("220030"), 3);
        f->oapp.ClientMode = clientMode;
        setStored(*f, "kontrolraz", stored == u"=" ? thisMonth : stored);
        if (newestList.isValid()) {
            addConfirmedList(newestList.addDays(-3));
            addConfirmedList(newestList);
        }
        const QString expected = digit == u"=" ? thisMonth : digit;
        QCOMPARE(find_krz(f->env), expected);
        QCOMPARE(::remit::test::stored(*f, "kontrolraz"), stored.isEmpty() && clientMode == 1 ? QString() : thisMonth);
        QCOMPARE(::remit::test::stored(*f, "newspis"), restarted ? QStringLiteral("0") : QStringLiteral("17"));
        QCOMPARE(::remit::test::stored(*f, "newperev"), restarted ? QStringLiteral("0") : QStringLiteral("4711"));
    }

    // After a restart the first list is number 1 and the first transfer OrderNumberMin.
    void restartStartsFromTheBounds_data()
    {
        QTest::addColumn<int>("min");
        QTest::addColumn<QString>("transfer");
        QTest::newRow("from 1") << 1 << "0";
        QTest::newRow("from 500") << 500 << "499";
        QTest::newRow("bounds missing") << 0 << "0";
    }
    void restartStartsFromTheBounds()
    {
        QFETCH(int, min);
        QFETCH(QString, transfer);
        f->oapp.OrderNumberMin = min;
        f->oapp.ClientMode = 1;
        find_krz(f->env);
        QCOMPARE(stored(*f, "newperev"), transfer);
        ListNumbering numbers(f->env);
        QCOMPARE(numbers.nextList(), 1.0);
        QCOMPARE(numbers.nextTransfer(), double(std::max(min, 1)));
    }
};

QTEST_GUILESS_MAIN(TestListNumbering)
#include "tst_list_numbering.moc"
