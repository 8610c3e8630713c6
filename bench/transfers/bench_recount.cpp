// Figures for the recount before payment: 100 working lists of 1,000 transfers each, charged by 10
// fee kinds over a grid of 200 rows and checked by 5 rules, in a base directory of real tables.
//
// - the fee calculation of every transfer, with the tariffs kept (checked against their files at
//   each calculation), and the same reading v13 and v14 afresh for each transfer;
// - the whole recount of the 100 marked lists (rules, charges, amount rows, states, totals), once
//   with the tariff the rows were charged by and once after the fee went up;
// - a bare rewrite of the same amount rows, each under its record lock, for comparison.
//
// bench_recount [LISTS [TRANSFERS [FIGURES]]]    (100 and 1000 when not given; FIGURES picks some of
// kept,afresh,recount,changed,rewrite, separated by commas, all when not given)

#include "core/app/csfw.h"
#include "core/app/program_globals.h"
#include "core/app/prompter.h"
#include "core/app/set_dsession.h"
#include "core/lookups/lookup_table.h"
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
#include "transfers/amount_rows.h"
#include "transfers/fee_calculation.h"
#include "transfers/lookup_rows.h"
#include "transfers/recount.h"
#include "transfers/reference_cache.h"
#include "transfers/transfer_context.h"
#include "transfers/transfer_env.h"
#include "transfers/transfer_fields.h"
#include "transfers/working_lists.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>
#include <ctime>
#include <memory>

using namespace remit;

