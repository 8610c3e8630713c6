#include "expr_test_support.h"

#include "platform/os/clock.h"
#include "platform/xbase/eval/expr_syntax_error.h"
#include "platform/xbase/eval/vars.h"
#include "platform/xbase/limits.h"
#include "platform/xbase/session/session_settings.h"

#include "platform/xbase/eval/value_ops.h"

#include <QtTest>

#include <cmath>

using namespace remit;

// The language itself: literals, operators with their typing, the built-in functions, and the
// errors, evaluated without any table.
class TestExprEval : public QObject {
    Q_OBJECT

private:
    FixedClock m_clock{QDateTime(QDate(2024, 3, 15), QTime(10, 20, 30))};
    Vars m_vars;

    EvalContext context()
    {
        EvalContext c;
        c.vars = &m_vars;
        c.clock = &m_clock;
        return c;
    }

private slots:
    void initTestCase()
    {
        m_vars.setPublicArray(QStringLiteral("mes_text"),
                              {Value("января"), Value("февраля"), Value("марта"), Value("апреля"), Value("мая"),
                               Value("июня"), Value("июля"), Value("августа"), Value("сентября"), Value("октября"),
                               Value("ноября"), Value("декабря")});
    }

    void values_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QString>("expected");
        auto row = [](const char *e, const char *x) {
            QTest::newRow(e) << QString::fromUtf8(e) << QString::fromUtf8(x);
        };

        // "=" is a prefix test outside queries, "==" compares whole texts.
        row("\"ABC\"=\"AB\"", "L:.T.");
        row("\"AB\"=\"ABC\"", "L:.F.");
        row("\"ABC\"=\"\"", "L:.T.");
        row("\"\"=\"ABC\"", "L:.F.");
        row("\"AB\"=\"AB \"", "L:.F.");
        row("\"ABC\"==\"AB\"", "L:.F.");
        row("\"AB \"==\"AB\"", "L:.F.");
        row("\"AB\"==\"AB\"", "L:.T.");
        row("\"ABC\"<>\"AB\"", "L:.F.");
        row("\"AB\"!=\"ABC\"", "L:.T.");
        row("\"ABC\">=\"AB\"", "L:.T.");
        row("\"AB\"<\"ABC\"", "L:.T.");
        row("\"ё\"<\"а\"", "L:.T."); // code-page order, as index keys sort
        row("\"b\"$\"abc\"", "L:.T.");
        row("\"\"$\"abc\"", "L:.F.");
        row("INLIST(\"USDX\",\"EUR\",\"USD\")", "L:.T.");
        row("INLIST(3,1,2)", "L:.F.");

        // Numbers, currency and their decimals.
        row("1.5*1234.56/100", "N:18.5184");
        row("$1234.56*1.5/100", "Y:18.5184");
        row("TRANSFORM(10/4)", "C:2.500000");
        row("TRANSFORM(12.50)", "C:12.50");
        row("TRANSFORM($3)", "C:3.0000");
        row("0.1+0.2=0.3", "L:.T.");
        row("7%3", "N:1");
        row("-7%3", "N:2");
        row("MOD(-7,3)", "N:2");
        row("MOD(7,-3)", "N:-2");
        row("MOD(5.5,2)", "N:1.5");
        row("2^10", "N:1024");
        row("2**3", "N:8");
        row("-2^2", "N:-4");
        row("1+2*3", "N:7");
        row("(1+2)*3", "N:9");
        row("1/0", "E1307");
        row("MOD(1,0)", "E1307");
        row("ROUND(2.675,2)", "N:2.68");
        row("ROUND(1.005,2)", "N:1.01");
        row("ROUND(-2.5,0)", "N:-3");
        row("ROUND(1234.5,-2)", "N:1200");
        row("INT(-2.7)", "N:-2");
        row("CEILING(2.1)", "N:3");
        row("FLOOR(-2.1)", "N:-3");
        row("CEILING(-0.5)", "N:0");
        row("FLOOR(1e19)=1e19", "L:.T."); // past every whole count of 64 bits
        row("CEILING(-1e19)=-1e19", "L:.T.");
        row("$9223372036854775808", "E39"); // no currency holds it
        row("SIGN(-5)", "N:-1");
        row("ABS(-3.25)", "N:3.25");
        row("MAX(3,7,5)", "N:7");
        row("MIN(\"b\",\"a\")", "C:a");
        row("MAX(1,\"a\")", "E107");
        row("VAL(\"  12.5abc\")", "N:12.5");
        row("VAL(\"abc\")", "N:0");
        row("VAL(\"-3\")", "N:-3");
        row("STR(-1.5)", "C:        -2");
        row("STR(2.5)", "C:         3");
        row("STR(-0.4)", "C:         0");
        row("STR(3.14159,6,2)", "C:  3.14");
        row("STR(123.456,5,2)", "C:123.5");
        row("STR(1234567890123)", "C:1.2346E+12");
        row("STR(-1234567890123)", "C:-1.235E+12");
        row("STR(123456,3)", "C:***");
        row("RGB(160,255,255)", "N:16777120");

