/*
 * Checks p025, which spells an amount in Russian words with an optional currency and kopecks, and
 * p_str_r, which cuts such text into lines of a fixed width. The two work in sequence: the full
 * text is made first, then each numbered line is asked for separately. The tables cover the word
 * forms that depend on the number, the carry from kopecks, the accepted range and the way lines
 * break at blanks.
 */
#include "core/money/amount_words.h"
#include "platform/xbase/xbase_error.h"

#include <QTest>

using namespace remit;

class TestAmountWords : public QObject {
    Q_OBJECT
private slots:
    // U1, U2 and U5 stand in the output for the three currency forms, so each row shows which was
    // chosen: 21 takes U1, 104 takes U2, and 11 takes U5 although it ends in 1.
    void words_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<bool>("withCurrency");
        QTest::addColumn<QString>("expected");
        const bool cur = true, none = false;
        QTest::newRow("zero") << 0.0 << cur << "Ноль U5 00 коп.";
        QTest::newRow("one and a half") << 1.5 << cur << "Один U1 50 коп.";
        QTest::newRow("two, five kopecks") << 2.05 << cur << "Два U2 05 коп.";
        QTest::newRow("eleven") << 11.0 << cur << "Одиннадцать U5 00 коп.";
        QTest::newRow("one thousand") << 1000.0 << cur << "Одна тысяча U5 00 коп.";
        QTest::newRow("twenty-one 99") << 21.99 << cur << "Двадцать один U1 99 коп.";
        // Thousands are feminine in Russian, hence "две тысячи", while millions and milliards take
        // the masculine "один" and "два".
        QTest::newRow("twenty-two thousand") << 22000.0 << none << "Двадцать две тысячи";
        QTest::newRow("millions") << 1234567.0 << none
                                  << "Один миллион двести тридцать четыре тысячи пятьсот шестьдесят семь";
        QTest::newRow("thousand alone") << 1000.0 << none << "Одна тысяча";
        QTest::newRow("two thousand") << 2000.0 << none << "Две тысячи";
        // Kopecks are rounded, not cut: 0.094 is 9.4 kopecks and gives 09, while 0.0951 is 9.51
        // and gives 10.
        QTest::newRow("kopecks below the threshold") << 0.094 << cur << "Ноль U5 09 коп.";
        QTest::newRow("kopecks at the threshold") << 0.0951 << cur << "Ноль U5 10 коп.";
        QTest::newRow("hundreds take the third form") << 300.0 << cur << "Триста U5 00 коп.";
        QTest::newRow("tens take the third form") << 40.0 << cur << "Сорок U5 00 коп.";
        QTest::newRow("few") << 104.0 << cur << "Сто четыре U2 00 коп.";
        QTest::newRow("two milliards") << 2000000002.0 << none << "Два миллиарда два";
        QTest::newRow("largest") << 999999999999.0 << none
                                 << "Девятьсот девяносто девять миллиардов девятьсот девяносто девять миллионов "
                                    "девятьсот девяносто девять тысяч девятьсот девяносто девять";
        QTest::newRow("five millions eleven thousand") << 5011000.0 << none << "Пять миллионов одиннадцать тысяч";
        QTest::newRow("zero without currency") << 0.0 << none << "Ноль";
        // Without a currency the fraction is dropped, not rounded into the units: 3.75 stays
        // "Три".
        QTest::newRow("a fraction without kopecks") << 3.75 << none << "Три";
        // A fraction that rounds up to a whole unit carries into it instead of "100 коп."
        QTest::newRow("kopecks carry") << 1.996 << cur << "Два U2 00 коп.";
    }
    void words()
    {
        QFETCH(double, amount);
        QFETCH(bool, withCurrency);
        QFETCH(QString, expected);
        CurrencyWords currency;
        // The blanks around U1 and U5 are deliberate input: the expected texts have single blanks,
        // so the forms must be trimmed. Without a currency the default CurrencyWords is passed.
        if (withCurrency)
            currency = {QStringLiteral("U1 "), QStringLiteral("U2"), QStringLiteral("  U5"), 0.01};
        QCOMPARE(p025(amount, currency), expected);
    }

    void currencyWithoutKopecks()
    {
        // The last field is 1 here instead of 0.01, which leaves out the kopecks part: the .4
        // disappears, and 21 selects the first form.
        const CurrencyWords yen{QStringLiteral("иена"), QStringLiteral("иены"), QStringLiteral("иен"), 1};
        QCOMPARE(p025(21.4, yen), QStringLiteral("Двадцать один иена"));
    }

    // Amounts have to be at least zero and below 1e12; anything else throws XbaseError.
    void rejectsAmountsOutsideTheRange_data()
    {
        QTest::addColumn<double>("amount");
        QTest::newRow("negative") << -0.01;
        QTest::newRow("ten to the twelfth") << 1e12;
        // Doubles of this size lie about 0.00012 apart, so the literal is stored as 1e12 itself.
        QTest::newRow("rounds up to it") << 999999999999.99996;
    }
    void rejectsAmountsOutsideTheRange()
    {
        QFETCH(double, amount);
        QVERIFY_THROWS_EXCEPTION(XbaseError, p025(amount));
    }

    void lines_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<QStringList>("lines");
        // "Один миллион" has 12 characters, and adding "двести" would pass 15, so the line breaks
        // there and is padded with 3 blanks. "двести тридцать" fills 15 exactly. Lines past the
        // end of the text are all blanks.
        QTest::newRow("cut at blanks") << "Один миллион двести тридцать четыре тысячи" << 15
                                       << QStringList{"Один миллион   ", "двести тридцать", "четыре тысячи  ",
                                                      QString(15, u' ')};
        QTest::newRow("blank right after the width")
            << "aaaaa bbbbb" << 15 << QStringList{"aaaaa bbbbb    ", QString(15, u' ')};
        // The blank at the break is dropped, so the second line begins with "next", not with a
        // space.
        QTest::newRow("exact fit") << "123456789012345 next" << 15 << QStringList{"123456789012345", "next           "};
        // The second word has 16 characters and cannot fit in 15. It is not split, and the lines
        // from there on stay blank, so the final "b" does not appear.
        QTest::newRow("long first word blanks the rest")
            << "a 1234567890123456 b" << 15 << QStringList{"a              ", QString(15, u' '), QString(15, u' ')};
        QTest::newRow("text as long as the width")
            << "aaaaaaa bbbbbbb" << 15 << QStringList{"aaaaaaa bbbbbbb", QString(15, u' ')};
    }
    void lines()
    {
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(QStringList, lines);
        // Lines are numbered from 1, hence i + 1.
        for (int i = 0; i < lines.size(); ++i)
            QCOMPARE(p_str_r(text, i + 1, width), lines[i]);
    }

    void lineWidthRules()
    {
        // A width below 15 is answered with a message in place of the line, not with an exception.
        QCOMPARE(p_str_r("abc", 1, 14), QStringLiteral("p025: Ширина поля < 15"));
        // Without a width argument the line is 30 characters, padded even for a short text.
        QCOMPARE(p_str_r("abc", 1).size(), 30);
        const QString text = p025(1234567.0);
        for (int line = 1; line < 8; ++line)
            QVERIFY(p_str_r(text, line, 15).trimmed().size() <= 15);
        QCOMPARE(p_str_r(text, 0, 20), QString(20, u' '));
    }
};

QTEST_GUILESS_MAIN(TestAmountWords)
#include "tst_amount_words.moc"
