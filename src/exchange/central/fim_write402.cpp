/*
 * Reserves a list's money on the payment orders of its batch by sending 402 messages to the
 * central server. The list's amount rows are first summed per transfer into a work cursor; the
 * stored rules turn that cursor into service lines, and these, reduced, are turned into
 * allocations against the list total. Each allocation then walks the batch's orders and takes what
 * an order still has free. An order's v23__09 and the list's v20__17 are written only after an
 * accepted reply, so each next part is worked out from confirmed figures.
 */
#include "exchange/central/fim_write402.h"

#include "core/app/prompter.h"
#include "core/errors/error_handler_boundary.h"
#include "core/lookups/account_lookup.h"
#include "core/lookups/lookup_table.h"
#include "exchange/central/fim_link.h"
#include "exchange/central/fim_messages.h"
#include "exchange/central/fim_reply.h"
#include "exchange/central/fim_reservations.h"
#include "exchange/central/fim_send.h"
#include "platform/xbase/eval/eval_context.h"
#include "platform/xbase/eval/expression.h"
#include "platform/xbase/session/data_session.h"

namespace remit {

namespace {

constexpr int MaxReservations = 99; // the sequence has two digits

// The work cursor of the rules: one row per transfer with its amount, fees and services, and VAT.
Schema rep402Schema(const Schema &v21)
{
    // The column order is a contract with fillRep402, which builds its records by position: three
    // sums, six v21 columns, then v20__99.
    Schema s{Field::numeric(QStringLiteral("v_04"), 15, 2), Field::numeric(QStringLiteral("v_05"), 15, 2),
             Field::numeric(QStringLiteral("v_06"), 15, 2)};
    for (const char *name : {"v21__01", "v21__07", "v21__08", "v21__09", "v21__11", "v21__99"}) {
        Field f = v21.at(v21.indexOf(QString::fromLatin1(name)));
        // The autoincrement settings that come along with the v21 fields are cleared, because the
        // cursor has to hold the transfer's own values and not number its rows itself.
        f.autoincNext = 0;
        f.autoincStep = 0;
        s.append(f);
    }
    s.append(Field::numeric(QStringLiteral("v20__99"), 1));
    return s;
}

// Fills Rep402 and gives the list total: every live class-0 amount row of every transfer.
qint64 fillRep402(WorkArea &rep, RecordSource &v21, RecordSource &v25, qint64 listId)
{
    qint64 total = 0;
    const int amount = fieldOf(v25, "v25__04"), code = fieldOf(v25, "v25__02"), kind = fieldOf(v25, "v25__03"),
              state = fieldOf(v25, "v25__99");
    const int key = fieldOf(v21, "v21__01");
    for (qint64 t : rowsWithKey(v21, QStringLiteral("v21__02"), QStringLiteral("v21__02"), double(listId))) {
        const Record transfer = v21.read(t);
        qint64 sums[3] = {0, 0, 0};
        for (qint64 a :
             rowsWithKey(v25, QStringLiteral("v25__01"), QStringLiteral("v25__01"), transfer[key].number())) {
            const Record row = v25.read(a);
            if (row[state].number() != 0 || row[kind].number() != 0)
                continue;
            // Added up as whole kopecks, so no binary rounding error grows over many rows.
            const qint64 cents = toCents(row[amount]);
            total += cents;
            const double c = row[code].number();
            // Code 0 goes to v_04, 99999 to v_06 and any other code to v_05. Rows of 100.00 with
            // code 0, 2.50 with code 7 and 0.50 with code 99999 give 10000, 250 and 50 here and
            // add 10300 to the total.
            sums[c == 0 ? 0 : (c == 99999 ? 2 : 1)] += cents;
        }
        Record r{Value(double(sums[0]) / 100.0, 2), Value(double(sums[1]) / 100.0, 2),
                 Value(double(sums[2]) / 100.0, 2)};
        for (const char *name : {"v21__01", "v21__07", "v21__08", "v21__09", "v21__11", "v21__99"})
            r << transfer[fieldOf(v21, name)];
        r << Value(0);
        rep.append(r);
    }
    return total;
}

// One line per rule of kind 1 marked for this message, in table order. A rule whose texts cannot be
// evaluated goes to the global error handler and gives no line.
QList<ServiceLine> ruleLines(EvalContext &context, WorkArea &rep, RecordSource &v30)
{
    QList<ServiceLine> lines;
    const int kind = fieldOf(v30, "v30__01"), code = fieldOf(v30, "v30__04"), cond = fieldOf(v30, "v30__05"),
              expr = fieldOf(v30, "v30__06"), minus = fieldOf(v30, "v30__08"), used = fieldOf(v30, "v30__09");
    for (qint64 recno = 1; recno <= v30.recordCount(); ++recno) {
        if (v30.isDeleted(recno))
            continue;
        const Record rule = v30.read(recno);
        if (rule[kind].number() != 1 || rule[used].number() != 1)
            continue;
        // Guarded rule by rule, compilation included, so one bad text costs only its own line and
        // the later rules still run.
        try {
            const QString condition = rule[cond].text().trimmed();
            const Expression sum = Expression::compile(rule[expr].text().trimmed());
            std::optional<Expression> filter;
            if (!condition.isEmpty())
                filter = Expression::compile(condition);
            // A copy, so the caller's context keeps its own area and query flag while the rule's
            // texts read the cursor.
            EvalContext rowContext = context;
            rowContext.area = &rep;
            rowContext.inQuery = true;
            double amount = 0;
            // The expressions read the cursor's current row, so the loop has to move the cursor
            // itself. A null result adds nothing to the sum.
            for (rep.goTop(); !rep.eof(); rep.skip()) {
                if (filter && !filter->evaluate(rowContext).logical())
                    continue;
                const Value v = sum.evaluate(rowContext);
                if (!v.isNull())
                    amount += v.number();
            }
            // A rule that matched no row still gives a line, with 0. The semicolons at both ends
            // let a code be looked for as ;12; without hitting ;112;.
            lines << ServiceLine{QString::number(qint64(rule[code].number())), toCents(Value(amount)),
                                 u';' + rule[minus].text().trimmed() + u';'};
        } catch (...) {
            ErrorBoundary::handleCurrentException(QStringLiteral("write402"));
        }
    }
    return lines;
}

} // namespace

ReservationOutcome write402(FimLink &link, EvalContext &context, WorkArea &v20, qint64 listId, qint64 batchId,
                            const QDate &listDate, ReservationWatch *watch)
{
    ReservationOutcome outcome;
    DataSession &session = *context.session;
    SelectGuard keepSelection(session);
    const TableAccess access{session, link.basePath};
    LookupTable v21(access, QStringLiteral("v21"));
    LookupTable v25(access, QStringLiteral("v25"));
    LookupTable v23(access, QStringLiteral("v23"));
    LookupTable v30(access, QStringLiteral("v30"));

    const QString repAlias = QStringLiteral("Rep402");
    WorkArea &rep = session.createCursor(repAlias, rep402Schema(v21.source().schema()), false);
    // Closes the cursor on every way out, an exception included, since the session belongs to the
    // caller and lives on.
    struct CursorCloser {
        DataSession &session;
        QString alias;
        ~CursorCloser() { session.close(alias); }
    } closeRep{session, repAlias};

    // Has to run before the rules, which sum over the rows it puts into the cursor.
    outcome.listTotal = fillRep402(rep, v21.source(), v25.source(), listId);
    const QList<Allocation> plan = allocations(reducedLines(ruleLines(context, rep, v30.source())), outcome.listTotal);

    RecordSource &orders = v23.source();
    const std::vector<qint64> batchOrders =
        rowsWithKey(orders, QStringLiteral("v23__01"), QStringLiteral("v23__01"), double(batchId));
    const int amountField = fieldOf(orders, "v23__06"), reservedField = fieldOf(orders, "v23__09"),
              numberField = fieldOf(orders, "v23__03"), dateField = fieldOf(orders, "v23__02"),
              accountField = fieldOf(orders, "v23__08");
    const QString listDay = dtos(listDate);
    bool full = false;
    // Allocations of 500.00 and 300.00 meet orders with 600.00 and 100.00 free: the first takes
    // 500.00 from the first order, the second takes the remaining 100.00 there and 100.00 from the
    // next order. With every reply accepted that makes three messages and leaves 100.00
    // unreserved.
    for (const Allocation &allocation : plan) {
        qint64 left = allocation.cents;
        for (qint64 order : batchOrders) {
            // Once the sequence has run out, full stays set, so every later allocation stops here
            // and its whole amount counts as unreserved.
            if (left <= 0 || full)
                break;
            // Read again for each allocation, because an earlier one may have raised this order's
            // v23__09.
            const Record row = orders.read(order);
            const qint64 part = std::min(toCents(row[amountField]) - toCents(row[reservedField]), left);
            if (part <= 0)
                continue;
            // The number advances only when a reservation is accepted. With v20__17 at 3 the
            // message carries 4, and after a refusal the next order is tried with 4 again.
            const int sequence = int(v20.value(QStringLiteral("v20__17")).number()) + 1;
            if (sequence > MaxReservations) {
                // A third digit would make one list's id look like another list's.
                full = true;
                break;
            }
            const AccountParts payer = find_sch(access, row[accountField].number());
            ReservationMessage sent;
            sent.code = QStringLiteral("402");
            sent.orderRow = order;
            sent.orderNumber = row[numberField].text().trimmed();
            sent.cents = part;
            sent.sequence = sequence;
            sent.reservedBefore = toCents(row[reservedField]);
            // The reservation id is the list number followed by the sequence in two digits: list
            // 1234 with sequence 7 gives 123407.
            const FimMessage message = message402(
                link.settings, link.now(), listDay, row[numberField].text(), dtos(row[dateField].date()),
                centsText(part), payer.account, payer.bankCode, payer.taxpayer,
                QString::number(listId) + QStringLiteral("%1").arg(sequence, 2, 10, QLatin1Char('0')), allocation.code);
            sent.text = message.text;
            if (watch)
                watch->sending(sent);
            const FimReply reply = FimReply::split(socket_send(link, dtos(row[dateField].date()), message));
            ++outcome.messages;
            if (watch)
                watch->replied(sent, reply.ok());
            // A refusal leaves both the remaining amount and v20__17 as they were, so the next
            // order is asked for the same money.
            if (!reply.ok()) {
                showRefusal(link, reply.text);
                continue;
            }
            // Adds the part to what the field holds now, after the exchange, and not to the copy
            // read before it.
            orders.setValue(order, reservedField, centsAsCurrency(toCents(orders.value(order, reservedField)) + part));
            left -= part;
            outcome.reserved += part;
            v20.replace(QStringLiteral("v20__17"), Value(sequence));
            v20.unlock();
            if (watch)
                watch->recorded(sent);
        }
        if (left > 0)
            outcome.unreserved += left;
    }
    // Told once after all allocations, so the box shows one sum for the list. Without a prompter
    // the amount still reaches the caller in the outcome.
    if (outcome.unreserved > 0 && link.prompter) {
        const QString text = QStringLiteral("Список № %1 от %2: сумма %3 не зарезервирована в ФИМ.")
                                 .arg(qint64(v20.value(QStringLiteral("v20__04")).number()))
                                 .arg(listDate.toString(QStringLiteral("dd.MM.yyyy")))
                                 .arg(centsText(outcome.unreserved));
        link.prompter->message({text, kFimCaption, MsgIcon::Exclamation, MsgButtons::Ok, 0});
    }
    return outcome;
}

} // namespace remit
