// Figures for the working lists window on a user with years of work behind them: 1,000 working
// lists over about 1,000,000 transfers with 4 amount rows each, 3,000 postal codes and 20,000
// recipients, in a base directory of real tables.
//
// - a plain walk of v25_ by the table engine (every row's transfer key and state): the baseline;
// - the opening: the control digit, the lookup cursors, the lists with their totals and the first
//   list's pane (target under 3 s);
// - the pane of a list of 10,000 transfers: its transfers, their recipient texts and totals
//   (target under 0.5 s);
// - the lists and their totals alone.
//
// bench_working_window [DIR [FIGURES]]   (the tables are made in DIR when it has none, and kept
// there, a temporary folder when not given; FIGURES picks some of scan,opening,lists,pane,
// separated by commas, all when not given)

#include "core/app/csfw.h"
#include "core/app/program_globals.h"
#include "core/app/prompter.h"
#include "core/app/set_dsession.h"
#include "core/money/helper_procedures.h"
#include "core/money/stored_expressions.h"
#include "core/schema/schema_catalog.h"
#include "platform/os/clock.h"
#include "platform/os/paths.h"
#include "platform/xbase/eval/expr_binding.h"
#include "platform/xbase/eval/function_registry.h"
#include "platform/xbase/eval/vars.h"
#include "platform/xbase/session/data_session.h"
#include "platform/xbase/session/table_opener.h"
#include "platform/xbase/table/table.h"
#include "transfers/transfer_env.h"
#include "transfers/transfer_fields.h"
#include "transfers/window/working_window.h"
#include "transfers/working_lists.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>

using namespace remit;

namespace {

// With these sizes the fill makes 10,000 + 999 * 990 = 999,010 transfers, and at four amount rows
// each 3,996,040 rows in v25_. The rounded figures in the printed labels rest on these constants,
// so change both together.
constexpr int kLists = 1000;
constexpr int kBigList = 10000;      // list number 1
constexpr int kOtherTransfers = 990; // each of the other lists
constexpr int kPostalCodes = 3000;
constexpr int kRecipients = 20000;

// Answers each message with Ok at once and shows nothing, so no timed run waits for a person.
// progress() hands back null, which leaves no progress display in the figures either.
class SilentPrompter final : public Prompter {
public:
    MsgResult message(const MessageSpec &) override { return MsgResult::Ok; }
    void waitNotice(const QString &) override {}
    void showNotice(const QString &) override {}
    void clearNotice() override {}
    std::unique_ptr<Progress> progress(const QString &, qint64, bool) override { return nullptr; }
};

// Processor time of the whole process, summed over its threads. A figure above the wall time
// therefore means work done in parallel, and one well below it means time spent waiting, for
// instance on the disk.
double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Both times are in seconds.
struct Taken {
    double wall = 0, cpu = 0;
};

// The best of `runs` runs of `work`.
Taken best(int runs, const std::function<void()> &work)
{
    // The start value is larger than any real run, so the first run replaces it. It would come
    // back unchanged if `runs` were zero.
    Taken b{1e9, 1e9};
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        const double cpu = cpuSeconds();
        timer.start();
        work();
        // The two minima are kept apart, so the wall and processor figures may come from different
        // runs. Taking the least also favours runs that find the files already in the system's
        // cache, so a slow first read from disk doesn't show in the result.
        b.wall = std::min(b.wall, double(timer.nsecsElapsed()) / 1e9);
        b.cpu = std::min(b.cpu, cpuSeconds() - cpu);
    }
    return b;
}

// The column widths match the heading printed in main: "%8.3f s" fills its 10 characters and
// "%8.3f s cpu" its 14. Change the formats together.
void line(const char *what, Taken taken, const QString &note = {})
{
    std::printf("%-52s %8.3f s %8.3f s cpu   %s\n", what, taken.wall, taken.cpu, qPrintable(note));
}

// Everything a WorkingWindow needs to run without the full program. Members are initialised in the
// order they are declared, whatever the initialiser list says, and that order matters: the session
// is built from paths and functions, oapp from the addresses of prompter, clock and vars, and env
// from nearly all of them. The object must stay where it is, since others hold pointers into it.
class Station {
public:
    // The clock stands still at 15 March 2024, one day after the date given to the made lists, so
    // the figures don't depend on the day the bench is run.
    explicit Station(const QString &folder)
        : paths(folder), clock(QDateTime(QDate(2024, 3, 15), QTime(10, 0))),
          session(SessionSettings::window(), tableOpener(paths, keyBinderWith(&functions))),
          oapp(folder, services()), env{session, vars, &functions, oapp, prompter, clock, paths, WorkingWindow::Caption,
                                        nullptr}
    {
        // The session's key binder got the address of `functions` while the registry was still
        // empty. The procedures are registered here, before main opens a table through the
        // session.
        SetDSession(session);
        ProgramGlobals::initial(folder, clock.today()).publish(vars);
        registerHelperProcedures(functions, {&prompter, {}});
        registerStoredExpressionProcedures(functions);
        oapp.LocalPath = folder + u'/';
        oapp.User_ID = 1;
    }

