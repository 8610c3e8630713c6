/*
 * Withdraws a list's reservations by sending 403 messages for the sequence numbers 1 to v20__17,
 * repeated for each payment order of the batch. The message text depends on the list and the
 * sequence, not on the order; the order supplies the date handed to the send and the details told
 * to the watch. A refusal is shown and the run goes on.
 */
#include "exchange/central/fim_write403.h"

#include "core/lookups/account_lookup.h"
#include "core/lookups/lookup_table.h"
#include "exchange/central/fim_link.h"
#include "exchange/central/fim_messages.h"
#include "exchange/central/fim_reply.h"
#include "exchange/central/fim_reservations.h"
#include "exchange/central/fim_send.h"
#include "exchange/central/fim_write402.h"
#include "platform/xbase/eval/eval_context.h"
#include "platform/xbase/session/data_session.h"

namespace remit {

// Two orders and a v20__17 of 3 make six messages, and 6 is returned even if some were refused.
// With v20__17 at 0 nothing is sent.
int write403(FimLink &link, EvalContext &context, WorkArea &v20, qint64 listId, qint64 batchId, const QDate &listDate,
             ReservationWatch *watch)
{
    int messages = 0;
    DataSession &session = *context.session;
    SelectGuard keepSelection(session);
    const TableAccess access{session, link.basePath};
    LookupTable v23(access, QStringLiteral("v23"));
    RecordSource &orders = v23.source();
    const int dateField = fieldOf(orders, "v23__02"), accountField = fieldOf(orders, "v23__08");
    const QString listDay = dtos(listDate);
    for (qint64 order : rowsWithKey(orders, QStringLiteral("v23__01"), QStringLiteral("v23__01"), double(batchId))) {
        const Record row = orders.read(order);
        find_sch(access, row[accountField].number()); // looked up as for 402, its values not sent
        const int count = int(v20.value(QStringLiteral("v20__17")).number());
        for (int i = 1; i <= count; ++i) {
            ReservationMessage sent;
            sent.code = QStringLiteral("403");
            sent.orderRow = order;
            sent.orderNumber = row[fieldOf(orders, "v23__03")].text().trimmed();
            sent.sequence = i;
            // The id must be spelled just as write402 spells it, or it would name no reservation
            // made there: list 1234 and i = 7 give 123407.
            const FimMessage message =
                message403(link.settings, link.now(), listDay,
                           QString::number(listId) + QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0')));
            sent.text = message.text;
            if (watch)
                watch->sending(sent);
            const FimReply reply = FimReply::split(socket_send(link, dtos(row[dateField].date()), message));
            ++messages;
            if (watch)
                watch->replied(sent, reply.ok());
            if (!reply.ok())
                showRefusal(link, reply.text);
        }
    }
    return messages;
}

} // namespace remit
