/*
 * Evaluates conditions and amounts held as text, and prints a form template to a file, against a
 * small session rebuilt for each test. init() opens a one-row cursor, sets public variables and
 * registers the procedures; context() then hands these to the evaluator by pointer. Failures
 * inside an expression are expected to come back as false or numeric zero, never as an exception.
 * The printing tests work in a temporary directory and use a scripted prompter to see which
 * messages were shown.
 */
#include "core/money/stored_expressions.h"

#include "platform/os/paths.h"
#include "platform/xbase/eval/function_registry.h"
#include "platform/xbase/eval/vars.h"
#include "platform/xbase/session/data_session.h"
#include "platform/xbase/xbase_error.h"
#include "support/scripted_prompter.h"

#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>

using namespace remit;

// check_usl and check_sum with their exact results for empty text, errors and wrong types, and
// pechat with and without its template.
class TestStoredExpressions : public QObject {
    Q_OBJECT

private:
    // EvalContext is given plain pointers to these members, so a context must not be kept past the
    // init() that replaces them.
    std::unique_ptr<DataSession> m_session;
    std::unique_ptr<Vars> m_vars;
    FunctionRegistry m_functions;

    EvalContext context() { return EvalContext(m_session.get(), m_vars.get(), &m_functions); }

private slots:
    // Qt Test calls this before each test function and again before each data row, so changes to
    // variables or open cursors do not carry over.
    void init()
    {
        m_session = std::make_unique<DataSession>();
        m_vars = std::make_unique<Vars>();
        // Starts from an empty registry, so the procedures below are not added on top of those of
        // the previous row.
        m_functions = FunctionRegistry();
        registerStoredExpressionProcedures(m_functions);
        // Raises the error inside a called procedure, to show that it is absorbed just like an
        // error in the expression text itself.
        m_functions.add(QStringLiteral("failing"), 0, 0, [](EvalContext &, const Args &) -> Value {
            throw XbaseError(XbaseError::InvalidArgument, QStringLiteral("inside the procedure"));
        });
        // The tariff grid is selected; its field `pr20` stands beside the context variable of that name.
        WorkArea &grid = m_session->createCursor(
            QStringLiteral("v14"),
            Schema{Field::numeric(QStringLiteral("v14__07"), 6, 2), Field::character(QStringLiteral("pr20"), 3)});
        grid.append({Value(1.5, 2), Value("RUB")});
        // Puts the record pointer on the single row, so that field names in expressions have a
        // record to read: v14__07 is 1.5 and pr20 is RUB.
        grid.goTop();
        m_vars->setPublic(QStringLiteral("pr12"), Value(true));
        // Deliberately another value than the field pr20 has, so the result tells which of the two
        // was read.
        m_vars->setPublic(QStringLiteral("pr20"), Value("USD"));
        // Stored as currency, not as a plain number, because the amount tests check that the type
        // survives arithmetic.
        m_vars->setPublic(QStringLiteral("pr05"), Value::currencyFromDouble(1234.56));
    }