        // Texts.
        row("\"a\"+\"b\"", "C:ab");
        row("\"AB  \"-\"CD\"", "C:ABCD  ");
        row("1+\"a\"", "E107");
        row("ALLTRIM(\"  ab  \")", "C:ab");
        row("ALLT(\"  x \")", "C:x");
        row("LTRIM(\"  x \")", "C:x ");
        row("SUBS(\"abcdef\",2,3)", "C:bcd");
        row("SUBSTR(\"abc\",5)", "C:");
        row("LEFT(\"abc\",5)", "C:abc");
        row("RIGHT(\"abc\",2)", "C:bc");
        row("LEN(\"abc  \")", "N:5");
        row("UPPER(\"иван\")", "C:ИВАН");
        row("AT(\"b\",\"abcb\")", "N:2");
        row("AT(\"b\",\"abcb\",2)", "N:4");
        row("RAT(\"b\",\"abcb\")", "N:4");
        row("AT(\"\",\"abc\")", "N:0");
        row("OCCURS(\"a\",\"banana\")", "N:3");
        row("STRTRAN(\"a-b-c\",\"-\",\"+\")", "C:a+b+c");
        row("STRTRAN(\"a-b-c\",\"-\")", "C:abc");
        row("STRTRAN(\"a-b-c\",\"-\",\"+\",2)", "C:a-b+c");
        row("CHRTRAN(\"abc\",\"ab\",\"x\")", "C:xc");
        row("STUFF(\"abcdef\",2,3,\"XY\")", "C:aXYef");
        row("PADL(\"5\",3,\"0\")", "C:005");
        row("PADR(\"ab\",4)", "C:ab  ");
        row("PADC(\"ab\",6,\"*\")", "C:**ab**");
        row("PADL(42,5)", "C:   42");
        row("REPLICATE(\"ab\",3)", "C:ababab");
        row("SPACE(3)", "C:   ");
        row("LIKE(\"*ИВ*\",\"ПИВО\")", "L:.T.");
        row("LIKE(\"И*В\",\"ИВ\")", "L:.T.");
        row("LIKE(\"a?c\",\"ac\")", "L:.F.");
        row("LIKE(\"*)*\",\"a)b\")", "L:.T.");
        row("GETWORDCOUNT(\"  a  b c \")", "N:3");
        row("GETWORDNUM(\"a b c\",2)", "C:b");
        row("CHR(192)", "C:А");
        row("ASC(\"А\")", "N:192");
        row("TRANSFORM(1234.5,\"9,999,999.99\")", "C:    1`234.50");
        row("TRANSFORM(-5,\"999\")", "C: -5");
        row("TRANSFORM(12345,\"999\")", "C:***");
        row("TRANSFORM(0,\"@Z 9999\")", "C:    ");
        row("TRANSFORM(\"abc\",\"@!\")", "C:ABC");
        row("TRANSFORM(\"1234567\",\"@R 999-9999\")", "C:123-4567");
        row("CAST(123.45 AS C(8))", "C:123.45  ");
        row("CAST(\"12\" AS N(5))", "N:12");
        row("NVL(CAST(.NULL. AS C(5)),'')", "C:");
        row("[a]+'b'+\"c\"", "C:abc");

