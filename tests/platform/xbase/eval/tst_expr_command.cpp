#include "expr_test_support.h"

#include "platform/xbase/eval/bar_clauses.h"
#include "platform/xbase/eval/command.h"
#include "platform/xbase/eval/expr_binding.h"
#include "platform/xbase/eval/expr_syntax_error.h"
#include "platform/xbase/eval/function_registry.h"
#include "platform/xbase/eval/vars.h"
#include "platform/xbase/session/cursor.h"
#include "platform/xbase/session/data_session.h"

#include <QtTest>

using namespace remit;

// Pasted text: the closed command grammar, refusals without effect, the assignment of a fee
// result, and expression text bound to the table engine (index keys, filters, LOCATE, validity,
// query fragments).
class TestExprCommand : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<DataSession> m_session;
    std::unique_ptr<Vars> m_vars;
    FunctionRegistry m_functions;
    int m_calls = 0;

    EvalContext context() { return EvalContext(m_session.get(), m_vars.get(), &m_functions); }

    // Rows: 1 "delta" 40 | 2 "Alpha" 5 | 3 "charlie" 30 | 4 "bravo" 20
    WorkArea &names()
    {
        WorkArea &a = m_session->createCursor(QStringLiteral("names"),
                                              Schema{Field::character(QStringLiteral("name"), 10),
                                                     Field::numeric(QStringLiteral("amount"), 8, 2),
                                                     Field::date(QStringLiteral("d"))});
        a.append({Value("delta"), Value(40.0, 2), Value(QDate(2024, 1, 4))});
        a.append({Value("Alpha"), Value(5.0, 2), Value(QDate())});
        a.append({Value("charlie"), Value(30.0, 2), Value(QDate(2024, 1, 2))});
        a.append({Value("bravo"), Value(20.0, 2), Value(QDate(2024, 1, 1))});
        a.goTop();
        return a;
    }

    static QList<qint64> walk(WorkArea &a)
    {
        QList<qint64> out;
        for (a.goTop(); !a.eof(); a.skip())
            out << a.recno();
        return out;
    }

