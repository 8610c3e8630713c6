/*
 * Runs check_v29 over a fresh v29 table and looks at three effects: the returned verdict, the
 * boxes recorded by the fixture's prompter, and the public variable mran. The commands under test
 * assign to mran, so its final value tells whether a command ran and which one. Rules are written
 * first and then checked, because their row order decides the outcome. The last two tests go
 * beyond a single normal check, one into the silent mode and one into rules held in a cache while
 * the table changes.
 */
#include "transfer_fixture.h"

#include "transfers/reference_cache.h"
#include "transfers/validation_rules.h"

#include <QTest>

using namespace remit;
using namespace remit::test;

// The validation rules of v29: which rule decides, what it shows, what of its command runs.

namespace {

// All three members are source text that the check evaluates, so a literal message carries its own
// quotes: "'a'" shows a, while "42" yields a number.
struct Rule {
    QString condition, message, command;
};

} // namespace

// Lets the rule lists travel through the data table's columns. The macro specialises a Qt
// template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(QList<Rule>)

class TestValidationRules : public QObject {
    Q_OBJECT

    std::unique_ptr<TransferFixture> f;

    void writeRules(const QList<Rule> &rules)
    {
        for (const Rule &r : rules)
            f->add("v29",
                   {{"v29__02", Value(r.condition)}, {"v29__03", Value(r.message)}, {"v29__04", Value(r.command)}});
    }

private slots:
    // Qt Test calls this before each data row too, so no rule, box or mran value carries over.
    // With pr05 at zero, "pr05 <= 0" holds and "pr05 > 0" does not.
    void init()
    {
        f = std::make_unique<TransferFixture>();
        f->create(QStringLiteral("v29"));
        f->vars.setPublic("mran", Value(0));
        f->vars.setPublic("pr05", Value::currency(0));
    }

    void theFirstRuleThatHoldsDecides_data()
    {
        QTest::addColumn<QList<Rule>>("rules");
        QTest::addColumn<bool>("passes");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<int>("ran");
        const Rule setsMark{".T.", "'Сумма перевода должна быть больше нуля!'", "mran = 1"};
        QTest::newRow("no rules") << QList<Rule>{} << true << QStringList{} << 0;
        QTest::newRow("none holds") << QList<Rule>{{".F.", "'a'", "mran = 1"}, {"pr05 > 0", "'b'", ""}} << true
                                    << QStringList{} << 0;
        // The first rule is false and the second holds as 0 <= 0, so b is shown and mran becomes
        // 2. Going on to the third would add c and leave 3.
        QTest::newRow("the first that holds")
            << QList<Rule>{{".F.", "'a'", ""}, {"pr05 <= 0", "'b'", "mran = 2"}, {".T.", "'c'", "mran = 3"}} << false
            << QStringList{"b"} << 2;
        QTest::newRow("an empty condition holds")
            << QList<Rule>{{"", "'пустое условие'", ""}} << false << QStringList{"пустое условие"} << 0;
        // An unknown name and a currency added to a string both fail to evaluate. Each counts as
        // not holding, so the check passes instead of stopping.
        QTest::newRow("a failing condition does not")
            << QList<Rule>{{"nosuch > 1", "'x'", ""}, {"pr05 + 'x' > 0", "'y'", ""}} << true << QStringList{} << 0;
        QTest::newRow("a rule reading mcheck outside an import")
            << QList<Rule>{{"mcheck = 1", "'импорт'", ""}} << true << QStringList{} << 0;
        // The $ operator looks for its left text inside its right one, so the condition holds only
        // if v29__03 is read from the rule's own row.
        QTest::newRow("a rule reads its own row")
            << QList<Rule>{{"'больше' $ v29__03", "'Сумма должна быть больше нуля'", ""}} << false
            << QStringList{"Сумма должна быть больше нуля"} << 0;
        QTest::newRow("message and command")
            << QList<Rule>{setsMark} << false << QStringList{"Сумма перевода должна быть больше нуля!"} << 1;
        QTest::newRow("an empty message shows nothing and runs nothing")
            << QList<Rule>{{".T.", "", "mran = 1"}} << false << QStringList{} << 0;
        QTest::newRow("a failing message shows nothing and runs nothing")
            << QList<Rule>{{".T.", "nosuch + 1", "mran = 1"}} << false << QStringList{} << 0;
        // Unlike the empty and the failing message above, a value that evaluates but is no text
        // still lets the command run, so mran ends at 1.
        QTest::newRow("a number as message shows nothing but runs the command")
            << QList<Rule>{{".T.", "42", "mran = 1"}} << false << QStringList{} << 1;
        // The command's failure changes neither the verdict nor the message, both settled before
        // it.
        QTest::newRow("a failing command") << QList<Rule>{{".T.", "'сообщение'", "ThisForm.TxtSum.SetFocus()"}} << false
                                           << QStringList{"сообщение"} << 0;
    }
    void theFirstRuleThatHoldsDecides()
    {
        QFETCH(QList<Rule>, rules);
        QFETCH(bool, passes);
        QFETCH(QStringList, shown);
        QFETCH(int, ran);
        writeRules(rules);
        QCOMPARE(check_v29(f->env), passes);
        QCOMPARE(f->prompter.messages(), shown);
        for (const auto &box : f->prompter.shown())
            QCOMPARE(box.caption, QStringLiteral("Подготовка переводов"));
        QCOMPARE(f->vars.value("mran").number(), double(ran));
    }

