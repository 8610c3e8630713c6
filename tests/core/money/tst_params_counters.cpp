/*
 * Tests the parameters table v12: counters stepped by SetVarInc, values read by GetVar and written
 * by SetVar, and the text conversion DeTrans underneath. Each test starts from tables that init()
 * fills, and each call gets a new ParamsAccess from access(). Results are checked twice where it
 * matters, once as the return value and once through row() and stored(), which read the table
 * without the code under test. Further tests cover refused locks, a missing table and the caller's
 * selected area, which must come back even after an error.
 */
#include "core/helper_tables.h"
#include "core/money/check_digits.h"
#include "core/money/params_counters.h"
#include "support/scripted_prompter.h"

#include "platform/xbase/session/work_area.h"

#include <QTest>

using namespace remit;
using remit::test::HelperTables;
using remit::test::ScriptedPrompter;

Q_DECLARE_METATYPE(remit::Value)

namespace {

// The parameters table as another workstation holding every lock would leave it: reads and writes
// go through, locks are refused.
class LockedElsewhere : public RecordSource {
public:
    // Shares the rows with the test, so a write made despite a refused lock would show up in the
    // table the test reads afterwards.
    explicit LockedElsewhere(std::shared_ptr<Cursor> rows) : m_rows(std::move(rows)) {}
    QString name() const override { return m_rows->name(); }
    const Schema &schema() const override { return m_rows->schema(); }
    qint64 recordCount() const override { return m_rows->recordCount(); }
    Record read(qint64 recno) const override { return m_rows->read(recno); }
    bool isDeleted(qint64 recno) const override { return m_rows->isDeleted(recno); }
    qint64 append(const Record &values) override { return m_rows->append(values); }
    // Writes are passed on without a lock check; keeping to the locks is left to the code under
    // test.
    void write(qint64 recno, const Record &values) override { m_rows->write(recno, values); }
    void setValue(qint64 recno, int field, const Value &value) override { m_rows->setValue(recno, field, value); }
    void setDeleted(qint64 recno, bool deleted) override { m_rows->setDeleted(recno, deleted); }
    // No tags are offered, so a parameter has to be found without an index.
    QStringList tagNames() const override { return {}; }
    Order *tag(const QString &) override { return nullptr; }
    Order *addTag(const QString &, KeyFunction, bool) override { return nullptr; }
    void removeTag(const QString &) override {}
    bool lockRecord(qint64) override { return false; }
    bool lockFile() override { return false; }
    void unlock() override {}
    bool isRecordLocked(qint64) const override { return false; }
    bool isFileLocked() const override { return false; }

private:
    std::shared_ptr<Cursor> m_rows;
};

} // namespace

class TestParamsCounters : public QObject {
    Q_OBJECT

    std::unique_ptr<HelperTables> t;
    ScriptedPrompter prompter;
    // The texts handed to the evaluator, in order of the calls; a test can tell from it that just
    // the logical parameter was evaluated.
    QStringList evaluated;

    ParamsAccess access()
    {
        // The evaluator is left empty here and set below; it captures this, so the access must not
        // outlive the test object.
        ParamsAccess a{t->access(), &prompter, {}};
        a.evaluate = [this](const QString &text) {
            evaluated << text;
            // The expression sees the parameter's own row in the selected area.
            WorkArea *area = t->session.selected();
            // True just when the selected area stands on the flag row. If GetVar evaluated before
            // selecting and positioning its area, the flag would read as false.
            const bool own = area && area->value("v12__02").text().trimmed() == u"flag";
            return Value(text.trimmed() == u".T." && own);
        };
        return a;
    }
    // The defaults describe a counter: a number with a picture of ten places.
    void param(const QString &name, const QString &value, const QString &type = "N",
               const QString &picture = "9999999999")
    {
        t->add("v12",
               {{"v12__02", Value(name)},
                {"v12__04", Value(value)},
                {"v12__06", Value(type)},
                {"v12__09", Value(picture)}});
    }
    // The row of a name, read straight from the table.
    Record row(const QString &name)
    {
        const std::shared_ptr<Cursor> v12 = t->table("v12");
        for (qint64 r = 1; r <= v12->recordCount(); ++r) {
            // Fields count from 0, so at(1) is v12__02. The whole trimmed name must match, in the
            // case given, so callers pass it in small letters.
            if (v12->read(r).at(1).text().trimmed() == name)
                return v12->read(r);
        }
        // An empty record means that no row has the name; stored() then gives an empty text, as
        // value(3) tolerates a missing field.
        return {};
    }
    QString stored(const QString &name) { return row(name).value(3).text().trimmed(); }

private slots:
    void init()
    {
        t = std::make_unique<HelperTables>();
        prompter.clear();
        evaluated.clear();
        // The picture has a single place, so a longer text is cut when it is stored.
        param("kontrolraz", "5", "C", "9");
        param("newspis", "0");
        param("newperev", "0");
        param("lastfile", "2024010101");
        param("bigone", "9999");
        param("lowered", "700");
        // An empty stored text, for the case where a counter has no number yet.
        param("blank", "");
        param("since", "31.12.2015", "D", "");
        param("flag", ".T.", "L", "");
    }

