/*
 * Builds a throwaway base directory on disk and the objects a transfer operation needs, so that a
 * benchmark measures work on actual files. An Installation comes first and ties session,
 * variables, prompter and clock into one TransferEnv; makeReference then fills the lookup tables
 * through its create and add. The caller starts a Stopwatch just before the operation and hands
 * the Taken it yields to line. appendBaseline repeats only the appends from tables already filled,
 * which gives a figure to hold the operation against.
 */
#pragma once

// What the list benchmarks share: a base directory of real tables with its session, variables and
// clock, the reference rows the list operations look up, and the timing and printing of a figure.

#include "core/app/csfw.h"
#include "core/app/program_globals.h"
#include "core/app/prompter.h"
#include "core/app/set_dsession.h"
#include "core/money/helper_procedures.h"
#include "core/schema/schema_catalog.h"
#include "platform/os/clock.h"
#include "platform/os/paths.h"
#include "platform/report/report_output.h"
#include "platform/xbase/eval/expr_binding.h"
#include "platform/xbase/eval/function_registry.h"
#include "platform/xbase/eval/vars.h"
#include "platform/xbase/session/data_session.h"
#include "platform/xbase/session/table_opener.h"
#include "platform/xbase/table/table.h"
#include "transfers/transfer_env.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <ctime>
#include <memory>
#include <optional>
#include <vector>

namespace remit::bench {

class SilentPrompter final : public Prompter {
public:
    explicit SilentPrompter(MsgResult answer) : answer(answer) {}
    MsgResult message(const MessageSpec &) override
    {
        // Counted so that a benchmark can tell whether the operation asked anything; the reply is
        // the same whatever the question was.
        ++shown;
        return answer;
    }
    void waitNotice(const QString &) override {}
    void showNotice(const QString &) override {}
    void clearNotice() override {}
    // Callers get a null pointer and must do without a progress display.
    std::unique_ptr<Progress> progress(const QString &, qint64, bool) override { return nullptr; }
    MsgResult answer;
    int shown = 0;
};

// The preview a cashier would look at: not part of the figure.
class NoPreview final : public ReportOutput {
public:
    int countPages(ReportJob &) override { return 0; }
    void preview(ReportJob &, const PreviewOptions &) override { ++previews; }
    void print(ReportJob &, const PrintRange &) override {}
    void setCurrentPrinter(const QString &) override {}
    int previews = 0;
};

inline double seconds(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e9;
}

// Sums the processor time of all threads of the process, so it can exceed the elapsed time. Only
// the difference of two readings is a figure.
inline double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

struct Taken {
    double wall = 0, cpu = 0;
};

class Stopwatch {
public:
    // The processor reading is taken in the initialiser list, before the timer starts in the body,
    // so start the object directly before the work to be measured.
    Stopwatch() : m_cpu(cpuSeconds()) { m_timer.start(); }
    // Stops nothing: a second call gives the longer time, again counted from construction.
    Taken taken() const { return {seconds(m_timer), cpuSeconds() - m_cpu}; }

private:
    QElapsedTimer m_timer;
    double m_cpu;
};

// The figure per unit comes from the elapsed time, not the processor time: 2 s over 100,000 units
// prints as 20.00 us. `count` must be above zero, as it is the divisor.
inline void line(const char *what, Taken taken, qint64 count, const char *unit, const QString &note = {})
{
    std::printf("%-52s %8.3f s %8.3f s cpu %9.2f us/%-9s %s\n", what, taken.wall, taken.cpu,
                taken.wall * 1e6 / double(count), unit, qPrintable(note));
}

class Installation {
public:
    // `caption`: the window the operations run in; `answer`: what every question is answered.
    Installation(const QString &caption, MsgResult answer)
        : paths(dir.path()), clock(QDateTime(QDate(2024, 3, 15), QTime(10, 0))), prompter(answer),
          session(SessionSettings::window(), tableOpener(paths, keyBinderWith(&functions))),
          oapp(dir.path(), services()), env{session, vars, &functions, oapp, prompter, clock, paths, caption, nullptr}
    {
        for (const char *folder : {"BASE", "TEMP", "DATA", "REPORTS"})
            QDir(dir.path()).mkpath(QString::fromLatin1(folder));
        SetDSession(session);
        ProgramGlobals::initial(dir.path(), clock.today()).publish(vars);
        registerHelperProcedures(functions, {&prompter, {}});
        oapp.User_ID = 1;
        oapp.User_Kod = 7;
        oapp.User_Name = QStringLiteral("Кассир");
        oapp.ClientMode = -1;
        oapp.OrderNumberMin = 1;
        oapp.OrderNumberMax = 9999999;
        // Set after the globals are published, so that this value is the one that stands in
        // `vars`.
        vars.setPublic(QStringLiteral("mkontrlraz"), Value(QStringLiteral("3")));
        // `config` closes at the end of the constructor, which flushes the text; `oapp` was
        // constructed before the file existed.
        QFile config(dir.filePath(QStringLiteral("CONFIG.INI")));
        if (config.open(QIODevice::WriteOnly))
            config.write("[Office]\r\nUnn=191000107\r\nKassa=01\r\n");
    }

