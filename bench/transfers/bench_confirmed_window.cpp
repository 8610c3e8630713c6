// Figures for the confirmed transfers window, in base directories of real tables:
//
// - opening a period of 10,000 confirmed lists over 1,000,000 transfers with 4 amount rows each
//   (the lookup cursors, the lists with their totals and the time each was sent, the first list's
//   pane; target under 3 s), beside a plain walk of v25 by the table engine;
// - annulling a batch of 100 lists of 1,000 transfers with its receipt (the window's Delete: the
//   new working lists, the copies into v20_, v21_ and v25_, the confirmed rows annulled, the
//   receipt built, packed and stored; its preview shows nothing here; target under 10 s), beside
//   the same appends into empty working tables by the table engine alone, one row at a time and
//   in one batch of changes per list.
//
// bench_confirmed_window [FIGURES]   (FIGURES picks some of scan,opening,baseline,annul separated
// by commas, all when not given)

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
#include "transfers/confirmed/confirmed_commands.h"
#include "transfers/confirmed/confirmed_dialogs.h"
#include "transfers/confirmed/confirmed_window.h"
#include "transfers/transfer_env.h"
#include "transfers/transfer_fields.h"

#include "bench_lists.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <ctime>
#include <memory>

using namespace remit;
using namespace remit::bench;

