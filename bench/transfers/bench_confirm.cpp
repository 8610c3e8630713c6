// Figures for the confirmation of a paid batch: 100 working lists of 1,000 transfers with 4 amount
// rows each, in a base directory of real tables, confirmed at once with their cash-desk receipt
// (save_v20 in confirm mode: numbers, the copies into v20, v21 and v25, the freed working rows, the
// receipt built, packed and stored; its preview shows nothing here).
//
// Beside it, the same appends into empty v20, v21 and v25 by the table engine alone: one row at a
// time as any writer appends, and in one batch of changes per list.
//
// Then the same confirmation without its journal (the same moves, nothing put on the disk before
// its time), for what the journal costs.
//
// bench_confirm [LISTS [TRANSFERS [FIGURES [ROUNDS]]]]    (100 and 1000 when not given; FIGURES
// picks some of baseline,confirm,unjournaled separated by commas, all when not given; with both of
// the last two, ROUNDS of each, 3 when not given)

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
#include "transfers/lists/list_life_cycle.h"
#include "transfers/lists/list_operation.h"
#include "transfers/payment_orders.h"
#include "transfers/transfer_env.h"
#include "transfers/transfer_fields.h"
#include "transfers/working_lists.h"

#include "bench_lists.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>

using namespace remit;
using namespace remit::bench;

namespace {

void makeConfirmedTables(Installation &in)
{
    in.create("v20", {"v20__01", "v20__03"});
    in.create("v21", {"v21__02", "v21__06"});
    in.create("v25", {"v25__01", "v25__99"});
}

void makeLists(Installation &in, int lists, int transfers)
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
    Table::BulkAppend transfersBulk(*v21);
    Table::BulkAppend amountsBulk(*v25);
    qint64 key = 0;
    for (int l = 1; l <= lists; ++l) {
        for (int n = 1; n <= transfers; ++n) {
            ++key;
            in.add(*v21,
                   {{"v21__02", Value(l)},
                    {"v21__03", Value(QDateTime(QDate(2024, 3, 14), QTime(9, 0)))},
                    {"v21__04", Value(n)},
                    {"v21__06", Value(0)},
                    {"v21__07", Value("00000")},
                    {"v21__08", Value(1)},
                    {"v21__09", Value(1)},
                    {"v21__11", Value("С днем рождения!")},
                    {"v21__12", Value(3)},
                    {"v21__99", Value(1)}});
            const double amount = double(100 + key % 5000);
            const std::pair<int, double> rows[] = {
                {0, amount}, {1, amount * 0.02}, {2, 1.5}, {99999, (amount * 0.02 + 1.5) * 0.2}};
            for (const auto &[code, value] : rows)
                in.add(*v25,
                       {{"v25__01", Value(double(key))},
                        {"v25__02", Value(code)},
                        {"v25__03", Value(0)},
                        {"v25__04", Value::currencyFromDouble(value)},
                        {"v25__05", Value::currencyFromDouble(value)},
                        {"v25__06",
                         Value(code == 1           ? 2.0
                                   : code == 99999 ? 20.0
                                                   : 0.0,
                               6)},
                        {"v25__99", Value(0)}});
        }
    }
    transfersBulk.finish();
    amountsBulk.finish();
}

// The appends of the confirmation alone, into empty copies of v20, v21 and v25, as the working
// rows are: one row at a time, or one batch of changes per list.
Taken baseline(Installation &in, int lists, int transfers, bool batched)
{
    makeConfirmedTables(in);
    return appendBaseline(in, QStringLiteral("_"), QString(), lists, transfers, batched);
}