    QString file(const QString &name) const
    {
        return dir.filePath(QStringLiteral("BASE/") + name + QStringLiteral(".dbf"));
    }
    std::unique_ptr<Table> create(const QString &name, const QStringList &tags = {})
    {
        // Table and index go together, so a second call with the same name starts from no rows and
        // no leftover tags. Let go of an earlier handle to the table first.
        QFile::remove(file(name));
        QFile::remove(dir.filePath(QStringLiteral("BASE/") + name + QStringLiteral(".cdx")));
        auto t = Table::create(file(name), SchemaCatalog::schema(name));
        // The tag name doubles as its key expression, so each tag is a plain index on one field,
        // such as v04__02.
        for (const QString &tag : tags)
            t->addTag(tag, tag, expressionKeyBinder(tag, t->schema(), "windows-1251"));
        return t;
    }
    static Record row(const Table &t, const QMap<QString, Value> &values)
    {
        // The record is filled in schema order, null for nullable fields and an empty value of the
        // right type for the others, so a caller names only the fields that matter.
        Record r;
        for (const Field &f : t.schema())
            r << (f.nullable ? Value::null(f.valueType()) : Value::empty(f.valueType()));
        // Each key must be a field of this table, because its position is used as an index without
        // a check.
        for (auto it = values.begin(); it != values.end(); ++it)
            r[t.schema().indexOf(it.key())] = it.value();
        return r;
    }
    void add(Table &t, const QMap<QString, Value> &values) { t.append(row(t, values)); }

