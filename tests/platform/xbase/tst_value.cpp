/*
 * Tests how values are rounded to decimal places, when they count as empty, and whether their
 * index keys compare as bytes in the order of the values. Rounding is approached from three sides:
 * a table of chosen cases, amounts whose result is worked out in whole numbers, and a comparison
 * of the fast method with the one that goes through text. The random cases use fixed seeds, so a
 * failure comes back on the next run. The tests share no state and may run in any order.
 */
#include "platform/xbase/index_key.h"
#include "platform/xbase/value.h"

#include <QRandomGenerator>
#include <QTest>

#include <cmath>
#include <cstring>

using remit::Value;

class TestValue : public QObject {
    Q_OBJECT
private slots:
    void rounding_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<double>("expected");
        // The double nearest to 2.675 lies slightly below it, so rounding the binary value would
        // give 2.67; the decimal digits as written ask for 2.68.
        QTest::newRow("2.675") << 2.675 << 2 << 2.68;
        QTest::newRow("1.005") << 1.005 << 2 << 1.01;
        QTest::newRow("-2.675") << -2.675 << 2 << -2.68;
        QTest::newRow("half to whole") << 0.5 << 0 << 1.0;
        QTest::newRow("below half") << 0.49999 << 0 << 0.0;
        QTest::newRow("carry over nines") << 9.995 << 2 << 10.0;
        QTest::newRow("fee 18.5184") << 18.5184 << 2 << 18.52;
        // Negative places round to the left of the point: 1234.5 is 123.45 tens and becomes 123
        // tens, while 1235 is 123.5 tens and goes up to 124.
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
        // QCOMPARE allows doubles a tiny relative difference; exact equality is demanded by the
        // two tests that follow.
        QCOMPARE(remit::roundHalfAway(value, decimals), expected);
    }

    // Amounts given by their decimal digits (k / 10^m), rounded as those digits say: the halves
    // binary fractions blur, and the values clear of a half, both sides of zero.
    void roundingFollowsTheDecimalDigits()
    {
        quint64 seed = 2024;
        const auto next = [&seed] {
            seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
            // The low bits of such a generator repeat after short cycles, and the sign is drawn
            // with a remainder of 2, so the lowest eleven are dropped.
            return seed >> 11;
        };
        for (int i = 0; i < 200000; ++i) {
            const int places = int(next() % 7);   // 0 ... 6 decimals in the amount
            const int decimals = int(next() % 5); // rounded to 0 ... 4
            // At most 11 digits, so even scaled up by 10^4 the units stay below 10^15, which both
            // qint64 and double hold exactly.
            const qint64 digits = qint64(next() % 100000000000LL);
            const bool negative = next() % 2;
            qint64 scale = 1;
            for (int p = 0; p < places; ++p)
                scale *= 10;
            // Both operands are exact, so the single division yields the double nearest to the
            // decimal amount.
            const double value = (negative ? -1.0 : 1.0) * double(digits) / double(scale);
            // The expected result in whole units of 10^-decimals, halves away from zero.
            qint64 units = digits;
            if (places > decimals) {
                qint64 cut = 1;
                for (int p = decimals; p < places; ++p)
                    cut *= 10;
                // Digits 2675 with 3 places, rounded to 2: cut is 10, the quotient 267 and the
                // remainder 5. Twice 5 reaches 10, so the result is 268 units, or 2.68. The sign
                // is applied afterwards, which makes halves go away from zero on both sides.
                units = digits / cut + (digits % cut * 2 >= cut ? 1 : 0);
            } else {
                for (int p = places; p < decimals; ++p)
                    units *= 10;
            }
            qint64 unitScale = 1;
            for (int p = 0; p < decimals; ++p)
                unitScale *= 10;
            const double expected = (negative ? -1.0 : 1.0) * double(units) / double(unitScale);
            if (remit::roundHalfAway(value, decimals) != expected)
                QFAIL(qPrintable(QStringLiteral("%1 to %2 places gave %3, not %4")
                                     .arg(value, 0, 'g', 17)
                                     .arg(decimals)
                                     .arg(remit::roundHalfAway(value, decimals), 0, 'g', 17)
                                     .arg(expected, 0, 'g', 17)));
        }
    }

    void roundingAgreesWithTheTextMethod()
    {
        // A million values, bit for bit: amounts on the cent and the half cent (the ties), their
        // neighbours one step away in binary, products and quotients as fees give them, and raw
        // doubles of every size, each rounded to places from -3 to 8.
        QRandomGenerator rng(20240229);
        // Comparing bits tells 0.0 from -0.0, which the == operator does not.
        const auto bits = [](double d) {
            quint64 b;
            memcpy(&b, &d, sizeof b);
            return b;
        };
        int mismatches = 0;
        // Ten mismatches are enough to show a pattern; stopping there keeps the log readable.
        for (int i = 0; i < 1000000 && mismatches < 10; ++i) {
            const qint64 cents = qint64(rng.bounded(2000000000u)) - 1000000000;
            double v = 0;
            switch (i % 6) {
            case 0: v = double(cents) / 100.0; break;
            case 1: v = (double(cents) + 0.5) / 100.0; break;
            // Here i % 12 is either 2 or 8: the first steps from the half cent towards zero, the
            // second upwards.
            case 2: v = std::nextafter((double(cents) * 10 + 5) / 1000.0, i % 12 < 6 ? 0.0 : 1e300); break;
            case 3: v = double(cents) / 10000.0 * (1 + rng.bounded(300) / 100.0) / 100.0; break;
            case 4: v = (rng.generateDouble() - 0.5) * std::pow(10.0, int(rng.bounded(36u)) - 18); break;
            default: {
                // Any bit pattern can come up, including infinities and NaN.
                const quint64 raw = rng.generate64();
                memcpy(&v, &raw, sizeof v);
            }
            }
            const int decimals = int(rng.bounded(12u)) - 3;
            const double fast = remit::roundHalfAway(v, decimals);
            const double exact = remit::roundHalfAwayByText(v, decimals);
            // Two NaN results count as agreement whatever their bits.
            if (bits(fast) != bits(exact) && !(std::isnan(fast) && std::isnan(exact))) {
                ++mismatches;
                qWarning("%.17g to %d places: %.17g, by text %.17g", v, decimals, fast, exact);
            }
        }
        QCOMPARE(mismatches, 0);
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
        // In units of 1/10000 this is 185184.5, a half that goes up to 185185.
        QCOMPARE(Value::currencyFromDouble(18.51845).currencyUnits(), qint64(185185));
    }

    void keysSortLikeValues()
    {
        using remit::encodeKey;
        QVERIFY(encodeKey(Value(-5.0)) < encodeKey(Value(-1.5)));
        QVERIFY(encodeKey(Value(-1.5)) < encodeKey(Value(0.0)));
        // The two zeros are equal as values, so they must share one key, or a search for one would
        // miss the other.
        QVERIFY(encodeKey(Value(0.0)) == encodeKey(Value(-0.0)));
        QVERIFY(encodeKey(Value(0.0)) < encodeKey(Value(2.25)));
        QVERIFY(encodeKey(Value(2.25)) < encodeKey(Value(1e9)));
        QVERIFY(encodeKey(Value(QDate(2025, 12, 31))) < encodeKey(Value(QDate(2026, 1, 1))));
        // A null gets a key of its own, ahead of even the empty string.
        QVERIFY(encodeKey(Value::null(Value::Type::Char)) < encodeKey(Value(QString())));
        // 1251 byte order: Latin before Cyrillic, А (0xC0) before я (0xFF)
        QVERIFY(encodeKey(Value(QStringLiteral("Z"))) < encodeKey(Value(QStringLiteral("А"))));
        QVERIFY(encodeKey(Value(QStringLiteral("А"))) < encodeKey(Value(QStringLiteral("я"))));
        // The key of a text begins with the key of its beginning, which is what a search by the
        // first letters needs.
        QVERIFY(encodeKey(Value(QStringLiteral("ABC"))).startsWith(encodeKey(Value(QStringLiteral("AB")))));
    }
};

QTEST_GUILESS_MAIN(TestValue)
#include "tst_value.moc"