        // Dates and date-times.
        row("{31.12.2024}+1", "D:01.01.2025");
        row("{01.03.2024}-1", "D:29.02.2024");
        row("{01.03.2024}-{01.02.2024}", "N:29");
        row("GOMONTH({31.01.2024},1)", "D:29.02.2024");
        row("GOMONTH({31.01.2023},1)", "D:28.02.2023");
        row("GOMONTH({31.03.2024},-1)", "D:29.02.2024");
        row("GOMONTH({29.02.2024},12)", "D:28.02.2025");
        row("GOMONTH({},1)", "D:  .  .    ");
        row("{^2024-05-06}", "D:06.05.2024");
        row("EMPTY({})", "L:.T.");
        row("CTOD(\"31.02.2024\")", "D:  .  .    ");
        row("CTOD(\"1.2.2024\")", "D:01.02.2024");
        row("DTOS({05.06.2024})", "C:20240605");
        row("DTOC({05.06.2024})", "C:05.06.2024");
        row("DAY({05.06.2024})+MONTH({05.06.2024})+YEAR({05.06.2024})", "N:2035");
        row("DOW({03.06.2024})", "N:2");
        row("DOW({03.06.2024},2)", "N:1");
        row("{^2024-01-01 10:00:00}+60", "T:01.01.2024 10:01:00");
        row("{^2024-01-01 10:00:00}-{^2024-01-01 09:00:00}", "N:3600");
        row("TTOC({^2024-01-01 10:00:00},1)", "C:20240101100000");
        row("HOUR({^2024-01-01 10:05:00})", "N:10");
        row("DATE()", "D:15.03.2024");
        row("DATETIME()", "T:15.03.2024 10:20:30");
        row("{01.01.2024}<{02.01.2024}", "L:.T.");
        row("{01.01.2024}=\"x\"", "E107");
        row("{01.01.2024}+\"x\"", "E107");

        // Nulls.
        row(".NULL.+1", "X:.NULL.");
        row(".NULL.=\"a\"", "X:.NULL.");
        row("UPPER(.NULL.)", "X:.NULL.");
        row("NVL(.NULL.,5)", "N:5");
        row("ISNULL(.NULL.)", "L:.T.");
        row(".NULL. AND .F.", "L:.F.");
        row(".NULL. OR .T.", "L:.T.");
        row(".NULL. AND .T.", "X:.NULL.");
        row("NOT .NULL.", "X:.NULL.");
        row("IIF(.NULL.,1,2)", "N:2");
        row("EMPTY(.NULL.)", "L:.F.");
        row("VARTYPE(.NULL.)", "C:X");
        row("EVL(\"  \",7)", "N:7");

        // Logic and the functions that evaluate only what they need.
        row(".T. AND .F. OR .T.", "L:.T.");
        row("NOT .T. OR .T.", "L:.T.");
        row("!.F.", "L:.T.");
        row(".F. AND 1/0=1", "L:.F.");
        row("IIF(.T.,1,1/0)", "N:1");
        row("ICASE(.F.,1,.T.,2,3)", "N:2");
        row("1 AND .T.", "E107");
        row("IIF(1,2,3)", "E11");
        row("BETWEEN(100,100,5000)", "L:.T.");
        row("BETWEEN(5000.01,100,5000)", "L:.F.");
        row("TYPE(\"1+1\")", "C:N");
        row("TYPE(\"nosuchname\")", "C:U");
        row("TYPE(\"1+\")", "C:U");
        row("EVALUATE(\"2*3\")", "N:6");
        row("mes_text[3]", "C:марта");
        row("mes_text(12)", "C:декабря");
        row("m.mes_text[1]", "C:января");
        row("mes_text[13]", "E31");