    // The order of these members is the order of construction: `session` needs `paths` and
    // `functions`, `oapp` needs the addresses of `prompter`, `clock` and `vars`, and `env` needs
    // them all. `dir` stays first so that it is destroyed last, when the session is gone and the
    // directory can be deleted.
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
    // Called from the initialiser list, so it may only point at members declared before `oapp`.
    CsfwServices services()
    {
        CsfwServices s;
        s.prompter = &prompter;
        s.clock = &clock;
        s.vars = &vars;
        return s;
    }
};

// The appends of a list operation alone: every row of v20, v21 and v25 with the ending `from` ("_"
// for the working tables) appended to the same tables with the ending `to`, a list with its
// transfers and their four amount rows at a time, one row at a time as any writer appends, or in one batch of changes per list.
inline Taken appendBaseline(Installation &in, const QString &from, const QString &to, int lists, int transfers,
                            bool batched)
{
    // The tables are opened with a key binder because the appends have to keep their tags up to
    // date.
    TableOptions shared;
    shared.mode = OpenMode::Shared;
    shared.keyBinder = expressionKeyBinder;
    const auto open = [&](const QString &ending, const char *name) {
        return Table::open(in.file(QLatin1String(name) + ending), shared);
    };
    auto listsFrom = open(from, "v20"), transfersFrom = open(from, "v21"), amountsFrom = open(from, "v25");
    auto listsTo = open(to, "v20"), transfersTo = open(to, "v21"), amountsTo = open(to, "v25");
    // All source rows are read into memory before the watch starts, so reading is no part of the
    // figure.
    std::vector<Record> listRows, transferRows, amountRows;
    for (qint64 r = 1; r <= listsFrom->recordCount(); ++r)
        listRows.push_back(listsFrom->read(r));
    for (qint64 r = 1; r <= transfersFrom->recordCount(); ++r)
        transferRows.push_back(transfersFrom->read(r));
    for (qint64 r = 1; r <= amountsFrom->recordCount(); ++r)
        amountRows.push_back(amountsFrom->read(r));
    Stopwatch watch;
    // Both positions run on across the lists: with 1,000 transfers each, the second list starts at
    // t = 1000 and a = 4000. The source must therefore hold its rows grouped by list, at least
    // lists * transfers transfers and four times as many amounts, since nothing checks the index.
    size_t t = 0, a = 0;
    for (int l = 0; l < lists; ++l) {
        listsTo->append(listRows[size_t(l)]);
        // Empty unless `batched`, so the other mode opens no batch at all. They live for one list,
        // and the list row itself is appended outside them.
        std::optional<Table::Batch> holdTransfers, holdAmounts;
        if (batched) {
            holdTransfers.emplace(*transfersTo);
            holdAmounts.emplace(*amountsTo);
        }
        for (int n = 0; n < transfers; ++n, ++t) {
            transfersTo->append(transferRows[t]);
            for (int k = 0; k < 4; ++k, ++a)
                amountsTo->append(amountRows[a]);
        }
        if (batched) {
            // Finishing lies inside the timed loop, so the batched figure includes whatever the
            // batches put off until now.
            holdAmounts->finish();
            holdTransfers->finish();
        }
    }
    // The reading is taken before the local tables are destroyed, so closing them is not counted.
    return watch.taken();
}

// Every table handle is local and closes on return, so the operations open the files themselves.
// Call it before any operation that looks up these rows.
inline void makeReference(Installation &in)
{
    auto v04 = in.create("v04", {"v04__02"});
    in.add(*v04,
           {{"v04__02", Value(933)},
            {"v04__03", Value("BYN")},
            {"v04__04", Value("Белорусский рубль")},
            {"v04__05", Value(1)},
            {"v04__14", Value(0.01, 2)},
            {"v04__15", Value(0.01, 2)}});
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
    // v11 holds many small lists in one table, so a name is found by list and code together: 54
    // with 1 is "Оплачен", 55 with 1 is "Принят".
    const auto coded = [&](int list, int code, const char *name) {
        in.add(*v11, {{"v11__01", Value(list)}, {"v11__02", Value(code)}, {"v11__03", Value(name)}});
    };
    coded(51, 1, "По республике");
    coded(52, 1, "Обычный");
    coded(54, 0, "Рабочий");
    coded(54, 1, "Оплачен");
    coded(55, 0, "Не завершен");
    coded(54, 2, "Аннулирован");
    coded(55, 1, "Принят");
    coded(55, 2, "Аннулирован");
    coded(56, 0, "Введен оператором");
    auto v01 = in.create("v01", {"v01__02"});
    in.add(*v01, {{"v01__02", Value("220030")}, {"v01__03", Value(112)}, {"v01__06", Value("МИНСК")}});
    auto v13 = in.create("v13");
    in.add(*v13, {{"v13__02", Value(1)}, {"v13__03", Value("Плата за пересылку перевода")}});
    in.add(*v13, {{"v13__02", Value(2)}, {"v13__03", Value("Доставка перевода на дом")}});
    in.add(*v13, {{"v13__02", Value(99999)}, {"v13__03", Value("НДС")}});
    auto v12 = in.create("v12");
    for (const char *name : {"kontrolraz", "newspis", "newperev", "newkvit"})
        in.add(*v12,
               {{"v12__02", Value(name)},
                {"v12__04", Value("0")},
                {"v12__06", Value("N")},
                {"v12__09", Value("9999999999")}});
    auto v22 = in.create("v22", {"v22__99"});
    // Dated by the fixed clock, so the row carries the same day the operations see as today.
    in.add(*v22, {{"v22__02", Value(in.clock.today())}, {"v22__05", Value(1)}, {"v22__99", Value(0)}});
    // These three stay empty; they are made so that the files and their tags exist when an
    // operation opens them.
    in.create("v23", {"v23__01"});
    in.create("v24", {"v24__01"});
    in.create("v26", {"v26__01"});
}

} // namespace remit::bench
