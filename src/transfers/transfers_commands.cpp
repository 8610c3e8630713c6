/*
 * Implements the command-line operations on transfer lists and registers them by name with
 * registerTransfersCommands. A command takes its arguments first, then builds an environment over
 * the data session, drives the window, dialog, fee or life-cycle code through it, and reports
 * results as JSON lines on c.out. WindowRun serves commands that work on the cursors themselves,
 * WindowCommand those that act through the working window, and ConfirmedCommand those that act
 * through the confirmed window in a session of its own. State passes between the steps through
 * named variables in env.vars and through cursors such as ListSpis, ListPer and ListPerSum, so the
 * order of loading, marking, setting and calculating matters. Failures leave as CommandFailure:
 * CannotRun for unusable arguments or rows that are not there, Refused when the operation itself
 * ends without success.
 */
#include "transfers/transfers_commands.h"

#include "core/app/command_line.h"
#include "core/app/csfw.h"
#include "core/lookups/lookup_table.h"
#include "core/schema/schema_catalog.h"
#include "platform/os/paths.h"
#include "platform/xbase/eval/command.h"
#include "platform/xbase/eval/expr_binding.h"
#include "platform/xbase/eval/expression.h"
#include "platform/xbase/eval/vars.h"
#include "platform/xbase/session/data_session.h"
#include "platform/xbase/xbase_error.h"
#include "transfers/amount_rows.h"
#include "transfers/confirmed/confirmed_commands.h"
#include "transfers/confirmed/confirmed_dialogs.h"
#include "transfers/confirmed/confirmed_window.h"
#include "transfers/dialogs/copy_list_dialog.h"
#include "transfers/dialogs/dialog_setup.h"
#include "transfers/dialogs/list_header_dialog.h"
#include "transfers/dialogs/transfer_dialog.h"
#include "transfers/fee_calculation.h"
#include "transfers/import_check.h"
#include "transfers/keyed_rows.h"
#include "transfers/lookup_rows.h"
#include "transfers/payment/lists_payment.h"
#include "transfers/payment/payment_dialog.h"
#include "transfers/recount.h"
#include "transfers/reference_cache.h"
#include "transfers/transfer_context.h"
#include "transfers/transfer_env.h"
#include "transfers/transfer_fields.h"
#include "transfers/window/working_commands.h"
#include "transfers/window/working_dialogs.h"
#include "transfers/window/working_totals.h"
#include "transfers/window/working_window.h"
#include "transfers/working_lists.h"
// The lists' life cycle, the receipt and the printout.
#include "core/money/params_counters.h"
#include "core/schema/schema_catalog.h"
#include "platform/report/pdf_report_output.h"
#include "platform/report/report_engine.h"
#include "platform/xbase/session/cursor.h"
#include "platform/xbase/session/field_value.h"
#include "platform/xbase/session/table_opener.h"
#include "transfers/lists/list_life_cycle.h"
#include "transfers/lists/list_numbering.h"
#include "transfers/lists/list_recovery.h"
#include "transfers/lists/list_transfers.h"
#include "transfers/payment_orders.h"
#include "transfers/printout/prn_spis.h"

#include <QRegularExpression>

#include <optional>

namespace remit {

namespace {

// The commands run as the working lists window runs these operations: in its data session with
// its cursors, its boxes captioned as the window is.
class WindowRun {
public:
    // The environment borrows the session, variables and prompter of the command context and is
    // given the address of this object's own cache. A WindowRun therefore stays where it was
    // built: a copy would carry an env that still points at the first object's cache.
    explicit WindowRun(CommandContext &c)
        : env{c.session,  c.vars,  &c.functions,        c.oapp,
              c.prompter, c.clock, Paths(c.programDir), QStringLiteral("Подготовка переводов"),
              &cache}
    {
        // Paths is built from the program directory alone, so the base path is added from the
        // configuration here, before the working cursors are opened through the same env.
        env.paths.setBasePath(c.oapp.configuration().basePath());
        openWorkingCursors(env);
    }

