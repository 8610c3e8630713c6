// The receipt of a list operation, made from its journal: the same on the first run and when the
// recovery takes the operation up, and stored once.

#include "core/archive/gzip_pack.h"
#include "core/lookups/lookup_table.h"
#include "platform/xbase/session/data_session.h"
#include "platform/xbase/table/code_page.h"
#include "transfers/lists/list_operation.h"
#include "transfers/lists/list_rows.h"
#include "transfers/lists/list_steps.h"
#include "transfers/transfer_env.h"
#include "transfers/transfer_fields.h"

namespace remit {

namespace {

constexpr int ReceiptKind = 3;

// The receipt row of v26 stored after `rowsBefore` by `user` at `at` with this very text; 0 when
// there is none. The text tells it apart from another receipt of the same user at the same moment
// (another workstation of the user's, a clock that did not move): it carries the receipt's number.
qint64 storedReceipt(TransferEnv &env, qint64 rowsBefore, int user, const QDateTime &at, const QByteArray &text)
{
    LookupTable journal(env.access(), TransferTable::Journal);
    RecordSource &v26 = journal.source();
    const int when = journal.field(QStringLiteral("v26__02")), who = journal.field(QStringLiteral("v26__03")),
              kind = journal.field(QStringLiteral("v26__04")), memo = journal.field(QStringLiteral("v26__05"));
    for (qint64 r = v26.recordCount(); r > rowsBefore && r >= 1; --r) {
        if (v26.isDeleted(r) || v26.value(r, kind).number() != ReceiptKind || v26.value(r, who).number() != user
            || !sameMoment(v26.value(r, when).dateTime(), at))
            continue;
        if (unpackGzBytes(v26.value(r, memo).bytes()) == text)
            return r;
    }
    return 0;
}

} // namespace

std::optional<Receipt> operationReceipt(ListOperation &operation, ListTables &tables, int mode,
                                        const std::vector<bool> &moved, bool evenEmpty)
{
    const ListJournal &j = operation.journal();
    TransferEnv &env = operation.env();
    if (!j.stamp.makesReceipt || j.receiptKey)
        return std::nullopt;
    bool any = false;
    for (size_t i = 0; i < j.lists.size() && i < moved.size(); ++i)
        any = any || (moved[i] && (j.lists[i].move == ListMove::Confirm || j.lists[i].move == ListMove::Annul));
    if (!any && !evenEmpty)
        return std::nullopt;

    SelectGuard keepSelection(env.session);
    WorkCursors work(env, tables);
    RecordSource &s21 = work.s21().source();
    RecordSource &s25 = work.s25().source();
    const Schema &ts = s21.schema();
    const int key = ts.indexOf(V21::Key), list = ts.indexOf(V21::List), number = ts.indexOf(V21::Number),
              category = ts.indexOf(V21::Category), direction = ts.indexOf(V21::Direction),
              state = ts.indexOf(V21::State);
    Record blank;
    for (const Field &f : ts)
        blank << (f.nullable ? Value::null(f.valueType()) : Value::empty(f.valueType()));
    for (size_t i = 0; i < j.lists.size() && i < moved.size(); ++i) {
        const ListPlan &plan = j.lists[i];
        if (!moved[i] || (plan.move != ListMove::Confirm && plan.move != ListMove::Annul))
            continue;
        const double digit = plan.digit.toDouble();
        for (const PlannedTransfer &t : plan.transfers) {
            // What the receipt reads of a transfer: its key (which its amount rows carry), its
            // number, category and direction, and the list's control digit in place of its state.
            Record row = blank;
            row[key] = Value(t.key, 0);
            row[list] = Value(plan.source, 0);
            row[number] = Value(t.shownNumber, 0);
            row[category] = Value(t.category);
            row[direction] = Value(t.direction);
            row[state] = Value(digit, 0);
            s21.append(row);
            for (const AmountLine &a : t.amounts) {
                if (a.live)
                    s25.append(amountRowOf(s25.schema(), a, t.key));
            }
        }
    }
    if (mode != 0 && s21.recordCount() == 0)
        return std::nullopt;

    ReceiptIssue issue{j.stamp.userId, j.stamp.userCode, j.stamp.userName, env.now(), std::nullopt};
    qint64 rowsBefore = 0;
    if (j.receiptNumber) {
        // Numbered before the stop: under that number, unless it was stored too.
        issue.number = *j.receiptNumber;
        issue.at = j.receiptAt;
        rowsBefore = j.receiptRowsBefore;
    } else {
        LookupTable journal(env.access(), TransferTable::Journal);
        rowsBefore = journal.source().recordCount();
    }
    operation.step();
    Receipt receipt = composeReceipt(env, mode, issue);
    const QByteArray text = CodePage::forNumber(1251).encode(receipt.text);
    if (j.receiptNumber) {
        if (const qint64 row = storedReceipt(env, rowsBefore, issue.userId, issue.at, text)) {
            LookupTable journal(env.access(), TransferTable::Journal);
            operation.receiptStored(journal.source().value(row, journal.field(QStringLiteral("v26__01"))).number());
            return std::nullopt;
        }
    } else {
        operation.receiptNumbered(receipt.number, issue.at, rowsBefore);
    }
    receipt.key = ins_v26(env, text, issue.userId, issue.at);
    operation.receiptStored(receipt.key);
    operation.step();
    return receipt;
}

} // namespace remit