private slots:
    void init()
    {
        m_session = std::make_unique<DataSession>();
        m_vars = std::make_unique<Vars>();
        m_functions = FunctionRegistry();
        m_calls = 0;
        m_functions.add(QStringLiteral("note"), 0, 2, [this](EvalContext &, const Args &a) {
            m_calls += a.size() ? a.integer(0) : 1;
            return Value(true);
        });
        m_vars->setPublic(QStringLiteral("pr06"), Value(0));
        m_vars->setPublic(QStringLiteral("y"), Value(5));
        m_vars->declareArray(QStringLiteral("arr"), 3);
    }

    void acceptedForms_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("check");
        QTest::addColumn<QString>("expected");
        QTest::newRow("assignment") << "x = 1+2"
                                    << "x"
                                    << "N:3";
        QTest::newRow("m. target") << "m.x = 'a'"
                                   << "x"
                                   << "C:a";
        QTest::newRow("comparison assigned") << "x = y = 5"
                                             << "x"
                                             << "L:.T.";
        QTest::newRow("store") << "STORE 5 TO a, m.b"
                               << "a + b"
                               << "N:10";
        QTest::newRow("array element") << "arr[2] = 7"
                                       << "arr[2]"
                                       << "N:7";
        QTest::newRow("array element, round brackets") << "arr(3) = 8"
                                                       << "arr[3]"
                                                       << "N:8";
        QTest::newRow("= call") << "=note(2)"
                                << "x"
                                << "E12";
        QTest::newRow("call alone") << "note()"
                                    << "x"
                                    << "E12";
        QTest::newRow("do with") << "DO note WITH 3"
                                 << "x"
                                 << "E12";
        QTest::newRow("fee result") << "pr06=12.3400"
                                    << "pr06"
                                    << "N:12.34";
    }

    void acceptedForms()
    {
        QFETCH(QString, command);
        QFETCH(QString, check);
        QFETCH(QString, expected);
        PrivateFrame procedure(*m_vars);
        EvalContext c = context();
        runCommand(c, command);
        QCOMPARE(test::outcome(check, c), expected);
        if (command.contains(QLatin1String("note")))
            QVERIFY(m_calls > 0);
    }

    // Anything outside the grammar is refused before any of it runs.
    void refusedWithoutEffect_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("two assignments") << "pr06 = 1 pr07 = 2";
        QTest::newRow("assignment then junk") << "pr06 = note(5), 1";
        QTest::newRow("statement separator") << "pr06 = note(5); x = 1";
        QTest::newRow("other command") << "DELETE FILE base\\v13.dbf";
        QTest::newRow("shell") << "RUN rm -rf /";
        QTest::newRow("macro") << "&lcCommand";
        QTest::newRow("bare name") << "pr06";
        QTest::newRow("bare value") << "note(5) + 1";
        QTest::newRow("form") << "DO FORM spr_trf";
        QTest::newRow("store into expression") << "STORE note(5) TO pr06 + 1";
        QTest::newRow("index with clause") << "INDEX ON name TAG n FOR note(5)";
        QTest::newRow("field assignment") << "names->name = 'x'";
        QTest::newRow("empty") << "   ";
    }

    void refusedWithoutEffect()
    {
        QFETCH(QString, command);
        names();
        EvalContext c = context();
        QVERIFY_THROWS_EXCEPTION(XbaseError, runCommand(c, command));
        QCOMPARE(m_calls, 0);
        QCOMPARE(m_vars->value(QStringLiteral("pr06")), Value(0));
        QVERIFY(!m_vars->exists(QStringLiteral("pr07")));
        QVERIFY(!m_vars->exists(QStringLiteral("x")));
        QCOMPARE(m_session->area(QStringLiteral("names")).source().tagNames(), QStringList());
    }

    // The target of a fee kind is a variable name and nothing more.
    // A menu row's clauses: the shortcut with its label, the disabling condition, the picture.
    void barClauses()
    {
        const BarClauses c = parseBarClauses(
            QStringLiteral("KEY ALT+F4, \"Alt+F4\" SKIP FOR oapp.User_Role <> \"A\" PICTURE \"bitmaps\\exit.bmp\""));
        QCOMPARE(c.key, QStringLiteral("ALT+F4"));
        QCOMPARE(c.keyLabel, QStringLiteral("\"Alt+F4\""));
        QVERIFY(c.skip);
        QCOMPARE(c.skipFor, QStringLiteral("oapp.User_Role <> \"A\""));
        QCOMPARE(c.picture, QStringLiteral("\"bitmaps\\exit.bmp\""));
        const BarClauses plain = parseBarClauses(QStringLiteral("skip key ctrl+1"));
        QVERIFY(plain.skip);
        QVERIFY(plain.skipFor.isEmpty());
        QCOMPARE(plain.key, QStringLiteral("CTRL+1"));
        QVERIFY(!parseBarClauses(QString()).skip);
        for (const char *bad :
             {"KEY", "COLOR SCHEME 3", "SKIP FOR", "PICTURE \"a\" PICTURE \"b\"", "KEY F1; DELETE FILE x"})
            QVERIFY_THROWS_EXCEPTION(XbaseError, parseBarClauses(QString::fromUtf8(bad)));
    }

    void assignToNamedTarget_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("name") << "pr06" << true;
        QTest::newRow("blanks and case") << "  PR06 " << true;
        QTest::newRow("m. prefix") << "m.pr06" << true;
        QTest::newRow("assignment") << "pr06=5" << false;
        QTest::newRow("expression") << "pr06 + note()" << false;
        QTest::newRow("call") << "note()" << false;
        QTest::newRow("member") << "oapp.x" << false;
        QTest::newRow("element") << "arr[1]" << false;
        QTest::newRow("empty") << "" << false;
    }

    void assignToNamedTarget()
    {
        QFETCH(QString, target);
        QFETCH(bool, accepted);
        EvalContext c = context();
        if (accepted) {
            assignToNamed(c, target, Value(12.34, 4));
            QCOMPARE(m_vars->value(QStringLiteral("pr06")), Value(12.34, 4));
        } else {
            QVERIFY_THROWS_EXCEPTION(XbaseError, assignToNamed(c, target, Value(12.34, 4)));
            QCOMPARE(m_vars->value(QStringLiteral("pr06")), Value(0));
            QCOMPARE(m_calls, 0);
        }
    }

    void indexOnBuildsTheTagInForce()
    {
        WorkArea &a = names();
        EvalContext c = context();
        runCommand(c, QStringLiteral("INDEX ON UPPER(name) TAG uname"));
        QCOMPARE(a.order().toLower(), QStringLiteral("uname"));
        QCOMPARE(walk(a), (QList<qint64>{2, 4, 3, 1}));
        runCommand(c, QStringLiteral("INDEX ON amount TAG amt DESCENDING"));
        QCOMPARE(walk(a), (QList<qint64>{1, 3, 4, 2}));
        // The keys the grid writes: an empty date counts as the empty key, a composite key joins texts.
        indexOn(c, a, QStringLiteral("DTOS(NVL(d, {}))+CAST(NVL(names.name, '') AS C(30))"), QStringLiteral("dn"));
        QCOMPARE(walk(a), (QList<qint64>{2, 4, 3, 1}));
        // A key that cannot be computed builds nothing.
        QVERIFY_THROWS_EXCEPTION(XbaseError, indexOn(c, a, QStringLiteral("nosuch + 1"), QStringLiteral("bad")));
        QVERIFY(!a.source().tagNames().contains(QStringLiteral("bad"), Qt::CaseInsensitive));
        QCOMPARE(a.order().toLower(), QStringLiteral("dn"));
    }

    void filterAndLocate()
    {
        WorkArea &a = names();
        EvalContext c = context();
        runCommand(c, QStringLiteral("SET FILTER TO amount >= 20 AND !\"x\"$name"));
        QCOMPARE(walk(a), (QList<qint64>{1, 3, 4}));
        runCommand(c, QStringLiteral("LOCATE FOR name = \"br\"")); // a prefix test, as outside queries
        QCOMPARE(a.recno(), 4);
        QVERIFY(a.found());
        runCommand(c, QStringLiteral("LOCATE FOR name = \"Alpha\"")); // filtered out
        QVERIFY(a.eof());
        runCommand(c, QStringLiteral("SET FILTER TO"));
        QCOMPARE(walk(a), (QList<qint64>{1, 2, 3, 4}));
        QVERIFY_THROWS_EXCEPTION(XbaseError, setFilter(c, a, QStringLiteral("amount + 1")));
        QVERIFY(!a.hasFilter());
    }

    // The grid's test of a typed filter: a logical expression over the cursor, or nothing.
    void validConditions_data()
    {
        QTest::addColumn<QString>("condition");
        QTest::addColumn<bool>("valid");
        QTest::newRow("comparison") << "amount > 1" << true;
        QTest::newRow("pattern") << "LIKE(\"*ИВ*\", UPPER(name))" << true;
        QTest::newRow("date parts") << "DAY(d) = 12 AND MONTH(d) = 5" << true;
        QTest::newRow("joined") << "amount > 1 AND LIKE(\"*A*\", UPPER(name))" << true;
        QTest::newRow("not logical") << "amount + 1" << false;
        QTest::newRow("unknown name") << "nosuch = 1" << false;
        QTest::newRow("broken") << "amount >" << false;
        QTest::newRow("blank inside a number") << "DAY(d) = 1 2" << false;
        QTest::newRow("wrong types") << "name > 1" << false;
    }

    void validConditions()
    {
        QFETCH(QString, condition);
        QFETCH(bool, valid);
        WorkArea &a = names();
        QCOMPARE(isValidCondition(condition, a, context()), valid);
    }

    // Query fragments compare texts padded with blanks; the same text as a filter is a prefix test.
    void queryFragments()
    {
        WorkArea &a = names();
        EvalContext c = context();
        auto sumWhere = [&](const QString &condition) {
            auto result = Query(m_session.get())
                              .from(a)
                              .where(compileRowCondition(condition, c))
                              .aggregate(Query::Aggregate::Sum, Field::numeric(QStringLiteral("total"), 12, 2, true),
                                         compileRowExpression(QStringLiteral("amount * 2"), c))
                              .into(QStringLiteral("q"));
            return result->read(1).at(0);
        };
        QCOMPARE(sumWhere(QStringLiteral("name = \"delta\"")).number(), 80.0);
        QVERIFY(sumWhere(QStringLiteral("name = \"del\"")).isNull()); // no row: padded, not a prefix
        QCOMPARE(sumWhere(QStringLiteral("names.amount > 10")).number(), 180.0);
        QVERIFY(locate(c, a, QStringLiteral("name = \"del\"")));
    }
};

QTEST_GUILESS_MAIN(TestExprCommand)
#include "tst_expr_command.moc"
