/*
 * Checks the helpers that turn values into fixed-width texts, sortable index keys, colours and
 * corrected names. Table-driven slots take their rows from the matching _data slot. The sorting
 * tests do not compare keys with literals: they build them with NumToStr or Revers, and keyLess,
 * which encodes both sides as the index does, must agree with the order of the source values.
 * Random cases come from generators with fixed seeds, so a failure repeats on the next run.
 */
#include "core/money/format_helpers.h"
#include "platform/xbase/index_key.h"
#include "platform/xbase/xbase_error.h"

#include <QRandomGenerator>
#include <QTest>

#include <algorithm>

using namespace remit;

// Test columns travel in a QVariant, so Value must be a declared metatype, at global scope and
// ahead of its first use in a column.
Q_DECLARE_METATYPE(remit::Value)

namespace {

// The order the index engine gives two text keys: their code-page 1251 bytes.
bool keyLess(const QString &a, const QString &b)
{
    // Comparing QStrings would give another order: in Unicode ё follows я and № lies far beyond
    // both, while their 1251 bytes come before А.
    return encodeKey(Value(a)) < encodeKey(Value(b));
}

} // namespace

class TestFormatHelpers : public QObject {
    Q_OBJECT
private slots:
    void fun02_data()
    {
        QTest::addColumn<Value>("value");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("expected");
        QTest::newRow("month") << Value(7) << 2 << "07";
        // A text that is too long loses its left end, so 123456789 at width 3 leaves 789.
        QTest::newRow("last digits kept") << Value(123456789) << 3 << "789";
        QTest::newRow("half away from zero") << Value(2.5) << 3 << "003";
        QTest::newRow("just below half") << Value(2.49) << 3 << "002";
        QTest::newRow("text trimmed, default width") << Value(" 4711 ") << 10 << "0000004711";
        // A type that gives no digits is padded from an empty text, so the result is zeros over
        // the full width and not an error.
        QTest::newRow("date counts as empty") << Value(QDate(2020, 1, 1)) << 10 << "0000000000";
        QTest::newRow("logical counts as empty") << Value(true) << 4 << "0000";
        QTest::newRow("null counts as empty") << Value::null(Value::Type::Number) << 3 << "000";
        // currency() takes ten-thousandths: 12345 is 1.2345, which rounds to 1.
        QTest::newRow("currency") << Value::currency(12345) << 4 << "0001";
        QTest::newRow("exact width") << Value("ABC") << 3 << "ABC";
    }
    void fun02()
    {
        QFETCH(Value, value);
        QFETCH(int, width);
        QFETCH(QString, expected);
        QCOMPARE(remit::fun02(value, width), expected);
    }

    void numToStrTexts_data()
    {
        QTest::addColumn<Value>("number");
        QTest::addColumn<int>("precision");
        QTest::addColumn<int>("scale");
        QTest::addColumn<QString>("expected");
        // The leading letter puts negatives (A) before zero and positives (Z). Behind it the
        // number is right-aligned in precision places, here 13 blanks and 12.50.
        QTest::newRow("positive") << Value(12.5) << 18 << 2 << "Z             12.50";
        QTest::newRow("zero") << Value(0) << 18 << 2 << "Z              0.00";
        QTest::newRow("null counts as zero") << Value::null(Value::Type::Number) << 18 << 2 << "Z              0.00";
        // A larger magnitude must sort lower, so the digits of a negative run backwards: at 18,2
        // they are 99999999999999.98 less the magnitude, and -1 ends in 98.98.
        QTest::newRow("minus one") << Value(-1) << 18 << 2 << "A-99999999999998.98";
        QTest::newRow("minus a cent") << Value(-0.01) << 18 << 2 << "A-99999999999999.97";
        // The double nearest to 2.675 lies slightly below it, so rounding the raw binary value
        // would give 2.67.
        QTest::newRow("rounded half away") << Value(2.675) << 18 << 2 << "Z              2.68";
        QTest::newRow("bank short code") << Value(7) << 3 << 0 << "Z  7";
        QTest::newRow("currency") << Value::currency(-25000) << 18 << 2 << "A-99999999999997.48";
        // 1e20 does not fit into 18 places; nines fill the field and the key keeps its length.
        QTest::newRow("too wide keeps the width") << Value(1e20) << 18 << 2 << "Z999999999999999.99";
    }
    void numToStrTexts()
    {
        QFETCH(Value, number);
        QFETCH(int, precision);
        QFETCH(int, scale);
        QFETCH(QString, expected);
        QCOMPARE(NumToStr(number, precision, scale), expected);
        QCOMPARE(NumToStr(number, precision, scale).size(), 1 + precision);
    }

