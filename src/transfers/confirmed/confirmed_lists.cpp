/*
 * Rebuilds the ListSpis cursor from the lists of a period and words the caption for that period.
 * Rows are first gathered in memory in record order, beside a list of their journal stamps; totals
 * are then added to all of them together, one walk of the journal supplies the sending times, and
 * the finished rows are appended last. Rows and stamps are matched by index, so both must grow
 * together.
 */
#include "transfers/confirmed/confirmed_lists.h"

#include "core/app/csfw.h"
#include "core/lookups/lookup_table.h"
#include "core/schema/schema_catalog.h"
#include "platform/xbase/session/cursor.h"
#include "platform/xbase/session/data_session.h"
#include "platform/xbase/session/field_value.h"
#include "transfers/lookup_rows.h"
#include "transfers/transfer_env.h"
#include "transfers/transfer_fields.h"
#include "transfers/working_lists.h"

#include <QHash>

#include <cmath>
#include <vector>

namespace remit {

namespace {

const QString kListSpis = QStringLiteral("ListSpis");

constexpr double Confirmed = 1;
constexpr double Annulled = 2;

// The times of the journal rows these stamps name: one walk of the journal, which holds a row per
// file or receipt, reading the key and the time alone.
QHash<qint64, Value> journalTimes(TransferEnv &env, const QList<qint64> &stamps)
{
    QHash<qint64, Value> times;
    if (stamps.isEmpty())
        return times;
    // Used as a set, so repeated stamps count once and its size tells when the walk can stop:
    // stamps 7, 7 and 9 end it after two finds. A stamp without a live journal row makes the walk
    // run to the end and is absent from the result.
    QHash<qint64, bool> wanted;
    for (const qint64 stamp : stamps)
        wanted.insert(stamp, true);
    LookupTable journal(env.access(), TransferTable::Journal);
    RecordSource &v26 = journal.source();
    const int key = journal.field(V26::Key), time = journal.field(V26::Time);
    for (qint64 recno = 1; recno <= v26.recordCount() && times.size() < wanted.size(); ++recno) {
        if (v26.isDeleted(recno))
            continue;
        const Value k = v26.value(recno, key);
        if (k.isNull())
            continue;
        const qint64 id = std::llround(k.number());
        // The first live row with a key wins; later duplicates are ignored.
        if (wanted.contains(id) && !times.contains(id))
            times.insert(id, v26.value(recno, time));
    }
    return times;
}

} // namespace

void GetListSpisConfirmed(TransferEnv &env, const QDate &from, const QDate &to)
{
    SelectGuard keepSelection(env.session);
    WorkArea *found = env.session.find(kListSpis);
    WorkArea &lists =
        found ? *found : env.session.createCursor(kListSpis, SchemaCatalog::confirmedListsCursor(), false);
    // A reused cursor still holds the rows of the previous call, which would otherwise stay ahead
    // of the new ones.
    if (auto *cursor = dynamic_cast<Cursor *>(&lists.source()))
        cursor->zap();
    const Schema &out = lists.schema();

    LookupRows lookups(env.session);
    LookupTable confirmed(env.access(), TransferTable::Lists);
    RecordSource &v20 = confirmed.source();
    const Schema &in = v20.schema();
    const int date = in.indexOf(V20::Date), state = in.indexOf(V20::State), stamp = in.indexOf(V20::Stamp);
    // With ClientMode 1 annulled lists are left out; in any other mode they are shown beside the
    // confirmed ones.
    const bool annulledToo = env.oapp.ClientMode != 1;

    std::vector<Record> rows;
    QList<qint64> stamps; // of the rows, 0 for a list not sent
    for (qint64 recno = 1; recno <= v20.recordCount(); ++recno) {
        if (v20.isDeleted(recno))
            continue;
        const double s = v20.value(recno, state).number();
        if (s != Confirmed && !(annulledToo && s == Annulled))
            continue;
        const Value d = v20.value(recno, date);
        // Both ends of the period are included. A value that is not a valid date drops the row,
        // and a period with from after to selects nothing.
        if (d.type() != Value::Type::Date || !d.date().isValid() || d.date() < from || d.date() > to)
            continue;
        const Record row = v20.read(recno);
        std::optional<Record> shown = shownListRow(lookups, row, in, out);
        if (!shown)
            continue;
        rows.push_back(std::move(*shown));
        const double sent = row.at(stamp).number();
        // The upper bound lies just below 2^53, so the stamp is still an exact whole number in a
        // double and fits qint64. Zero, negative, larger and NaN values all become 0.
        stamps << (sent > 0 && sent < 9.0e15 ? qint64(std::llround(sent)) : 0);
    }
    addListTotals(env, rows, out, TransferTable::Transfers, TransferTable::Amounts,
                  [](double s) { return s == Confirmed || s == Annulled; });

    // Zeros are dropped here, so when no list was sent journalTimes returns without opening the
    // journal.
    QList<qint64> sent;
    for (const qint64 s : stamps) {
        if (s != 0)
            sent << s;
    }
    const QHash<qint64, Value> times = journalTimes(env, sent);
    const int sentField = out.indexOf(V20::Sent);
    for (size_t i = 0; i < rows.size(); ++i) {
        // A row whose stamp has no journal time keeps the sent field that shownListRow gave it,
        // and is still appended.
        if (const auto t = times.constFind(stamps[qsizetype(i)]); t != times.cend() && stamps[qsizetype(i)] != 0)
            rows[i][sentField] = fitToField(out.at(sentField), *t);
        lists.append(rows[i]);
    }
    lists.goTop();
}

// Equal ends give a single date after the caption, different ends give both.
QString periodCaption(const QString &caption, const QDate &from, const QDate &to)
{
    const auto text = [](const QDate &d) { return d.toString(QStringLiteral("dd.MM.yyyy")); };
    if (from == to)
        return caption + QStringLiteral(" за ") + text(from);
    return caption + QStringLiteral(" за период с ") + text(from) + QStringLiteral(" по ") + text(to);
}

} // namespace remit
