/*
 * Prints the current list with the transfers visible in ListPer. It gathers the heading texts,
 * publishes them as variables for the layout, copies the visible rows into the cursor ListP sorted
 * by number, and runs prn_sps over that cursor. The same texts are returned in ListPrintout. The
 * variables, the cursor and the added function last for this call, tied to local objects that undo
 * them on leaving.
 */
#include "transfers/printout/prn_spis.h"

#include "core/app/config.h"
#include "core/logs/prn_sps.h"
#include "core/lookups/lookup_table.h"
#include "core/schema/schema_catalog.h"
#include "platform/report/report_layout.h"
#include "platform/report/report_output.h"
#include "platform/xbase/eval/function_registry.h"
#include "platform/xbase/eval/vars.h"
#include "platform/xbase/session/data_session.h"
#include "platform/xbase/xbase_error.h"
#include "transfers/amount_rows.h"
#include "transfers/keyed_rows.h"
#include "transfers/lookup_rows.h"
#include "transfers/text_builders.h"
#include "transfers/transfer_env.h"
#include "transfers/transfer_fields.h"

#include <algorithm>

namespace remit {

namespace {

const QString kListP = QStringLiteral("ListP");
constexpr int OrderKind = 1;

QString trimmedText(const Value &v)
{
    return v.isNull() ? QString() : v.text().trimmed();
}

// mvar3: the sender's account for the transfer amounts as the account lookup holds it.
QString senderLine(TransferEnv &env, double account)
{
    // An account that ListSch does not hold gives an empty line instead of an error.
    LookupRows lookups(env.session);
    const Record *a = lookups.find(QStringLiteral("ListSch"), account);
    if (!a)
        return {};
    const auto at = [&](const char *name) {
        return a->at(lookups.field(QStringLiteral("ListSch"), QString::fromLatin1(name)));
    };
    return trimmedText(at("name")) + QStringLiteral(", УНП ") + trimmedText(at("v08__11")) + QStringLiteral(" Р/счет ")
        + trimmedText(at("uo_kod")) + u'/' + QString::number(qint64(at("v08__13").number())).rightJustified(3, u'0')
        + QStringLiteral(" МФО ") + trimmedText(at("v08__15"));
}

// mplat1 ... mplat4: the first four payment orders of the batch, in stored order.
QStringList paymentOrderLines(TransferEnv &env, double batch)
{
    QStringList lines;
    // Batch 0 must not be searched: write_v23 treats rows of v23 with that batch as free, so they
    // belong to no list.
    if (batch <= 0)
        return lines;
    LookupTable orders(env.access(), TransferTable::PaymentOrders);
    const int kind = orders.field(V23::Kind), number = orders.field(V23::Number), date = orders.field(V23::Date);
    for (const qint64 recno : rowsWithKey(orders.source(), V23::Batch, batch)) {
        const Record order = orders.read(recno);
        // Rows of another kind are passed over before the count, so they do not use up the four
        // lines.
        if (order.at(kind).number() != OrderKind)
            continue;
        lines << QStringLiteral("Платежное поручение № ") + trimmedText(order.at(number)) + QStringLiteral(" от ")
                + order.at(date).date().toString(QStringLiteral("dd.MM.yyyy"));
        if (lines.size() == 4)
            break;
    }
    return lines;
}

} // namespace

ListPrintout prn_spis(TransferEnv &env, ReportOutput &reports, int mode)
{
    ListPrintout out;
    WorkArea &per = env.session.area(QStringLiteral("ListPer"));
    // Taken before anything is set up: with no visible transfer the function returns with printed
    // false and no cursor or variable made.
    const std::vector<qint64> shown = per.visibleRecnos();
    if (shown.empty())
        return out;
    WorkArea &lists = env.session.area(QStringLiteral("ListSpis"));

    out.mvar[0] = QStringLiteral("Варента");
    out.mvar[1] = form_npost(env);
    out.mvar[2] = senderLine(env, lists.value(V20::Account).number());
    out.mvar[3] = form_adr(env);
    const QStringList orders = paymentOrderLines(env, lists.value(V20::Batch).number());
    // QStringList::value gives an empty string beyond the end, so with two orders mplat3 and
    // mplat4 are empty.
    for (int i = 0; i < 4; ++i)
        out.mplat[i] = orders.value(i);

    const Configuration config = Configuration::load(env.paths.programDir());
    // The frame has to live until last_page is read at the end, since that variable is set in it.
    PrivateFrame frame(env.vars);
    for (int i = 0; i < 4; ++i) {
        frame.set(QStringLiteral("mvar%1").arg(i + 1), Value(out.mvar[i]));
        frame.set(QStringLiteral("mplat%1").arg(i + 1), Value(out.mplat[i]));
    }
    frame.set(QStringLiteral("mtekreg"), Value(mode));
    frame.set(QStringLiteral("count_page"), Value(-1));
    // Starting value: if nothing sets last_page during the run, out.pages ends up as -1.
    frame.set(QStringLiteral("last_page"), Value(-1));
    frame.set(QStringLiteral("mnameoffice"), Value(config.Office.NamePost));

    // Declared before the cursor's closer and so destroyed after it: ListP is closed first, then
    // the guard ends.
    SelectGuard keepSelection(env.session);
    WorkArea &printed = env.session.createCursor(kListP, SchemaCatalog::schema(kListP), false);
    // Closes ListP on each way out from here, including an exception passed on by the catch below.
    struct Release {
        DataSession &session;
        ~Release() { session.close(kListP); }
    } release{env.session};
    std::vector<Record> rows;
    rows.reserve(shown.size());
    const Schema &from = per.schema();
    // For each cursor field, the index of the ListPer field of the same name. An index of -1 marks
    // a field ListPer lacks, which is copied as an empty Value.
    QList<int> source;
    for (const Field &f : printed.schema())
        source << from.indexOf(f.name);
    for (const qint64 recno : shown) {
        const Record r = per.source().read(recno);
        Record copy;
        for (const int i : source)
            copy << (i >= 0 ? r.at(i) : Value());
        rows.push_back(std::move(copy));
    }
    const int number = printed.fieldIndex(V21::Number);
    // A stable sort keeps transfers with equal numbers in the order ListPer shows them.
    std::stable_sort(rows.begin(), rows.end(), [number](const Record &a, const Record &b) {
        return a.at(number).number() < b.at(number).number();
    });
    for (const Record &r : rows)
        printed.source().append(r);
    printed.goTop();

    if (!config.Options.PrinterName.trimmed().isEmpty())
        reports.setCurrentPrinter(config.Options.PrinterName.trimmed());
    // The layout may print each transfer's extra services.
    FunctionRegistry functions = env.functions ? *env.functions : FunctionRegistry();
    functions.add(QStringLiteral("read_v25"), 1, 1,
                  [&env](EvalContext &, const Args &args) { return Value(read_v25(env, args.number(0))); });
    EvalContext context = env.evalContext();
    context.functions = &functions;
    // The layout is run with ListP as the current area.
    env.session.select(printed.number());
    try {
        prn_sps(reports, context, env.paths.programDir(), mode);
    } catch (const XbaseError &e) {
        // A missing or unreadable layout is shown to the user and ends with printed false, though
        // mvar and mplat are already filled. Other errors go on to the caller.
        if (e.number() != XbaseError::FileNotFound && e.number() != kInvalidLayoutError)
            throw;
        env.errMessage(e.message());
        return out;
    }
    out.printed = true;
    out.pages = int(env.vars.value(QStringLiteral("last_page")).number());
    return out;
}

} // namespace remit
