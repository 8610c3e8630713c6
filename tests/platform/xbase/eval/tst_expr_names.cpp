/*
 * Evaluates short expression and command texts and compares each outcome, written as one string,
 * with the expected one. A type letter and a value stand for a result, as in "N:3", and E with a
 * number for an error. Before each test the fixture builds a new session, variable store and
 * function registry, and the contexts made for evaluation only point at these three, so what a
 * test changes in them shows in its next evaluation. Two cursors and one public variable form the
 * common ground; tests that need locals or an application object set them on a context of their
 * own.
 */
#include "expr_test_support.h"

#include "platform/xbase/eval/command.h"
#include "platform/xbase/eval/function_registry.h"
#include "platform/xbase/eval/vars.h"
#include "platform/xbase/eval/xobject.h"
#include "platform/xbase/session/cursor.h"
#include "platform/xbase/session/data_session.h"

#include <QtTest>

using namespace remit;

// Which value a name reaches: the selected area's fields before any variable, the m. prefix,
// other areas by alias, the innermost private, the procedure's locals (only for pasted text), the
// application object, and the functions and procedures of the registry.
class TestExprNames : public QObject {
    Q_OBJECT

private:
    // A context holds bare pointers to these three, so one made before init() replaces the session
    // and variables must not be used afterwards.
    std::unique_ptr<DataSession> m_session;
    std::unique_ptr<Vars> m_vars;
    FunctionRegistry m_functions;

    // Locals and the application object stay unset here. A test that needs them sets them on the
    // returned context and calls test::outcome itself instead of eval().
    EvalContext context() { return EvalContext(m_session.get(), m_vars.get(), &m_functions); }
    // Every call gets a context of its own, so nothing set on one context leaks into the next
    // text; only the session, variables and registry carry state from call to call.
    QString eval(const QString &text)
    {
        EvalContext c = context();
        return test::outcome(text, c);
    }

private slots:
    // Qt Test runs this before each test function, so variables, cursors and procedures left by
    // one test never reach the next.
    void init()
    {
        m_session = std::make_unique<DataSession>();
        m_vars = std::make_unique<Vars>();
        m_functions = FunctionRegistry();
        // The fee kinds: a field named like a context variable, to see which one wins.
        WorkArea &kinds = m_session->createCursor(
            QStringLiteral("v13"),
            Schema{Field::character(QStringLiteral("v13__04"), 40), Field::currency(QStringLiteral("pr05"))});
        kinds.append({Value("pr12"), Value::currencyFromDouble(100)});
        kinds.append({Value("pr13"), Value::currencyFromDouble(200)});
        // The tests count on v13 standing at its first row, pr12 with 100, when they start.
        kinds.goTop();
        // The last argument, false, leaves v13 selected. With v14 selected, a bare pr05 would
        // reach the variable and not the field.
        WorkArea &grid = m_session->createCursor(
            QStringLiteral("v14"),
            Schema{Field::numeric(QStringLiteral("v14__07"), 6, 2), Field::character(QStringLiteral("code"), 3)},
            false);
        grid.append({Value(1.5, 2), Value("USD")});
        grid.goTop();
        // It shares its name with the field in v13 but holds 999 instead of 100 or 200, so the
        // result tells which of them was read.
        m_vars->setPublic(QStringLiteral("pr05"), Value::currencyFromDouble(999));
    }

    void fieldBeforeVariable()
    {
        QCOMPARE(eval("pr05"), QStringLiteral("Y:100"));
        // Both spellings of the prefix, m. and M->, skip the fields and go straight to the
        // variable.
        QCOMPARE(eval("m.pr05"), QStringLiteral("Y:999"));
        QCOMPARE(eval("M->pr05"), QStringLiteral("Y:999"));
        m_session->select(QStringLiteral("v14"));
        QCOMPARE(eval("pr05"), QStringLiteral("Y:999")); // no such field there
        QCOMPARE(eval("v14__07*2"), QStringLiteral("N:3"));
    }

    void otherAreasByAlias()
    {
        QCOMPARE(eval("v14.v14__07"), QStringLiteral("N:1.5"));
        QCOMPARE(eval("V14->CODE"), QStringLiteral("C:USD"));
        QCOMPARE(eval("ALLTRIM(v13.v13__04)"), QStringLiteral("C:pr12"));
        // Moves v13 without selecting it anew; the alias reads the row its area stands on now, so
        // the second reading gives pr13.
        m_session->area(QStringLiteral("v13")).skip();
        QCOMPARE(eval("ALLTRIM(v13.v13__04)"), QStringLiteral("C:pr13"));
        // An unknown alias and an unknown field in a known alias are told apart: error 13 for the
        // first, 47 for the second.
        QCOMPARE(eval("nosuch.field"), QStringLiteral("E13"));
        QCOMPARE(eval("v14.nosuch"), QStringLiteral("E47"));
    }