    void condition_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("expected");
        // No text means no condition, which counts as met. Otherwise nothing short of a logical
        // true will do.
        QTest::newRow("empty") << "" << true;
        QTest::newRow("blanks") << "   " << true;
        QTest::newRow("true") << ".T." << true;
        QTest::newRow("false") << ".F." << false;
        // There is no conversion to logical: a nonzero number, the letter T, a date and a null are
        // all false.
        QTest::newRow("number 1") << "1" << false;
        QTest::newRow("text") << "'T'" << false;
        QTest::newRow("date") << "{01.01.2024}" << false;
        QTest::newRow("null") << ".NULL." << false;
        // From here on the expression cannot be evaluated. The answer is false, so a misspelled
        // condition looks the same to the caller as one that is not met.
        QTest::newRow("syntax error") << "pr12 AND" << false;
        QTest::newRow("misspelled name") << "pr12x" << false;
        QTest::newRow("type mismatch") << "pr05 = 'a'" << false;
        QTest::newRow("procedure raises") << "failing()" << false;
        QTest::newRow("field before variable") << "pr20 = 'RUB'" << true;
        QTest::newRow("m. reaches the variable") << "m.pr20 = 'USD'" << true;
        // pr12 is true, the variable pr20 is USD and in the list, and 1234.56 lies between 100 and
        // 5000. Without the m. prefix the field's RUB would be tested and the result would be
        // false.
        QTest::newRow("tariff condition")
            << "pr12 AND INLIST(m.pr20,\"USD\",\"EUR\") AND BETWEEN(pr05,100,5000)" << true;
        // The inner calls go through the registry filled in init(). '' gives true, and '1'
        // evaluates to a number and gives false, which the ! turns round.
        QTest::newRow("nested check_usl") << "check_usl('') AND !check_usl('1')" << true;
    }

    void condition()
    {
        QFETCH(QString, text);
        QFETCH(bool, expected);
        EvalContext c = context();
        QCOMPARE(check_usl(c, text), expected);
    }

    void amount_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("type");
        QTest::addColumn<double>("expected");
        QTest::newRow("empty") << ""
                               << "N" << 0.0;
        QTest::newRow("blanks") << "   "
                                << "N" << 0.0;
        QTest::newRow("1.5 percent") << "1.5*1234.56/100"
                                     << "N" << 18.5184;
        // Currency times a number stays currency, type Y. The result 18.5184 has exactly four
        // decimals, so the currency scale loses nothing.
        QTest::newRow("1.5 percent of currency") << "pr05*1.5/100"
                                                 << "Y" << 18.5184;
        // check_sum does not round, so bringing the amount to a unit of money is left to the
        // caller.
        QTest::newRow("unrounded") << "2/3"
                                   << "N" << 2.0 / 3.0;
        // Text that looks like a number is not converted; a result that is not numeric becomes 0.
        QTest::newRow("text") << "'12'"
                              << "N" << 0.0;
        QTest::newRow("logical") << ".T."
                                 << "N" << 0.0;
        QTest::newRow("division by zero") << "1/0"
                                          << "N" << 0.0;
        QTest::newRow("misspelled name") << "pr05x*2"
                                         << "N" << 0.0;
        QTest::newRow("procedure raises") << "failing()"
                                          << "N" << 0.0;
        QTest::newRow("field") << "v14__07*10"
                               << "N" << 15.0;
    }

    void amount()
    {
        QFETCH(QString, text);
        QFETCH(QString, type);
        QFETCH(double, expected);
        EvalContext c = context();
        const Value v = check_sum(c, text);
        // The type is checked along with the number, because a zero standing for an error must
        // still be numeric and not null or logical.
        QCOMPARE(QString(QChar::fromLatin1(v.typeLetter())), type);
        QCOMPARE(v.number(), expected);
    }

    // A caller's local is not visible to a stored condition: only what it declared private is.
    void callersLocalIsNotSeen()
    {
        Locals locals;
        locals.set(QStringLiteral("lnLimit"), Value(10));
        EvalContext c = context(); // check_usl gets the context without the caller's locals
        // The name is unknown to the evaluator, so this is the error case giving false, not a
        // comparison that failed.
        QVERIFY(!check_usl(c, QStringLiteral("lnLimit > 5")));
        PrivateFrame frame(*m_vars);
        // The context made earlier sees the new variable, since it points to the same Vars. Now 10
        // > 5 is evaluated and gives true.
        frame.set(QStringLiteral("lnLimit"), Value(10));
        QVERIFY(check_usl(c, QStringLiteral("lnLimit > 5")));
    }

    void pechatAppendsTheTemplate()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("FORMS")));
        QStringEncoder to1251("windows-1251");
        // The QByteArray type is needed: encode() returns a proxy object that does its work on
        // conversion, and auto would keep the proxy.
        const QByteArray templateBytes = to1251.encode(QStringLiteral("Квитанция №1\r\n"));
        // Lower case on disk but asked for below as FORMS\KVIT.TXT, so Paths has to resolve both
        // the backslash and the case on file systems that tell cases apart.
        QFile t(dir.filePath(QStringLiteral("FORMS/kvit.txt")));
        QVERIFY(t.open(QIODevice::WriteOnly));
        t.write(templateBytes);
        t.close();
        QFile existing(dir.filePath(QStringLiteral("out.txt")));
        QVERIFY(existing.open(QIODevice::WriteOnly));
        // Earlier content shows whether the output is appended to or overwritten.
        existing.write("abc");
        existing.close();

        const Paths paths(dir.path());
        test::ScriptedPrompter prompter;
        // Selects a known area first, so that the later check can tell that pechat puts the
        // selection back.
        m_session->select(QStringLiteral("v14"));
        pechat(*m_session, paths, prompter, QStringLiteral("FORMS\\KVIT.TXT"), QStringLiteral("out.txt"));
        QVERIFY(existing.open(QIODevice::ReadOnly));
        QCOMPARE(existing.readAll(), QByteArray("abc") + templateBytes);
        existing.close();
        QVERIFY(prompter.shown().isEmpty());
        QVERIFY(!m_session->isUsed(QStringLiteral("frmemo"))); // its own cursor is closed again
        QCOMPARE(m_session->selected()->alias(), QStringLiteral("v14"));

        // An open frmemo is reused and stays open with the template's text.
        m_session->createCursor(QStringLiteral("frmemo"), Schema{Field::memo(QStringLiteral("txt"))}, false)
            .appendBlank();
        pechat(*m_session, paths, prompter, QStringLiteral("FORMS\\kvit.txt"), QStringLiteral("out.txt"));
        QVERIFY(m_session->isUsed(QStringLiteral("frmemo")));
        // The memo holds decoded text while the output file holds windows-1251 bytes, so both
        // sides of the conversion are checked.
        QCOMPARE(m_session->area(QStringLiteral("frmemo")).value(QStringLiteral("txt")).text(),
                 QStringLiteral("Квитанция №1\r\n"));
        QCOMPARE(m_session->selected()->alias(), QStringLiteral("v14"));
        QVERIFY(existing.open(QIODevice::ReadOnly));
        QCOMPARE(existing.readAll(), QByteArray("abc") + templateBytes + templateBytes);
    }

    void pechatWithoutTemplate()
    {
        QTemporaryDir dir;
        const Paths paths(dir.path());
        test::ScriptedPrompter prompter;
        QFile existing(dir.filePath(QStringLiteral("old.txt")));
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.write("keep");
        existing.close();

        // A missing template is reported by one message quoting the name as asked for, and the
        // output already there is left unchanged.
        pechat(*m_session, paths, prompter, QStringLiteral("nosuch.txt"), QStringLiteral("old.txt"));
        QVERIFY(existing.open(QIODevice::ReadOnly));
        QCOMPARE(existing.readAll(), QByteArray("keep"));
        QCOMPARE(prompter.shown().size(), 1);
        QCOMPARE(prompter.shown().at(0).kind, QStringLiteral("wait"));
        QCOMPARE(prompter.shown().at(0).text, QStringLiteral("Форма nosuch.txt не описана"));

        // When the output does not exist either, an empty file is still created, so code that
        // opens it afterwards finds one.
        pechat(*m_session, paths, prompter, QStringLiteral("nosuch.txt"), QStringLiteral("new.txt"));
        QFileInfo created(dir.filePath(QStringLiteral("new.txt")));
        QVERIFY(created.exists());
        QCOMPARE(created.size(), 0);
    }
};

QTEST_GUILESS_MAIN(TestStoredExpressions)
#include "tst_stored_expressions.moc"
