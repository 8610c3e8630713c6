#include "platform/xbase/index_key.h"
#include "platform/xbase/value.h"

#include <QTest>

using remit::Value;

class TestValue : public QObject {
    Q_OBJECT
private slots:
    void rounding_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<double>("expected");
        QTest::newRow("2.675") << 2.675 << 2 << 2.68;
        QTest::newRow("1.005") << 1.005 << 2 << 1.01;
        QTest::newRow("-2.675") << -2.675 << 2 << -2.68;
        QTest::newRow("half to whole") << 0.5 << 0 << 1.0;
        QTest::newRow("below half") << 0.49999 << 0 << 0.0;
        QTest::newRow("carry over nines") << 9.995 << 2 << 10.0;
        QTest::newRow("fee 18.5184") << 18.5184 << 2 << 18.52;
        QTest::newRow("tens") << 1234.5 << -1 << 1230.0;
        QTest::newRow("tens up") << 1235.0 << -1 << 1240.0;
        QTest::newRow("nothing to cut") << 1.25 << 4 << 1.25;
        QTest::newRow("tiny to zero") << 0.0004 << 2 << 0.0;
        QTest::newRow("large") << 123456789.125 << 2 << 123456789.13;
    }
    void rounding()
    {
        QFETCH(double, value);
        QFETCH(int, decimals);
        QFETCH(double, expected);
        QCOMPARE(remit::roundHalfAway(value, decimals), expected);
    }

    void emptiness()
    {
        QVERIFY(Value(QStringLiteral("   ")).isEmpty());
        QVERIFY(!Value(QStringLiteral(" a")).isEmpty());
        QVERIFY(Value(0.0).isEmpty());
        QVERIFY(Value(QDate()).isEmpty());
        QVERIFY(!Value(QDate(2026, 1, 1)).isEmpty());
        QVERIFY(Value(false).isEmpty());
        QVERIFY(!Value().isEmpty()); // a null is not empty
        QVERIFY(Value().isNull());
        QCOMPARE(Value::currencyFromDouble(18.51845).currencyUnits(), qint64(185185));
    }

    void keysSortLikeValues()
    {
        using remit::encodeKey;
        QVERIFY(encodeKey(Value(-5.0)) < encodeKey(Value(-1.5)));
        QVERIFY(encodeKey(Value(-1.5)) < encodeKey(Value(0.0)));
        QVERIFY(encodeKey(Value(0.0)) == encodeKey(Value(-0.0)));
        QVERIFY(encodeKey(Value(0.0)) < encodeKey(Value(2.25)));
        QVERIFY(encodeKey(Value(2.25)) < encodeKey(Value(1e9)));
        QVERIFY(encodeKey(Value(QDate(2025, 12, 31))) < encodeKey(Value(QDate(2026, 1, 1))));
        QVERIFY(encodeKey(Value::null(Value::Type::Char)) < encodeKey(Value(QString())));
        // 1251 byte order: Latin before Cyrillic, А (0xC0) before я (0xFF)
        QVERIFY(encodeKey(Value(QStringLiteral("Z"))) < encodeKey(Value(QStringLiteral("А"))));
        QVERIFY(encodeKey(Value(QStringLiteral("А"))) < encodeKey(Value(QStringLiteral("я"))));
        QVERIFY(encodeKey(Value(QStringLiteral("ABC"))).startsWith(encodeKey(Value(QStringLiteral("AB")))));
    }
};

QTEST_GUILESS_MAIN(TestValue)
#include "tst_value.moc"