    Paths paths;
    FixedClock clock;
    Vars vars;
    FunctionRegistry functions;
    SilentPrompter prompter;
    DataSession session;
    CSFW oapp;
    TransferEnv env;

private:
    // Runs from the initialiser list, before oapp and env exist, so it may use only members
    // declared above them. It takes addresses and copies nothing, which ties oapp to this
    // Station's lifetime.
    CsfwServices services()
    {
        CsfwServices s;
        s.prompter = &prompter;
        s.clock = &clock;
        s.vars = &vars;
        return s;
    }
};

// Writes the test tables into a folder, first the reference data and then the lists with their
// transfers and amounts. It works on the tables directly, without a session.
class Maker {
public:
    explicit Maker(const QString &folder) : m_folder(folder) {}

    // Makes an empty table in BASE with the catalog's schema for that name. Each tag name doubles
    // as its key expression, so this helper suits only tags on a plain column. The tags are added
    // before the first row. A caller that drops the returned pointer just leaves an empty table
    // behind.
    std::unique_ptr<Table> create(const QString &name, const QStringList &tags = {})
    {
        auto t = Table::create(m_folder + QStringLiteral("/BASE/") + name + QStringLiteral(".dbf"),
                               SchemaCatalog::schema(name));
        for (const QString &tag : tags)
            t->addTag(tag, tag, expressionKeyBinder(tag, t->schema(), "windows-1251"));
        return t;
    }
    // Appends one complete record. Each field starts as null if the schema allows it and as the
    // empty value of its type otherwise, then the given values replace the defaults by field name.
    // Callers can so name only the fields they care about, but each name has to be in the table's
    // schema.
    static void add(Table &t, const QMap<QString, Value> &values)
    {
        Record r;
        for (const Field &f : t.schema())
            r << (f.nullable ? Value::null(f.valueType()) : Value::empty(f.valueType()));
        for (auto it = values.begin(); it != values.end(); ++it)
            r[t.schema().indexOf(it.key())] = it.value();
        t.append(r);
    }

    // The folders come first because create() writes into BASE. TEMP and DATA get no files from
    // this class.
    void make()
    {
        QDir(m_folder).mkpath(QStringLiteral("BASE"));
        QDir(m_folder).mkpath(QStringLiteral("TEMP"));
        QDir(m_folder).mkpath(QStringLiteral("DATA"));
        reference();
        lists();
    }

private:
    // Fills the lookup tables: a few fixed rows in the small ones, then postal codes and
    // recipients in bulk.
    void reference()
    {
        auto v04 = create("v04", {"v04__02"});
        add(*v04,
            {{"v04__02", Value(933)},
             {"v04__03", Value("BYN")},
             {"v04__04", Value("Белорусский рубль")},
             {"v04__05", Value(1)},
             {"v04__14", Value(0.01, 2)},
             {"v04__15", Value(0.01, 2)}});
        create("v05");
        auto v03 = create("v03", {"v03__02"});
        add(*v03, {{"v03__02", Value("153001001")}, {"v03__03", Value("Банк")}, {"v03__05", Value("PRBKBY2X")}});
        auto v07 = create("v07", {"v07__01", "v07__02"});
        add(*v07, {{"v07__02", Value("190000018")}, {"v07__03", Value("Отправитель")}, {"v07__04", Value(1)}});
        auto v08 = create("v08");
        add(*v08,
            {{"v08__02", Value(1)},
             {"v08__03", Value("BY12PRBK30120000000000010933")},
             {"v08__04", Value(1)},
             {"v08__05", Value(1)}});
        auto v11 = create("v11");
        // One row of v11: a list number, a code within that list, its text and an optional short
        // text.
        const auto coded = [&](int list, int code, const char *name, const char *charCode = "") {
            add(*v11,
                {{"v11__01", Value(list)},
                 {"v11__02", Value(code)},
                 {"v11__03", Value(name)},
                 {"v11__04", Value(charCode)}});
        };
        coded(3, 1, "мужской");
        coded(3, 2, "женский");
        coded(53, 112, "БЕЛАРУСЬ", "BY");
        coded(54, 0, "Рабочий");
        coded(55, 0, "Не завершен");
        coded(55, 1, "Принят");
        coded(56, 0, "Введен оператором");
        coded(59, 1, "улица", "ул.");
        auto v12 = create("v12");
        // The type letter decides the rest of the row: "N" gives the start value "0" and the
        // number 10, "C" gives an empty text and the number 1.
        for (const auto &[name, type] : {std::pair{"kontrolraz", "C"}, std::pair{"newspis", "N"},
                                         std::pair{"newperev", "N"}, std::pair{"newkvit", "N"}})
            add(*v12,
                {{"v12__02", Value(name)},
                 {"v12__04", Value(QString::fromLatin1(type) == u"N" ? "0" : "")},
                 {"v12__06", Value(type)},
                 {"v12__07", Value(type[0] == 'N' ? 10 : 1)}});
        auto v01 = create("v01", {"v01__02"});
        {
            // The bulk append works on the table it is given, so it lives in a scope of its own
            // that ends while v01 is still open.
            Table::BulkAppend bulk(*v01);
            // The codes run from 210000 to 212999 and are stored as text.
            for (int i = 0; i < kPostalCodes; ++i)
                add(*v01,
                    {{"v01__02", Value(QString::number(210000 + i))},
                     {"v01__03", Value(112)},
                     {"v01__04", Value("МИНСКАЯ")},
                     {"v01__06", Value(QStringLiteral("ПУНКТ%1").arg(i))}});
            bulk.finish();
        }
        auto v24 = create("v24", {"v24__01"});
        {
            Table::BulkAppend bulk(*v24);
            // The values cycle so that rows differ in a repeatable way. v24__17 runs from 1 to
            // 3000, in step with the 3,000 rows of v01, so each number is used by six or seven
            // recipients. Row i = 3000 starts again at 1.
            for (int i = 0; i < kRecipients; ++i)
                add(*v24,
                    {{"v24__02", Value(QStringLiteral("ПОЛУЧАТЕЛЬ%1").arg(i))},
                     {"v24__03", Value("ИВАН")},
                     {"v24__04", Value("ПЕТРОВИЧ")},
                     {"v24__05", Value(112)},
                     {"v24__07", Value("МИНСК")},
                     {"v24__10", Value(1)},
                     {"v24__11", Value("СОВЕТСКАЯ")},
                     {"v24__12", Value(QString::number(i % 90 + 1))},
                     {"v24__16", Value(1 + i % 2)},
                     {"v24__17", Value(1 + i % kPostalCodes)}});
            bulk.finish();
        }
        // These three are separate from v20_, v21_ and v25_, which lists() fills, and they stay
        // empty.
        for (const char *name : {"v20", "v21", "v25"})
            create(QString::fromLatin1(name));
    }