    // The same compiled text against layouts with the field in other places, and against a cursor
    // made anew under the same alias, reads the right column each time.
    void fieldPlacesAreLookedUpPerLayout()
    {
        const QString text = QStringLiteral("code");
        // The field code is the second column in v14 and in the first "other", and the only column
        // in the second "other". A place remembered from an earlier layout would then point past
        // the row's end.
        m_session->select(QStringLiteral("v14"));
        QCOMPARE(eval(text), QStringLiteral("C:USD"));
        WorkArea &other = m_session->createCursor(
            QStringLiteral("other"),
            Schema{Field::character(QStringLiteral("x"), 2), Field::character(QStringLiteral("code"), 3)});
        other.append({Value("zz"), Value("EUR")});
        other.goTop();
        QCOMPARE(eval(text), QStringLiteral("C:EUR"));
        m_session->close(QStringLiteral("other"));
        WorkArea &again =
            m_session->createCursor(QStringLiteral("other"), Schema{Field::character(QStringLiteral("code"), 3)});
        again.append({Value("BYN")});
        again.goTop();
        QCOMPARE(eval(text), QStringLiteral("C:BYN"));
        m_vars->setPublic(QStringLiteral("code"), Value("var"));
        m_session->close(QStringLiteral("other"));
        // This layout has no code field, so the same text must fall through to the variable; a
        // remembered field place would hide it.
        m_session->createCursor(QStringLiteral("other"), Schema{Field::character(QStringLiteral("name"), 3)});
        QCOMPARE(eval(text), QStringLiteral("C:var"));
    }

    void innermostPrivateWins()
    {
        m_vars->setPublic(QStringLiteral("x"), Value(1));
        {
            // A frame ends with its C++ scope, and its privates go with it. The braces therefore
            // act as procedure returns: x reads 3 inside, then 2, and 1 once the outer frame has
            // gone.
            PrivateFrame outer(*m_vars);
            outer.set(QStringLiteral("x"), Value(2));
            {
                PrivateFrame inner(*m_vars);
                // Set as X and read as x: names ignore case, so this hides the outer value and
                // does not make a second variable.
                inner.set(QStringLiteral("X"), Value(3));
                QCOMPARE(eval("x"), QStringLiteral("N:3"));
            }
            QCOMPARE(eval("x"), QStringLiteral("N:2"));
            {
                // Declared but not yet assigned: the caller's x is hidden, and reading fails.
                PrivateFrame inner(*m_vars, {QStringLiteral("x")});
                QCOMPARE(eval("x"), QStringLiteral("E12"));
                // TYPE answers U for such a variable instead of passing on error 12.
                QCOMPARE(eval("TYPE(\"x\")"), QStringLiteral("C:U"));
            }
            QCOMPARE(eval("x"), QStringLiteral("N:2"));
        }
        QCOMPARE(eval("x"), QStringLiteral("N:1"));
    }

    // A variable that pasted text assigns without a declaration belongs to the procedure running it.
    void undeclaredAssignmentIsPrivateToItsFrame()
    {
        {
            PrivateFrame procedure(*m_vars);
            EvalContext c = context();
            // No newvar exists yet, so the assignment creates it in the innermost frame, which is
            // procedure.
            runCommand(c, QStringLiteral("newvar = 5"));
            {
                PrivateFrame callee(*m_vars);
                QCOMPARE(eval("newvar"), QStringLiteral("N:5")); // callees see it
                runCommand(c, QStringLiteral("newvar = 6"));     // and assign the visible one
            }
            // The callee's frame has ended, yet 6 stays: its assignment changed the variable in
            // the caller's frame and made none of its own.
            QCOMPARE(eval("newvar"), QStringLiteral("N:6"));
        }
        QVERIFY(!m_vars->exists(QStringLiteral("newvar")));
    }

    // A stored expression never sees the caller's locals; text pasted into the caller's statement does.
    void callerLocalsOnlyForPastedText()
    {
        Locals locals;
        locals.set(QStringLiteral("lcSum"), Value(5));
        EvalContext stored = context();
        QCOMPARE(test::outcome(QStringLiteral("lcSum + 1"), stored), QStringLiteral("E12"));
        EvalContext pasted = context();
        // The context borrows the locals by pointer, so the command below changes this very
        // object: 5 * 10 leaves 50 in it, and no variable of that name appears in m_vars.
        pasted.locals = &locals;
        QCOMPARE(test::outcome(QStringLiteral("lcSum + 1"), pasted), QStringLiteral("N:6"));
        QCOMPARE(test::outcome(QStringLiteral("pr05"), pasted), QStringLiteral("Y:100")); // fields still first
        runCommand(pasted, QStringLiteral("lcSum = lcSum * 10"));
        QCOMPARE(locals.value(QStringLiteral("lcsum")), Value(50));
        QVERIFY(!m_vars->exists(QStringLiteral("lcSum")));
    }