namespace {

class SilentPrompter final : public Prompter {
public:
    MsgResult message(const MessageSpec &) override
    {
        // The total is printed at the end of main, where a number other than the expected one
        // shows that the operations asked or reported something.
        ++shown;
        return MsgResult::Ok;
    }
    void waitNotice(const QString &) override {}
    void showNotice(const QString &) override {}
    void clearNotice() override {}
    // No progress object is made, so showing progress costs the figures nothing.
    std::unique_ptr<Progress> progress(const QString &, qint64, bool) override { return nullptr; }
    int shown = 0;
};

double seconds(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e9;
}

// The processor time of the process: on a machine shared with other work the wall-clock figures
// vary with its load, this one much less.
double cpuSeconds()
{
    // Starts at zero, so a clock that cannot be read gives 0 and not a random number.
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// The time taken, elapsed and on the processor.
struct Taken {
    double wall = 0, cpu = 0;
};

// The last figure divides the elapsed time by `count`: 5 s over 100,000 transfers is 50.0 us. A
// `count` of zero gives no usable number.
void line(const char *what, Taken taken, qint64 count, const char *unit, const QString &note = {})
{
    std::printf("%-48s %8.3f s %8.3f s cpu %9.1f us/%-9s %s\n", what, taken.wall, taken.cpu,
                taken.wall * 1e6 / double(count), unit, qPrintable(note));
}

// A base directory with the reference rows, the tariffs, the rules and the working lists.
class Installation {
public:
    Installation()
        : paths(dir.path()), clock(QDateTime(QDate(2024, 3, 15), QTime(10, 0))),
          session(SessionSettings::window(), tableOpener(paths, keyBinderWith(&functions))),
          oapp(dir.path(), services()), env{session,  vars,  &functions, oapp,
                                            prompter, clock, paths,      QStringLiteral("Подготовка переводов"),
                                            nullptr}
    {
        // The tables go into BASE, so the folder has to exist before the first create.
        QDir(dir.path()).mkpath(QStringLiteral("BASE"));
        QDir(dir.path()).mkpath(QStringLiteral("TEMP"));
        SetDSession(session);
        ProgramGlobals::initial(dir.path(), clock.today()).publish(vars);
        registerHelperProcedures(functions, {&prompter, {}});
        // The tariff and rule rows made below keep their conditions as text, such as "pr11 > 0",
        // and not as code.
        registerStoredExpressionProcedures(functions);
        oapp.User_ID = 1;
    }

    QString file(const QString &name) const
    {
        return dir.filePath(QStringLiteral("BASE/") + name + QStringLiteral(".dbf"));
    }

    std::unique_ptr<Table> create(const QString &name, const QStringList &tags = {})
    {
        // Nothing is deleted here; a caller that makes a table a second time removes the old file
        // first, as makeTariffs does.
        auto t = Table::create(file(name), SchemaCatalog::schema(name));
        for (const QString &tag : tags)
            t->addTag(tag, tag, expressionKeyBinder(tag, t->schema(), "windows-1251"));
        return t;
    }
    static Record row(const Table &t, const QMap<QString, Value> &values)
    {
        // Fields the caller leaves out become null where the schema allows it and otherwise an
        // empty value of their type, so the record always has one value per field.
        Record r;
        for (const Field &f : t.schema())
            r << (f.nullable ? Value::null(f.valueType()) : Value::empty(f.valueType()));
        // A key that is not a field of the table has no valid position, and the position is not
        // checked.
        for (auto it = values.begin(); it != values.end(); ++it)
            r[t.schema().indexOf(it.key())] = it.value();
        return r;
    }
    void add(Table &t, const QMap<QString, Value> &values) { t.append(row(t, values)); }

    // Members are constructed in this order and destroyed in reverse. `session` and `oapp` are
    // built from the ones above them, and `dir` goes last, so the directory is deleted only after
    // the session has ended.
    QTemporaryDir dir;
    Paths paths;
    FixedClock clock;
    Vars vars;
    FunctionRegistry functions;
    SilentPrompter prompter;
    DataSession session;
    CSFW oapp;
    TransferEnv env;

private:
    // Runs while `oapp` is being constructed; the three members it points at are declared earlier
    // and so already exist.
    CsfwServices services()
    {
        CsfwServices s;
        s.prompter = &prompter;
        s.clock = &clock;
        s.vars = &vars;
        return s;
    }
};

// `recipients` must be the number later given to specOf, which draws addresses from 1 up to it.
void makeReference(Installation &in, int recipients)
{
    auto v04 = in.create("v04", {"v04__02"});
    in.add(*v04,
           {{"v04__02", Value(933)},
            {"v04__03", Value("BYN")},
            {"v04__04", Value("Белорусский рубль")},
            {"v04__05", Value(1)},
            {"v04__14", Value(0.01, 2)},
            {"v04__15", Value(0.01, 2)}});
    in.create("v05");
    auto v03 = in.create("v03", {"v03__02"});
    in.add(*v03, {{"v03__02", Value("153001001")}, {"v03__03", Value("Банк")}, {"v03__05", Value("PRBKBY2X")}});
    auto v07 = in.create("v07", {"v07__01", "v07__02"});
    in.add(*v07, {{"v07__02", Value("190000018")}, {"v07__03", Value("Отправитель")}, {"v07__04", Value(1)}});
    auto v08 = in.create("v08");
    in.add(*v08,
           {{"v08__02", Value(1)},
            {"v08__03", Value("BY12PRBK30120000000000010933")},
            {"v08__04", Value(1)},
            {"v08__05", Value(1)}});
    auto v11 = in.create("v11");
    // The character code is optional: only the country, street type and tax rows below have one.
    const auto coded = [&](int list, int code, const char *name, const char *charCode = "") {
        in.add(*v11,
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
    coded(59, 1, "улица", "ул.");
    coded(61, 1, "Подоходный налог", "01001");
    auto v01 = in.create("v01", {"v01__02"});
    in.add(*v01, {{"v01__02", Value("220030")}, {"v01__03", Value(112)}, {"v01__06", Value("МИНСК")}});
    auto v24 = in.create("v24", {"v24__01"});
    {
        // The block ends the bulk append before the table handle goes. add works on the same Table
        // object, so its rows fall under the bulk append without naming it.
        Table::BulkAppend bulk(*v24);
        for (int i = 0; i < recipients; ++i) {
            // The values repeat in cycles to vary the rows: house numbers run from 1 to 90, so i =
            // 89 gives 90 and i = 90 gives 1 again.
            in.add(*v24,
                   {{"v24__02", Value(QStringLiteral("ПОЛУЧАТЕЛЬ%1").arg(i))},
                    {"v24__03", Value("ИВАН")},
                    {"v24__05", Value(112)},
                    {"v24__07", Value("МИНСК")},
                    {"v24__10", Value(1)},
                    {"v24__11", Value("СОВЕТСКАЯ")},
                    {"v24__12", Value(QString::number(i % 90 + 1))},
                    {"v24__16", Value(1 + i % 2)},
                    {"v24__17", Value(1)}});
        }
        bulk.finish();
    }
    // Made empty, with its tags, next to the working table v21_ that makeLists fills.
    in.create("v21", {"v21__02", "v21__06"});
}

// Ten fee kinds; 200 grid rows: the fee by 25 amount ranges at 4 levels and 2 currencies, the
// others by 10 to 12 rows each; VAT last.
void makeTariffs(Installation &in, double feePercent)
{
    // Main calls this again with a higher fee, so the old tables go first. Both are made without
    // tags, so there is no index file to remove with them. No handle to either may be open at that
    // point.
    QFile::remove(in.file("v13"));
    QFile::remove(in.file("v14"));
    auto v13 = in.create("v13");
    // All four texts are expressions or parts of them, stored in the row as they stand. Kind 1 has
    // pr06 as its target, kinds 2 to 9 share pr07, and the base of the last one, pr06+pr07, needs
    // both, which is why it has to come after them.
    struct Kind {
        int code;
        const char *condition, *base, *target, *suffix;
    };
    const Kind kinds[] = {
        {1, "", "pr05*_curs", "pr06", ""},
        {2, "pr13", "pr05*_curs", "pr07", ""},
        {3, "pr11 > 0", "pr05*_curs", "pr07", "+pr07"},
        {4, "pr14", "pr05*_curs", "pr07", "+pr07"},
        {5, "pr15", "pr05*_curs", "pr07", "+pr07"},
        {6, "pr18 > 10", "pr05*_curs", "pr07", "+pr07"},
        {7, "pr09 = 2", "pr05*_curs", "pr07", "+pr07"},
        {8, "pr16", "pr05*_curs", "pr07", "+pr07"},
        {9, "pr10 = 3", "pr05*_curs", "pr07", "+pr07"},
        {99999, "", "pr06+pr07", "pr08", ""},
    };
    // Numbers the kinds from 1 to 10 in the order of the array, so moving an entry changes its
    // place in v13__09.
    int order = 0;
    for (const Kind &k : kinds) {
        in.add(*v13,
               {{"v13__02", Value(k.code)},
                {"v13__03", Value(QStringLiteral("вид %1").arg(k.code))},
                {"v13__04", Value(k.condition)},
                {"v13__05", Value(k.base)},
                {"v13__06", Value(k.target)},
                {"v13__07", Value(k.suffix)},
                {"v13__09", Value(++order)}});
    }
    auto v14 = in.create("v14");
    // `kind` is the place of the kind in the array above, not always its code: the two agree for 1
    // to 9, while the VAT rows are entered under 10 although the code is 99999.
    const auto grid = [&](int kind, int currency, int level, double from, double to, double percent, double minimum,
                          int organisation, const char *condition) {
        in.add(*v14,
               {{"v14__02", Value(kind)},
                {"v14__03", Value(currency)},
                {"v14__04", Value(level)},
                {"v14__05", Value::currencyFromDouble(from)},
                {"v14__06", Value::currencyFromDouble(to)},
                {"v14__07", Value(percent, 4)},
                {"v14__09", Value::currencyFromDouble(minimum)},
                {"v14__11", Value(organisation)},
                {"v14__12", Value::currencyFromDouble(0.01)},
                {"v14__13", Value(condition)}});
    };
    // Counts the rows towards the 200 announced: 4 levels of 25 make 100, 8 kinds of 11 make 88,
    // and the last loop fills up with 12 VAT rows. More rows above leave fewer for VAT, and at
    // least one must remain.
    int rows = 0;
    for (int level = 1; level <= 4; ++level) {
        for (int r = 0; r < 25; ++r, ++rows) {
            // Ranges meet without overlap at one hundredth: r = 0 covers 0.01 to 200, r = 1 covers
            // 200.01 to 400. The last, r = 24, starts at 4800.01 and is left open upwards. The
            // percentage falls by 0.02 a step, from 2.00 to 1.52 when `feePercent` is 2.0.
            const double from = r * 200 + 0.01, to = (r + 1) * 200;
            const int currency = level == 2 ? 5 : 0;     // a currency no list uses
            const int organisation = level == 3 ? 2 : 0; // another organisation's contract
            grid(1, currency, level, from, r == 24 ? 999999999.99 : to, feePercent - r * 0.02, 0.5, organisation,
                 level == 4 ? "pr14" : "");
        }
    }
    for (int kind = 2; kind <= 9; ++kind) {
        // Eleven steps of 500 reach 5,500, above the largest amount specOf draws. Rows 0, 3, 6 and
        // 9 have a condition that is always true: it rules nothing out but still has to be
        // evaluated. Kind 3, for example, charges 0.3 % with a minimum of 0.60.
        for (int r = 0; r < 11; ++r, ++rows)
            grid(kind, 0, 1 + r % 2, r * 500.0, (r + 1) * 500.0, 0.1 * kind, 0.2 * kind, 0,
                 r % 3 == 0 ? "pr12 .OR. .T." : "");
    }
    // VAT: one row of 20 %, the others for amounts no charge reaches.
    for (bool first = true; rows < 200; ++rows, first = false)
        grid(10, 0, 1, first ? 0 : 1e8, 999999999.99, 20, 0, 0, "");
}

void makeRules(Installation &in)
{
    auto v29 = in.create("v29");
    // Each pair is a condition for the faulty case and the message for it, itself a quoted string
    // expression. The drawn transfers are meant to pass: amounts start at 1.00, and specOf gives a
    // pension category 7, as the last rule asks.
    const char *rules[][2] = {
        {"pr05<=0", "'Сумма перевода должна быть больше нуля!'"},
        {"!pr16 .AND. EMPTY(pr22)", "'Не указана фамилия получателя!'"},
        {"!pr16 .AND. pr20=112 .AND. pr21=0", "'Не указан почтовый код получателя!'"},
        {"pr16 .AND. pr33=0", "'Не указан счет получателя!'"},
        {"pr14 .AND. pr10<>7", "'Пенсионный перевод должен иметь категорию \"Пенсия\"!'"},
    };
    for (const auto &r : rules)
        in.add(*v29, {{"v29__02", Value(r[0])}, {"v29__03", Value(r[1])}});
}

// The reference tables a setter reads, held open for a loop over many transfers as the recount
// holds them.
struct Tables {
    // Make it a local beside the loop: the tables stay open exactly as long as this object lives.
    explicit Tables(TransferEnv &env)
    {
        for (const char *name : {"v24", "v08", "v03", "v07", "v11"})
            open.push_back(std::make_unique<LookupTable>(env.access(), QString::fromLatin1(name)));
    }
    std::vector<std::unique_ptr<LookupTable>> open;
};

struct TransferSpec {
    double amount;
    QString flags;
    int notice, direction, category;
    double address;
};

// Takes its draws from `random` in a fixed order, so the same seed and the same `recipients` give
// the same transfers every time. makeLists and calculateAll both start from 42 and rely on this;
// adding or moving a draw changes all the data that follows.
TransferSpec specOf(QRandomGenerator &random, int recipients)
{
    TransferSpec t;
    // The upper bound is excluded, so the amount lies between 1.00 and 4999.99.
    t.amount = double(random.bounded(100, 500000)) / 100.0;
    // About three transfers in ten are deliveries, one in ten a pension and one in twenty alimony,
    // each drawn independently, so one transfer can be several of these.
    const bool delivery = random.bounded(10) < 3, pension = random.bounded(10) == 0, alimony = random.bounded(20) == 0;
    t.flags = QStringLiteral("0%1%2%30").arg(delivery ? 1 : 0).arg(pension ? 1 : 0).arg(alimony ? 1 : 0);
    t.notice = random.bounded(5) == 0 ? 1 : 0;
    t.direction = random.bounded(10) == 0 ? 2 : 1;
    // A pension takes no draw here, so the numbers used per transfer vary, but still in the same
    // way on each run.
    t.category = pension ? 7 : 1 + random.bounded(3);
    // Shifted by one because bounded starts at 0: the addresses run from 1 to `recipients`, as
    // many as v24 has rows.
    t.address = 1 + random.bounded(recipients);
    return t;
}

// The working lists with their transfers, each charged as the tariff gives it, so that the recount
// of the unchanged tariff finds no difference.
void makeLists(Installation &in, int lists, int transfers, int recipients)
{
    auto v20 = in.create("v20_", {"v20__01"});
    auto v21 = in.create("v21_", {"v21__02"});
    auto v25 = in.create("v25_", {"v25__01", "v25__99"});
    for (int l = 1; l <= lists; ++l) {
        in.add(*v20,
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
    }
    // The list table is closed before the working cursors are opened; v21 and v25 stay open for
    // the appends below.
    v20.reset();

    openWorkingCursors(in.env);
    ReferenceCache cache;
    // `env` outlives this local cache, so the pointer has to be cleared again before the function
    // returns.
    in.env.cache = &cache;
    const Tables open(in.env);
    QRandomGenerator random(42);
    LookupRows lookups(in.session);
    // Not used by name afterwards, but it has to live through the whole loop that works with these
    // variables.
    TransferContext context(in.vars);
    // Currency and rate are the same for every transfer, so they are set once, ahead of the first
    // calculation.
    setCurrencyValues(in.env, lookups, 1, 1);
    setTodaysRate(in.env, 1);
    Table::BulkAppend transfersBulk(*v21);
    Table::BulkAppend amountsBulk(*v25);
    // Area and field positions are looked up once; the loop then reads the fee rows of each
    // transfer from this same area after count_tarif.
    WorkArea &perSum = in.session.area(QStringLiteral("ListPerSum"));
    const AmountFields pf(perSum.schema());
    qint64 key = 0;
    ContextList head;
    head.sender = 1;
    head.currency = 1;
    head.feeCurrency = 1;
    for (int l = 1; l <= lists; ++l) {
        for (int n = 1; n <= transfers; ++n) {
            const TransferSpec t = specOf(random, recipients);
            // Counts through all lists in the order of the appends and links the amount rows to
            // their transfer: with 1,000 transfers a list, number 5 of list 3 has key 2005.
            ++key;
            in.add(*v21,
                   {{"v21__02", Value(l)},
                    {"v21__03", Value(QDateTime(QDate(2024, 3, 14), QTime(9, 0)))},
                    {"v21__04", Value(n)},
                    {"v21__06", Value(t.address)},
                    {"v21__07", Value(t.flags)},
                    {"v21__08", Value(t.direction)},
                    {"v21__09", Value(t.category)},
                    {"v21__10", Value(t.notice)},
                    {"v21__11", Value("С днем рождения!")},
                    {"v21__12", Value(3)},
                    {"v21__99", Value(1)}});
            ContextTransfer transfer;
            transfer.key = double(key);
            transfer.number = n;
            transfer.address = t.address;
            transfer.flags = t.flags;
            transfer.direction = t.direction;
            transfer.category = t.category;
            transfer.notice = t.notice;
            transfer.message = QStringLiteral("С днем рождения!");
            transfer.totals.units[0] = Value::currencyFromDouble(t.amount).currencyUnits();
            // count_tarif is given no transfer, only the environment, so the values of this one
            // must be set before each call.
            setStoredContext(in.env, lookups, ContextSetter::Recount, head, transfer);
            count_tarif(in.env, 1, 1);
            // The fee rows are copied with the sum before rounding and the percentage as well as
            // the amount, so the stored charge is just what the calculation gave.
            for (qint64 r = 1; r <= perSum.recordCount(); ++r) {
                const Record fee = perSum.source().read(r);
                in.add(*v25,
                       {{"v25__01", Value(double(key))},
                        {"v25__02", fee.at(pf.code)},
                        {"v25__03", Value(0)},
                        {"v25__04", fee.at(pf.amount)},
                        {"v25__05", fee.at(pf.beforeRounding)},
                        {"v25__06", fee.at(pf.percent)},
                        {"v25__99", Value(0)}});
            }
            // One more row under code 0 carries the transfer amount itself, so a transfer has one
            // amount row more than it has fees.
            in.add(*v25,
                   {{"v25__01", Value(double(key))},
                    {"v25__02", Value(0)},
                    {"v25__03", Value(0)},
                    {"v25__04", Value::currencyFromDouble(t.amount)},
                    {"v25__05", Value::currencyFromDouble(t.amount)},
                    {"v25__99", Value(0)}});
        }
    }
    transfersBulk.finish();
    amountsBulk.finish();
    in.env.cache = nullptr;
}

// The fee calculation of every transfer, with or without the kept tariffs; the time of the
// calculations alone.
Taken calculateAll(Installation &in, int count, int recipients, bool kept, qint64 *checksum)
{
    ReferenceCache cache;
    // A null cache is what makes the calculation read v13 and v14 again for each transfer.
    in.env.cache = kept ? &cache : nullptr;
    const Tables open(in.env);
    // The same seed as in makeLists, so the first `count` transfers charged here are the ones
    // stored there.
    QRandomGenerator random(42);
    LookupRows lookups(in.session);
    TransferContext context(in.vars);
    setCurrencyValues(in.env, lookups, 1, 1);
    setTodaysRate(in.env, 1);
    ContextList head;
    head.sender = 1;
    Taken taken;
    for (int i = 0; i < count; ++i) {
        const TransferSpec t = specOf(random, recipients);
        ContextTransfer transfer;
        transfer.address = t.address;
        transfer.flags = t.flags;
        transfer.direction = t.direction;
        transfer.category = t.category;
        transfer.notice = t.notice;
        transfer.message = QStringLiteral("С днем рождения!");
        transfer.totals.units[0] = Value::currencyFromDouble(t.amount).currencyUnits();
        setStoredContext(in.env, lookups, ContextSetter::Recount, head, transfer);
        QElapsedTimer timer;
        // Only count_tarif lies between the readings; drawing the transfer, setting its values and
        // adding to the checksum stay outside. The processor reading encloses the timer, so it
        // includes the small cost of starting it.
        const double cpu = cpuSeconds();
        timer.start();
        count_tarif(in.env, 1, 1);
        taken.wall += seconds(timer);
        taken.cpu += cpuSeconds() - cpu;
        *checksum += Value::currencyFromDouble(in.vars.value(QStringLiteral("pr08")).number()).currencyUnits();
    }
    in.env.cache = nullptr;
    return taken;
}

// Every amount row of the working transfers written again as it stands, under its record lock.
void bareRewrite(Installation &in)
{
    TableOptions shared;
    shared.mode = OpenMode::Shared;
    // Needed although no value changes: v25_ has two tags, and their keys come from expressions.
    shared.keyBinder = expressionKeyBinder;
    auto v25 = Table::open(in.file("v25_"), shared);
    for (qint64 r = 1; r <= v25->recordCount(); ++r) {
        Record row = v25->read(r);
        if (!v25->lockRecord(r))
            std::printf("record %lld not locked\n", static_cast<long long>(r));
        v25->write(r, row);
        // Released after every row, so the figure contains a full lock and unlock for each one.
        v25->unlock();
    }
}

Taken recountAll(Installation &in, int *marked)
{
    // The lists are loaded and sorted first, since the marks below are set on the rows of this
    // cursor. All of this happens before the timer starts.
    GetListSpis(in.env);
    sortListsByNumber(in.env);
    WorkArea &lists = in.session.area(QStringLiteral("ListSpis"));
    const int flag = lists.fieldIndex(V20::Marked);
    *marked = 0;
    // Marks every list and counts them on the way; the count starts from zero on each call, so a
    // second recount does not add to the first.
    for (qint64 r = 1; r <= lists.recordCount(); ++r, ++*marked)
        lists.source().setValue(r, flag, Value(1));
    // A new cache for each recount, so the run after the tariff change cannot meet rows kept from
    // the old tariff, and loading them is part of the time.
    ReferenceCache cache;
    in.env.cache = &cache;
    QElapsedTimer timer;
    const double cpu = cpuSeconds();
    timer.start();
    const double result = recount_tarif(in.env);
    // Values in braces are evaluated from left to right, so the elapsed time is read first.
    const Taken taken{seconds(timer), cpuSeconds() - cpu};
    in.env.cache = nullptr;
    std::printf("%-52s %s\n", "  (recount result)", qPrintable(QString::number(result, 'f', 2)));
    return taken;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Text that is not a number becomes 0, which leaves nothing to measure; both arguments should
    // be positive.
    const int lists = argc > 1 ? QByteArray(argv[1]).toInt() : 100;
    const int transfers = argc > 2 ? QByteArray(argv[2]).toInt() : 1000;
    const int recipients = 5000;
    const int count = lists * transfers;
    // Names are compared exactly, so "kept,rewrite" picks two figures and a misspelt name simply
    // picks none.
    const QStringList figures = argc > 3 ? QString::fromLocal8Bit(argv[3]).split(u',')
                                         : QStringList{"kept", "afresh", "recount", "changed", "rewrite"};
    // With TZ unset, glibc looks at /etc/localtime again on local time conversions; naming the
    // file in TZ spares the loops that repeated check. A value set by the user is kept.
    if (!qEnvironmentVariableIsSet("TZ"))
        qputenv("TZ", QByteArrayLiteral(":/etc/localtime"));

    Installation in;
    QElapsedTimer setup;
    setup.start();
    // The order matters: makeLists charges every transfer, so the reference rows and the tariffs
    // must be in place before it.
    makeReference(in, recipients);
    makeTariffs(in, 2.0);
    makeRules(in);
    makeLists(in, lists, transfers, recipients);
    std::printf("%d lists of %d transfers, 10 fee kinds, 200 grid rows, 5 rules in %s (made in %.1f s)\n\n", lists,
                transfers, qPrintable(in.dir.path()), seconds(setup));

    // Sums pr08 over both calculation figures, so it can be compared only between runs with the
    // same arguments.
    qint64 checksum = 0;
    if (figures.contains("kept")) {
        const Taken kept = calculateAll(in, count, recipients, true, &checksum);
        line("fee calculation, tariffs kept", kept, count, "transfer", QStringLiteral("figure: under 1 s"));
    }
    if (figures.contains("afresh")) {
        // Reading the tariffs afresh is measured on at most 20,000 transfers and scaled up: for
        // 100,000 the times are multiplied by 5, so 4 s measured prints as 20 s.
        const int fresh = qMin(count, 20000);
        Taken afresh = calculateAll(in, fresh, recipients, false, &checksum);
        afresh.wall *= double(count) / double(fresh);
        afresh.cpu *= double(count) / double(fresh);
        line("fee calculation, v13 and v14 read per transfer", afresh, count, "transfer",
             fresh < count ? QStringLiteral("(%1 measured)").arg(fresh) : QString());
    }
    int marked = 0;
    if (figures.contains("recount")) {
        const Taken unchanged = recountAll(in, &marked);
        line("whole recount, tariff unchanged", unchanged, count, "transfer", QStringLiteral("figure: under 5 s"));
    }
    if (figures.contains("changed")) {
        // Replaces the tariff for the rest of the run, so the figures above, which count on the
        // fee of 2.0, have to come first. Making the tables is not timed.
        makeTariffs(in, 2.5);
        const Taken changed = recountAll(in, &marked);
        line("whole recount, after the fee went up", changed, count, "transfer");
    }
    TableOptions shared;
    shared.mode = OpenMode::Shared;
    // Counted after the recounts, so it is the number of rows the rewrite will meet. The table is
    // a temporary and closes at the end of the statement.
    const qint64 rows = Table::open(in.file("v25_"), shared)->recordCount();
    if (figures.contains("rewrite")) {
        QElapsedTimer timer;
        const double cpu = cpuSeconds();
        timer.start();
        // Opening and closing v25_ falls inside this figure, spread over all the rows.
        bareRewrite(in);
        line("bare rewrite of the amount rows, each locked", Taken{seconds(timer), cpuSeconds() - cpu}, rows, "row");
    }
    // `marked` comes from the last recount and stays 0 when neither recount figure was picked.
    std::printf("\n(%d lists marked, %lld amount rows, %d messages, checksum %lld)\n", marked,
                static_cast<long long>(rows), in.prompter.shown, static_cast<long long>(checksum));
    return 0;
}
