/*
 * Runs the shared procedures through the expression evaluator, so that registration, argument
 * conversion and default arguments are tested along with the results. The registry is filled once,
 * while the helper tables are built anew before each test and each data row. An expression goes
 * through eval(), which joins session, variables and registry in one context and returns the
 * result as text with a type letter. The last test leaves expressions aside and creates objects by
 * class name through ObjectFactory.
 */
#include "core/app/form_helpers.h"
#include "core/helper_tables.h"
#include "core/money/helper_procedures.h"
#include "support/scripted_prompter.h"

#include "platform/xbase/eval/expression.h"
#include "platform/xbase/eval/function_registry.h"
#include "platform/xbase/eval/vars.h"
#include "platform/xbase/limits.h"
#include "platform/xbase/xbase_error.h"

#include <QTest>

using namespace remit;
using remit::test::HelperTables;
using remit::test::ScriptedPrompter;

// The shared procedures called by name from expression text, as stored rows call them.
class TestHelperProcedures : public QObject {
    Q_OBJECT

    std::unique_ptr<HelperTables> t;
    // Stands in for the user: messages the procedures show are collected here, and init() clears
    // them.
    ScriptedPrompter prompter;
    // Read at the moment of a call, so a test changes the active window by assigning here.
    std::optional<ActiveWindow> active;
    FunctionRegistry registry;
    // Not reset by init(): a public variable stays for later tests unless the test releases it.
    Vars vars;

    QString eval(const QString &text)
    {
        EvalContext c(&t->session, &vars, &registry);
        // debugString() puts the type before the value (C:, N:, L:, D:), so a number returned as
        // text fails the comparison.
        return evaluateExpression(text, c).debugString();
    }

private slots:
    void initTestCase()
    {
        // The lambda captures this and reads active on each call; passing a copy would freeze the
        // window as it was at registration.
        registerHelperProcedures(registry, HelperServices{&prompter, [this] { return active; }});
    }
    void init()
    {
        // Qt Test calls init() before each data row as well, so a row that writes, such as
        // SetVarInc, starts again from newspis = 41.
        t = std::make_unique<HelperTables>();
        prompter.clear();
        t->add("v12",
               {{"v12__02", Value("newspis")},
                {"v12__04", Value("41")},
                {"v12__06", Value("N")},
                {"v12__09", Value("9999999999")}});
        // For type L the stored text is an expression. Comparing 'flag' with 'fl' holds because
        // the comparison ends with the shorter right-hand text.
        t->add("v12",
               {{"v12__02", Value("flag")}, {"v12__04", Value("v12__02 = 'fl' AND mflag")}, {"v12__06", Value("L")}});
        t->add("v11", {{"v11__01", Value(61)}, {"v11__02", Value(1)}, {"v11__04", Value("01001")}});
        // A mask of six places; '22003' in the check_maska row has five characters and is refused.
        t->add("v11", {{"v11__01", Value(60)}, {"v11__02", Value(112)}, {"v11__04", Value("######")}});
        // Four fixed digits and nine # places, 13 in all, which 3604123456789 fits.
        t->add("v11", {{"v11__01", Value(62)}, {"v11__02", Value(1)}, {"v11__03", Value("3604#########")}});
        t->add("v11", {{"v11__01", Value(52)}, {"v11__02", Value(3)}});
        // One currency row serves several procedures: p025 takes the word forms, v04_n the 0.01,
        // and v04_id goes from 933 to the id 1.
        t->add("v04",
               {{"v04__01", Value(1)},
                {"v04__02", Value(933)},
                {"v04__03", Value("BYN")},
                {"v04__07", Value("рубль")},
                {"v04__08", Value("рубля")},
                {"v04__09", Value("рублей")},
                {"v04__14", Value(0.01)}});
        t->add("v03", {{"v03__01", Value(1)}, {"v03__02", Value("153001795")}, {"v03__05", Value("AKBBBY2X")}});
        t->add("v01",
               {{"v01__01", Value(3)},
                {"v01__02", Value("222310")},
                {"v01__03", Value(112)},
                {"v01__06", Value("МОЛОДЕЧНО")}});
    }