namespace {

// The window's dialogs: the period as it stands, nothing else is opened.
class PeriodOnly final : public ConfirmedDialogs {
public:
    bool period() override { return true; }
    void viewList() override {}
    bool editTransfer(const QString &) override { return false; }
};

// `lists` confirmed lists of `transfers` transfers with 4 amount rows each, in batches of
// `perBatch` lists, dated over the first half of March 2024; every tenth one sent in an exchange
// file of the journal and every twentieth annulled when `someAnnulled`.
void makeConfirmed(Installation &in, int lists, int transfers, int perBatch, bool someAnnulled)
{
    auto v20 = in.create("v20", {"v20__01", "v20__03"});
    auto v21 = in.create("v21", {"v21__02", "v21__06"});
    auto v25 = in.create("v25", {"v25__01", "v25__99"});
    auto v26 = in.create("v26", {"v26__01"});
    {
        Table::BulkAppend listsBulk(*v20);
        Table::BulkAppend journalBulk(*v26);
        int sent = 0;
        for (int l = 1; l <= lists; ++l) {
            const bool isSent = someAnnulled && l % 10 == 0;
            if (isSent)
                in.add(*v26, {{"v26__02", Value(QDateTime(QDate(2024, 3, 15), QTime(18, 0)))}, {"v26__04", Value(1)}});
            in.add(*v20,
                   {{"v20__02", Value(1 + (l - 1) / perBatch)},
                    {"v20__03", Value(QDate(2024, 3, 1 + l % 15))},
                    {"v20__04", Value(l)},
                    {"v20__05", Value(1)},
                    {"v20__06", Value(QDateTime(QDate(2024, 3, 1), QTime(9, 0)))},
                    {"v20__09", Value(1)},
                    {"v20__10", Value(1)},
                    {"v20__11", Value(1)},
                    {"v20__12", Value(1)},
                    {"v20__13", Value(1)},
                    {"v20__14", Value("3")},
                    {"v20__15", Value(isSent ? ++sent : 0)},
                    {"v20__16", Value("0")},
                    {"v20__99", Value(someAnnulled && l % 20 == 0 ? 2 : 1)}});
        }
        listsBulk.finish();
        journalBulk.finish();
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
                    {"v21__04", Value(double(key))},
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

void makeWorkingTables(Installation &in)
{
    in.create("v20_", {"v20__01"});
    in.create("v21_", {"v21__02"});
    in.create("v25_", {"v25__01", "v25__99"});
}

void setPeriod(Installation &in)
{
    in.vars.setPublic(QStringLiteral("mdatain"), Value(QDate(2024, 3, 1)));
    in.vars.setPublic(QStringLiteral("mdataout"), Value(QDate(2024, 3, 15)));
}

// The annulment's appends alone, into empty working tables: one row at a time as any writer
// appends, or in one batch of changes per list.
Taken baseline(Installation &in, int lists, int transfers, bool batched)
{
    makeWorkingTables(in);
    return appendBaseline(in, QString(), QStringLiteral("_"), lists, transfers, batched);
}

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("TZ"))
        qputenv("TZ", QByteArrayLiteral(":/etc/localtime"));
    QCoreApplication app(argc, argv);
    const QStringList figures =
        argc > 1 ? QString::fromLocal8Bit(argv[1]).split(u',') : QStringList{"scan", "opening", "baseline", "annul"};

    if (figures.contains("scan") || figures.contains("opening")) {
        constexpr int lists = 10000, transfers = 100;
        Installation in(ConfirmedWindow::Caption, MsgResult::Yes); // the annulment is answered Yes
        QElapsedTimer setup;
        setup.start();
        makeReference(in);
        makeConfirmed(in, lists, transfers, 100, true);
        makeWorkingTables(in);
        std::printf("%d confirmed lists of %d transfers, 4 amount rows each (made in %.1f s)\n", lists, transfers,
                    seconds(setup));
        const qint64 count = qint64(lists) * transfers;
        if (figures.contains("scan")) {
            TableOptions shared;
            shared.mode = OpenMode::Shared;
            shared.keyBinder = expressionKeyBinder;
            Stopwatch watch;
            auto v25 = Table::open(in.file("v25"), shared);
            const int transfer = v25->schema().indexOf(V25::Transfer), state = v25->schema().indexOf(V25::State);
            qint64 live = 0;
            for (qint64 r = 1; r <= v25->recordCount(); ++r) {
                if (!v25->isDeleted(r) && v25->value(r, state).number() == 0)
                    live += qint64(v25->value(r, transfer).number()) & 1;
            }
            line("baseline: plain walk of v25 (4,000,000 rows)", watch.taken(), count, "transfer",
                 QStringLiteral("checksum %1").arg(live));
        }
        if (figures.contains("opening")) {
            setPeriod(in);
            PeriodOnly dialogs;
            Stopwatch watch;
            ConfirmedWindow window(in.env);
            window.Load(dialogs);
            window.Open();
            const Taken opened = watch.taken();
            line("opening: lookups, lists, totals, sent times, pane", opened, count, "transfer",
                 QStringLiteral("%1 lists shown (figure: under 3 s)").arg(window.lists().recordCount()));
        }
        std::printf("\n");
    }

    if (figures.contains("baseline") || figures.contains("annul")) {
        constexpr int lists = 100, transfers = 1000;
        const qint64 count = qint64(lists) * transfers;
        Installation in(ConfirmedWindow::Caption, MsgResult::Yes); // the annulment is answered Yes
        QElapsedTimer setup;
        setup.start();
        makeReference(in);
        makeConfirmed(in, lists, transfers, lists, false);
        std::printf("a batch of %d confirmed lists of %d transfers, 4 amount rows each (made in %.1f s)\n", lists,
                    transfers, seconds(setup));
        if (figures.contains("baseline")) {
            line("baseline: the same appends, one row at a time", baseline(in, lists, transfers, false), count,
                 "transfer");
            line("baseline: the same appends, one batch per list", baseline(in, lists, transfers, true), count,
                 "transfer");
        }
        if (figures.contains("annul")) {
            makeWorkingTables(in);
            setPeriod(in);
            PeriodOnly dialogs;
            NoPreview preview;
            in.session.closeAll();
            ConfirmedWindow window(in.env);
            window.Load(dialogs);
            window.Open();
            ConfirmedCommands commands(window, dialogs, preview);
            Stopwatch watch;
            commands.Delete();
            const Taken annulled = watch.taken();
            line("Delete: annulment of the batch with the receipt", annulled, count, "transfer",
                 QStringLiteral("figure: under 10 s"));
            const LifeCycleResult &result = commands.lastAnnulment();
            qint64 moved = 0;
            for (const MovedList &l : result.lists)
                moved += qint64(l.transfers.size());
            std::printf("(%zu lists and %lld transfers annulled, receipt %s, %d previews, %d messages)\n",
                        result.lists.size(), static_cast<long long>(moved), result.receipt ? "made" : "none",
                        preview.previews, in.prompter.shown);
        }
    }
    return 0;
}