    // Declared before env on purpose: members are built in declaration order and destroyed in
    // reverse, so the cache exists before env takes its address and is still there when env is
    // destroyed.
    ReferenceCache cache;
    TransferEnv env;
};

// Being noreturn, it can end a function that must return a value, as in shownListRecno, or a
// switch case without a break, as in typeIntoDialog. It stands for a command that cannot start or
// go on with what it was given, while a refusal by the operation is thrown as
// CommandExit::Refused.
[[noreturn]] void cannotRun(const QString &text)
{
    throw CommandFailure(CommandExit::CannotRun, text);
}

// The live row of `table` with this key, or 0.
qint64 rowOf(LookupTable &table, const QString &keyField, double key)
{
    // Record numbers start at 1, as the loop in writeAmountRows shows, so 0 is free to mean that
    // there is no such row. Callers test for 0 before they read.
    return firstRowWithKey(table.source(), keyField, key);
}

// --set NAME=EXPR: the expression evaluated in the context, the result given to the variable.
void applySettings(TransferEnv &env, const QStringList &settings)
{
    // Settings are applied one at a time in the order given, with a context made anew for each, so
    // a later expression can build on an earlier assignment. For "pr05=10+5" the sign stands at
    // index 4: the name is "pr05", the expression "10+5", and the variable receives 15.
    for (const QString &s : settings) {
        const qsizetype eq = s.indexOf(u'=');
        // Covers both a missing sign (-1) and an empty name (0). The split is at the first sign,
        // so the expression may contain further ones: "x=a=b" assigns to x the result of "a=b".
        if (eq <= 0)
            cannotRun(QStringLiteral("--set needs NAME=EXPR: ") + s);
        // Evaluation and assignment share one try block, so a bad expression and a failed
        // assignment both end as CannotRun with the whole setting in front of the reason. That
        // tells the caller which of several --set options failed.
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

// The rows the fee calculation left in ListPerSum, a line each.
void writeAmountRows(CommandContext &c, TransferEnv &env)
{
    // Reads by record number straight from the source, so the cursor's current record is not
    // moved. Deleted rows still count in recordCount(), hence the test inside the loop. The rows
    // are whatever the last calculation left, so this is called after count_tarif in fee and after
    // the accepted dialog in checkTransfer.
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
}

// The transfer the window's cursor stands on when a list's transfers are shown: the lowest number.
std::optional<ContextTransfer> firstTransferOf(LookupTable &transfers, double listKey)
{
    // Scans the rows of the list once and keeps the best so far. Rows with a state above 1 are
    // passed over. With numbers 5, 2, 2 the first row is taken, then replaced by the first 2; the
    // second 2 is not lower and is skipped. A list without live transfers gives an empty optional,
    // which callers hand on as a null pointer.
    std::optional<ContextTransfer> current;
    double lowest = 0;
    const int state = transfers.field(V21::State), number = transfers.field(V21::Number);
    for (const qint64 t : rowsWithKey(transfers.source(), V21::List, listKey)) {
        const Record row = transfers.read(t);
        // `lowest` means something only once a row has been taken, so it is compared only when
        // `current` is set. Without that test its starting 0 would turn away numbers from 0
        // upwards and nothing would be found.
        if (row.at(state).number() > 1 || (current && row.at(number).number() >= lowest))
            continue;
        current = ContextTransfer::fromRow(row, transfers.source().schema());
        lowest = row.at(number).number();
    }
    return current;
}

// Calculates a fee without a dialog. The context variables are filled from an existing transfer or
// for a new one, --set changes them, count_tarif calculates, and the amount rows are written
// before one line with pr05 to pr08.
void fee(CommandContext &c)
{
    const bool byTransfer = c.args.has(QStringLiteral("transfer")), byList = c.args.has(QStringLiteral("list"));
    // The two flags are equal when both options are given or neither is; exactly one is accepted.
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
    // Written in both cases, so the calculation does not depend on a value the application object
    // held before this command.
    env.oapp.cr_rounding = alternative ? 1 : 0;
    const TableAccess access = env.access();
    LookupTable lists(access, TransferTable::WorkingLists);
    LookupTable transfers(access, TransferTable::WorkingTransfers);
    LookupTable amounts(access, TransferTable::WorkingAmounts);
    const int listState = lists.field(V20::State), transferState = transfers.field(V21::State);

    double listKey = key;
    qint64 transferRow = 0;
    // With --transfer the list is found through the transfer's own row; with --list the key
    // already is the list's. A transfer passes with a state of up to 1, its list only with state
    // 0, so a live transfer can still be turned down because of its list.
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
        // A negative result means there is no rate for today. The operator's message goes out
        // through the environment first, then the command ends as Refused, before the context is
        // filled or anything is calculated.
        if (setTodaysRate(env, list.currency) < 0) {
            env.errMessage(QStringLiteral("Установите курсы валют!"));
            throw CommandFailure(CommandExit::Refused, QStringLiteral("no exchange rate of today"));
        }
        ContextTransfer transfer = ContextTransfer::fromRow(transfers.read(transferRow), transfers.source().schema());
        // The totals are summed from the transfer's rows in the amounts table and put in before
        // the context setter is given the transfer.
        transfer.totals = amountTotals(amounts.source(), key);
        setStoredContext(env, lookups, ContextSetter::Recount, list, transfer);
    } else {
        // A new transfer of the list, the list's first one under the cursor as the window opens it.
        const std::optional<ContextTransfer> current = firstTransferOf(transfers, listKey);
        // The pointer goes to the value inside the local optional, or is null when the list has no
        // live transfer yet. A false result means that the list takes no transfers, and the
        // command stops before the calculation.
        if (!setAddingContext(env, lookups, list, current ? &*current : nullptr))
            throw CommandFailure(CommandExit::Refused, QStringLiteral("the list cannot take transfers"));
    }
    // The place matters: after the context is filled, or the setters could overwrite the given
    // values, and before count_tarif, or they would come too late for the calculation.
    applySettings(env, settings);
    count_tarif(env, list.sender, list.currency);
    writeAmountRows(c, env);
    JsonLine results;
    // Read back by name after count_tarif has run, so these are the values the calculation left,
    // or those --set gave where it left them alone.
    for (const char *name : {"pr05", "pr06", "pr07", "pr08"})
        results.money(QString::fromLatin1(name), env.vars.value(QString::fromLatin1(name)).number());
    c.out.write(results);
}

// Builds a line from the cursor's current record, so the caller must have placed the cursor first,
// with goTop and skip or with go(recno). The field's schema entry goes along with the value so
// that the line can write it by its declared type.
JsonLine listLine(const WorkArea &lists, const QStringList &fields)
{
    JsonLine line;
    for (const QString &name : fields) {
        const int i = lists.fieldIndex(name);
        line.field(name, lists.value(i), lists.schema().at(i));
    }
    return line;
}

// --mark K,...: the keys of lists the window shows.
QList<double> keyList(const QString &text, const QString &what)
{
    // Empty pieces are dropped and blanks around a key are trimmed: "12, ,15," first splits into
    // "12", " " and "15", as the piece after the last comma is empty. The blank piece is not
    // empty, so it still reaches the key parser.
    QList<double> keys;
    for (const QString &word : text.split(u',', Qt::SkipEmptyParts))
        keys << double(CommandArgs::key(word.trimmed(), what));
    return keys;
}

// Looks through the visible records only, so a list that is in the table but filtered out of the
// cursor counts as not shown. It either returns a real record number or throws, which is why
// callers use the result without testing it.
qint64 shownListRecno(WorkArea &lists, double key)
{
    const int field = lists.fieldIndex(V20::Key);
    for (const qint64 recno : lists.visibleRecnos()) {
        if (lists.source().value(recno, field).number() == key)
            return recno;
    }
    cannotRun(QStringLiteral("list %1 is not among the user's working lists").arg(wholeNumber(key)));
}

// Marks the lists named (every list shown when none), as the operator marks them before a command
// on the marked lists; a list the window does not show stops the command before any is marked.
void markShownLists(WorkArea &lists, const QList<double> &wanted)
{
    // Works in two passes: record numbers are collected first and written afterwards. An unknown
    // key throws during the first pass, when no mark has been changed, and the marks are not
    // written while the visible records are being walked.
    QList<qint64> marked;
    for (const double key : wanted)
        marked << shownListRecno(lists, key);
    if (wanted.isEmpty()) {
        for (const qint64 recno : lists.visibleRecnos())
            marked << recno;
    }
    // The marks are written by record number and leave the current record alone; callers that need
    // a position call goTop themselves. Existing marks are not cleared, so a list already marked
    // stays marked beside those named.
    const int flag = lists.fieldIndex(V20::Marked);
    for (const qint64 recno : marked)
        lists.source().setValue(recno, flag, Value(1));
}

// The rows of a totals cursor, a line each with the fields named as the window's grids name them.
void writeTotals(CommandContext &c, DataSession &session, const QString &alias)
{
    // Columns come from the cursor's own schema, so a field added to that schema appears in the
    // output with no change here. Names are put in upper case, and a cursor with no visible rows
    // writes nothing.
    WorkArea &totals = session.area(alias);
    const Schema &schema = totals.schema();
    for (const qint64 recno : totals.visibleRecnos()) {
        JsonLine line;
        for (int i = 0; i < schema.count(); ++i)
            line.field(schema.at(i).name.toUpper(), totals.source().value(recno, i), schema.at(i));
        c.out.write(line);
    }
}

// Shows the working lists and then the totals of the marked ones. It needs the user, loads and
// sorts ListSpis, sets the marks asked for, and walks the cursor from top to end.
void listsCommand(CommandContext &c)
{
    c.requireUser();
    const QList<double> marks = c.args.has(QStringLiteral("mark"))
        ? keyList(c.args.option(QStringLiteral("mark")), QStringLiteral("--mark"))
        : QList<double>();
    c.args.done();
    WindowRun run(c);
    GetListSpis(run.env);
    sortListsByNumber(run.env);
    WorkArea &lists = run.env.session.area(QStringLiteral("ListSpis"));
    const int flag = lists.fieldIndex(V20::Marked);
    // markShownLists is not used here because it marks all lists when none is named. For this
    // command no --mark means that no list gets marked. A key that is not shown ends the command
    // before any list line is written.
    for (const double key : marks)
        lists.source().setValue(shownListRecno(lists, key), flag, Value(1));
    lists.goTop();
    const QStringList fields = {V20::Key,          V20::Number,      V20::StateName, V20::AccountNumber,
                                V20::CurrencyCode, V20::Taxpayer,    V20::Count,     V20::SumAmounts,
                                V20::SumFees,      V20::SumServices, V20::SumVat,    V20::FeeCurrencyCode};
    for (lists.goTop(); !lists.eof(); lists.skip())
        c.out.write(listLine(lists, fields));
    // ListSum is created empty before GetSelSpis runs, and writeTotals then reads it under the
    // same alias.
    run.env.session.createCursor(QStringLiteral("ListSum"), SchemaCatalog::schema(QStringLiteral("ListSum")), false);
    GetSelSpis(run.env.session);
    writeTotals(c, run.env.session, QStringLiteral("ListSum"));
}

// Recounts the named lists, or all the lists shown when no key is given, since markShownLists
// treats an empty selection as everything. The lists and the result are written before a stop is
// reported, so the output shows how far the recount came.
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
    // Every list named must be one the window shows, before anything is recounted.
    markShownLists(lists, wanted);
    lists.goTop();
    const int flag = lists.fieldIndex(V20::Marked);

    bool stopped = false;
    // The returned amount and the stop flag are separate answers. The amount is written in either
    // case, and the flag alone decides whether the command ends as Refused.
    const double result = recount_tarif(run.env, 0, &stopped);
    const QStringList fields = {V20::Key, V20::Count, V20::SumAmounts, V20::SumFees, V20::SumServices, V20::SumVat};
    for (const qint64 recno : lists.visibleRecnos()) {
        // The marks are read again after the recount, so the lines follow the marks as they stand
        // now: a list whose mark is 0 or less is left out.
        if (lists.source().value(recno, flag).number() <= 0)
            continue;
        // listLine reads the current record, so the cursor has to move to this row first.
        lists.go(recno);
        c.out.write(listLine(lists, fields));
    }
    c.out.write(JsonLine().money(QStringLiteral("result"), result));
    if (stopped)
        throw CommandFailure(CommandExit::Refused, QStringLiteral("the recount stopped"));
}

// Runs the import check over staging tables that lie ready under TEMP. Exactly one of --package
// and --text-list must be given; equal flags mean both or neither.
void importCheck(CommandContext &c)
{
    const bool package = c.args.flag(QStringLiteral("package")), textList = c.args.flag(QStringLiteral("text-list"));
    c.args.done();
    if (package == textList)
        cannotRun(QStringLiteral("import-check needs --package or --text-list"));
    const Paths paths(c.programDir);
    // The three files are looked for before WindowRun opens the working cursors, so a missing
    // staging table ends the command with its name in the message and with nothing opened yet.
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
    // These objects are not used by name again; keeping them in the vector holds the tables open
    // until the function ends, and so throughout check_trf.
    std::vector<std::unique_ptr<LookupTable>> local;
    for (const char *name : {"v03", "v04", "v07", "v08", "v24"})
        local.push_back(std::make_unique<LookupTable>(access, QString::fromLatin1(name)));
    EvalContext context = env.evalContext();
    // Each pair is an area and the field to index, with the field name serving as both the key
    // expression and the tag name: c21 gets a tag v21__02 on its field v21__02. The field is
    // tested first so that a table of another structure is reported by table and field name,
    // instead of failing while the index is built.
    for (const auto &[alias, tag] : {std::pair{"c21", "v21__02"}, std::pair{"c25", "v25__01"}}) {
        WorkArea &area = env.session.area(QString::fromLatin1(alias));
        if (area.fieldIndex(QString::fromLatin1(tag)) < 0)
            cannotRun(QStringLiteral("the staging table %1 has no field %2")
                          .arg(QString::fromLatin1(alias), QString::fromLatin1(tag).toUpper()));
        indexOn(context, area, QString::fromLatin1(tag), QString::fromLatin1(tag));
    }
    // The check takes its mode from variables, not from parameters, so they are set before the
    // call. mcheck is 1 for --package and 0 for --text-list; mcheckfull is false for both.
    PrivateFrame import(env.vars);
    import.set(QStringLiteral("mcheck"), Value(package ? 1 : 0));
    import.set(QStringLiteral("mcheckfull"), Value(false));
    const double result = check_trf(env);
    c.out.write(JsonLine().money(QStringLiteral("result"), result));
    // The value -1 marks a check that stopped. The result line is already written by then, so the
    // caller gets both the line and the Refused exit.
    if (result == -1)
        throw CommandFailure(CommandExit::Refused, QStringLiteral("the import check stopped"));
}

// ---- the dialogs: check-transfer, check-list, find-list -----------------------------------------

// --type CONTROL=TEXT, typed into the dialog and left in the order given.
void typeIntoDialog(DialogModel &dialog, const QStringList &typings)
{
    // Entries are typed strictly in order, and whether a control is there and enabled is asked
    // when its turn comes. One that an earlier entry enables can therefore be typed into later,
    // but not the other way round. The name is trimmed and the text is not: "txtKod = 5" types "
    // 5" into txtKod.
    for (const QString &t : typings) {
        const qsizetype eq = t.indexOf(u'=');
        if (eq <= 0)
            cannotRun(QStringLiteral("--type needs CONTROL=TEXT: ") + t);
        const QString name = t.left(eq).trimmed();
        switch (dialog.type(name, t.mid(eq + 1))) {
        case DialogModel::Typed::Done: break;
        case DialogModel::Typed::NoSuchControl: cannotRun(QStringLiteral("the dialog has no control %1").arg(name));
        case DialogModel::Typed::Disabled: cannotRun(QStringLiteral("%1 is disabled or hidden").arg(name));
        }
    }
}

// OK, as Ctrl+Enter presses it; a refusal ends the command after its line.
void pressOk(CommandContext &c, DialogModel &dialog)
{
    // Returns normally only when the dialog accepted, so what follows a call can rely on the
    // dialog's results. A disabled OK is reported as CannotRun, since nothing was pressed; a
    // refusal after pressing is Refused.
    if (!dialog.isEnabled(QStringLiteral("cmdOK")))
        cannotRun(QStringLiteral("OK is disabled"));
    const DialogVerdict verdict = dialog.ok();
    if (verdict.accepted)
        return;
    // The message and the control that would take the focus are written before the throw. An empty
    // message means the operator's question was answered No, and the exception then carries a text
    // of its own.
    c.out.write(
        JsonLine().text(QStringLiteral("refused"), verdict.message).text(QStringLiteral("focus"), verdict.focus));
    throw CommandFailure(CommandExit::Refused,
                         verdict.message.isEmpty() ? QStringLiteral("OK ended by a No") : verdict.message);
}

// A registration after a Yes writes, and so needs the user.
void registrationsNeedTheUser(CommandContext &c, DialogModel &dialog)
{
    // Installs a hook in place of an immediate requireUser, so a dialog that registers nothing can
    // be checked without a user. The hook holds c by reference, so the dialog must not outlive the
    // context; here the dialogs are local to functions that end before c does.
    dialog.beforeRegistering = [&c] { c.requireUser(); };
}

// The row of `table` with this key whose state is at most `highestState`, or 0.
qint64 liveRowOf(LookupTable &table, const QString &keyField, const QString &stateField, double key,
                 double highestState)
{
    // The test for 0 comes first, so a missing row is never read. The limit is inclusive: a row of
    // state 1 is found with a limit of 1 and not with 0. Callers pass 0 for working lists, 1 for
    // working transfers and 2 for confirmed transfers.
    const qint64 recno = rowOf(table, keyField, key);
    return recno != 0 && table.read(recno).at(table.field(stateField)).number() <= highestState ? recno : 0;
}

// Runs the transfer dialog as a check: the context is filled from the tables, --set changes it,
// --type fills the controls and OK is pressed. On acceptance the variables the dialog left are
// written, then the amount rows.
void checkTransfer(CommandContext &c)
{
    const bool byTransfer = c.args.has(QStringLiteral("transfer")), byList = c.args.has(QStringLiteral("list"));
    const QString mode = c.args.option(QStringLiteral("mode")).trimmed().toUpper();
    // The key is parsed only when exactly one of the options is present. In the other cases it
    // stays 0 and is not used, because the test of the mode below refuses the combination with a
    // message that explains it.
    const double key = byTransfer != byList
        ? double(CommandArgs::key(c.args.option(byTransfer ? QStringLiteral("transfer") : QStringLiteral("list")),
                                  byTransfer ? QStringLiteral("--transfer") : QStringLiteral("--list")))
        : 0;
    const QStringList typings = c.args.options(QStringLiteral("type")),
                      settings = c.args.options(QStringLiteral("set"));
    c.args.done();
    // The modes of the working lists window: a new transfer of a list, or one of its transfers.
    static const QStringList ofATransfer = {"EDIT", "COPY", "MESS", "KATEG"};
    // Read it as two rules. ADD wants --list and no --transfer; otherwise the mode must be one of
    // the four, with --transfer and no --list. So "--mode copy --transfer 7" passes, being put in
    // upper case above, while "--mode edit --list 5" is refused.
    if (mode == u"ADD" ? !byList || byTransfer : !ofATransfer.contains(mode) || !byTransfer || byList)
        cannotRun(QStringLiteral("check-transfer needs --mode ADD with --list KEY, or --mode EDIT, COPY, MESS or "
                                 "KATEG with --transfer KEY"));

    WindowRun run(c);
    TransferEnv &env = run.env;
    const TableAccess access = env.access();
    LookupTable lists(access, TransferTable::WorkingLists);
    LookupTable transfers(access, TransferTable::WorkingTransfers);
    LookupTable amounts(access, TransferTable::WorkingAmounts);
    double listKey = key;
    qint64 transferRow = 0;
    // A transfer names its list, so its row is read first and the list looked up from it. The
    // limits differ: the transfer may have state 0 or 1, the list must have state 0.
    if (byTransfer) {
        transferRow = liveRowOf(transfers, V21::Key, V21::State, key, 1);
        if (transferRow == 0)
            cannotRun(QStringLiteral("no working transfer %1").arg(wholeNumber(key)));
        listKey = transfers.read(transferRow).at(transfers.field(V21::List)).number();
    }
    const qint64 listRow = liveRowOf(lists, V20::Key, V20::State, listKey, 0);
    if (listRow == 0)
        cannotRun(QStringLiteral("no working list %1").arg(wholeNumber(listKey)));
    const Record listValues = lists.read(listRow);
    const ContextList list = ContextList::fromRow(listValues, lists.source().schema());
    showListToDialogs(env, listValues, lists.source().schema());

    LookupRows lookups(env.session);
    TransferContext context(env.vars);
    bool filled = false;
    if (byTransfer) {
        ContextTransfer transfer = ContextTransfer::fromRow(transfers.read(transferRow), transfers.source().schema());
        transfer.totals = amountTotals(amounts.source(), key);
        // EDIT, COPY, MESS and KATEG share this one context; they differ in the mode handed to the
        // dialog below.
        filled = setEditingContext(env, lookups, list, transfer);
    } else {
        const std::optional<ContextTransfer> current = firstTransferOf(transfers, listKey);
        filled = setAddingContext(env, lookups, list, current ? &*current : nullptr);
    }
    if (!filled)
        throw CommandFailure(CommandExit::Refused, QStringLiteral("the list cannot take transfers"));
    // Applied over the filled context and before the dialog model is built, so the dialog starts
    // from the changed values.
    applySettings(env, settings);

    TransferDialogModel dialog(env, mode);
    // The hook must be in place before the first control is typed into, since a registration may
    // be asked for as early as that.
    registrationsNeedTheUser(c, dialog);
    typeIntoDialog(dialog, typings);
    pressOk(c, dialog);

    // Gives no value both for a variable that does not exist and for one that holds something
    // other than a number. Such a name is written as null, and the command does not fail on it.
    const auto number = [&](const char *name) {
        const Variable *v = env.vars.find(QString::fromLatin1(name));
        return v && v->value.isNumeric() ? std::optional<double>(v->value.number()) : std::nullopt;
    };
    JsonLine line;
    line.boolean(QStringLiteral("accepted"), true);
    for (const char *name : {"pr00", "pr04", "pr05", "pr06", "pr07", "pr08", "pr09", "pr10", "pr11", "pr18", "pr19",
                             "pr20", "pr21", "prname21", "prname25", "pr26", "pr33", "pr35", "prname38"}) {
        const QString key = QString::fromLatin1(name);
        // The text names are picked out first, because the numeric test below would turn them into
        // null. A missing text variable is written as an empty string, a missing number as null.
        // Of the numbers, pr05 to pr08 are written as money and the others plainly.
        if (key.startsWith(QStringLiteral("prname")) || key == u"pr26")
            line.text(key, env.vars.exists(key) ? env.vars.value(key).text() : QString());
        else if (const auto n = number(name); !n)
            line.null(key);
        else if (QStringList{"pr05", "pr06", "pr07", "pr08"}.contains(key))
            line.money(key, *n);
        else
            line.number(key, *n);
    }
    c.out.write(line);
    writeAmountRows(c, env);
}

// Runs the list header dialog as a check, for a new list, for a new list started from an existing
// one, or for an existing list being edited. The variables are printed while the frame that holds
// them is still in place.
void checkList(CommandContext &c)
{
    const QString mode = c.args.option(QStringLiteral("mode")).trimmed().toUpper();
    const bool byList = c.args.has(QStringLiteral("list"));
    const double key =
        byList ? double(CommandArgs::key(c.args.option(QStringLiteral("list")), QStringLiteral("--list"))) : 0;
    const QStringList typings = c.args.options(QStringLiteral("type")),
                      settings = c.args.options(QStringLiteral("set"));
    c.args.done();
    // ADD passes with or without --list, EDIT only with it. "--mode edit" alone is refused, as is
    // a mode with another name.
    if (mode != u"ADD" && !(mode == u"EDIT" && byList))
        cannotRun(QStringLiteral("check-list needs --mode ADD [--list KEY] or --mode EDIT --list KEY"));

    WindowRun run(c);
    TransferEnv &env = run.env;
    std::optional<ContextList> from;
    if (byList) {
        // The table is open only inside this block. The list's values leave it through `from`,
        // which stays empty for a plain ADD.
        LookupTable lists(env.access(), TransferTable::WorkingLists);
        const qint64 listRow = liveRowOf(lists, V20::Key, V20::State, key, 0);
        if (listRow == 0)
            cannotRun(QStringLiteral("no working list %1").arg(wholeNumber(key)));
        const Record values = lists.read(listRow);
        showListToDialogs(env, values, lists.source().schema());
        from = ContextList::fromRow(values, lists.source().schema());
    }
    // The header variables get a frame of their own before they are filled. It has to stay until
    // the output line is complete, because pr02, pr_04 and the rest are read back by name at the
    // end.
    PrivateFrame variables(env.vars, listHeaderVariables());
    // Three cases come out of the two arguments: plain ADD gives a null pointer and false, ADD
    // with a list gives that list and false, EDIT gives the list and true.
    setListHeaderVariables(env, from ? &*from : nullptr, mode == u"EDIT");
    applySettings(env, settings);

    ListHeaderDialogModel dialog(env, mode);
    registrationsNeedTheUser(c, dialog);
    typeIntoDialog(dialog, typings);
    pressOk(c, dialog);

    JsonLine line;
    line.boolean(QStringLiteral("accepted"), true);
    // The type is tested before the typed accessor is called. A pr02 that is not a date is written
    // as an empty date, and a pr_04 that is not logical is written as false.
    const Value date = env.vars.value(QStringLiteral("pr02"));
    line.date(QStringLiteral("pr02"), date.type() == Value::Type::Date ? date.date() : QDate());
    for (const char *name : {"pr04", "pr06", "pr07", "pr08", "pr10", "pr11", "pr12"})
        line.number(QString::fromLatin1(name), env.vars.value(QString::fromLatin1(name)).number());
    const Value contract = env.vars.value(QStringLiteral("pr_04"));
    line.boolean(QStringLiteral("pr_04"), contract.type() == Value::Type::Logical && contract.logical());
    c.out.write(line);
}

// Finds a confirmed list by number and date through the copy dialog and writes its key; nothing is
// copied.
void findList(CommandContext &c)
{
    const QStringList words = c.args.positional();
    c.args.done();
    // From 1 to 8 digits pass and nothing else: "125" is accepted, "123456789" and "12a" are not.
    // The count of words is tested first, so words[0] is read only when it exists.
    static const QRegularExpression number(QStringLiteral("^[0-9]{1,8}$"));
    if (words.size() != 2 || !number.match(words[0]).hasMatch())
        cannotRun(QStringLiteral("find-list needs NUMBER (up to 8 digits) and DD.MM.YYYY"));
    // Parsing also refuses days that are not in the calendar: "31.02.2024" has the right shape but
    // gives an invalid date.
    const QDate date = QDate::fromString(words[1], QStringLiteral("dd.MM.yyyy"));
    if (!date.isValid())
        cannotRun(QStringLiteral("not a date DD.MM.YYYY: ") + words[1]);

    WindowRun run(c);
    TransferEnv &env = run.env;
    // The window opens the confirmed lists before the dialog, which finds the list among them.
    env.session.use(env.basePathOf(TransferTable::Lists), TransferTable::Lists, UseMode::Shared, false);
    // Both variables exist with starting values, 0 and today, before the dialog model is built
    // over the environment.
    PrivateFrame variables(env.vars, {QStringLiteral("pr01"), QStringLiteral("pr02")});
    variables.set(QStringLiteral("pr01"), Value(0));
    variables.set(QStringLiteral("pr02"), Value(env.today()));
    CopyListDialogModel dialog(env);
    // The words become entries for typeIntoDialog, so "125" turns into "TxtNomer=125". TxtSum
    // receives the date here, whatever its name suggests. Both words were checked above and hold
    // no sign that could upset the split.
    typeIntoDialog(dialog, {QStringLiteral("TxtNomer=") + words[0], QStringLiteral("TxtSum=") + words[1]});
    pressOk(c, dialog);
    c.out.write(JsonLine().number(V20::Key, dialog.found()));
}

// The commands of the lists' life cycle, the receipt and the printout.

void controlDigit(CommandContext &c)
{
    c.requireUser();
    c.args.done();
    WindowRun run(c);
    // Runs before the counters are read, so the line shows them as they stand after this call. The
    // digit it returned and the stored kontrolraz are written side by side and can be compared.
    const QString digit = find_krz(run.env);
    const ListNumbering numbers(run.env);
    const ParamsAccess params = numbers.access();
    c.out.write(JsonLine()
                    .text(QStringLiteral("digit"), digit)
                    .text(QStringLiteral("kontrolraz"), GetVar(params, Counter::ControlDigit).text().trimmed())
                    .number(QStringLiteral("newspis"), GetVar(params, Counter::Lists).number())
                    .number(QStringLiteral("newperev"), GetVar(params, Counter::Transfers).number()));
}

// What a confirmation moved, the lists it kept, and the receipt it made.
void writeConfirmation(CommandContext &c, const LifeCycleResult &result, WorkArea &lists);

// Confirms working lists under a batch that already exists. The batch and the control digit are
// checked before any list is loaded or marked, then the marked lists go through save_v20 and the
// outcome is written.
void confirmCommand(CommandContext &c)
{
    c.requireUser();
    const double batch = double(CommandArgs::key(c.args.option(QStringLiteral("batch")), QStringLiteral("--batch")));
    const QString receiptPdf = c.args.option(QStringLiteral("receipt-pdf"));
    QList<double> wanted;
    for (const QString &word : c.args.positional())
        wanted << double(CommandArgs::key(word, QStringLiteral("LIST")));
    c.args.done();
    WindowRun run(c);
    TransferEnv &env = run.env;
    {
        // The block closes the batch table before the life cycle runs. A batch counts as live only
        // with state 0; another state and a missing row give the same message.
        LookupTable batches(env.access(), TransferTable::Batches);
        const int state = batches.field(V22::State);
        const qint64 row = rowOf(batches, V22::Key, batch);
        if (row == 0 || batches.read(row).at(state).number() != 0)
            cannotRun(QStringLiteral("no live batch %1").arg(wholeNumber(batch)));
    }
    // Without a digit the command ends as Refused. Otherwise the digit is published as mkontrlraz
    // before the lists are loaded and confirmed, for code that reads it by name.
    const QString digit = find_krz(env);
    if (digit.isEmpty())
        throw CommandFailure(CommandExit::Refused, QStringLiteral("the month has no control digit"));
    env.vars.setPublic(QStringLiteral("mkontrlraz"), Value(digit));

    GetListSpis(env);
    sortListsByNumber(env);
    WorkArea &lists = env.session.area(QStringLiteral("ListSpis"));
    // Without a LIST on the command line this marks every working list shown, so a bare confirm
    // takes them all.
    markShownLists(lists, wanted);
    lists.goTop();

    const ReportEngine engine(c.programDir);
    // The report output is built on the engine and the services on the report output, so they are
    // declared in that order and stay alive until save_v20 has returned.
    PdfReportOutput reports(engine, receiptPdf);
    ListServices services{reports, fimLinkOf(env)};
    const LifeCycleResult result = save_v20(env, services, LifeCycle::Confirm, batch);
    writeConfirmation(c, result, lists);
}

// Shared by confirm and pay. A moved list is written with its old key as "list" and its new one as
// the V20 key, followed by its transfers in the same way: a list 12 that became 40 shows both
// numbers in one line.
void writeConfirmation(CommandContext &c, const LifeCycleResult &result, WorkArea &lists)
{
    const int key = lists.fieldIndex(V20::Key);
    for (const MovedList &list : result.lists) {
        c.out.write(JsonLine()
                        .number(QStringLiteral("list"), list.from)
                        .number(V20::Key, list.to)
                        .number(V20::Number, list.number));
        for (const MovedTransfer &t : list.transfers)
            c.out.write(JsonLine()
                            .number(QStringLiteral("transfer"), t.from)
                            .number(V21::Key, t.to)
                            .number(V21::Number, t.number));
    }
    // The kept lists are those the cursor still shows, so this must run after the lists were
    // moved. The line is written even when none is left, which gives a reader a fixed place where
    // the moved lists end.
    QList<qint64> kept;
    for (const qint64 recno : lists.visibleRecnos())
        kept << wholeNumber(lists.source().value(recno, key).number());
    c.out.write(JsonLine().numbers(QStringLiteral("kept"), kept));
    // The receipt is optional; without one the "kept" line is the last.
    if (result.receipt)
        c.out.write(JsonLine()
                        .number(QStringLiteral("receipt"), result.receipt->number)
                        .number(QStringLiteral("v26__01"), result.receipt->key)
                        .text(QStringLiteral("text"), result.receipt->text));
}

// Copies one confirmed list and reports the copy's key, number and count of transfers. An empty
// result from copy_v20 is taken to mean that no confirmed list has this key.
void copyList(CommandContext &c)
{
    c.requireUser();
    const QStringList words = c.args.positional();
    c.args.done();
    if (words.size() != 1)
        cannotRun(QStringLiteral("copy-list needs one KEY"));
    const double key = double(CommandArgs::key(words.first(), QStringLiteral("KEY")));
    WindowRun run(c);
    const std::optional<MovedList> copy = copy_v20(run.env, key);
    if (!copy)
        cannotRun(QStringLiteral("no confirmed list %1").arg(wholeNumber(key)));
    c.out.write(JsonLine()
                    .number(V20::Key, copy->to)
                    .number(V20::Number, copy->number)
                    .number(QStringLiteral("transfers"), qint64(copy->transfers.size())));
}

// recover: the recovery of what operations cut short left, a line per list finished or undone and
// per reply not recorded, then how many journals are still pending.
void recoverCommand(CommandContext &c)
{
    // Cleared before anything else, so that writes made by the recovery itself do not set off the
    // hook.
    c.beforeWriting = nullptr; // this command is the recovery
    c.requireUser();
    c.args.done();
    const RecoveryReport report = recoverPendingWith(c.oapp, c.vars, &c.functions, c.prompter, c.clock, false);
    // Indexed by the numeric value of ListMove, so the order must follow that enumeration and a
    // new kind of move needs an entry at its own position. The empty first string fills index 0;
    // index 3 prints "delete".
    static const char *const operations[] = {"", "confirm", "annul", "delete", "copy"};
    for (const RecoveredList &l : report.lists) {
        JsonLine line;
        line.number(QStringLiteral("list"), l.source)
            .text(QStringLiteral("operation"), QString::fromLatin1(operations[int(l.move)]))
            .text(QStringLiteral("outcome"), l.finished ? QStringLiteral("finished") : QStringLiteral("undone"));
        // A new key and number exist only where a finished operation left a list behind. A
        // deletion leaves none, and an undone operation has nothing new to show.
        if (l.finished && l.move != ListMove::Delete)
            line.number(V20::Key, l.key).number(V20::Number, l.number);
        c.out.write(line);
    }
    for (const UnrecordedReply &r : report.replies) {
        JsonLine line;
        line.text(QStringLiteral("reply"), r.code)
            .number(QStringLiteral("list"), r.list)
            .text(QStringLiteral("order"), r.order);
        // Replies with this code carry an amount held in cents: 12345 is written as 123.45. The
        // others are written with their sequence number.
        if (r.code == QLatin1String("402"))
            line.money(QStringLiteral("amount"), double(r.cents) / 100.0);
        else
            line.number(QStringLiteral("sequence"), qint64(r.sequence));
        c.out.write(line);
    }
    // Failures go to stderr and stay out of the JSON lines. They do not end the command either:
    // the count of pending journals is still written after them.
    for (const QString &failure : report.failures)
        std::fprintf(stderr, "remitctl: %s\n", failure.toUtf8().constData());
    c.out.write(JsonLine().number(QStringLiteral("pending"), qint64(report.pending)));
}

// LIST [--confirmed] of the transfers and the printout: the list, its row in the lists table, and
// the window's cursors of that list loaded as the window loads them.
struct ShownList {
    double key = 0;
    bool confirmed = false;
};

// Takes the arguments that transfers and print-list have in common and leaves args.done() to the
// caller, which can read options of its own before that. Exactly one LIST is accepted.
ShownList shownListOf(CommandContext &c)
{
    ShownList shown;
    shown.confirmed = c.args.flag(QStringLiteral("confirmed"));
    const QStringList words = c.args.positional();
    if (words.size() != 1)
        cannotRun(QStringLiteral("name one LIST"));
    shown.key = double(CommandArgs::key(words.first(), QStringLiteral("LIST")));
    // Loading a working list can mark transfers incomplete.
    if (!shown.confirmed)
        c.requireUser();
    return shown;
}

// ListSpis holding that list alone, current, as the printout and the form lines read it; ListPer
// loaded.
void showList(TransferEnv &env, const ShownList &shown)
{
    // Loads one list and its transfers for commands that read ListSpis and ListPer. The flag picks
    // the table and the state rule with it: a working list must have state 0, a confirmed one a
    // state below 3, so 2 passes and 3 is refused.
    LookupTable table(env.access(), shown.confirmed ? TransferTable::Lists : TransferTable::WorkingLists);
    const qint64 row = rowOf(table, V20::Key, shown.key);
    // With no row the record is left empty. The condition below therefore tests the row first, and
    // its short circuit keeps at() from being called on an empty record.
    const Record list = row ? table.read(row) : Record();
    if (row == 0 || (!shown.confirmed && list.at(table.field(V20::State)).number() != 0)
        || (shown.confirmed && list.at(table.field(V20::State)).number() >= 3))
        cannotRun(QStringLiteral("no %1 list %2")
                      .arg(shown.confirmed ? QStringLiteral("confirmed") : QStringLiteral("working"))
                      .arg(wholeNumber(shown.key)));
    WorkArea &lists =
        env.session.createCursor(QStringLiteral("ListSpis"), SchemaCatalog::schema(QStringLiteral("ListSpis")), false);
    Record out;
    const Schema &from = table.source().schema();
    // Goes by the cursor's fields, not the table's, so that the new record has one value for each
    // cursor field in schema order. A field found in the table by name is fitted to the cursor's
    // type and width; one that only the cursor has gets a blank.
    for (const Field &f : lists.schema()) {
        const int i = from.indexOf(f.name);
        out << (i >= 0 ? fitToField(f, list.at(i)) : blankOf(f));
    }
    lists.append(out);
    if (shown.confirmed)
        GetPerConfirmed(env, shown.key);
    else
        GetPer(env, shown.key);
}

// Writes the transfers of one list and then the totals under them. showList must come first: it
// fills both ListPer, walked here, and ListSpis, from which the currencies of the totals are
// taken.
void transfersCommand(CommandContext &c)
{
    const ShownList shown = shownListOf(c);
    c.args.done();
    WindowRun run(c);
    showList(run.env, shown);
    WorkArea &per = run.env.session.area(QStringLiteral("ListPer"));
    QStringList fields = {QStringLiteral("V21__01"), QStringLiteral("V21__04"), QStringLiteral("V21__99")};
    // The two loops add the names V21__41 to V21__44 and V21__50 to V21__57, so with the three
    // above a line has 15 fields.
    for (int i = 41; i <= 44; ++i)
        fields << QStringLiteral("V21__%1").arg(i);
    for (int i = 50; i <= 57; ++i)
        fields << QStringLiteral("V21__%1").arg(i);
    for (per.goTop(); !per.eof(); per.skip())
        c.out.write(listLine(per, fields));
    // The list's totals as the window shows them under its transfers.
    WorkArea &lists = run.env.session.area(QStringLiteral("ListSpis"));
    // The list's currency and fee currency are read from the current record of ListSpis, which is
    // the single row showList put there. ListSum1 is created empty before GetPerItog runs and is
    // read afterwards by alias.
    LookupRows lookups(run.env.session);
    run.env.session.createCursor(QStringLiteral("ListSum1"), SchemaCatalog::schema(QStringLiteral("ListSum1")), false);
    GetPerItog(
        run.env.session,
        WorkingCurrencies::of(lookups, lists.value(V20::Currency).number(), lists.value(V20::FeeCurrency).number()));
    writeTotals(c, run.env.session, QStringLiteral("ListSum1"));
}

// Prints one list to a PDF and describes the printout in JSON. A missing file name is refused
// before any table is opened.
void printList(CommandContext &c)
{
    const QString pdf = c.args.option(QStringLiteral("pdf"));
    if (pdf.isEmpty())
        cannotRun(QStringLiteral("print-list needs --pdf FILE"));
    const ShownList shown = shownListOf(c);
    c.args.done();
    WindowRun run(c);
    TransferEnv &env = run.env;
    showList(env, shown);
    const ReportEngine engine(c.programDir);
    PdfReportOutput reports(engine, pdf);
    // The same number, 1 for a confirmed list and 0 for a working one, goes to prn_spis here and
    // into mtekreg for read_v25 below; the two must agree, as both concern the same list.
    const int mode = shown.confirmed ? 1 : 0;
    const ListPrintout printout = prn_spis(env, reports, mode);
    // Written even when nothing was printed, so the caller sees the texts and the page count in
    // either case. The array index starts at 0 and the names at 1: mvar[0] is written as "mvar1".
    JsonLine head;
    for (int i = 0; i < 4; ++i)
        head.text(QStringLiteral("mvar%1").arg(i + 1), printout.mvar[i]);
    for (int i = 0; i < 4; ++i)
        head.text(QStringLiteral("mplat%1").arg(i + 1), printout.mplat[i]);
    head.number(QStringLiteral("pages"), qint64(printout.pages));
    c.out.write(head);
    if (!printout.printed)
        return;
    // The transfers as the printout lists them: by number, each with its extra services.
    WorkArea &per = env.session.area(QStringLiteral("ListPer"));
    const int number = per.fieldIndex(V21::Number), transferKey = per.fieldIndex(V21::Key);
    // Pairs of number and key are copied out first, so the cursor is no longer needed while the
    // services are read.
    std::vector<std::pair<double, double>> rows;
    for (const qint64 recno : per.visibleRecnos())
        rows.emplace_back(per.source().value(recno, number).number(), per.source().value(recno, transferKey).number());
    // Sorts by number alone and keeps equal numbers in cursor order: (2,10), (1,11), (2,9) becomes
    // (1,11), (2,10), (2,9). Comparing whole pairs would put key 9 before key 10.
    std::stable_sort(rows.begin(), rows.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    // read_v25 gets only the environment and a key, so the mode reaches it through this variable,
    // which has to be set before the first call.
    PrivateFrame frame(env.vars);
    frame.set(QStringLiteral("mtekreg"), Value(mode));
    for (const auto &[n, key] : rows)
        c.out.write(JsonLine().number(V21::Number, n).text(QStringLiteral("services"), read_v25(env, key)));
}

// ---- the working window's commands ----------------------------------------------------------------

// The dialogs of a window command: the first one opened takes what the command line types into it
// and its OK; any further one (the next transfer of an add) is cancelled.
class CommandDialogs final : public WorkingDialogs {
public:
    // Keeps references to the context and the environment, so both must outlive this object.
    // WindowCommand sees to that by declaring env ahead of its dialogs.
    CommandDialogs(CommandContext &c, TransferEnv &env, QStringList typings, QStringList settings)
        : m_c(c), m_env(env), m_typings(std::move(typings)), m_settings(std::move(settings))
    {}

    bool editList(const QString &mode) override
    {
        // One counter serves both kinds of dialog. The first call sees 0 and goes on; a second
        // sees 1 and returns false, which the window takes as a cancel. Without this, adding a
        // transfer would go on to the next one with the same text typed in again.
        if (m_opened++ > 0)
            return false;
        // Applied when the dialog opens and not when the command starts, so the given values go
        // over what the window command has put into the variables by then, and before the dialog
        // model is built.
        applySettings(m_env, m_settings);
        ListHeaderDialogModel dialog(m_env, mode);
        return runDialog(dialog);
    }
    bool editTransfer(const QString &mode) override
    {
        if (m_opened++ > 0)
            return false;
        applySettings(m_env, m_settings);
        TransferDialogModel dialog(m_env, mode);
        return runDialog(dialog);
    }
    // The copy-list command calls copy_v20 directly and does not come through this dialog.
    double copyList() override { return 0; }

private:
    // Returns true or does not return: a refused OK or an unknown control throws from inside the
    // helpers and passes up through the window command that opened the dialog. False is thus left
    // to mean a cancel.
    bool runDialog(DialogModel &dialog)
    {
        registrationsNeedTheUser(m_c, dialog);
        typeIntoDialog(dialog, m_typings);
        pressOk(m_c, dialog);
        return true;
    }

    CommandContext &m_c;
    TransferEnv &m_env;
    QStringList m_typings, m_settings;
    int m_opened = 0;
};

// The working window opened as its menu row opens it, for one of its commands.
class WindowCommand {
public:
    // The --type and --set options are taken here, while the members are being built, and so
    // before open() calls args.done(). The initialisers lean on each other: the window and the
    // dialogs need env, and the commands need the window, the dialogs and the report output.
    explicit WindowCommand(CommandContext &c)
        : c(c), env{c.session,  c.vars,  &c.functions,        c.oapp,
                    c.prompter, c.clock, Paths(c.programDir), WorkingWindow::Caption,
                    &cache},
          window(env), dialogs(c, env, c.args.options(QStringLiteral("type")), c.args.options(QStringLiteral("set"))),
          engine(c.programDir), reports(engine), commands(window, dialogs, reports)
    {
        // The user is required and the base path set before open() loads anything, so a command
        // without a user ends before the window is opened.
        c.requireUser();
        env.paths.setBasePath(c.oapp.configuration().basePath());
    }

    // Opens the window; an empty control digit keeps it closed.
    void open()
    {
        // Ends the reading of arguments, so a command must have taken its key and its own options
        // before it calls open(). Open() runs only after Load() has succeeded.
        c.args.done();
        if (!window.Load())
            throw CommandFailure(CommandExit::Refused, QStringLiteral("the month's control digit is empty"));
        window.Open();
    }
    void showList(double key)
    {
        // Moves to the list and loads its transfers. Without GetPer the transfer cursor would not
        // belong to this list, and goToTransfer in showTransfer would look in the wrong rows.
        if (!window.goToList(key))
            cannotRun(QStringLiteral("list %1 is not among the user's working lists").arg(wholeNumber(key)));
        window.GetPer();
    }
    // The transfer's list made current, then the transfer.
    void showTransfer(double key)
    {
        double list = 0;
        {
            // The window finds a transfer only among those of its current list, so the list's key
            // is read from the table first. The block closes the table again before the window
            // moves.
            LookupTable transfers(env.access(), TransferTable::WorkingTransfers);
            const qint64 recno = liveRowOf(transfers, V21::Key, V21::State, key, 1);
            if (recno == 0)
                cannotRun(QStringLiteral("no working transfer %1").arg(wholeNumber(key)));
            list = transfers.read(recno).at(transfers.field(V21::List)).number();
        }
        showList(list);
        if (!window.goToTransfer(key))
            cannotRun(QStringLiteral("transfer %1 is not shown with its list").arg(wholeNumber(key)));
        // Comes last, when the transfer is already current. wholeListCommand leaves this step out,
        // and that is how it differs from the commands on a single transfer.
        window.enterGrid(WorkingGrid::Transfers);
    }
    // How the command ended: refused, cancelled or without what it needs, nothing is stored.
    void finished(const WorkingOutcome &outcome)
    {
        // Returns for Done alone and throws for the other outcomes, so statements after a call run
        // only when the command succeeded. Nothing to work on counts as CannotRun, a refusal or a
        // No as Refused.
        switch (outcome.end) {
        case WorkingOutcome::Done: return;
        case WorkingOutcome::Refused: throw CommandFailure(CommandExit::Refused, QStringLiteral("refused"));
        case WorkingOutcome::Cancelled: throw CommandFailure(CommandExit::Refused, QStringLiteral("answered No"));
        case WorkingOutcome::Nothing: cannotRun(QStringLiteral("nothing to work on"));
        }
    }
    // The list's row as the window's cursor holds it.
    void writeList(double key)
    {
        // Searches by key and reads by record number, so the window's current record stays where
        // it is. A list the window does not show produces no line and no failure.
        WorkArea &lists = window.lists();
        const int field = lists.fieldIndex(V20::Key);
        for (const qint64 recno : lists.visibleRecnos()) {
            if (lists.source().value(recno, field).number() != key)
                continue;
            JsonLine line;
            for (const QString &name :
                 {V20::Key, V20::Count, V20::SumAmounts, V20::SumFees, V20::SumServices, V20::SumVat})
                line.field(name, lists.source().value(recno, lists.fieldIndex(name)),
                           lists.schema().at(lists.fieldIndex(name)));
            c.out.write(line);
        }
    }
    void writeTransfer(double key)
    {
        // The table is opened after the command has run, so the line shows the row as stored. The
        // list whose totals follow is taken from that row and not from the window, so it is the
        // one that really holds the transfer.
        LookupTable transfers(env.access(), TransferTable::WorkingTransfers);
        const Record row = transfers.read(rowOfKey(transfers.source(), V21::Key, key));
        JsonLine line;
        for (const QString &name : {V21::Key, V21::List, V21::Number, V21::Address})
            line.number(name, row.at(transfers.field(name)).number());
        c.out.write(line);
        writeList(row.at(transfers.field(V21::List)).number());
    }

    // The order of these members is part of the design: they are built from top to bottom and
    // destroyed in reverse. The environment needs the cache, the report output needs the engine,
    // and the commands come last because they use the window, the dialogs and the reports.
    CommandContext &c;
    ReferenceCache cache;
    TransferEnv env;
    WorkingWindow window;
    CommandDialogs dialogs;
    // No command here prints; a deletion takes a report output all the same.
    const ReportEngine engine;
    PdfReportOutput reports;
    WorkingCommands commands;
};

// Must be called before open(), which ends the reading of arguments. Anything but one positional
// word is refused, and `what` names the missing argument in the message.
double keyArgument(CommandContext &c, const QString &what)
{
    const QStringList words = c.args.positional();
    if (words.size() != 1)
        cannotRun(QStringLiteral("the command needs %1").arg(what));
    return double(CommandArgs::key(words[0], what));
}

// Creates a list through the header dialog, started from an existing list with --from or from no
// list at all. The option is read before the window is opened.
void newList(CommandContext &c)
{
    const bool from = c.args.has(QStringLiteral("from"));
    const double key =
        from ? double(CommandArgs::key(c.args.option(QStringLiteral("from")), QStringLiteral("--from"))) : 0;
    WindowCommand w(c);
    w.open();
    if (from) {
        w.showList(key);
    } else {
        // No list under the cursor: the dialog starts from the national currency.
        WorkArea &lists = w.window.lists();
        // Going to the last record and one further leaves the cursor at its end, where no list is
        // current. An empty cursor is there already and is not moved.
        if (!lists.eof()) {
            lists.goBottom();
            lists.skip();
        }
    }
    w.finished(w.commands.AddNew());
    // Reached only after success, since finished() throws otherwise. The window's current list is
    // then taken as the new one, for both its key and its number.
    const double made = w.window.listKey();
    c.out.write(JsonLine().number(V20::Key, made).number(V20::Number, w.window.lists().value(V20::Number).number()));
    w.writeList(made);
}

// The key is the same before and after the edit. The number is read again from the window's
// current record, so a change made in the dialog shows in the output.
void editList(CommandContext &c)
{
    WindowCommand w(c);
    const double key = keyArgument(c, QStringLiteral("KEY"));
    w.open();
    w.showList(key);
    w.finished(w.commands.Edit());
    c.out.write(JsonLine().number(V20::Key, key).number(V20::Number, w.window.lists().value(V20::Number).number()));
    w.writeList(key);
}

// showList alone does not enter the transfers grid, so that is done here before AddPer. If the
// window goes on to offer another transfer, CommandDialogs cancels it, and lastTransfer() gives
// the key to report.
void addTransfer(CommandContext &c)
{
    WindowCommand w(c);
    const double key = keyArgument(c, QStringLiteral("LIST"));
    w.open();
    w.showList(key);
    w.window.enterGrid(WorkingGrid::Transfers);
    w.finished(w.commands.AddPer());
    w.writeTransfer(w.commands.lastTransfer());
}

// Registered with mode 0 as edit-transfer and with mode 2 as copy-transfer. The line is written
// for lastTransfer() and not for the key given, because a copy has a key of its own.
void editTransferCommand(CommandContext &c, int mode)
{
    WindowCommand w(c);
    const double key = keyArgument(c, QStringLiteral("KEY"));
    w.open();
    w.showTransfer(key);
    w.finished(w.commands.EditPer(mode));
    w.writeTransfer(w.commands.lastTransfer());
}

// Writes no line on success, since the list it would describe has been deleted.
void deleteList(CommandContext &c)
{
    WindowCommand w(c);
    const double key = keyArgument(c, QStringLiteral("KEY"));
    w.open();
    w.showList(key);
    w.finished(w.commands.Delete());
}

void deleteTransfer(CommandContext &c)
{
    WindowCommand w(c);
    const double key = keyArgument(c, QStringLiteral("KEY"));
    w.open();
    w.showTransfer(key);
    // The list's key is kept before the deletion, so that the list's totals can be written
    // afterwards without relying on where the window then stands.
    const double list = w.window.listKey();
    w.finished(w.commands.DelPer());
    w.writeList(list);
}

// The whole-list changes start from the list's first transfer, as the window's pane stands.
void wholeListCommand(CommandContext &c, int mode)
{
    // Used with mode 1 by list-message and with mode 3 by list-category. showList is called
    // without entering the transfers grid, and the list's totals are written at the end.
    WindowCommand w(c);
    const double key = keyArgument(c, QStringLiteral("LIST"));
    w.open();
    w.showList(key);
    w.finished(w.commands.EditPer(mode));
    w.writeList(key);
}

// ---- the confirmed transfers window's commands ---------------------------------------------------

// The dialogs of the confirmed window as a command runs them: the period is the one the command
// line gives; a list header is only shown; the transfer copy takes what is typed and its OK.
class ConfirmedCommandDialogs final : public ConfirmedDialogs {
public:
    ConfirmedCommandDialogs(CommandContext &c, TransferEnv &env, QStringList typings, QStringList settings)
        : m_c(c), m_env(env), m_typings(std::move(typings)), m_settings(std::move(settings))
    {}

    // ConfirmedCommand::open has already put the dates into mdatain and mdataout when the window
    // loads, so the question is simply answered with yes.
    bool period() override { return true; }
    void viewList() override {}
    bool editTransfer(const QString &mode) override
    {
        // Other modes are answered as cancelled. There is no counter of openings here as in
        // CommandDialogs: a further COPY dialog would get the same settings and typings.
        if (mode != u"COPY")
            return false;
        applySettings(m_env, m_settings);
        TransferDialogModel dialog(m_env, mode);
        registrationsNeedTheUser(m_c, dialog);
        typeIntoDialog(dialog, m_typings);
        pressOk(m_c, dialog);
        return true;
    }

private:
    CommandContext &m_c;
    TransferEnv &m_env;
    QStringList m_typings, m_settings;
};

// The confirmed window opened over a period, in a data session of its own as the window has, so
// that the working lists can be read beside it.
class ConfirmedCommand {
public:
    // Opens a session of its own with its own table opener and hands that session to env in place
    // of c.session. The user is not required here; annul and the transfer copy ask for one
    // themselves, while listing confirmed lists does not.
    explicit ConfirmedCommand(CommandContext &c)
        : c(c), session(SessionSettings::window(), tableOpener(paths(c), keyBinderWith(&c.functions))),
          env{session, c.vars, &c.functions, c.oapp, c.prompter, c.clock, Paths(c.programDir), ConfirmedWindow::Caption,
              &cache},
          window(env), dialogs(c, env, c.args.options(QStringLiteral("type")), c.args.options(QStringLiteral("set"))),
          engine(c.programDir), reports(engine), commands(window, dialogs, reports)
    {
        // The opener received a Paths with the base path already in it from paths(c). The one
        // inside env was made from the program directory alone, so it needs the same setting.
        env.paths.setBasePath(c.oapp.configuration().basePath());
    }

    // --from and --to, both needed.
    static std::pair<QDate, QDate> period(CommandContext &c)
    {
        // Both dates must be given; one alone is refused with the same message as none.
        if (!c.args.has(QStringLiteral("from")) || !c.args.has(QStringLiteral("to")))
            cannotRun(QStringLiteral("the command needs --from YYYY-MM-DD --to YYYY-MM-DD"));
        return {CommandArgs::isoDate(c.args.option(QStringLiteral("from")), QStringLiteral("--from")),
                CommandArgs::isoDate(c.args.option(QStringLiteral("to")), QStringLiteral("--to"))};
    }

    // Opens the window on the period, as its period dialog leaves the public dates.
    void open(const QDate &from, const QDate &to)
    {
        // Arguments are closed first, then the two dates are published and the window loaded. Load
        // must come after the dates, because its period question is answered without asking. Being
        // public, the variables are still set after this function returns.
        c.args.done();
        c.vars.setPublic(QStringLiteral("mdatain"), Value(from));
        c.vars.setPublic(QStringLiteral("mdataout"), Value(to));
        window.Load(dialogs);
        window.Open();
    }
    void showList(double key)
    {
        // A list outside the period is reported like one that does not exist, since the window
        // looks only among the lists it has loaded.
        if (!window.goToList(key))
            cannotRun(QStringLiteral("list %1 is not among the confirmed lists of the period").arg(wholeNumber(key)));
        window.GetPer();
    }

    // As in WindowCommand, declaration order is construction order, with the session added: it
    // must exist before env, which refers to it, and be destroyed after the window and the
    // commands that use it.
    CommandContext &c;
    ReferenceCache cache;
    DataSession session;
    TransferEnv env;
    ConfirmedWindow window;
    ConfirmedCommandDialogs dialogs;
    const ReportEngine engine;
    PdfReportOutput reports;
    ConfirmedCommands commands;

private:
    static Paths paths(CommandContext &c)
    {
        // Static, and built from the context alone, because it is called while the session is
        // being initialised and env does not exist yet.
        Paths p(c.programDir);
        p.setBasePath(c.oapp.configuration().basePath());
        return p;
    }
};

// lists --confirmed: the caption, the window's lists, then the totals of the marked ones.
void confirmedListsCommand(CommandContext &c)
{
    // The marks and the period are read before open(), which ends the reading of arguments. The
    // lines come out as caption, lists, totals.
    const QList<double> marks = c.args.has(QStringLiteral("mark"))
        ? keyList(c.args.option(QStringLiteral("mark")), QStringLiteral("--mark"))
        : QList<double>();
    const auto [from, to] = ConfirmedCommand::period(c);
    ConfirmedCommand w(c);
    w.open(from, to);
    c.out.write(JsonLine().text(QStringLiteral("caption"), w.window.periodCaption()));
    WorkArea &lists = w.window.lists();
    const int flag = lists.fieldIndex(V20::Marked), keyField = lists.fieldIndex(V20::Key);
    // A search of its own instead of shownListRecno, whose message speaks of working lists. An
    // unknown key ends the command after the caption line and before the lists. Without --mark
    // nothing is marked here.
    for (const double key : marks) {
        qint64 found = 0;
        for (const qint64 recno : lists.visibleRecnos()) {
            if (lists.source().value(recno, keyField).number() == key)
                found = recno;
        }
        if (found == 0)
            cannotRun(QStringLiteral("list %1 is not among the confirmed lists of the period").arg(wholeNumber(key)));
        lists.source().setValue(found, flag, Value(1));
    }
    const QStringList fields = {V20::Key,           V20::Number, V20::StateName,      V20::Sent,
                                V20::AccountNumber, V20::Count,  V20::SumAmounts,     V20::SumFees,
                                V20::SumServices,   V20::SumVat, V20::FeeCurrencyCode};
    for (lists.goTop(); !lists.eof(); lists.skip())
        c.out.write(listLine(lists, fields));
    // Run after the marks are set. The totals are read from the confirmed window's own session;
    // c.session is a different one.
    w.window.GetSelSpis();
    writeTotals(c, w.session, QStringLiteral("ListSum"));
}

void listsCommandOf(CommandContext &c)
{
    // The flag is taken here, before either command closes the arguments, and decides which
    // window's lists are shown.
    if (c.args.flag(QStringLiteral("confirmed")))
        return confirmedListsCommand(c);
    listsCommand(c);
}

// annul LIST: the window over the period with LIST current presses Delete.
void annulCommand(CommandContext &c)
{
    // The user is required before the window is opened. The period and the key are both read ahead
    // of open(), and the list must lie within the period to be found.
    c.requireUser();
    const auto [from, to] = ConfirmedCommand::period(c);
    ConfirmedCommand w(c);
    const double key = keyArgument(c, QStringLiteral("LIST"));
    w.open(from, to);
    w.showList(key);
    const ListOutcome outcome = w.commands.Delete();
    // Only Done goes on to the output. Nothing ends the command normally without a line, while a
    // refusal and a No both end as Refused.
    switch (outcome.end) {
    case ListOutcome::Done: break;
    case ListOutcome::Refused: throw CommandFailure(CommandExit::Refused, QStringLiteral("refused"));
    case ListOutcome::Cancelled: throw CommandFailure(CommandExit::Refused, QStringLiteral("answered No"));
    // Nothing of the batch is left to annul: nothing happens.
    case ListOutcome::Nothing: return;
    }
    // Here the old key is written under the V20 name and the new one as "new", the reverse of
    // writeConfirmation, where the V20 name carries the new key.
    const LifeCycleResult &result = w.commands.lastAnnulment();
    for (const MovedList &list : result.lists)
        c.out.write(JsonLine()
                        .number(V20::Key, list.from)
                        .number(QStringLiteral("new"), list.to)
                        .number(V20::Number, list.number));
    if (result.receipt)
        c.out.write(JsonLine()
                        .number(QStringLiteral("receipt"), result.receipt->number)
                        .number(QStringLiteral("v26__01"), result.receipt->key)
                        .text(QStringLiteral("text"), result.receipt->text));
}

// copy-transfer KEY --confirmed: the confirmed window over the day of the transfer's list, the
// transfer current, copies it into the working list typed into the dialog.
void copyConfirmedTransfer(CommandContext &c)
{
    // Works in two sessions: the confirmed window copies the transfer in its own, then a WindowRun
    // over c.session loads the working lists to show the receiving one.
    c.requireUser();
    ConfirmedCommand w(c);
    const double key = keyArgument(c, QStringLiteral("KEY"));
    double list = 0;
    QDate day;
    {
        // The command line gives no period, so it is worked out from the tables: the transfer's
        // row names its list, and the list's row gives the date. The block closes both tables
        // before the window opens.
        LookupTable transfers(w.env.access(), TransferTable::Transfers);
        const qint64 recno = liveRowOf(transfers, V21::Key, V21::State, key, 2);
        if (recno == 0)
            cannotRun(QStringLiteral("no confirmed transfer %1").arg(wholeNumber(key)));
        list = transfers.read(recno).at(transfers.field(V21::List)).number();
        LookupTable lists(w.env.access(), TransferTable::Lists);
        const qint64 row = rowOf(lists, V20::Key, list);
        if (row == 0)
            cannotRun(QStringLiteral("no confirmed list %1").arg(wholeNumber(list)));
        day = lists.read(row).at(lists.field(V20::Date)).date();
    }
    // A period of one day, from and to being the same date, is enough to bring in the list.
    w.open(day, day);
    w.showList(list);
    if (!w.window.goToTransfer(key))
        cannotRun(QStringLiteral("transfer %1 is not shown with its list").arg(wholeNumber(key)));
    w.window.enterGrid(ListGrid::Transfers);
    // A refused dialog has already thrown from pressOk, so other outcomes that arrive here are
    // reported as nothing to work on.
    const ListOutcome outcome = w.commands.EditPer(ConfirmedEditPer::Copy);
    if (outcome.end != ListOutcome::Done)
        cannotRun(QStringLiteral("nothing to work on"));
    const double copy = w.commands.lastCopy();

    // The copy and its working list's row, as the working window's copy prints them.
    LookupTable transfers(w.env.access(), TransferTable::WorkingTransfers);
    const Record row = transfers.read(rowOfKey(transfers.source(), V21::Key, copy));
    JsonLine line;
    for (const QString &name : {V21::Key, V21::List, V21::Number, V21::Address})
        line.number(name, row.at(transfers.field(name)).number());
    c.out.write(line);
    // Made only now, so that the working lists are loaded after the copy was stored and their
    // totals are read afresh.
    WindowRun run(c);
    GetListSpis(run.env);
    WorkArea &lists = run.env.session.area(QStringLiteral("ListSpis"));
    const int keyField = lists.fieldIndex(V20::Key);
    const double receiving = row.at(transfers.field(V21::List)).number();
    for (const qint64 recno : lists.visibleRecnos()) {
        // Only the list that received the copy is written. go(recno) makes it current because
        // listLine reads the current record.
        if (lists.source().value(recno, keyField).number() != receiving)
            continue;
        lists.go(recno);
        c.out.write(
            listLine(lists, {V20::Key, V20::Count, V20::SumAmounts, V20::SumFees, V20::SumServices, V20::SumVat}));
    }
}

// "Оплатить" with the lists named marked (all when none): the recount, the payment dialog with what
// the command line types into it, then OK (or Cancel), and what the payment wrote.
void pay(CommandContext &c)
{
    // Pays and confirms the marked lists in one go. Lines come out as the payment proceeds:
    // recount, order states, OK state, then the batch, its orders and the confirmation.
    WindowCommand w(c);
    const bool cancel = c.args.flag(QStringLiteral("cancel"));
    // WindowCommand has taken the same option for its own dialogs. The payment dialog does not go
    // through those, so the text is read again here, before open().
    const QStringList typings = c.args.options(QStringLiteral("type"));
    QList<double> wanted;
    for (const QString &word : c.args.positional())
        wanted << double(CommandArgs::key(word, QStringLiteral("LIST")));
    w.open();
    WorkArea &lists = w.window.lists();
    // Without a LIST all the working lists shown are marked. GetSelSpis then brings the totals of
    // the marked lists up to date, and only after it is the window's state asked whether they can
    // be paid.
    markShownLists(lists, wanted);
    w.window.GetSelSpis();
    if (!w.window.state().payable) {
        c.out.write(JsonLine().boolean(QStringLiteral("enabled"), false));
        throw CommandFailure(CommandExit::Refused, QStringLiteral("\"Оплатить\" is disabled"));
    }

    ListServices services{w.reports, fimLinkOf(w.env)};
    ListsPayment payment(w.window, services);
    // Both callbacks must be set before Save(), which calls them in the course of its work. They
    // refer to locals of this function, which is still running for the whole of Save().
    payment.recounted = [&c](double result) { c.out.write(JsonLine().money(QStringLiteral("recount"), result)); };
    // Tells apart two ways of not going on that Save() reports alike as Cancelled. It stays empty
    // with --cancel and gets a text when OK is disabled.
    QString stopped;
    payment.dialog = [&](PaymentDialogModel &dialog) {
        typeIntoDialog(dialog, typings);
        // Written after typing and before OK, so the state of the four orders is reported for a
        // cancelled or refused payment as well.
        for (int n = 1; n <= 4; ++n)
            c.out.write(JsonLine()
                            .number(QStringLiteral("order"), qint64(n))
                            .boolean(QStringLiteral("complete"), dialog.complete(n))
                            .boolean(QStringLiteral("confirmed"), dialog.confirmed(n)));
        const bool enabled = dialog.okEnabled();
        c.out.write(JsonLine().boolean(QStringLiteral("ok_enabled"), enabled));
        // Tested before the state of OK, so --cancel ends quietly even when OK is disabled.
        if (cancel)
            return false;
        if (!enabled) {
            stopped = QStringLiteral("OK is disabled");
            return false;
        }
        const DialogVerdict verdict = dialog.ok();
        if (!verdict.accepted) {
            c.out.write(JsonLine()
                            .text(QStringLiteral("refused"), verdict.message)
                            .text(QStringLiteral("focus"), verdict.focus));
            stopped = verdict.message;
        }
        return verdict.accepted;
    };
    const PaymentOutcome outcome = payment.Save();

    // Only Paid and OrderRefused go on to the output below; the other outcomes leave from here. A
    // cancel returns normally when `stopped` is empty and throws its text otherwise.
    switch (outcome.end) {
    case PaymentOutcome::NotPayable: cannotRun(QStringLiteral("nothing to pay"));
    case PaymentOutcome::RecountRefused:
        throw CommandFailure(CommandExit::Refused, QStringLiteral("the recount refused"));
    case PaymentOutcome::RecountDifference:
        throw CommandFailure(CommandExit::Refused, QStringLiteral("the recount found a difference"));
    case PaymentOutcome::NoCurrency: throw CommandFailure(CommandExit::Refused, QStringLiteral("no total to pay"));
    case PaymentOutcome::TooManyCurrencies:
        throw CommandFailure(CommandExit::Refused, QStringLiteral("more than two currencies"));
    case PaymentOutcome::Cancelled:
        if (stopped.isEmpty())
            return;
        throw CommandFailure(CommandExit::Refused, stopped);
    case PaymentOutcome::OrderRefused:
    case PaymentOutcome::Paid: break;
    }
    c.out.write(JsonLine().number(V22::Key, outcome.batch));
    {
        LookupTable orders(w.env.access(), TransferTable::PaymentOrders);
        // The outcome holds record numbers, not keys, so the rows are read directly from the table
        // of payment orders.
        for (const qint64 recno : outcome.orders) {
            const Record row = orders.read(recno);
            JsonLine line;
            for (const QString &name : {V23::Date, V23::Number, V23::Currency, V23::Amount, V23::Account}) {
                const int i = orders.field(name);
                line.field(name, row.at(i), orders.source().schema().at(i));
            }
            c.out.write(line);
        }
    }
    // Thrown after the batch and its orders are written, so the caller still sees what was stored.
    // The confirmation lines are written for Paid only.
    if (outcome.end == PaymentOutcome::OrderRefused)
        throw CommandFailure(CommandExit::Refused, QStringLiteral("a payment order was refused"));
    writeConfirmation(c, outcome.confirmation, lists);
}

} // namespace

// Gives each command its name, its usage text and its function. The usage text is independent of
// the parsing, so a change to the options a command reads has to be made here too.
void registerTransfersCommands(CommandRegistry &registry)
{
    registry.add(QStringLiteral("fee"),
                 QStringLiteral("(--transfer KEY | --list KEY) [--alt-rounding] [--set NAME=EXPR ...]"), fee);
    registry.add(QStringLiteral("lists"),
                 QStringLiteral("[--confirmed --from YYYY-MM-DD --to YYYY-MM-DD] [--mark K,...]"), listsCommandOf);
    registry.add(QStringLiteral("recount"), QStringLiteral("[LIST ...]"), recountCommand);
    registry.add(QStringLiteral("import-check"), QStringLiteral("(--package | --text-list)"), importCheck);
    registry.add(
        QStringLiteral("check-transfer"),
        QStringLiteral("(--list KEY | --transfer KEY) --mode MODE [--type CONTROL=TEXT ...] [--set NAME=EXPR ...]"),
        checkTransfer);
    registry.add(QStringLiteral("check-list"),
                 QStringLiteral("--mode ADD|EDIT [--list KEY] [--type CONTROL=TEXT ...] [--set NAME=EXPR ...]"),
                 checkList);
    registry.add(QStringLiteral("find-list"), QStringLiteral("NUMBER DD.MM.YYYY"), findList);
    registry.add(QStringLiteral("control-digit"), QString(), controlDigit);
    registry.add(QStringLiteral("confirm"), QStringLiteral("--batch B [--receipt-pdf FILE] [LIST ...]"),
                 confirmCommand);
    registry.add(QStringLiteral("copy-list"), QStringLiteral("KEY"), copyList);
    registry.add(QStringLiteral("transfers"), QStringLiteral("LIST [--confirmed]"), transfersCommand);
    registry.add(QStringLiteral("print-list"), QStringLiteral("LIST [--confirmed] --pdf FILE"), printList);
    // One usage ending shared by the list and transfer commands whose dialog is filled through
    // --type and --set.
    const QString dialog = QStringLiteral("[--type CONTROL=TEXT ...] [--set NAME=EXPR ...]");
    registry.add(QStringLiteral("new-list"), QStringLiteral("[--from KEY] ") + dialog, newList);
    registry.add(QStringLiteral("edit-list"), QStringLiteral("KEY ") + dialog, editList);
    registry.add(QStringLiteral("add-transfer"), QStringLiteral("LIST ") + dialog, addTransfer);
    // The lambdas in this and the following entries fix the mode number, so that one function
    // serves several commands: 0 edits a transfer, 2 copies it.
    registry.add(QStringLiteral("edit-transfer"), QStringLiteral("KEY ") + dialog,
                 [](CommandContext &c) { editTransferCommand(c, 0); });
    registry.add(QStringLiteral("copy-transfer"), QStringLiteral("KEY [--confirmed] --type txtKod=N ") + dialog,
                 [](CommandContext &c) {
                     // Reading the flag here decides the window before either path closes the
                     // arguments. Without --confirmed the key is looked up among the working
                     // transfers.
                     if (c.args.flag(QStringLiteral("confirmed")))
                         return copyConfirmedTransfer(c);
                     editTransferCommand(c, 2);
                 });
    registry.add(QStringLiteral("annul"), QStringLiteral("LIST --from YYYY-MM-DD --to YYYY-MM-DD"), annulCommand);
    registry.add(QStringLiteral("delete-list"), QStringLiteral("KEY"), deleteList);
    registry.add(QStringLiteral("delete-transfer"), QStringLiteral("KEY"), deleteTransfer);
    registry.add(QStringLiteral("list-message"), QStringLiteral("LIST [--type Txtbase1=TEXT] [--type Txtbase4=TEXT]"),
                 [](CommandContext &c) { wholeListCommand(c, 1); });
    registry.add(QStringLiteral("list-category"), QStringLiteral("LIST --type SelKat=N"),
                 [](CommandContext &c) { wholeListCommand(c, 3); });
    registry.add(QStringLiteral("recover"), QString(), recoverCommand);
    registry.add(QStringLiteral("pay"), QStringLiteral("[LIST ...] [--type CONTROL=TEXT ...] [--cancel]"), pay);
}

} // namespace remit