    void advancesWithinBounds_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("step");
        QTest::addColumn<bool>("withBounds");
        QTest::addColumn<double>("min");
        QTest::addColumn<double>("max");
        QTest::addColumn<double>("result");
        // 9999 + 1 is 10000, above the upper bound, so the counter goes back to 1.
        QTest::newRow("wraps at the upper bound") << "bigone" << 1.0 << true << 1.0 << 9999.0 << 1.0;
        QTest::newRow("reset counter, bound 1") << "newperev" << 1.0 << true << 1.0 << 9999.0 << 1.0;
        // 0 + 1 is 1, below the lower bound, so the result is raised to 100.
        QTest::newRow("reset counter, bound 100") << "newperev" << 1.0 << true << 100.0 << 9999.0 << 100.0;
        // 700 + 1 is 701. It lies above the new bound 500 and wraps to 1; it is not cut to 500.
        QTest::newRow("above a lowered upper bound") << "lowered" << 1.0 << true << 1.0 << 500.0 << 1.0;
        QTest::newRow("without bounds it grows") << "bigone" << 1.0 << false << 0.0 << 0.0 << 10000.0;
        QTest::newRow("blank counts as 0") << "blank" << 3.0 << false << 0.0 << 0.0 << 3.0;
        QTest::newRow("name in another case, blanks") << " NewSpis " << 2.0 << false << 0.0 << 0.0 << 2.0;
        QTest::newRow("missing name gets the step") << "newkvit" << 7.0 << false << 0.0 << 0.0 << 7.0;
        // A new row obeys the bounds as well: the step 7 lies below 10, so the counter starts at
        // 10.
        QTest::newRow("missing name, step outside the bounds") << "newkvit" << 7.0 << true << 10.0 << 99.0 << 10.0;
    }
    void advancesWithinBounds()
    {
        QFETCH(QString, name);
        QFETCH(double, step);
        QFETCH(bool, withBounds);
        QFETCH(double, min);
        QFETCH(double, max);
        QFETCH(double, result);
        // Stays empty for rows without bounds, which differs from bounds of 0 and 0: the counter
        // then has no limit.
        std::optional<CounterBounds> bounds;
        if (withBounds)
            bounds = CounterBounds{min, max};
        QCOMPARE(SetVarInc(access(), name, step, bounds), result);
        // The number returned must also be the one stored, as plain digits without an exponent or
        // decimals.
        QCOMPARE(stored(name.trimmed().toLower()), QString::number(result, 'f', 0));
    }

    void newCounterRow()
    {
        const qint64 before = t->table("v12")->recordCount();
        // Blanks and capitals in the name are dropped before the row is made, which is why
        // row("newkvit") finds it.
        QCOMPARE(SetVarInc(access(), "  NewKvit", 1), 1.0);
        QCOMPARE(t->table("v12")->recordCount(), before + 1);
        const Record r = row("newkvit");
        QCOMPARE(r.at(1).text().trimmed(), QString("newkvit"));
        QCOMPARE(r.at(3).text().trimmed(), QString("1"));
        QCOMPARE(r.at(4).text(), QString("L"));
        QCOMPARE(r.at(5).text(), QString("N"));
        // A row created by a call gets no picture, so later numbers are not held to a width.
        QCOMPARE(r.at(8).text().trimmed(), QString());
        // The next call finds the row it made.
        QCOMPARE(SetVarInc(access(), "newkvit", 1), 2.0);
        QCOMPARE(t->table("v12")->recordCount(), before + 1);
    }

    void prefixIsNoMatch()
    {
        // A prefix comparison would take newperev for newper and also return 0 + 1 = 1. The return
        // value alone cannot show that; the unchanged newperev below does.
        QCOMPARE(SetVarInc(access(), "newper", 1), 1.0);
        QCOMPARE(stored("newperev"), QString("0"));
        QCOMPARE(GetVar(access(), "newperev").number(), 0.0);
    }

    void readsByType()
    {
        const Value n = GetVar(access(), "lastfile");
        // The type is checked apart from the number, since the table holds text and GetVar has to
        // convert it.
        QCOMPARE(n.type(), Value::Type::Number);
        QCOMPARE(n.number(), 2024010101.0);
        QCOMPARE(GetVar(access(), "NewSpis ").number(), 0.0);
        QCOMPARE(GetVar(access(), "since"), Value(QDate(2015, 12, 31)));
        QCOMPARE(GetVar(access(), "kontrolraz"), Value("5"));
        QCOMPARE(GetVar(access(), "flag"), Value(true));
        // Number, date and text rows never reach the evaluator.
        QCOMPARE(evaluated, QStringList{".T."});
        QVERIFY(prompter.shown().isEmpty());
    }

    void missingParameterWaitsAndGivesEmptyText()
    {
        // The result is an empty text and not an error, so the caller carries on after the
        // message. The message shows the name trimmed and in small letters.
        QCOMPARE(GetVar(access(), " NoSuch "), Value(QString()));
        QCOMPARE(prompter.shown().size(), 1);
        QCOMPARE(prompter.shown().at(0).kind, QString("wait"));
        QCOMPARE(prompter.shown().at(0).text, QStringLiteral("Переменная nosuch не определена в системе"));
    }

    void writesThroughThePicture_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<Value>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("number without blanks") << "lastfile" << Value(2024010102.0) << "2024010102";
        // 1e11 has 12 digits and the picture ten places, so ten asterisks are stored and the
        // number itself is lost.
        QTest::newRow("too wide for the picture") << "lastfile" << Value(1e11) << "**********";
        // Text is cut from the right to fit the picture: of 73 only the 7 remains.
        QTest::newRow("text through a one-place picture") << "kontrolraz" << Value("73") << "7";
        QTest::newRow("date without a picture") << "since" << Value(QDate(2020, 2, 29)) << "29.02.2020";
        // No row and hence no picture exists yet, so the number is written without trailing zeros
        // although the Value carries two decimals.
        QTest::newRow("new number, shortest form") << "newpachka" << Value(12.5, 2) << "12.5";
        QTest::newRow("new logical") << "newflag" << Value(false) << ".F.";
    }
    void writesThroughThePicture()
    {
        QFETCH(QString, name);
        QFETCH(Value, value);
        QFETCH(QString, text);
        QVERIFY(SetVar(access(), name, value));
        QCOMPARE(stored(name), text);
    }

    void newRowsGetTheValuesType_data()
    {
        QTest::addColumn<Value>("value");
        QTest::addColumn<QString>("letter");
        QTest::newRow("number") << Value(1) << "N";
        QTest::newRow("currency") << Value::currency(15000) << "Y";
        QTest::newRow("text") << Value("x") << "C";
        QTest::newRow("date") << Value(QDate(2020, 1, 1)) << "D";
        QTest::newRow("date-time") << Value(QDateTime(QDate(2020, 1, 1), QTime(10, 0))) << "T";
        QTest::newRow("logical") << Value(true) << "L";
    }
    void newRowsGetTheValuesType()
    {
        QFETCH(Value, value);
        QFETCH(QString, letter);
        QVERIFY(SetVar(access(), "Fresh", value));
        QCOMPARE(row("fresh").at(5).text(), letter);
        QCOMPARE(row("fresh").at(4).text(), QString("L"));
    }

    // A lock that is not granted fails the call and hands out nothing.
    void lockFailureWritesNothing()
    {
        const std::shared_ptr<Cursor> rows = t->table("v12");
        // Replaces the opener for the rest of this test; init() builds a new session for the next
        // one. The lambda holds its own reference to the rows.
        t->session.setOpener(
            [rows](const QString &, bool, const SessionSettings &) { return std::make_shared<LockedElsewhere>(rows); });
        try {
            SetVarInc(access(), "newspis", 1);
            // Reached only if the call returns, which would mean that it went on without the lock.
            QFAIL("no error");
        } catch (const XbaseError &e) {
            // Changing an existing row asks for a record lock, so the error differs from the file
            // lock error further down.
            QCOMPARE(e.number(), int(XbaseError::RecordInUseByAnother));
        }
        QCOMPARE(stored("newspis"), QString("0"));
        QVERIFY_THROWS_EXCEPTION(XbaseError, SetVar(access(), "lastfile", Value(1)));
        QCOMPARE(stored("lastfile"), QString("2024010101"));
        // A row to add needs the file lock.
        try {
            SetVarInc(access(), "newkvit", 1);
            QFAIL("no error");
        } catch (const XbaseError &e) {
            QCOMPARE(e.number(), int(XbaseError::FileInUseByAnother));
        }
        QVERIFY(row("newkvit").isEmpty());
        // The area opened for the call must be closed on the error path too, or it would stay in
        // the session.
        QVERIFY(t->session.aliases().isEmpty());
    }

    // The table is opened for the call in an area of its own, beside the caller's own v12, and the
    // caller's selection comes back.
    void ownAreaForEachCall()
    {
        t->session.use(t->table("v12"), "v12", true);
        WorkArea &callers = t->session.area("v12");
        // Puts the caller's area on record 1; the calls below search the same table and must not
        // move this position.
        callers.goTop();
        // Selects another area than the caller's v12, so a call that ended by selecting v12 would
        // be noticed.
        t->session.select(4);
        QCOMPARE(SetVarInc(access(), "newspis", 1), 1.0);
        QCOMPARE(GetVar(access(), "flag"), Value(true));
        // Two calls, two openings: nothing is kept open from one call to the next.
        QCOMPARE(t->opened, (QStringList{"BASE\\v12.dbf", "BASE\\v12.dbf"}));
        // Opened shared, so that the file can be in use elsewhere at the same time.
        QCOMPARE(t->exclusiveOpens, (QList<bool>{false, false}));
        QCOMPARE(t->session.aliases(), QStringList{"v12"});
        QCOMPARE(t->session.selectedNumber(), 4);
        QCOMPARE(callers.recno(), 1);
    }

    void missingTableFails()
    {
        t->remove("v12");
        t->session.select(2);
        QVERIFY_THROWS_EXCEPTION(XbaseError, GetVar(access(), "newspis"));
        QVERIFY_THROWS_EXCEPTION(XbaseError, SetVarInc(access(), "newspis", 1));
        // The selection is restored although both calls failed while opening the table.
        QCOMPARE(t->session.selectedNumber(), 2);
    }

    void deTrans_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("type");
        QTest::addColumn<Value>("expected");
        QTest::newRow("number") << "12.50"
                                << "N" << Value(12.5);
        // Y reads as a plain number; the type comparison in deTrans() would fail on a currency.
        QTest::newRow("currency letter reads a number") << "7"
                                                        << "Y" << Value(7.0);
        // Reading skips leading blanks and stops at the first character that cannot belong to the
        // number.
        QTest::newRow("leading blanks, trailing text") << "  -3.25abc"
                                                       << "N" << Value(-3.25);
        QTest::newRow("no number") << "abc"
                                   << "N" << Value(0.0);
        QTest::newRow("empty number") << ""
                                      << "N" << Value(0.0);
        QTest::newRow("date") << "31.12.2015"
                              << "D" << Value(QDate(2015, 12, 31));
        QTest::newRow("short day and month") << "1.2.2015"
                                             << "D" << Value(QDate(2015, 2, 1));
        // A date that does not exist becomes an empty date; it does not roll over into March.
        QTest::newRow("no such day") << "31.02.2015"
                                     << "D" << Value(QDate());
        // The year needs four digits, so 15 is not taken for 2015.
        QTest::newRow("two-digit year") << "31.12.15"
                                        << "D" << Value(QDate());
        QTest::newRow("empty logical") << ""
                                       << "L" << Value(false);
        QTest::newRow("blank logical") << "   "
                                       << "L" << Value(false);
        QTest::newRow("text") << "abc"
                              << "C" << Value("abc");
        // Type letters are matched by case, and an unknown letter gives the text back as it is.
        QTest::newRow("small letter is no type") << "12"
                                                 << "n" << Value("12");
    }
    void deTrans()
    {
        QFETCH(QString, text);
        QFETCH(QString, type);
        QFETCH(Value, expected);
        // Throws if it is called at all. The two logical rows therefore also show that an empty or
        // blank text gives false without being evaluated.
        const ExpressionEvaluator neverCalled = [](const QString &) -> Value {
            throw XbaseError(XbaseError::SyntaxError, QStringLiteral("not expected"));
        };
        const Value v = DeTrans(text, type, neverCalled);
        // Compared first because the same text could stand for different types.
        QCOMPARE(v.type(), expected.type());
        QCOMPARE(v.debugString(), expected.debugString());
    }

    void deTransEvaluatesLogicalsUnguarded()
    {
        QStringList seen;
        const ExpressionEvaluator eval = [&](const QString &text) {
            seen << text;
            // Plays an expression with an unknown variable.
            if (text == u"oops")
                throw XbaseError(XbaseError::VariableNotFound, QStringLiteral("Variable 'OOPS' is not found."));
            return Value(true);
        };
        QCOMPARE(DeTrans(".T.", "L", eval), Value(true));
        QCOMPARE(seen, QStringList{".T."});
        // The evaluator's error passes through to the caller and is not turned into false.
        QVERIFY_THROWS_EXCEPTION(XbaseError, DeTrans("oops", "L", eval));
    }

    // The month's control digit is what lists are stamped with, stored as a parameter.
    void controlDigitRoundTrip()
    {
        // find_no skips the dashes and works on the digits 34152. Its one-character result fits
        // the one-place picture of kontrolraz, so storing cuts nothing.
        QVERIFY(SetVar(access(), "kontrolraz", Value(find_no("3-4-1-5-2", 4))));
        QCOMPARE(GetVar(access(), "kontrolraz"), Value("5"));
    }
};

QTEST_GUILESS_MAIN(TestParamsCounters)
#include "tst_params_counters.moc"