void report(const LifeCycleResult &result, int messages)
{
    qint64 moved = 0;
    for (const MovedList &l : result.lists)
        moved += qint64(l.transfers.size());
    std::printf("(%zu lists and %lld transfers confirmed, receipt %s of %lld characters, %d messages)\n",
                result.lists.size(), static_cast<long long>(moved),
                result.receipt ? qPrintable(QString::number(result.receipt->number)) : "none",
                static_cast<long long>(result.receipt ? result.receipt->text.size() : 0), messages);
}

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("TZ"))
        qputenv("TZ", QByteArrayLiteral(":/etc/localtime"));
    QCoreApplication app(argc, argv);
    const int lists = argc > 1 ? QByteArray(argv[1]).toInt() : 100;
    const int transfers = argc > 2 ? QByteArray(argv[2]).toInt() : 1000;
    const qint64 count = qint64(lists) * transfers;
    const QStringList figures =
        argc > 3 ? QString::fromLocal8Bit(argv[3]).split(u',') : QStringList{"baseline", "confirm", "unjournaled"};
    const int rounds = argc > 4 ? std::max(1, QByteArray(argv[4]).toInt()) : 3;

    Installation in(QStringLiteral("Подготовка переводов"), MsgResult::Ok);
    QElapsedTimer setup;
    setup.start();
    makeReference(in);
    makeLists(in, lists, transfers);
    std::printf("%d lists of %d transfers, 4 amount rows each, in %s (made in %.1f s)\n\n", lists, transfers,
                qPrintable(in.dir.path()), seconds(setup));

    if (figures.contains("baseline")) {
        const Taken single = baseline(in, lists, transfers, false);
        line("baseline: the appends, one row at a time", single, count, "transfer");
        const Taken batched = baseline(in, lists, transfers, true);
        line("baseline: the appends, one batch per list", batched, count, "transfer");
    }
    // The same confirmation with its journal, and without it (the same moves, nothing put on the
    // disk early), in the order the figures are named, each over lists made anew but the first.
    LifeCycleResult result;
    bool first = true;
    const auto confirmAll = [&](bool journal) {
        in.session.closeAll();
        if (!first)
            makeLists(in, lists, transfers);
        first = false;
        makeConfirmedTables(in);
        openWorkingCursors(in.env);
        GetListSpis(in.env);
        WorkArea &shown = in.session.area(QStringLiteral("ListSpis"));
        const int flag = shown.fieldIndex(V20::Marked);
        for (qint64 r = 1; r <= shown.recordCount(); ++r)
            shown.source().setValue(r, flag, Value(1));
        ListOperation::setJournalKept(journal);
        NoPreview preview;
        ListServices services{preview, fimLinkOf(in.env)};
        Stopwatch watch;
        result = save_v20(in.env, services, LifeCycle::Confirm, 1);
        const Taken taken = watch.taken();
        ListOperation::setJournalKept(true);
        return taken;
    };
    // On a shared machine one run of each can differ by a third from the next one of the same; the
    // cost is told from rounds that take turns at going first, by their medians and by the fastest
    // of each (the run least slowed by the others on the machine).
    std::vector<double> journaled, bare;
    const bool both = figures.contains("confirm") && figures.contains("unjournaled");
    for (int round = 0; round < (both ? rounds : 1); ++round) {
        QStringList order;
        for (const QString &figure : figures) {
            if (figure == QLatin1String("confirm") || figure == QLatin1String("unjournaled"))
                order << figure;
        }
        if (round % 2 == 1)
            std::reverse(order.begin(), order.end());
        for (const QString &figure : order) {
            if (figure == QLatin1String("confirm")) {
                const Taken taken = confirmAll(true);
                journaled.push_back(taken.wall);
                line("save_v20(1): confirmation with the receipt", taken, count, "transfer",
                     QStringLiteral("figure: under 10 s"));
            } else {
                const Taken taken = confirmAll(false);
                bare.push_back(taken.wall);
                line("the same without the journal", taken, count, "transfer");
            }
            report(result, in.prompter.shown);
        }
    }
    if (!journaled.empty() && !bare.empty()) {
        const auto median = [](std::vector<double> v) {
            std::sort(v.begin(), v.end());
            return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
        };
        const double j = median(journaled), b = median(bare);
        const double jFast = *std::min_element(journaled.begin(), journaled.end()),
                     bFast = *std::min_element(bare.begin(), bare.end());
        std::printf("medians of %zu rounds: %.3f s with the journal, %.3f s without; fastest: %.3f s and %.3f s\n",
                    journaled.size(), j, b, jFast, bFast);
        std::printf("the journal's cost: %+.1f %% of the time without it by the medians, %+.1f %% by the fastest "
                    "(figure: at most 10 %%)\n",
                    (j / b - 1) * 100, (jFast / bFast - 1) * 100);
    }
    return 0;
}