    // Keys compared as the index engine compares them follow the numbers, both ways.
    void sortKeysFollowNumbers_data()
    {
        QTest::addColumn<int>("precision");
        QTest::addColumn<int>("scale");
        QTest::addColumn<double>("magnitude");
        QTest::newRow("grid default") << 18 << 2 << 1e13;
        QTest::newRow("small amounts") << 18 << 2 << 100.0;
        QTest::newRow("narrow whole numbers") << 6 << 0 << 9999.0;
        QTest::newRow("narrow with decimals") << 10 << 2 << 99999.0;
    }
    void sortKeysFollowNumbers()
    {
        QFETCH(int, precision);
        QFETCH(int, scale);
        QFETCH(double, magnitude);
        QRandomGenerator rng(4711);
        // -0.0 equals 0, so its key must not get the A of the negatives.
        QList<double> numbers = {0, -0.0, 12.5, 100, -1, -2, magnitude, -magnitude};
        const double unit = std::pow(10.0, -scale);
        for (int i = 0; i < 400; ++i) {
            // Draws from 0 up to twice the magnitude, snaps to the scale, then shifts down, which
            // gives values on both sides of zero.
            const double n = std::round(rng.bounded(2 * magnitude) / unit) * unit - magnitude;
            // The shift can leave binary noise behind the last decimal; two numbers could then
            // differ as doubles and still share a key.
            numbers << roundHalfAway(n, scale);
        }
        // Each number meets four fixed partners (0, 12.5, -1, -2) and one drawn from the list,
        // which avoids comparing the full square.
        for (double a : numbers) {
            for (double b :
                 {numbers[0], numbers[2], numbers[4], numbers[5], numbers[rng.bounded(int(numbers.size()))]}) {
                const QString ka = NumToStr(Value(a), precision, scale), kb = NumToStr(Value(b), precision, scale);
                // Equal numbers are covered too: neither key may then be less than the other.
                QVERIFY2(keyLess(ka, kb) == (a < b), qPrintable(ka + " / " + kb));
                const QString ra = Revers(Value(a), precision, scale), rb = Revers(Value(b), precision, scale);
                QVERIFY2(keyLess(ra, rb) == (b < a), qPrintable(ra + " / " + rb));
            }
        }
    }

    void numToStrRejectsNoRoom()
    {
        // The point and two decimals already take 3 places, leaving none for the digit before the
        // point.
        QVERIFY_THROWS_EXCEPTION(XbaseError, NumToStr(Value(1), 3, 2));
        QVERIFY_THROWS_EXCEPTION(XbaseError, NumToStr(Value(1), 0, 0));
    }