    // The object is reached by the name oapp in any case. Its properties, nested objects and
    // methods are then found by name, also in any case, and can be read, called and assigned from
    // text.
    void applicationObject()
    {
        auto app = std::make_shared<PropertyObject>(QStringLiteral("CSFW"));
        app->addProperty(QStringLiteral("User_Role"), Value("A"));
        auto station = std::make_shared<PropertyObject>();
        station->addProperty(QStringLiteral("Code"), Value(7));
        app->addObject(QStringLiteral("Station"), station);
        QStringList shown;
        // The method keeps a reference to shown, so the list has to outlive every call made
        // through app.
        app->addMethod(QStringLiteral("ErrMessage"), [&shown](EvalContext &, const QList<Value> &args) {
            shown << args.value(0).text();
            return Value(true);
        });
        EvalContext c = context();
        c.app = app;
        QCOMPARE(test::outcome(QStringLiteral("oapp.User_Role = \"A\""), c), QStringLiteral("L:.T."));
        QCOMPARE(test::outcome(QStringLiteral("OAPP.station.code + 1"), c), QStringLiteral("N:8"));
        QCOMPARE(test::outcome(QStringLiteral("oapp.ErrMessage(\"Ошибка\")"), c), QStringLiteral("L:.T."));
        QCOMPARE(shown, QStringList{QStringLiteral("Ошибка")});
        QCOMPARE(test::outcome(QStringLiteral("VARTYPE(oapp)"), c), QStringLiteral("C:O"));
        QCOMPARE(test::outcome(QStringLiteral("TYPE(\"oapp.Station\")"), c), QStringLiteral("C:O"));
        // An unknown member gives error 1734; the object used as a number gives 107.
        QCOMPARE(test::outcome(QStringLiteral("oapp.NoSuch"), c), QStringLiteral("E1734"));
        QCOMPARE(test::outcome(QStringLiteral("oapp + 1"), c), QStringLiteral("E107"));
        runCommand(c, QStringLiteral("oapp.User_Role = \"U\""));
        QCOMPARE(app->property(QStringLiteral("user_role")), Value("U"));
    }

    void registeredProcedures()
    {
        // A procedure reads the caller's privates through the context it is given.
        m_functions.add(QStringLiteral("fun02"), 1, 1, [](EvalContext &c, const Args &a) {
            return Value(a.number(0) + c.vars->value(QStringLiteral("mTekRes")).number(), 2);
        });
        PrivateFrame frame(*m_vars);
        frame.set(QStringLiteral("mTekRes"), Value(10));
        QCOMPARE(eval("FUN02(2.5)"), QStringLiteral("N:12.5"));
        QCOMPARE(eval("fun02()"), QStringLiteral("E1229"));

        // A text compiled before its procedure was registered finds it once it is.
        QCOMPARE(eval("P031(1.234, 0.01)"), QStringLiteral("E1"));
        // Rounds the first argument to a multiple of the second: 1.234 / 0.01 is 123.4, which
        // rounds to 123, and 123 * 0.01 gives 1.23.
        m_functions.add(QStringLiteral("P031"), 2, 2, [](EvalContext &, const Args &a) {
            return Value(roundHalfAway(a.number(0) / a.number(1), 0) * a.number(1), 2);
        });
        QCOMPARE(eval("P031(1.234, 0.01)"), QStringLiteral("N:1.23"));
        // Without a registry the name is unknown again, although the same text has just run with
        // one: what was found is not kept with the text.
        EvalContext builtinsOnly(m_session.get(), m_vars.get());
        QCOMPARE(test::outcome(QStringLiteral("P031(1.234, 0.01)"), builtinsOnly), QStringLiteral("E1"));
    }

    void tableFunctions()
    {
        QCOMPARE(eval("RECNO()"), QStringLiteral("N:1"));
        QCOMPARE(eval("RECCOUNT(\"v13\")"), QStringLiteral("N:2"));
        QCOMPARE(eval("ALIAS()"), QStringLiteral("C:V13"));
        QCOMPARE(eval("FIELD(2)"), QStringLiteral("C:PR05"));
        QCOMPARE(eval("USED(\"v14\") AND !USED(\"nosuch\")"), QStringLiteral("L:.T."));
        QCOMPARE(eval("EOF() OR BOF(\"v14\")"), QStringLiteral("L:.F."));
        QCOMPARE(eval("RECNO(\"nosuch\")"), QStringLiteral("E13"));
        // From the last of the two rows one more skip goes past the end. RECNO() then gives the
        // row count plus one, 3, and fields read as blank.
        m_session->area(QStringLiteral("v13")).goBottom();
        m_session->area(QStringLiteral("v13")).skip();
        QCOMPARE(eval("EOF()"), QStringLiteral("L:.T."));
        QCOMPARE(eval("RECNO()"), QStringLiteral("N:3"));
        QCOMPARE(eval("EMPTY(v13__04)"), QStringLiteral("L:.T.")); // blank values at the end
    }
};

// Supplies main() with a core application only, so the test runs without a display.
QTEST_GUILESS_MAIN(TestExprNames)
#include "tst_expr_names.moc"