        // Errors.
        row("nosuchname", "E12");
        row("NOSUCHFUNCTION(1)", "E1");
        row("IIF(.T.,1)", "E1229");
        row("UPPER(\"a\",\"b\")", "E1230");
        row("UPPER(1)", "E11");
        row("1 +", "E10");
        row("(1", "E10");
        row("1 2", "E10");
        row("'abc", "E10");
        row("&x", "E10");
        row("{^2024-02-30}", "E10");
    }

    void values()
    {
        QFETCH(QString, expression);
        QFETCH(QString, expected);
        EvalContext c = context();
        QCOMPARE(test::outcome(expression, c), expected);
    }

    // Inside queries texts compare padded with blanks; SET EXACT ON does the same outside them.
    void paddedComparison_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<bool>("inQuery");
        QTest::addColumn<QString>("expected");
        QTest::newRow("query: trailing blanks left") << "\"AB  \"=\"AB\"" << true << "L:.T.";
        QTest::newRow("query: trailing blanks right") << "\"AB\"=\"AB  \"" << true << "L:.T.";
        QTest::newRow("query: no prefix match") << "\"ABC\"=\"AB\"" << true << "L:.F.";
        QTest::newRow("query: empty is blanks") << "\"\"=\"  \"" << true << "L:.T.";
        QTest::newRow("query: order ignores blanks") << "\"AB\"<\"AB \"" << true << "L:.F.";
        QTest::newRow("query: INLIST pads") << "INLIST(\"USD \",\"USD\")" << true << "L:.T.";
        QTest::newRow("exact: no prefix match") << "\"ABC\"=\"AB\"" << false << "L:.F.";
        QTest::newRow("exact: trailing blanks") << "\"AB\"=\"AB \"" << false << "L:.T.";
    }

    void paddedComparison()
    {
        QFETCH(QString, expression);
        QFETCH(bool, inQuery);
        QFETCH(QString, expected);
        SessionSettings exact;
        exact.exact = true;
        EvalContext c = context();
        c.inQuery = inQuery;
        if (!inQuery)
            c.settings = &exact;
        QCOMPARE(test::outcome(expression, c), expected);
    }

    // A syntax error says where the text stops making sense, counted from 1 in the message.
    void syntaxErrorPosition_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<int>("position");
        QTest::newRow("operator without operand") << "1 + * 2" << 4;
        QTest::newRow("missing bracket") << "UPPER(\"a\"" << 9;
        QTest::newRow("unterminated text") << "x = 'abc" << 4;
        QTest::newRow("two operands") << "pr05 pr06" << 5;
    }

    void syntaxErrorPosition()
    {
        QFETCH(QString, expression);
        QFETCH(int, position);
        for (int pass = 0; pass < 2; ++pass) { // the second time the error comes from the cache
            try {
                Expression::compile(expression);
                QFAIL("no syntax error");
            } catch (const ExprSyntaxError &e) {
                QCOMPARE(e.position(), position);
                QCOMPARE(e.number(), int(XbaseError::SyntaxError));
                QVERIFY2(e.message().contains(QStringLiteral("position %1").arg(position + 1)),
                         qPrintable(e.message()));
            }
        }
    }

    // Every builder of text stops at one length, measured before the text is made: "L" stands for
    // the limit in the expressions.
    void textBuildersStopAtTheLimit_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<qint64>("length"); // -1: the error for a text too long
        const auto both = [](const char *name, const char *atLimit, const char *past) {
            QTest::newRow(qPrintable(QStringLiteral("%1 at the limit").arg(name)))
                << atLimit << qint64(limits::MaxTextLength);
            QTest::newRow(qPrintable(QStringLiteral("%1 past it").arg(name))) << past << qint64(-1);
        };
        both("PADL", "PADL('a', {L})", "PADL('a', {L} + 1)");
        both("PADR", "PADR('a', {L}, '*')", "PADR('a', {L} + 1, '*')");
        both("PADC", "PADC(5, {L})", "PADC(5, {L} + 1)");
        both("STRTRAN", "STRTRAN(REPLICATE('a', {L} / 2), 'a', 'bb')",
             "STRTRAN('x' + REPLICATE('a', {L} / 2), 'a', 'bb')");
        both("STRTRAN, long replacement", "STRTRAN('-a-', 'a', SPACE({L} - 2))",
             "STRTRAN('-a-a', 'a', SPACE({L} / 2))");
        both("STUFF", "STUFF(SPACE({L} - 1), 2, 0, 'b')", "STUFF(SPACE({L}), 2, 0, 'b')");
        both("REPLICATE", "REPLICATE('ab', {L} / 2)", "REPLICATE('ab', {L} / 2 + 1)");
        both("SPACE", "SPACE({L})", "SPACE({L} + 1)");
        both("+", "SPACE({L} - 1) + 'b'", "SPACE({L}) + 'b'");
        both("-", "SPACE({L} - 1) - 'b'", "SPACE({L}) - 'b'");
        // Case mapping and pictures keep the length of a text in the code page.
        QTest::newRow("UPPER at the limit") << "UPPER(REPLICATE('я', {L}))" << qint64(limits::MaxTextLength);
        QTest::newRow("TRANSFORM at the limit") << "TRANSFORM(SPACE({L}), '@!')" << qint64(limits::MaxTextLength);
        // The case from the field: a hundred thousand replacements of a hundred thousand letters.
        QTest::newRow("STRTRAN of a stored rule")
            << "STRTRAN(REPLICATE('a',100000),'a',REPLICATE('b',100000))" << qint64(-1);
    }

    void textBuildersStopAtTheLimit()
    {
        QFETCH(QString, expression);
        QFETCH(qint64, length);
        expression.replace(QStringLiteral("{L}"), QString::number(limits::MaxTextLength));
        EvalContext c = context();
        try {
            const Value v = evaluateExpression(expression, c);
            QCOMPARE(qint64(v.text().size()), length);
        } catch (const XbaseError &e) {
            QCOMPARE(e.number(), int(XbaseError::StringTooLong));
            QCOMPARE(e.message(), QStringLiteral("String is too long to fit."));
            QCOMPARE(length, qint64(-1));
        }
    }

    // Deep nesting is refused, not followed into a stack overflow.
    void hostileTextIsRefused()
    {
        QVERIFY_THROWS_EXCEPTION(ExprSyntaxError,
                                 Expression::compile(QString(5000, u'(') + u'1' + QString(5000, u')')));
        QVERIFY_THROWS_EXCEPTION(ExprSyntaxError,
                                 Expression::compile(QStringLiteral("1") + QStringLiteral("+1").repeated(30000)));
        EvalContext c = context();
        QCOMPARE(test::outcome(QString(150, u'(') + u'1' + QString(150, u')'), c), QStringLiteral("N:1"));
    }

    // Currency multiplied, divided and rounded on its integer gives what the amount as a double
    // gave, bit for bit: random amounts of every size against rates, divisors and amounts, with the
    // halves (odd amounts by 1.5, by 2) among them.
    void currencyArithmeticAgreesWithTheDoublePath()
    {
        QRandomGenerator rng(29);
        EvalContext c = context();
        PrivateFrame frame(m_vars);
        frame.set(QStringLiteral("yv"), Value::currency(0));
        frame.set(QStringLiteral("pv"), Value(0));
        const Expression rounded = Expression::compile(QStringLiteral("ROUND(yv, pv)"));
        static const double rates[] = {1.5, 2, 0.5, 100, 1.18, 0.035, 3, 7, 12.5, 1e-4, -2.5, 1.0 / 3, 0.1, 1234.5678};
        int mismatches = 0;
        for (int i = 0; i < 200000 && mismatches < 10; ++i) {
            const int digits = int(rng.bounded(16u));
            const qint64 units = qint64(rng.generate64() % quint64(std::pow(10.0, digits) + 1)) * (i % 2 ? 1 : -1);
            const Value amount = Value::currency(units);
            const Value rate = i % 3 == 0 ? Value::currency(qint64(rng.bounded(2000000u)) - 1000000)
                                          : Value(rates[rng.bounded(quint32(std::size(rates)))]);
            const auto same = [&](const char *what, const Value &ours, const Value &plain) {
                if (ours != plain) {
                    ++mismatches;
                    qWarning("%s of %s and %s: %s, by the double %s", what, qPrintable(amount.debugString()),
                             qPrintable(rate.debugString()), qPrintable(ours.debugString()),
                             qPrintable(plain.debugString()));
                }
            };
            const auto plain = [](double v) {
                return std::fabs(v) > 922337203685477.0 ? Value() : Value::currencyFromDouble(v);
            };
            if (std::fabs(amount.number() * rate.number()) < 1e14)
                same("product", applyBinary(ExprOp::Mul, amount, rate, c), plain(amount.number() * rate.number()));
            if (rate.number() != 0 && std::fabs(amount.number() / rate.number()) < 1e14)
                same("quotient", applyBinary(ExprOp::Div, amount, rate, c), plain(amount.number() / rate.number()));
            const int places = int(rng.bounded(16u)) - 8;
            m_vars.assign(QStringLiteral("yv"), amount);
            m_vars.assign(QStringLiteral("pv"), Value(places));
            same("ROUND", rounded.evaluate(c), Value::currencyFromDouble(roundHalfAway(amount.number(), places)));
        }
        QCOMPARE(mismatches, 0);
    }

    // Texts built at run time pass through by the thousand; a stored text in use all along keeps
    // its compiled form, and the cache stays within its bound.
    void cacheKeepsTheTextsInUse()
    {
        Expression::clearCache();
        const QString stored = QStringLiteral("pr05 * 1.5 / 100");
        const Expression first = Expression::compile(stored);
        const Expression passing = Expression::compile(QStringLiteral("0 + 1"));
        for (int i = 1; i < limits::MaxCompiledTexts * 3 / 2; ++i) {
            Expression::compile(QStringLiteral("%1 + 1").arg(i));
            if (i % 1000 == 0)
                QCOMPARE(&Expression::compile(stored).text(), &first.text());
        }
        QCOMPARE(&Expression::compile(stored).text(), &first.text());
        QCOMPARE(Expression::cacheSize(), limits::MaxCompiledTexts);
        QVERIFY(&Expression::compile(QStringLiteral("0 + 1")).text() != &passing.text()); // dropped, made anew
        Expression::clearCache();
        QCOMPARE(Expression::cacheSize(), 0);
    }
};

QTEST_GUILESS_MAIN(TestExprEval)
#include "tst_expr_eval.moc"
