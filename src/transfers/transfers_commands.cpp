#include "transfers/transfers_commands.h"

#include "core/app/command_line.h"
#include "core/app/csfw.h"
#include "core/lookups/lookup_table.h"
#include "platform/os/paths.h"
#include "platform/xbase/eval/command.h"
#include "platform/xbase/eval/expr_binding.h"
#include "platform/xbase/eval/expression.h"
#include "platform/xbase/eval/vars.h"
#include "platform/xbase/session/data_session.h"
#include "platform/xbase/xbase_error.h"
#include "transfers/amount_rows.h"
#include "transfers/fee_calculation.h"
#include "transfers/import_check.h"
#include "transfers/keyed_rows.h"
#include "transfers/lookup_rows.h"
#include "transfers/recount.h"
#include "transfers/reference_cache.h"
#include "transfers/transfer_context.h"
#include "transfers/transfer_env.h"
#include "transfers/transfer_fields.h"
#include "transfers/working_lists.h"

#include <optional>

namespace remit {

namespace {

// The commands run as the working lists window runs these operations: in its data session with
// its cursors, its boxes captioned as the window is.
class WindowRun {
public:
    explicit WindowRun(CommandContext &c)
        : env{c.session,  c.vars,  &c.functions,        c.oapp,
              c.prompter, c.clock, Paths(c.programDir), QStringLiteral("Подготовка переводов"),
              &cache}
    {
        env.paths.setBasePath(c.oapp.configuration().basePath());
        openWorkingCursors(env);
    }