    // Writes the lists, then the transfers of each list in order, each followed at once by its
    // amount rows.
    void lists()
    {
        auto v20 = create("v20_", {"v20__01"});
        for (int l = 1; l <= kLists; ++l)
            add(*v20,
                {{"v20__03", Value(QDate(2024, 3, 14))},
                 {"v20__04", Value(l)},
                 {"v20__05", Value(1)},
                 {"v20__09", Value(1)},
                 {"v20__10", Value(1)},
                 {"v20__11", Value(1)},
                 {"v20__12", Value(1)},
                 {"v20__13", Value(1)},
                 {"v20__14", Value("3")},
                 {"v20__16", Value("0")},
                 {"v20__99", Value(0)}});
        // Closes the lists' table, which is complete, before the long fill starts.
        v20.reset();
        auto v21 = create("v21_", {"v21__02"});
        auto v25 = create("v25_", {"v25__01", "v25__99"});
        // Both bulk appends stay open through the whole double loop because rows go to the two
        // tables in turn.
        Table::BulkAppend transfersBulk(*v21);
        Table::BulkAppend amountsBulk(*v25);
        // A fixed seed gives the same tables each time. Each transfer draws its recipient first
        // and its amount second, so an added or moved draw changes the values that follow.
        QRandomGenerator random(42);
        // Counts transfers across all lists and links the amount rows to them through v25__01.
        // List 1 takes 1 to 10,000, list 2 takes 10,001 to 10,990, and so on.
        qint64 key = 0;
        for (int l = 1; l <= kLists; ++l) {
            const int count = l == 1 ? kBigList : kOtherTransfers;
            for (int n = 1; n <= count; ++n) {
                ++key;
                add(*v21,
                    {{"v21__02", Value(l)},
                     {"v21__03", Value(QDateTime(QDate(2024, 3, 14), QTime(9, 0)))},
                     {"v21__04", Value(n)},
                     {"v21__06", Value(1 + random.bounded(kRecipients))},
                     {"v21__07", Value("00000")},
                     {"v21__08", Value(1)},
                     {"v21__09", Value(1)},
                     {"v21__11", Value("С днем рождения!")},
                     {"v21__12", Value(3)},
                     {"v21__99", Value(1)}});
                // The upper bound is exclusive, so amounts run from 1.00 to 4999.99.
                const double amount = double(random.bounded(100, 500000)) / 100.0;
                // The amount, 2% of it, a flat 1.5, and 20% of those last two together. An amount
                // of 1000 gives 1000, 20, 1.5 and (20 + 1.5) * 0.2 = 4.3.
                const std::pair<int, double> rows[] = {
                    {0, amount}, {1, amount * 0.02}, {2, 1.5}, {99999, (amount * 0.02 + 1.5) * 0.2}};
                for (const auto &[code, value] : rows)
                    add(*v25,
                        {{"v25__01", Value(double(key))},
                         {"v25__02", Value(code)},
                         {"v25__03", Value(0)},
                         {"v25__04", Value::currencyFromDouble(value)},
                         {"v25__05", Value::currencyFromDouble(value)},
                         {"v25__99", Value(0)}});
            }
        }
        transfersBulk.finish();
        amountsBulk.finish();
    }