    void reversMirrorsTheAlphabet_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // The alphabet is ASCII from blank to ~, then Ё, ё, №, then А to я: 162 places, where
        // place i goes to 161 - i. Blank (0) and я (161) therefore swap.
        QTest::newRow("blank and я swap") << " я"
                                          << "я ";
        QTest::newRow("quote and э swap") << "\"э"
                                          << "э\"";
        // By the mirror rule X would become З and Ж would become Y. They are exceptions, so texts
        // that hold them need not sort exactly backwards.
        QTest::newRow("X and Ж stay") << "XЖ"
                                      << "XЖ";
        QTest::newRow("tab stays") << "\t"
                                   << "\t";
        QTest::newRow("outside the alphabet stays") << QStringLiteral("Ђ§") << QStringLiteral("Ђ§");
        QTest::newRow("Ё, ё and № sit between ASCII and Cyrillic") << QStringLiteral("Ёё№") << "ba`";
        // A is place 33 and goes to 128, which is Ю; ~ is place 94 and goes to 67, still inside
        // ASCII, hence a Latin c.
        QTest::newRow("letters and digits") << "AZ09~" << QStringLiteral("ЮЕпжc");
    }
    void reversMirrorsTheAlphabet()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(Revers(Value(text)), expected);
        // Mirroring twice gives the text back, so each row is checked in both directions.
        QCOMPARE(Revers(Value(expected)), text);
    }

    // The equal length matters: a text that is the beginning of a longer one sorts first, mirrored
    // or not.
    void reversOfTextsSortsBackwards()
    {
        // Texts as the grid keys them: padded to a fixed width, without X or Ж.
        const QString pool = QStringLiteral(" !\"09AZaz~ЁёАБЯабюя№-.,");
        QRandomGenerator rng(1251);
        auto randomText = [&] {
            QString t;
            for (int i = 0; i < 6; ++i)
                t += pool[rng.bounded(int(pool.size()))];
            return t;
        };
        for (int i = 0; i < 500; ++i) {
            const QString a = randomText(), b = randomText();
            const QString ra = Revers(Value(a)), rb = Revers(Value(b));
            QCOMPARE(ra.size(), a.size());
            QCOMPARE(keyLess(ra, rb), keyLess(b, a));
        }
    }

    void reversOfOtherTypes_data()
    {
        QTest::addColumn<Value>("value");
        QTest::addColumn<QString>("expected");
        // Each digit of yyyymmdd is taken from 9: 20200101 gives 79799898, set behind two blanks.
        QTest::newRow("date") << Value(QDate(2020, 1, 1)) << "  79799898";
        // An empty date counts as zeros, so its nines sort it behind real dates.
        QTest::newRow("empty date") << Value(QDate()) << "  99999999";
        QTest::newRow("null") << Value::null(Value::Type::Char) << "";
        QTest::newRow("logical") << Value(true) << "";
    }
    void reversOfOtherTypes()
    {
        QFETCH(Value, value);
        QFETCH(QString, expected);
        QCOMPARE(Revers(value), expected);
    }

    void reversOfDatesPutsTheLaterFirst()
    {
        QVERIFY(keyLess(Revers(Value(QDate(2020, 1, 2))), Revers(Value(QDate(2020, 1, 1)))));
        QVERIFY(keyLess(Revers(Value(QDate(2020, 1, 1))), Revers(Value(QDate()))));
        const QDateTime morning(QDate(2020, 1, 1), QTime(9, 0)), evening(QDate(2020, 1, 1), QTime(18, 30, 5));
        QVERIFY(keyLess(Revers(Value(evening)), Revers(Value(morning))));
        QVERIFY(keyLess(Revers(Value(morning)), Revers(Value(QDateTime()))));
        QCOMPARE(Revers(Value(QDateTime())).size(), 14);
    }

    void modifyColor_data()
    {
        QTest::addColumn<Value>("colour");
        QTest::addColumn<Value>("delta");
        QTest::addColumn<Value>("channel");
        QTest::addColumn<double>("expected");
        QTest::newRow("white stays white") << Value(16777215) << Value(10) << Value() << 16777215.0;
        QTest::newRow("black stays black") << Value(0) << Value(-10) << Value() << 0.0;
        // Red is the low byte, then green, then blue. Without a channel the delta goes to all
        // three.
        QTest::newRow("every channel") << Value(0x102030) << Value(5) << Value() << double(0x152535);
        // With a channel the answer is that byte alone and not a whole colour: 0x20 plus 1 is 33.
        QTest::newRow("green alone") << Value(0x102030) << Value(1) << Value(2) << double(0x20 + 1);
        QTest::newRow("blue alone clamped") << Value(0xFF0000) << Value(9) << Value(3) << 255.0;
        // 20000000 lies above white (16777215) and reads as full blue; bits 16 to 23 of the number
        // itself would give 49.
        QTest::newRow("colour above the bound") << Value(20000000) << Value(0) << Value(3) << 255.0;
        QTest::newRow("channel clamped to 3") << Value(0x7F0000) << Value(0) << Value(9) << 127.0;
        QTest::newRow("text colour counts as 0") << Value("red") << Value(3) << Value() << double(0x030303);
        QTest::newRow("text delta counts as 0") << Value(0x010203) << Value("x") << Value() << double(0x010203);
    }
    void modifyColor()
    {
        QFETCH(Value, colour);
        QFETCH(Value, delta);
        QFETCH(Value, channel);
        QFETCH(double, expected);
        QCOMPARE(ModifyColor(colour, delta, channel), expected);
    }

    void strCorrRus_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // The first two letters are Latin here and Cyrillic in the expected text, though both look
        // the same.
        QTest::newRow("Latin O and C in a name") << QStringLiteral("OCТРОВ") << QStringLiteral("ОСТРОВ");
        QTest::newRow("every capital") << "ABCEHKMOPTX" << QStringLiteral("АВСЕНКМОРТХ");
        QTest::newRow("every small") << "acekmopx" << QStringLiteral("асекморх");
        QTest::newRow("other Latin stays") << "bdy"
                                           << "bdy";
        QTest::newRow("capital Ё becomes Е, small ё stays") << QStringLiteral("Ёё") << QStringLiteral("Её");
    }
    void strCorrRus()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(StrCorrRus(text), expected);
        QCOMPARE(StrCorrRus(Value(text)), expected);
    }

    void smallUtilities()
    {
        QCOMPARE(StrCorrRus(Value(5)), QString());
        QCOMPARE(FnToLg("/tmp/a b.txt"), QString("\"/tmp/a b.txt\""));
        // A text that already holds a quote comes back as it is.
        QCOMPARE(FnToLg("x\"y"), QString("x\"y"));
        QVERIFY(is_digit(" 0123 "));
        QVERIFY(!is_digit("12a"));
        // Outer blanks are trimmed, and the empty rest still counts as digits; a blank between
        // digits does not.
        QVERIFY(is_digit("   "));
        QVERIFY(!is_digit("1 2"));
    }
};

QTEST_GUILESS_MAIN(TestFormatHelpers)
#include "tst_format_helpers.moc"