    ReferenceCache cache;
    TransferEnv env;
};

[[noreturn]] void cannotRun(const QString &text)
{
    throw CommandFailure(CommandExit::CannotRun, text);
}

// The live row of `table` with this key, or 0.
qint64 rowOf(LookupTable &table, const QString &keyField, double key)
{
    return firstRowWithKey(table.source(), keyField, key);
}

// --set NAME=EXPR: the expression evaluated in the context, the result given to the variable.
void applySettings(TransferEnv &env, const QStringList &settings)
{
    for (const QString &s : settings) {
        const qsizetype eq = s.indexOf(u'=');
        if (eq <= 0)
            cannotRun(QStringLiteral("--set needs NAME=EXPR: ") + s);
        EvalContext context = env.evalContext();
        try {
            const Value value = evaluateExpression(s.mid(eq + 1), context);
            assignToNamed(context, s.left(eq).trimmed(), value);
        } catch (const XbaseError &e) {
            cannotRun(s + QStringLiteral(": ") + e.message());
        } catch (const std::exception &e) {
            cannotRun(s + QStringLiteral(": ") + QString::fromUtf8(e.what()));
        }
    }
}

void fee(CommandContext &c)
{
    const bool byTransfer = c.args.has(QStringLiteral("transfer")), byList = c.args.has(QStringLiteral("list"));
    if (byTransfer == byList)
        cannotRun(QStringLiteral("fee needs --transfer KEY or --list KEY"));
    const double key =
        double(CommandArgs::key(c.args.option(byTransfer ? QStringLiteral("transfer") : QStringLiteral("list")),
                                byTransfer ? QStringLiteral("--transfer") : QStringLiteral("--list")));
    const bool alternative = c.args.flag(QStringLiteral("alt-rounding"));
    const QStringList settings = c.args.options(QStringLiteral("set"));
    c.args.done();

    WindowRun run(c);
    TransferEnv &env = run.env;
    env.oapp.cr_rounding = alternative ? 1 : 0;
    const TableAccess access = env.access();
    LookupTable lists(access, TransferTable::WorkingLists);
    LookupTable transfers(access, TransferTable::WorkingTransfers);
    LookupTable amounts(access, TransferTable::WorkingAmounts);
    const int listState = lists.field(V20::State), transferState = transfers.field(V21::State);

    double listKey = key;
    qint64 transferRow = 0;
    if (byTransfer) {
        transferRow = rowOf(transfers, V21::Key, key);
        if (transferRow == 0 || transfers.read(transferRow).at(transferState).number() > 1)
            cannotRun(QStringLiteral("no working transfer %1").arg(wholeNumber(key)));
        listKey = transfers.read(transferRow).at(transfers.field(V21::List)).number();
    }
    const qint64 listRow = rowOf(lists, V20::Key, listKey);
    if (listRow == 0 || lists.read(listRow).at(listState).number() != 0)
        cannotRun(QStringLiteral("no working list %1").arg(wholeNumber(listKey)));
    const ContextList list = ContextList::fromRow(lists.read(listRow), lists.source().schema());

    LookupRows lookups(env.session);
    TransferContext context(env.vars);
    if (byTransfer) {
        // The transfer as the recount charges it.
        setCurrencyValues(env, lookups, list.currency, list.feeCurrency);
        if (setTodaysRate(env, list.currency) < 0) {
            env.errMessage(QStringLiteral("Установите курсы валют!"));
            throw CommandFailure(CommandExit::Refused, QStringLiteral("no exchange rate of today"));
        }
        ContextTransfer transfer = ContextTransfer::fromRow(transfers.read(transferRow), transfers.source().schema());
        transfer.totals = amountTotals(amounts.source(), key);
        setStoredContext(env, lookups, ContextSetter::Recount, list, transfer);
    } else {
        // A new transfer of the list, the list's first one under the cursor as the window opens it.
        std::optional<ContextTransfer> current;
        double lowest = 0;
        for (const qint64 t : rowsWithKey(transfers.source(), V21::List, listKey)) {
            const Record row = transfers.read(t);
            const double number = row.at(transfers.field(V21::Number)).number();
            if (row.at(transferState).number() > 1 || (current && number >= lowest))
                continue;
            current = ContextTransfer::fromRow(row, transfers.source().schema());
            lowest = number;
        }
        if (!setAddingContext(env, lookups, list, current ? &*current : nullptr))
            throw CommandFailure(CommandExit::Refused, QStringLiteral("the list cannot take transfers"));
    }
    applySettings(env, settings);
    count_tarif(env, list.sender, list.currency);

    WorkArea &perSum = env.session.area(QStringLiteral("ListPerSum"));
    const AmountFields f(perSum.schema());
    for (qint64 r = 1; r <= perSum.recordCount(); ++r) {
        if (perSum.source().isDeleted(r))
            continue;
        const Record row = perSum.source().read(r);
        c.out.write(JsonLine()
                        .number(V25::Code, row.at(f.code).number())
                        .number(V25::Class, row.at(f.cls).number())
                        .money(V25::Amount, row.at(f.amount).number())
                        .money(V25::BeforeRounding, row.at(f.beforeRounding).number())
                        .percent(V25::Percent, row.at(f.percent).number()));
    }
    JsonLine results;
    for (const char *name : {"pr05", "pr06", "pr07", "pr08"})
        results.money(QString::fromLatin1(name), env.vars.value(QString::fromLatin1(name)).number());
    c.out.write(results);
}

JsonLine listLine(const WorkArea &lists, const QStringList &fields)
{
    JsonLine line;
    for (const QString &name : fields) {
        const int i = lists.fieldIndex(name);
        line.field(name, lists.value(i), lists.schema().at(i));
    }
    return line;
}

void listsCommand(CommandContext &c)
{
    c.requireUser();
    c.args.done();
    WindowRun run(c);
    GetListSpis(run.env);
    sortListsByNumber(run.env);
    WorkArea &lists = run.env.session.area(QStringLiteral("ListSpis"));
    const QStringList fields = {V20::Key,          V20::Number,      V20::StateName, V20::AccountNumber,
                                V20::CurrencyCode, V20::Taxpayer,    V20::Count,     V20::SumAmounts,
                                V20::SumFees,      V20::SumServices, V20::SumVat,    V20::FeeCurrencyCode};
    for (lists.goTop(); !lists.eof(); lists.skip())
        c.out.write(listLine(lists, fields));
}

void recountCommand(CommandContext &c)
{
    c.requireUser();
    QList<double> wanted;
    for (const QString &word : c.args.positional())
        wanted << double(CommandArgs::key(word, QStringLiteral("LIST")));
    c.args.done();
    WindowRun run(c);
    GetListSpis(run.env);
    sortListsByNumber(run.env);
    WorkArea &lists = run.env.session.area(QStringLiteral("ListSpis"));
    const int key = lists.fieldIndex(V20::Key), flag = lists.fieldIndex(V20::Marked);
    // Every list named must be one the window shows, before anything is recounted.
    QList<qint64> marked;
    for (const double k : wanted) {
        qint64 found = 0;
        for (const qint64 recno : lists.visibleRecnos()) {
            if (lists.source().value(recno, key).number() == k)
                found = recno;
        }
        if (found == 0)
            cannotRun(QStringLiteral("list %1 is not among the user's working lists").arg(wholeNumber(k)));
        marked << found;
    }
    if (wanted.isEmpty()) {
        for (const qint64 recno : lists.visibleRecnos())
            marked << recno;
    }
    for (const qint64 recno : marked)
        lists.source().setValue(recno, flag, Value(1));
    lists.goTop();

    bool stopped = false;
    const double result = recount_tarif(run.env, 0, &stopped);
    const QStringList fields = {V20::Key, V20::Count, V20::SumAmounts, V20::SumFees, V20::SumServices, V20::SumVat};
    for (const qint64 recno : lists.visibleRecnos()) {
        if (lists.source().value(recno, flag).number() <= 0)
            continue;
        lists.go(recno);
        c.out.write(listLine(lists, fields));
    }
    c.out.write(JsonLine().money(QStringLiteral("result"), result));
    if (stopped)
        throw CommandFailure(CommandExit::Refused, QStringLiteral("the recount stopped"));
}

void importCheck(CommandContext &c)
{
    const bool package = c.args.flag(QStringLiteral("package")), textList = c.args.flag(QStringLiteral("text-list"));
    c.args.done();
    if (package == textList)
        cannotRun(QStringLiteral("import-check needs --package or --text-list"));
    const Paths paths(c.programDir);
    for (const char *name : {"c20", "c21", "c25"}) {
        const QString file = QStringLiteral("TEMP\\%1.dbf").arg(QString::fromLatin1(name));
        if (!paths.exists(file))
            cannotRun(QStringLiteral("no staging table %1").arg(file));
    }
    WindowRun run(c);
    TransferEnv &env = run.env;
    // The staging tables the import opens exclusively, its tags, and the local tables it reads.
    for (const char *name : {"c20", "c21", "c25"}) {
        const QString alias = QString::fromLatin1(name);
        env.session.use(QStringLiteral("TEMP\\") + alias + QStringLiteral(".dbf"), alias, UseMode::Exclusive, false);
    }
    const TableAccess access = env.access();
    std::vector<std::unique_ptr<LookupTable>> local;
    for (const char *name : {"v03", "v04", "v07", "v08", "v24"})
        local.push_back(std::make_unique<LookupTable>(access, QString::fromLatin1(name)));
    EvalContext context = env.evalContext();
    for (const auto &[alias, tag] : {std::pair{"c21", "v21__02"}, std::pair{"c25", "v25__01"}}) {
        WorkArea &area = env.session.area(QString::fromLatin1(alias));
        if (area.fieldIndex(QString::fromLatin1(tag)) < 0)
            cannotRun(QStringLiteral("the staging table %1 has no field %2")
                          .arg(QString::fromLatin1(alias), QString::fromLatin1(tag).toUpper()));
        indexOn(context, area, QString::fromLatin1(tag), QString::fromLatin1(tag));
    }
    PrivateFrame import(env.vars);
    import.set(QStringLiteral("mcheck"), Value(package ? 1 : 0));
    import.set(QStringLiteral("mcheckfull"), Value(false));
    const double result = check_trf(env);
    c.out.write(JsonLine().money(QStringLiteral("result"), result));
    if (result == -1)
        throw CommandFailure(CommandExit::Refused, QStringLiteral("the import check stopped"));
}

} // namespace

void registerTransfersCommands(CommandRegistry &registry)
{
    registry.add(QStringLiteral("fee"),
                 QStringLiteral("(--transfer KEY | --list KEY) [--alt-rounding] [--set NAME=EXPR ...]"), fee);
    registry.add(QStringLiteral("lists"), QString(), listsCommand);
    registry.add(QStringLiteral("recount"), QStringLiteral("[LIST ...]"), recountCommand);
    registry.add(QStringLiteral("import-check"), QStringLiteral("(--package | --text-list)"), importCheck);
}

} // namespace remit
