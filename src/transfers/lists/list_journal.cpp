/*
 * Turns the steps of a list operation into journal payloads and rebuilds a ListJournal from such
 * payloads. The encoders write fields in a fixed order with no names or tags, so decodeListJournal
 * has to read them back in exactly that order and with the same widths. Encoders do no range
 * checking; the limits are applied on reading, where a bad value marks the reader as failed and
 * decoding carries on until the next check of its state. A Stamp entry comes first, and a list's
 * Plan entry must come before the entries that refer to that list by index.
 */
#include "transfers/lists/list_journal.h"

#include <cmath>

namespace remit {

namespace {

// The smallest a planned transfer and an amount line can be in a payload.
constexpr int TransferBytes = 8 + 8 + 8 + 8 + 4 + 4 + 4;
// Adds up to 41 bytes and mirrors the fields written by put for an AmountLine. A field added there
// has to be added here too, because the decoder hands this size to the reader along with the line
// count. The same holds for TransferBytes, 44, whose last 4 are the count of amount lines.
constexpr int AmountBytes = 8 + 1 + 4 + 4 + 8 + 8 + 8;
// Far beyond any key, number or code the tables hold.
constexpr double Largest = 1e15;

// NaN and the infinities are rejected first; the bound itself is allowed, on either side of zero.
bool sane(double v)
{
    return std::isfinite(v) && std::fabs(v) <= Largest;
}

// A number that must be a whole one within the tables' range.
double whole(JournalReader &in)
{
    // Keys and numbers are stored as doubles, so 12.0 passes while 12.5 fails the reader. The bad
    // value is still returned, which is why callers test in.ok() before storing a finished item.
    // Negative whole numbers are accepted.
    const double v = in.f64();
    if (!sane(v) || v != std::floor(v))
        in.fail();
    return v;
}

// Reads a row number from 0 up to and including 2^32. Zero is accepted, so it can't be told from a
// failure by value alone.
qint64 record(JournalReader &in)
{
    const qint64 r = in.i64();
    if (r < 0 || r > (qint64(1) << 32))
        in.fail();
    return r;
}

int smallInt(JournalReader &in)
{
    const qint64 v = in.i64();
    // Exactly the range of a 32-bit int, so the narrowing below keeps the value whenever the
    // reader is still good.
    if (v < -(qint64(1) << 31) || v >= (qint64(1) << 31))
        in.fail();
    return int(v);
}

qint64 money(JournalReader &in)
{
    const qint64 v = in.i64();
    // The limit of 2^60 either way leaves headroom in 64 bits: seven such amounts can be added
    // without overflow.
    if (v < -(qint64(1) << 60) || v > (qint64(1) << 60))
        in.fail();
    return v;
}

void put(JournalFields &out, const AmountLine &a)
{
    // The code and class go out as unsigned 32-bit values, and amountLine casts them back, so -1
    // travels as 4294967295 and returns as -1.
    out.i64(a.recno).u8(a.live ? 1 : 0).u32(quint32(a.code)).u32(quint32(a.cls)).i64(a.amount).i64(a.beforeRounding);
    out.f64(a.percent);
}

AmountLine amountLine(JournalReader &in)
{
    AmountLine a;
    a.recno = record(in);
    const quint8 live = in.u8();
    // The flag is written as 0 or 1, so any other byte means the payload isn't what put wrote.
    if (live > 1)
        in.fail();
    a.live = live == 1;
    a.code = int(in.u32());
    a.cls = int(in.u32());
    a.amount = money(in);
    a.beforeRounding = money(in);
    a.percent = in.f64();
    // A percentage may have a fraction, so it gets the finite and range test but not the
    // whole-number one.
    if (!sane(a.percent))
        in.fail();
    return a;
}

// savedOrder must follow this sequence field for field. The reserved amount is written even when
// reservedNull is set, which keeps the layout the same in both cases.
void put(JournalFields &out, const SavedOrder &o)
{
    out.i64(o.recno).f64(o.batch).date(o.date).text(o.number).f64(o.kind).f64(o.currency).i64(o.amount).f64(o.zero);
    out.f64(o.account).i64(o.reserved).u8(o.reservedNull ? 1 : 0);
}

SavedOrder savedOrder(JournalReader &in)
{
    SavedOrder o;
    o.recno = record(in);
    o.batch = whole(in);
    o.date = in.date();
    o.number = in.text();
    o.kind = whole(in);
    o.currency = whole(in);
    o.amount = money(in);
    o.zero = whole(in);
    o.account = whole(in);
    o.reserved = money(in);
    o.reservedNull = in.u8() != 0;
    return o;
}

// Keep in step with savedBatch. All fields are written whether or not the batch existed, so the
// order that follows it in a payment entry is found without a special case.
void put(JournalFields &out, const SavedBatch &b)
{
    out.i64(b.recno).u8(b.existed ? 1 : 0).date(b.date).f64(b.number).f64(b.organisation).f64(b.user);
    out.dateTime(b.created).f64(b.zero).dateTime(b.empty).f64(b.state);
}

SavedBatch savedBatch(JournalReader &in)
{
    SavedBatch b;
    b.recno = record(in);
    b.existed = in.u8() != 0;
    b.date = in.date();
    b.number = whole(in);
    b.organisation = whole(in);
    b.user = whole(in);
    b.created = in.dateTime();
    b.zero = whole(in);
    b.empty = in.dateTime();
    b.state = whole(in);
    return b;
}

} // namespace

// The kind is stored here as well as in the journal's own contents, and decoding refuses the
// journal if the two differ.
QByteArray encodeStamp(const OperationStamp &s)
{
    JournalFields out;
    out.u32(s.kind).f64(s.key).i64(s.userId).i64(s.userCode).text(s.userName).dateTime(s.at).date(s.today);
    out.u8(s.reserves ? 1 : 0).u8(s.makesReceipt ? 1 : 0);
    return out.data();
}

QByteArray encodePlan(const ListPlan &p)
{
    JournalFields out;
    qsizetype lines = 0;
    for (const PlannedTransfer &t : p.transfers)
        lines += qsizetype(t.amounts.size());
    // Amount lines are counted beforehand so the buffer can be sized once. One transfer with two
    // lines reserves 128 + 52 + 82 = 262 bytes. This is an estimate, since the digit text has no
    // fixed length.
    out.reserve(128 + qsizetype(p.transfers.size()) * (TransferBytes + 8) + lines * AmountBytes);
    out.u32(quint32(p.index)).u8(quint8(p.move)).f64(p.source).i64(p.sourceRow).f64(p.sourceNumber).f64(p.number);
    out.f64(p.batch);
    out.date(p.date).dateTime(p.created).text(p.digit).i64(p.owner).i64(p.rowsBefore);
    // Counts precede their items, here and for the amount lines of a transfer, because the reader
    // has no other mark for where a group ends.
    out.u32(quint32(p.transfers.size()));
    for (const PlannedTransfer &t : p.transfers) {
        out.i64(t.recno).f64(t.key).f64(t.number).f64(t.shownNumber).u32(quint32(t.category)).u32(quint32(t.direction));
        out.u32(quint32(t.amounts.size()));
        for (const AmountLine &a : t.amounts)
            put(out, a);
    }
    return out.data();
}

QByteArray encodeListRow(int list, double key)
{
    return JournalFields().u32(quint32(list)).f64(key).data();
}

QByteArray encodePhase(int list, ListPhase phase)
{
    return JournalFields().u32(quint32(list)).u8(quint8(phase)).data();
}

QByteArray encodeMessage(const NotedMessage &m)
{
    JournalFields out;
    out.u32(quint32(m.list)).u8(m.phase).text(m.code).i64(m.orderRow).text(m.orderNumber).i64(m.cents);
    out.u32(quint32(m.sequence)).i64(m.reservedBefore).text(m.text).dateTime(m.at).u8(m.accepted ? 1 : 0);
    return out.data();
}

QByteArray encodeDone(int list, bool moved)
{
    return JournalFields().u32(quint32(list)).u8(moved ? 1 : 0).data();
}

QByteArray encodeReceiptNumbered(double number, const QDateTime &at, qint64 rowsBefore)
{
    return JournalFields().f64(number).dateTime(at).i64(rowsBefore).data();
}

QByteArray encodeReceiptStored(double key)
{
    return JournalFields().f64(key).data();
}

// Both the batch row and the order are written for whatever step is given, so the decoder reads
// one layout for all values of what.
QByteArray encodePayment(const PaymentStep &step)
{
    JournalFields out;
    out.u8(step.what).f64(step.batch);
    put(out, step.row);
    put(out, step.order);
    return out.data();
}

// Returns the whole journal or nothing: one unreadable entry discards what was gathered before it.
// The reason goes to why, which may be null and is left untouched on success.
std::optional<ListJournal> decodeListJournal(const JournalContents &contents, QString *why)
{
    const auto refuse = [why](const QString &text) -> std::optional<ListJournal> {
        if (why)
            *why = text;
        return std::nullopt;
    };
    if (contents.kind < ListOperationKind::Confirm || contents.kind > ListOperationKind::Payment)
        return refuse(QStringLiteral("an operation of unknown kind %1").arg(contents.kind));
    // The emptiness test has to come first, since front() on an empty vector is undefined.
    if (contents.entries.empty() || contents.entries.front().type != ListEntry::Stamp)
        return refuse(QStringLiteral("no operation stamp"));
    ListJournal j;
    for (size_t e = 0; e < contents.entries.size(); ++e) {
        const JournalEntry &entry = contents.entries[e];
        JournalReader in(entry.payload);
        // Reads a list index and fails unless a Plan entry has already added that list. The result
        // can be out of range after a failure, so callers must check in.ok() before indexing with
        // it.
        const auto listIndex = [&]() {
            const quint32 i = in.u32();
            if (i >= j.lists.size())
                in.fail();
            return int(i);
        };
        switch (entry.type) {
        case ListEntry::Stamp: {
            // A second stamp would overwrite the first, so one is accepted at the head of the
            // journal alone.
            if (e != 0)
                in.fail();
            OperationStamp &s = j.stamp;
            s.kind = in.u32();
            s.key = whole(in);
            s.userId = smallInt(in);
            s.userCode = smallInt(in);
            s.userName = in.text();
            s.at = in.dateTime();
            s.today = in.date();
            s.reserves = in.u8() != 0;
            s.makesReceipt = in.u8() != 0;
            if (s.kind != contents.kind)
                in.fail();
            break;
        }
        case ListEntry::Plan: {
            ListPlan p;
            p.index = int(in.u32());
            // Plans must arrive in index order without gaps or repeats: with two lists already
            // read, the next plan has to carry index 2. Later entries can then use the index
            // directly as a position.
            if (p.index != int(j.lists.size()))
                in.fail();
            const quint8 move = in.u8();
            // Checked before the cast so that p.move doesn't keep a value outside the enumeration
            // in a plan that is stored.
            if (move < quint8(ListMove::Confirm) || move > quint8(ListMove::Copy))
                in.fail();
            p.move = ListMove(move);
            p.source = whole(in);
            p.sourceRow = record(in);
            p.sourceNumber = whole(in);
            p.number = whole(in);
            p.batch = whole(in);
            p.date = in.date();
            p.created = in.dateTime();
            p.digit = in.text();
            p.owner = smallInt(in);
            p.rowsBefore = record(in);
            const quint32 transfers = in.count(TransferBytes);
            p.transfers.reserve(transfers);
            // Testing in.ok() ends the loop at the first bad transfer rather than running through
            // the rest of the declared count.
            for (quint32 t = 0; t < transfers && in.ok(); ++t) {
                PlannedTransfer pt;
                pt.recno = record(in);
                pt.key = whole(in);
                pt.number = whole(in);
                pt.shownNumber = whole(in);
                pt.category = int(in.u32());
                pt.direction = int(in.u32());
                const quint32 lines = in.count(AmountBytes);
                pt.amounts.reserve(lines);
                for (quint32 a = 0; a < lines && in.ok(); ++a)
                    pt.amounts.push_back(amountLine(in));
                p.transfers.push_back(std::move(pt));
            }
            if (in.ok()) {
                // These five vectors grow together and share one index. listIndex checks against
                // lists alone, so adding to one without the others would let later entries index
                // past the end.
                j.lists.push_back(std::move(p));
                j.listRows.emplace_back();
                j.phases.emplace_back();
                j.done.push_back(false);
                j.moved.push_back(false);
            }
            break;
        }
        case ListEntry::ListRow: {
            const int i = listIndex();
            const double key = whole(in);
            // A later row entry for the same list replaces the earlier key.
            if (in.ok())
                j.listRows[size_t(i)] = key;
            break;
        }
        case ListEntry::Phase: {
            const int i = listIndex();
            const quint8 phase = in.u8();
            if (phase < quint8(ListPhase::TablesDone) || phase > quint8(ListPhase::MessagesDone))
                in.fail();
            // Phases accumulate in journal order, with repeats kept, unlike the row key above.
            if (in.ok())
                j.phases[size_t(i)].push_back(ListPhase(phase));
            break;
        }
        case ListEntry::Message: {
            NotedMessage m;
            m.list = listIndex();
            const quint8 phase = in.u8();
            if (phase < NotedMessage::Sending || phase > NotedMessage::Recorded)
                in.fail();
            m.phase = NotedMessage::Phase(phase);
            m.code = in.text();
            m.orderRow = record(in);
            m.orderNumber = in.text();
            m.cents = money(in);
            m.sequence = int(in.u32() & 0xFFFF);
            m.reservedBefore = money(in);
            m.text = in.text();
            m.at = in.dateTime();
            m.accepted = in.u8() != 0;
            // Any other code fails the entry, and with it the journal.
            if (m.code != QLatin1String("402") && m.code != QLatin1String("403"))
                in.fail();
            if (in.ok())
                j.messages.push_back(std::move(m));
            break;
        }
        case ListEntry::Done: {
            const int i = listIndex();
            const quint8 moved = in.u8();
            if (moved > 1)
                in.fail();
            if (in.ok()) {
                // done records that the list was finished, moved how it ended; a list without a
                // Done entry keeps both false.
                j.done[size_t(i)] = true;
                j.moved[size_t(i)] = moved == 1;
            }
            break;
        }
        case ListEntry::ReceiptNumbered:
            // Assigned without testing in.ok(), which works because a failed entry makes the
            // function return before j can reach the caller. A repeated entry overwrites the
            // earlier values.
            j.receiptNumber = whole(in);
            j.receiptAt = in.dateTime();
            j.receiptRowsBefore = record(in);
            break;
        case ListEntry::ReceiptStored: j.receiptKey = whole(in); break;
        case ListEntry::Payment: {
            PaymentStep step;
            const quint8 what = in.u8();
            if (what < PaymentStep::BatchRow || what > PaymentStep::BatchFreed)
                in.fail();
            step.what = PaymentStep::What(what);
            step.batch = whole(in);
            step.row = savedBatch(in);
            step.order = savedOrder(in);
            if (in.ok())
                j.payment.push_back(std::move(step));
            break;
        }
        default: in.fail();
        }
        // Leftover bytes count as an error too, which catches a payload longer than the layout
        // read here. Entries are numbered from 1 in the message, so a fault at e = 4 is reported
        // as entry 5.
        if (!in.ok() || !in.atEnd())
            return refuse(QStringLiteral("entry %1 (type %2) cannot be read").arg(e + 1).arg(entry.type));
    }
    return j;
}

} // namespace remit