    void byName_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QString>("result");
        QTest::newRow("check_unn") << "check_unn('123456783')"
                                   << "L:.T.";
        QTest::newRow("check_sch") << "check_sch('1234567890123454')"
                                   << "L:.T.";
        QTest::newRow("find_no") << "find_no('34152', 4)"
                                 << "C:\"5\"";
        // P031 and P030 get the same arguments and differ in direction: 12.345 goes up to 12.35
        // here and down to 12.34 in the next row.
        QTest::newRow("P031") << "P031(12.345, 0.01)"
                              << "N:12.35";
        QTest::newRow("P030") << "P030(12.345, 0.01)"
                              << "N:12.34";
        QTest::newRow("fun02") << "fun02(123456789, 3)"
                               << "C:\"789\"";
        QTest::newRow("fun02 default width") << "fun02('4711')"
                                             << "C:\"0000004711\"";
        QTest::newRow("p025") << "p025(2000)"
                              << "C:\"Две тысячи\"";
        QTest::newRow("p025 with a currency") << "p025(1.5, .F., .F., 933)"
                                              << "C:\"Один рубль 50 коп.\"";
        QTest::newRow("p025 line") << "p025(1234567, 2, 15)"
                                   << "C:\"двести тридцать\"";
        // Without a width the line has 30 places, and a short text is padded to that length.
        QTest::newRow("p025 line of the default width") << "LEN(p025(1, 1))"
                                                        << "N:30";
        // A width below 15 gives a message as the result; no error is raised.
        QTest::newRow("p_str_r narrow") << "p_str_r('abc', 1, 14)"
                                        << "C:\"p025: Ширина поля < 15\"";
        QTest::newRow("NumToStr") << "NumToStr(-1)"
                                  << "C:\"A-99999999999998.98\"";
        QTest::newRow("Revers") << "Revers(' я')"
                                << "C:\"я \"";
        QTest::newRow("Revers of a date") << "Revers({^2020-01-01})"
                                          << "C:\"  79799898\"";
        QTest::newRow("ModifyColor") << "ModifyColor(RGB(16, 32, 48), 1, 2)"
                                     << "N:33";
        QTest::newRow("StrCorrRus") << "StrCorrRus('OCA')"
                                    << "C:\"ОСА\"";
        // The outer quotes come from debugString(), the inner pair from FnToLg.
        QTest::newRow("FnToLg") << "FnToLg('a b')"
                                << "C:\"\"a b\"\"";
        QTest::newRow("is_digit") << "is_digit(' 0123 ')"
                                  << "L:.T.";
        // An empty note adds no bar, so the text comes back unchanged.
        QTest::newRow("mess_write") << "mess_write('ABC', '')"
                                    << "C:\"ABC\"";
        // The text ends at the first bar and later bars belong to the note, so part 2 of 'a|b|c'
        // is 'b|c'.
        QTest::newRow("mess_read note") << "mess_read('a|b|c', '', '', 2)"
                                        << "C:\"b|c\"";
        QTest::newRow("mess_read text") << "mess_read('a|b', '', '', 1)"
                                        << "C:\"a\"";
        QTest::newRow("mess_read alone") << "mess_read('a|b')"
                                         << "L:.T.";
        // The first five characters, the code, are kept and the text behind them is replaced.
        QTest::newRow("mess_change") << "mess_change('01001старый', 'новый', '')"
                                     << "C:\"01001новый\"";
        QTest::newRow("mess_lavit") << "mess_lavit('a|b')"
                                    << "C:\"a Служебная отметка:b\"";
        QTest::newRow("find_kp") << "find_kp('01001')"
                                 << "L:.T.";
        QTest::newRow("check_maska") << "check_maska(112, '22003')"
                                     << "L:.F.";
        QTest::newRow("is_budget") << "is_budget('3604123456789')"
                                   << "L:.T.";
        QTest::newRow("check_kateg") << "check_kateg(3)"
                                     << "L:.T.";
        // The stored name is in capitals, so the match must ignore case.
        QTest::newRow("check_np") << "check_np(112, 'Молодечно', '', '', 3)"
                                  << "N:3";
        QTest::newRow("v04_n") << "v04_n('BYN')"
                               << "N:0.01";
        QTest::newRow("v04_id") << "v04_id(933)"
                                << "N:1";
        // The bank is found by its v03__05, and the answer is the last three digits of 153001795.
        QTest::newRow("find_mfo") << "find_mfo('AKBBBY2X')"
                                  << "C:\"795\"";
        QTest::newRow("GetVar") << "GetVar('NewSpis ')"
                                << "N:41";
        QTest::newRow("SetVarInc") << "SetVarInc('newspis', 1)"
                                   << "N:42";
        // 41 + 1 is 42, above the upper bound 10, so the counter starts again at the lower bound
        // 1.
        QTest::newRow("SetVarInc bounds") << "SetVarInc('newspis', 1, 1, 10)"
                                          << "N:1";
        // init() adds no lastfile row, so this call also takes the path that creates one.
        QTest::newRow("SetVar") << "SetVar('lastfile', 2024010101)"
                                << "L:.T.";
        QTest::newRow("DeTrans") << "DeTrans('31.12.2015', 'D')"
                                 << "D:31.12.2015";
    }
    void byName()
    {
        QFETCH(QString, expression);
        QFETCH(QString, result);
        QCOMPARE(eval(expression), result);
    }

    // A logical parameter is an expression over v12's own row and the variables the caller sees.
    void logicalParameter()
    {
        // The frame holds mflag for this test and drops it when it goes out of scope, so later
        // tests do not see it.
        PrivateFrame frame(vars);
        frame.set("mflag", Value(true));
        QCOMPARE(eval("GetVar('flag')"), QString("L:.T."));
        frame.set("mflag", Value(false));
        QCOMPARE(eval("GetVar('flag')"), QString("L:.F."));
    }

    void setVarWithTheNameAlone()
    {
        vars.setPublic("newspis", Value(7));
        // With no second argument the value comes from the variable of the same name, so the
        // stored 41 becomes 7.
        QCOMPARE(eval("SetVar('newspis')"), QString("L:.T."));
        QCOMPARE(eval("GetVar('newspis')"), QString("N:7"));
    }

    void missingParameter()
    {
        QCOMPARE(eval("GetVar('nosuch')"), QString("C:\"\""));
        QCOMPARE(prompter.shown().size(), 1);
        QCOMPARE(prompter.shown().at(0).text, QStringLiteral("Переменная nosuch не определена в системе"));
    }

    void basePathFromTheGlobals()
    {
        vars.setPublic("mbasepath", Value("D:\\SHARED\\"));
        eval("find_kp('01001')");
        // Released before the comparison, because a failing QCOMPARE leaves the function and would
        // leave the path set for later tests.
        vars.releasePublic("mbasepath");
        QCOMPARE(t->opened, QStringList{"D:\\SHARED\\v11.dbf"});
    }

    void formIsObject()
    {
        active.reset();
        QCOMPARE(eval("FormIsObject()"), QString("L:.F."));
        active = ActiveWindow{"Form", "frmCurrency"};
        QCOMPARE(eval("FormIsObject()"), QString("L:.T."));
        // The name is compared without regard to case.
        QCOMPARE(eval("FormIsObject('FRMCURRENCY')"), QString("L:.T."));
        QCOMPARE(eval("FormIsObject('frmBank')"), QString("L:.F."));
        // An active window of another class is no form, even though something is active.
        active = ActiveWindow{"Toolbar", "tb"};
        QCOMPARE(eval("FormIsObject()"), QString("L:.F."));
    }

    // The procedures that build text keep the evaluator's one limit ("{L}" in the expressions).
    void textStopsAtTheLimit_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<qint64>("length"); // -1: the error for a text too long
        const qint64 limit = limits::MaxTextLength;
        QTest::newRow("fun02 at the limit") << "fun02('1', {L})" << limit;
        QTest::newRow("fun02 past it") << "fun02('1', {L} + 1)" << qint64(-1);
        // The bar between text and note takes one place: L/2 + 1 + (L/2 - 1) is exactly L.
        QTest::newRow("mess_write at the limit")
            << "mess_write(REPLICATE('a', {L} / 2), REPLICATE('b', {L} / 2 - 1))" << limit;
        QTest::newRow("mess_write past it")
            << "mess_write(REPLICATE('a', {L} / 2), REPLICATE('b', {L} / 2))" << qint64(-1);
        // The two added quotes count towards the limit, so the argument may have L - 2 characters.
        QTest::newRow("FnToLg at the limit") << "FnToLg(REPLICATE('a', {L} - 2))" << limit;
        QTest::newRow("FnToLg past it") << "FnToLg(REPLICATE('a', {L} - 1))" << qint64(-1);
    }
    void textStopsAtTheLimit()
    {
        QFETCH(QString, expression);
        QFETCH(qint64, length);
        expression.replace(QStringLiteral("{L}"), QString::number(limits::MaxTextLength));
        EvalContext c(&t->session, &vars, &registry);
        try {
            // Measures the text itself, as eval() would add the type letter and quotes. If a call
            // that should fail succeeds, its size cannot equal -1 and the row fails here.
            QCOMPARE(qint64(evaluateExpression(expression, c).text().size()), length);
        } catch (const XbaseError &e) {
            QCOMPARE(e.number(), int(XbaseError::StringTooLong));
            // Fails a row that expected a text but got the error.
            QCOMPARE(length, qint64(-1));
        }
    }

    void badCalls_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::newRow("bounds come in pairs") << "SetVarInc('newspis', 1, 1)";
        QTest::newRow("amount out of range") << "p025(-1)";
        QTest::newRow("month out of range") << "find_no('34152', 13)";
        QTest::newRow("text for NumToStr") << "NumToStr('12')";
        QTest::newRow("number for check_unn") << "check_unn(123456783)";
    }
    void badCalls()
    {
        QFETCH(QString, expression);
        QVERIFY_THROWS_EXCEPTION(XbaseError, eval(expression));
        // A refused call must leave the stored counter as it was.
        QCOMPARE(eval("GetVar('newspis')"), QString("N:41"));
    }

    void objectsByClassName()
    {
        ObjectFactory factory;
        factory.addClass("CTIMER", [](const QList<Value> &args) {
            auto o = std::make_shared<PropertyObject>("ctimer");
            // value(0) gives an empty Value when there are no arguments, which the later call
            // without a list relies on.
            o->addProperty("interval", args.value(0));
            return o;
        });
        QCOMPARE(ObjectFactory::split(" lib , cTimer"), (std::pair<QString, QString>{"LIB", "CTIMER"}));
        // A comma in the first place separates nothing: the library stays empty and the comma
        // stays in the class name.
        QCOMPARE(ObjectFactory::split(",cTimer"), (std::pair<QString, QString>{"", ",CTIMER"}));
        const XObjectPtr o = factory.NEWOBJ("classes\\tools, ctimer", {Value(500)});
        QCOMPARE(o->property("interval"), Value(500));
        QCOMPARE(factory.loadedLibraries(), QStringList{"CLASSES\\TOOLS"});
        // A library already loaded is not entered a second time, so the list keeps one name.
        factory.NEWOBJ("classes\\tools,ctimer");
        QCOMPARE(factory.loadedLibraries().size(), 1);
        QVERIFY_THROWS_EXCEPTION(XbaseError, factory.NEWOBJ("nosuch"));
    }
};

QTEST_GUILESS_MAIN(TestHelperProcedures)
#include "tst_helper_procedures.moc"
