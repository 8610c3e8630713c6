/*
 * Checks the machine's own IPv4 addresses for kind and loopback, and checks a clock that moves
 * only when told to.
 */
#include "platform/os/clock.h"
#include "platform/os/local_addresses.h"

#include <QHostAddress>
#include <QTest>

class TestLocalAddresses : public QObject {
    Q_OBJECT
private slots:
    void onlyUpIPv4WithoutLoopback()
    {
        const QStringList addresses = remit::localIPv4Addresses();
        // An empty list passes, so a machine without a network does not fail here.
        for (const QString &a : addresses) {
            QHostAddress host;
            QVERIFY2(host.setAddress(a), qPrintable(a));
            QCOMPARE(host.protocol(), QAbstractSocket::IPv4Protocol);
            QVERIFY2(!host.isLoopback(), qPrintable(a));
        }
    }

    void fixedClockStandsStill()
    {
        remit::FixedClock clock(QDate(2026, 2, 28));
        QCOMPARE(clock.today(), QDate(2026, 2, 28));
        // One day in milliseconds; 2026 is no leap year, so 28 February is followed by 1 March.
        clock.advance(24 * 3600 * 1000);
        QCOMPARE(clock.today(), QDate(2026, 3, 1));
    }
};

QTEST_GUILESS_MAIN(TestLocalAddresses)
#include "tst_local_addresses.moc"