    // Stored commands come from shared tables and from other installations' packages: only the
    // closed grammar runs, anything else is refused before any part of it does, and the refusal
    // is swallowed like any failing command.
    void commandsRunOnlyThroughTheClosedGrammar_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("two statements") << "mran = 1; mran = 2";
        QTest::newRow("a shell command") << "RUN rm -rf /";
        QTest::newRow("a file command") << "DELETE FILE BASE\\v20.dbf";
        QTest::newRow("a pasted expression") << "&mcmd";
        QTest::newRow("a setting") << "SET SAFETY OFF";
    }
    void commandsRunOnlyThroughTheClosedGrammar()
    {
        QFETCH(QString, command);
        // Gives the pasted expression something real to expand to: if &mcmd were carried out, mran
        // would end at 9 instead of 0.
        f->vars.setPublic("mcmd", Value("mran = 9"));
        writeRules({{".T.", "'отказ'", command}});
        QCOMPARE(check_v29(f->env), false);
        QCOMPARE(f->prompter.messages(), QStringList{"отказ"});
        QCOMPARE(f->vars.value("mran").number(), 0.0);
        QVERIFY(QFileInfo::exists(f->file("v29")));
    }

    // The silent check shows nothing and runs no command; it sees mcheckfull true, and the
    // caller's value is back afterwards. The normal check keeps the caller's value.
    void theSilentCheckIsAFullOne()
    {
        writeRules({{"mcheckfull .AND. pr05 <= 0", "'полная проверка'", "mran = 1"}});
        // The private value hides any public one while the frame lives. The normal check therefore
        // sees false and no rule holds, and the silent one, asked for by the argument 1, finds the
        // same rule holding.
        PrivateFrame import(f->vars);
        import.set("mcheckfull", Value(false));
        QVERIFY(check_v29(f->env));
        QVERIFY(!check_v29(f->env, 1));
        QVERIFY(f->prompter.messages().isEmpty());
        QCOMPARE(f->vars.value("mran").number(), 0.0);
        QCOMPARE(f->vars.value("mcheckfull").logical(), false);
    }

    // With the rules kept, another workstation's change counts at the next check.
    void keptRulesFollowTheirFile()
    {
        writeRules({{".F.", "'a'", ""}});
        ReferenceCache cache;
        f->env.cache = &cache;
        // This check passes on the .F. rule and gives the cache its chance to keep it. Without it
        // the later check would read the table for the first time and prove nothing.
        QVERIFY(check_v29(f->env));
        auto other = f->openShared("v29");
        // Records count from 1 and fields from 0, so this turns the only rule's condition from .F.
        // to .T. through a second handle.
        other->setValue(1, 0, Value(".T."));
        QVERIFY(!check_v29(f->env));
    }
};

QTEST_GUILESS_MAIN(TestValidationRules)
#include "tst_validation_rules.moc"