    QString m_folder;
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // Removes its folder when destroyed. It is declared before the Station, so it goes after it,
    // once the session that uses the tables is gone.
    std::unique_ptr<QTemporaryDir> temporary;
    QString folder;
    if (argc > 1) {
        folder = QString::fromLocal8Bit(argv[1]);
    } else {
        temporary = std::make_unique<QTemporaryDir>();
        folder = temporary->path();
    }
    // The presence of v25_ alone decides whether tables are made. A folder that has it is used as
    // it stands, so after a change to the constants or to Maker give a new folder.
    if (!QFileInfo::exists(folder + QStringLiteral("/BASE/v25_.dbf"))) {
        std::printf("making the tables in %s ...\n", qPrintable(folder));
        QElapsedTimer made;
        made.start();
        Maker(folder).make();
        std::printf("made in %.1f s\n", double(made.elapsed()) / 1000.0);
    }

    // Names are compared exactly, so a space after a comma makes a name match nothing.
    const QStringList figures =
        argc > 2 ? QString::fromLocal8Bit(argv[2]).split(u',') : QStringList{"scan", "opening", "lists", "pane"};
    Station s(folder);
    std::printf("%-52s %10s %14s\n", "", "wall", "processor");

    // Gathers a result from the walk and is printed at the end, so the reads have a visible use
    // and can't be optimised away. It stays 0 when the scan isn't chosen.
    qint64 checksum = 0;
    if (figures.contains(u"scan")) {
        const Taken scan = best(3, [&] {
            // Each run opens the table anew, outside the session, so the cost of opening is part
            // of the baseline.
            TableOptions shared;
            shared.mode = OpenMode::Shared;
            shared.keyBinder = expressionKeyBinder;
            auto v25 = Table::open(folder + QStringLiteral("/BASE/v25_.dbf"), shared);
            // The positions are looked up once, which keeps name searches out of a loop over
            // millions of rows.
            const int transfer = v25->schema().indexOf(V25::Transfer), state = v25->schema().indexOf(V25::State);
            qint64 live = 0;
            // Record numbers start at 1 and include recordCount() itself.
            for (qint64 r = 1; r <= v25->recordCount(); ++r) {
                if (!v25->isDeleted(r) && v25->value(r, state).number() == 0)
                    live += qint64(v25->value(r, transfer).number()) & 1;
            }
            checksum += live;
        });
        line("plain walk of v25_ (4,000,000 rows; baseline)", scan);
    }

    if (figures.contains(u"opening")) {
        double listsShown = 0;
        // Each run closes the session's tables and builds a new window, so no run profits from
        // tables left open by the one before. The window's destruction falls within the measured
        // time too.
        const Taken opening = best(3, [&] {
            s.session.closeAll();
            WorkingWindow window(s.env);
            if (!window.Load()) {
                std::printf("the window did not open\n");
                return;
            }
            window.Open();
            listsShown = double(window.lists().recordCount());
        });
        line("opening: digit, lookups, lists and totals, first pane", opening,
             QStringLiteral("%1 lists (target under 3 s)").arg(listsShown));
    }

    // The last two figures share this one window, opened outside the timing, so they measure the
    // refresh calls alone.
    s.session.closeAll();
    WorkingWindow window(s.env);
    window.Load();
    window.Open();
    if (figures.contains(u"lists")) {
        const Taken lists = best(3, [&] { window.GetListSpis(); });
        line("lists and their totals alone", lists);
    }

    if (figures.contains(u"pane")) {
        double paneRows = 0;
        const Taken pane = best(3, [&] {
            // List 1 is the one with 10,000 transfers. Moving to it is timed together with filling
            // the pane.
            window.goToList(1);
            window.GetPer();
            paneRows = double(window.transfers().recordCount());
        });
        line("pane of a list of 10,000 transfers", pane, QStringLiteral("%1 rows (target under 0.5 s)").arg(paneRows));
    }
    std::printf("checksum %lld\n", static_cast<long long>(checksum));
    return 0;
}
