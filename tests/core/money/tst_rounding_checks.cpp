/*
 * Exercises decimal rounding in two variants, two check-digit tests, the computation of one digit
 * from a number and a month, and matching against character masks. Most tests are table driven: a
 * slot ending in _data fills rows, and Qt Test calls the slot of the same name once per row,
 * fetching columns by their names. A separate rounding test generates its own cases and works out
 * the expected values in whole numbers, so the expectation does not depend on floating-point
 * rounding. The tests share no state and may run in any order.
 */
#include "core/money/check_digits.h"
#include "core/money/masks.h"
#include "core/money/rounding.h"
#include "platform/xbase/xbase_error.h"

#include <QTest>

using namespace remit;

class TestRoundingChecks : public QObject {
    Q_OBJECT
private slots:
    void rounding_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<double>("unit");
        QTest::addColumn<double>("up");
        QTest::addColumn<double>("down");
        // An exact half separates the two functions: P031 takes 12.345 up to 12.35, while P030
        // first drops to 12.3449 and ends at 12.34.
        QTest::newRow("cents") << 12.345 << 0.01 << 12.35 << 12.34;
        // 12.3451 less 0.0001, a hundredth of the unit, is 12.345, still a half, so P030 goes up
        // here as well.
        QTest::newRow("above the half") << 12.3451 << 0.01 << 12.35 << 12.35;
        QTest::newRow("half of one") << 2.5 << 1.0 << 3.0 << 2.0;
        QTest::newRow("above half of one") << 2.51 << 1.0 << 3.0 << 3.0;
        QTest::newRow("below half of one") << 2.49 << 1.0 << 2.0 << 2.0;
        // The hundredth is subtracted with its sign, so a negative amount moves away from zero:
        // -2.5 becomes -2.51 and both functions give -3.
        QTest::newRow("negative half") << -2.5 << 1.0 << -3.0 << -3.0;
        // -2.48 becomes -2.49 and stays below the half. -2.49 would become -2.50, which P030 takes
        // to -3 and P031 to -2.
        QTest::newRow("negative below the half") << -2.48 << 1.0 << -2.0 << -2.0;
        // 0.125 is 2.5 units of 0.05: up gives 3 units, down gives 2.
        QTest::newRow("five cents") << 0.125 << 0.05 << 0.15 << 0.10;
        QTest::newRow("unit 0 means 0.0001") << 1.23456 << 0.0 << 1.2346 << 1.2346;
        // The sum is stored as 0.30000000000000004, and so is 3 * 0.1. Returning the count of
        // units times the unit would therefore miss the double 0.3 expected here.
        QTest::newRow("binary noise") << 0.1 + 0.2 << 0.1 << 0.3 << 0.3;
        // An amount this close under a half counts as the half itself, hence 3 one way and 2 the
        // other.
        QTest::newRow("noise below a half") << 2.4999999999 << 1.0 << 3.0 << 2.0;
        QTest::newRow("large amount") << 12345678.345 << 0.01 << 12345678.35 << 12345678.34;
        // 1234 / 50 is 24.68, so both go to 25 units. Units above one work like fractions.
        QTest::newRow("to fifty") << 1234.0 << 50.0 << 1250.0 << 1250.0;
    }
    void rounding()
    {
        QFETCH(double, amount);
        QFETCH(double, unit);
        QFETCH(double, up);
        QFETCH(double, down);
        // Exactly the double nearest to the decimal result, not merely close to it.
        QCOMPARE(P031(amount, unit), up);
        QCOMPARE(P030(amount, unit), down);
        // QCOMPARE on doubles is a fuzzy comparison and would let a result off by the last bits
        // pass. It stays for its readable failure output, while these two lines demand equality.
        QVERIFY(P031(amount, unit) == up);
        QVERIFY(P030(amount, unit) == down);
    }

    // Amounts and units given by their decimal digits, rounded as those digits say, both ways.
    void roundingFollowsTheDecimalDigits()
    {
        // The fixed seed repeats the same amounts on each run, so a failure can be reproduced. The
        // unsigned product wraps modulo 2^64 by definition, and the shift drops the low bits,
        // which repeat with short periods in such a generator.
        quint64 seed = 7;
        const auto next = [&seed] {
            seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
            return seed >> 11;
        };
        // Units in ten-thousandths.
        const qint64 units[] = {1, 10, 100, 500, 1000, 5000, 10000, 500000};
        for (int i = 0; i < 100000; ++i) {
            const qint64 cents = qint64(next() % 2000000000LL); // the amount in ten-thousandths
            const bool negative = next() % 4 == 0;
            const qint64 unit = units[next() % 8];
            // Both operands are exact in a double, so this one division gives the double nearest
            // to the decimal. The expected values below are built the same way, which is why they
            // can be compared with ==.
            const double amount = (negative ? -1.0 : 1.0) * double(cents) / 10000.0;
            // Whole units and remainder of the absolute amount; the sign is put back afterwards.
            // For 0.125 to 0.05, cents is 1250 and unit 500, so whole is 2 and rest 250.
            const qint64 whole = cents / unit, rest = cents % unit;
            // Doubling the remainder avoids halving an odd unit. With rest 250 and unit 500, 500
            // >= 500 holds and up is 3. For down, 250 * 100 - 500 = 24500 is under 25000, so it
            // stays 2.
            const qint64 up = whole + (rest * 2 >= unit ? 1 : 0);
            // P030 takes a hundredth of a unit off first: a positive half goes down.
            const qint64 down = negative ? whole + (rest * 100 + unit >= unit * 50 ? 1 : 0)
                                         : whole + (rest * 100 - unit >= unit * 50 ? 1 : 0);
            const double sign = negative ? -1.0 : 1.0;
            const double expectedUp = sign * double(up * unit) / 10000.0;
            const double expectedDown = sign * double(down * unit) / 10000.0;
            // QFAIL returns from the function, so the first mismatch ends the loop and is printed
            // with 17 digits, enough to tell neighbouring doubles apart.
            if (P031(amount, double(unit) / 10000.0) != expectedUp
                || P030(amount, double(unit) / 10000.0) != expectedDown)
                QFAIL(qPrintable(QStringLiteral("%1 to %2: %3 and %4, not %5 and %6")
                                     .arg(amount, 0, 'f', 4)
                                     .arg(double(unit) / 10000.0)
                                     .arg(P031(amount, double(unit) / 10000.0), 0, 'g', 17)
                                     .arg(P030(amount, double(unit) / 10000.0), 0, 'g', 17)
                                     .arg(expectedUp, 0, 'g', 17)
                                     .arg(expectedDown, 0, 'g', 17)));
        }
    }

    void checkUnn_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<bool>("valid");
        QTest::newRow("digits") << "123456783" << true;
        // Differs from the valid row in the last digit alone, so nothing but the check digit can
        // reject it.
        QTest::newRow("digits, wrong check digit") << "123456784" << false;
        QTest::newRow("letters") << "MT1234567" << true;
        QTest::newRow("letters in small case") << "mt1234567" << true;
        // A blank or empty number passes. Code that needs a number to be present has to test for
        // that itself.
        QTest::newRow("blank") << "         " << true;
        QTest::newRow("empty") << "" << true;
        QTest::newRow("eight characters") << "12345678" << false;
        QTest::newRow("ten characters") << "1234567830" << false;
        // 1*29 + 1*3 = 32 leaves 10 modulo 11: no check digit can match.
        QTest::newRow("remainder 10, last digit 0") << "100000010" << false;
        // With the row above, this rules out reducing the remainder 10 to either of its digits.
        QTest::newRow("remainder 10, last digit 1") << "100000011" << false;
        // The first two characters must be of one kind, both digits or both letters; the two mixed
        // forms fail.
        QTest::newRow("digit then letter") << "1A1234567" << false;
        QTest::newRow("letter then digit") << "A11234567" << false;
        // The Cyrillic letters in these two rows look like Latin M and T but are other characters,
        // and they are not converted.
        QTest::newRow("Cyrillic first letter") << QStringLiteral("МT1234567") << false;
        QTest::newRow("Cyrillic second letter") << QStringLiteral("MТ1234567") << false;
        QTest::newRow("letter not in the first list") << "OT1234567" << false;
        QTest::newRow("letter in the tail") << "12345678A" << false;
    }
    void checkUnn()
    {
        QFETCH(QString, number);
        QFETCH(bool, valid);
        QCOMPARE(check_unn(number), valid);
    }

    void checkSch_data()
    {
        QTest::addColumn<QString>("account");
        QTest::addColumn<bool>("valid");
        // The last digits of the products add up to 78: (8 * 3) modulo 10 is 4.
        QTest::newRow("valid") << "1234567890123454" << true;
        // Ends in 8, the last digit of the sum 78 itself, so leaving out the multiplication by 3
        // would be caught here.
        QTest::newRow("wrong check digit") << "1234567890123458" << false;
        QTest::newRow("fifteen digits") << "123456789012345" << false;
        QTest::newRow("letter") << "12345678901234A4" << false;
        QTest::newRow("padded field") << "1234567890123454            " << true;
    }
    void checkSch()
    {
        QFETCH(QString, account);
        QFETCH(bool, valid);
        QCOMPARE(check_sch(account), valid);
    }

    // The result brings a sum of digits up to a multiple of ten: 6 gives 4, 7 gives 3, and 10
    // gives 0 and not 10. January contributes 2 to that sum.
    void findNo_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<int>("month");
        QTest::addColumn<QString>("digit");
        QTest::newRow("worked example") << "34152" << 4 << "5";
        QTest::newRow("punctuation ignored") << "3-4-1-5-2" << 4 << "5";
        QTest::newRow("blanks around") << "  34152 " << 4 << "5";
        QTest::newRow("empty: month alone") << "" << 10 << "9";
        QTest::newRow("one digit replaces nothing") << "4" << 1 << "4";  // 0 + 2 + 4 = 6
        QTest::newRow("two digits: the last stays") << "14" << 1 << "3"; // 2 + 1 + 4 = 7
        QTest::newRow("sum divisible by ten") << "8" << 1 << "0";        // 2 + 8 = 10
    }
    void findNo()
    {
        QFETCH(QString, number);
        QFETCH(int, month);
        QFETCH(QString, digit);
        QCOMPARE(find_no(number, month), digit);
    }

    void findNoRejectsAMonthOutsideTheYear()
    {
        QVERIFY_THROWS_EXCEPTION(XbaseError, find_no("34152", 0));
        QVERIFY_THROWS_EXCEPTION(XbaseError, find_no("34152", 13));
    }

    // In a mask # takes a digit and $ a capital Latin letter; the other characters used here stand
    // for themselves.
    void masks_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("mask");
        QTest::addColumn<bool>("matches");
        QTest::newRow("digits and a dash") << "123-45"
                                           << "###-##" << true;
        QTest::newRow("blank for the dash") << "123 45"
                                            << "###-##" << false;
        QTest::newRow("dash in the wrong place") << "1234-5"
                                                 << "###-##" << false;
        QTest::newRow("both trimmed") << " 123-45 "
                                      << "###-##  " << true;
        QTest::newRow("shorter") << "123-4"
                                 << "###-##" << false;
        QTest::newRow("capital letter") << "AB12"
                                        << "$$##" << true;
        QTest::newRow("small letter") << "ab12"
                                      << "$$##" << false;
        QTest::newRow("Cyrillic letter") << QStringLiteral("АВ12") << "$$##" << false;
        QTest::newRow("literal letters") << "BY-220"
                                         << "BY-###" << true;
    }
    void masks()
    {
        QFETCH(QString, value);
        QFETCH(QString, mask);
        QFETCH(bool, matches);
        QCOMPARE(matchesMask(value, mask), matches);
    }

    void maskLists()
    {
        // A blank postal mask means no restriction, so any text fits it.
        QVERIFY(postalCodeFitsMask("anything", ""));
        QVERIFY(postalCodeFitsMask("anything", "   "));
        QVERIFY(!postalCodeFitsMask("22005", "######"));
        const QStringList budget = {"3600#########", "", "3604#########"};
        QVERIFY(matchesBudgetMask("3604123456789", budget));
        QVERIFY(matchesBudgetMask("3600123456789", budget));
        // Blank entries in a budget list are skipped: if the empty one matched like a blank postal
        // mask, this account would pass.
        QVERIFY(!matchesBudgetMask("3012123456789", budget));
        QVERIFY(!matchesBudgetMask("   ", {"", "#"}));
    }
};

// Runs under QCoreApplication, without a display. The .moc file is included below because the
// Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestRoundingChecks)
#include "tst_rounding_checks.moc"
