/*
 * Moves a row pointer over a record source, in record order or along a tag. A walk takes its first
 * place from start(), moves on with step(), and lets scan() pass over the rows that test() turns
 * down; placeAt() or placeAtEof() then settles the row, its index entry and the end flags
 * together. Filters and conditions read the row through the area itself, so the pointer may wander
 * while a walk runs and counts only once it has been placed. Changes to a row end in
 * syncPosition(), so that the next step starts from its present key.
 */
#include "platform/xbase/session/work_area.h"

#include "platform/xbase/index_key.h"
#include "platform/xbase/session/cursor.h"
#include "platform/xbase/session/cursor_tag.h"
#include "platform/xbase/session/field_value.h"
#include "platform/xbase/session/parallel_for.h"
#include "platform/xbase/xbase_error.h"

namespace remit {

namespace {

// A single static object, so an area built without settings can keep a pointer to it for its whole
// life.
const SessionSettings &defaultSettings()
{
    static const SessionSettings settings = SessionSettings::window();
    return settings;
}

// An exact key may differ from the sought one in trailing blanks only (padded text fields).
bool exactMatch(const QByteArray &entry, const QByteArray &key)
{
    // For the key "AB" the entry "AB  " matches and "ABC" does not.
    if (!entry.startsWith(key))
        return false;
    for (qsizetype i = key.size(); i < entry.size(); ++i) {
        if (entry.at(i) != ' ')
            return false;
    }
    return true;
}

} // namespace

// The settings are kept by pointer and must outlive the area, but deletedHidden is copied here, so
// a later change to it in the settings does not reach this area. That copy is read through
// m_settings, which must therefore be declared before m_deletedHidden.
WorkArea::WorkArea(const QString &alias, std::shared_ptr<RecordSource> source, const SessionSettings *settings)
    : m_alias(alias.trimmed()), m_source(std::move(source)), m_settings(settings ? settings : &defaultSettings()),
      m_deletedHidden(m_settings->deletedHidden)
{
    if (!m_source)
        throw XbaseError(XbaseError::NoTableOpen, QStringLiteral("No table is open for alias %1.").arg(alias));
    goTop();
}

bool WorkArea::hasAlias(const QString &alias) const
{
    return m_alias.compare(alias.trimmed(), Qt::CaseInsensitive) == 0;
}

// ---- order -------------------------------------------------------------------------------------

Order *WorkArea::currentOrder() const
{
    if (m_orderName.isEmpty())
        return nullptr;
    // Looked up each time: the tag may have been removed or rebuilt since the order was set.
    Order *order = m_source->tag(m_orderName);
    // A tag that has gone is an error, not a quiet return to record order.
    if (!order)
        throw XbaseError(XbaseError::TagNotFound,
                         QStringLiteral("Index tag %1 is not found (%2).").arg(m_orderName, m_alias));
    return order;
}

// An explicit direction overrides the tag's own. The order must not be null, since AsTag asks it.
bool WorkArea::walksBackward(const Order *order) const
{
    switch (m_direction) {
    case Direction::Ascending: return false;
    case Direction::Descending: return true;
    case Direction::AsTag: break;
    }
    return order->descending();
}

void WorkArea::setOrder(const QString &tag, Direction direction)
{
    // A blank name goes back to record order, and the pointer stays on its row.
    if (tag.trimmed().isEmpty()) {
        m_orderName.clear();
        m_direction = Direction::AsTag;
        m_position = {};
        return;
    }
    // The tag is looked up before any member changes, so a failed call leaves the former order in
    // force.
    Order *order = m_source->tag(tag.trimmed());
    if (!order)
        throw XbaseError(XbaseError::TagNotFound, QStringLiteral("Index tag %1 is not found (%2).").arg(tag, m_alias));
    m_orderName = order->name();
    m_direction = direction;
    syncPosition();
}

bool WorkArea::isDescending() const
{
    const Order *order = currentOrder();
    return order && walksBackward(order);
}

// ---- walking -----------------------------------------------------------------------------------

WorkArea::Place WorkArea::start(bool forward)
{
    if (const Order *order = currentOrder()) {
        // Forward along a descending walk means backward through the index: with both true the
        // test is false and the walk starts at last().
        const OrderPosition p = (forward != walksBackward(order)) ? order->first() : order->last();
        return {p.recno, p};
    }
    refreshCount();
    if (m_count == 0)
        return {};
    return {forward ? 1 : m_count, {}};
}

WorkArea::Place WorkArea::step(const Place &from, bool forward)
{
    if (!from.valid())
        return {};
    if (const Order *order = currentOrder()) {
        const OrderPosition p = (forward != walksBackward(order)) ? order->next(from.entry) : order->prev(from.entry);
        return {p.recno, p};
    }
    // Stepping back from record 1 gives record 0, which stands for no row.
    if (!forward)
        return {from.recno - 1, {}};
    if (from.recno >= m_count)
        refreshCount(); // other workstations may have added rows since
    if (from.recno >= m_count)
        return {};
    return {from.recno + 1, {}};
}

bool WorkArea::test(qint64 recno, const AreaCondition &condition)
{
    // The deletion mark is checked by record number, so a hidden row is turned down without moving
    // the pointer.
    if (m_deletedHidden && m_source->isDeleted(recno))
        return false;
    if (!m_filter && !condition)
        return true;
    // Conditions read the row through this area, so it stands on the candidate while they run.
    m_recno = recno;
    // value() gives blanks while m_eof is set, so it must be cleared before a filter or condition
    // reads the candidate.
    m_eof = false;
    if (m_filter && !m_filter(*this))
        return false;
    return !condition || condition(*this);
}

// The starting place is tested too, so a caller that wants the next row must step first. The
// result is not valid when the walk runs out of rows.
WorkArea::Place WorkArea::scan(Place from, bool forward, const AreaCondition &condition)
{
    while (from.valid() && !test(from.recno, condition))
        from = step(from, forward);
    return from;
}

void WorkArea::markVisible(std::vector<char> &visible, qint64 count)
{
    // Indexed by record number, so slot 0 stays unused: 3 records need 4 slots.
    visible.assign(size_t(count + 1), 0);
    // A cursor's rows are only read here, so without a filter, or with one that can say so, they
    // are tested side by side.
    if ((!m_filter || m_recordTest) && dynamic_cast<const Cursor *>(m_source.get())) {
        const RecordSource &source = *m_source;
        const bool hidden = m_deletedHidden;
        // Each record writes a byte of its own, so the ranges do not touch each other's results.
        // m_recordTest stands in for m_filter here: it must accept the same rows, bear being
        // called from several ranges at once, and not rely on the area's pointer.
        inParallel(size_t(count), [&](size_t from, size_t to) {
            for (size_t i = from; i < to; ++i) {
                const qint64 r = qint64(i) + 1;
                visible[size_t(r)] = (!hidden || !source.isDeleted(r)) && (!m_recordTest || m_recordTest(r)) ? 1 : 0;
            }
        });
        return;
    }
    // With a filter this moves the pointer to every candidate in turn, so the caller has to put
    // the current row back.
    for (qint64 r = 1; r <= count; ++r)
        visible[size_t(r)] = test(r, nullptr) ? 1 : 0;
}

std::vector<qint64> WorkArea::visibleRecnos()
{
    std::vector<qint64> recnos;
    const qint64 recno = m_recno;
    const bool eof = m_eof;
    // test() stands the area on each candidate; the current row stays the one it was.
    struct Back {
        WorkArea &area;
        qint64 recno;
        bool eof;
        // A destructor does this so that the row comes back on every return and also when a filter
        // throws.
        ~Back()
        {
            area.m_recno = recno;
            area.m_eof = eof;
        }
    } back{*this, recno, eof};
    if (const Order *order = currentOrder()) {
        const bool backward = walksBackward(order);
        if (const auto *tag = dynamic_cast<const CursorTag *>(order)) {
            // The rows are tested in record order first, where they lie one after another in
            // memory, and then read off in the tag's order: testing them in key order would jump
            // about memory at every row.
            const qint64 count = m_source->recordCount();
            std::vector<char> visible;
            markVisible(visible, count);
            // A record number outside the counted range has no slot in `visible`, so it is tested
            // by itself.
            return tag->recnos(
                backward, [&](qint64 r) { return r >= 1 && r <= count ? visible[size_t(r)] != 0 : test(r, nullptr); });
        }
        recnos.reserve(size_t(order->entryCount()));
        for (OrderPosition p = backward ? order->last() : order->first(); !p.atEnd();
             p = backward ? order->prev(p) : order->next(p)) {
            if (test(p.recno, nullptr))
                recnos.push_back(p.recno);
        }
    } else {
        refreshCount();
        std::vector<char> visible;
        markVisible(visible, m_count);
        recnos.reserve(size_t(m_count));
        for (qint64 r = 1; r <= m_count; ++r) {
            if (visible[size_t(r)])
                recnos.push_back(r);
        }
    }
    return recnos;
}

// Looks at the current row without moving. A row can be current and still invisible: go() lands on
// a deleted row without complaint.
bool WorkArea::isVisible() const
{
    if (m_eof || m_recno == 0)
        return false;
    if (m_deletedHidden && m_source->isDeleted(m_recno))
        return false;
    return !m_filter || m_filter(*this);
}

// Clears both end flags, so a caller that wants m_bof set must set it afterwards.
void WorkArea::placeAt(const Place &place)
{
    m_recno = place.recno;
    m_position = place.entry;
    m_eof = false;
    m_bof = false;
}

// `bof` is true when no row is visible from either end, so that both end flags hold at once.
void WorkArea::placeAtEof(bool bof)
{
    m_recno = 0;
    m_position = {};
    m_eof = true;
    m_bof = bof;
}

// Works out the current row's index entry from its stored values. step() moves on from that entry,
// so after a change of key or of order a stale one would continue from the wrong place.
void WorkArea::syncPosition()
{
    const Order *order = (m_recno != 0) ? currentOrder() : nullptr;
    if (!order) {
        m_position = {};
        return;
    }
    // Key functions read the row's values followed by its deletion mark.
    Record input = m_source->read(m_recno);
    input.append(Value(m_source->isDeleted(m_recno)));
    m_position = {order->keyOf(input), m_recno};
}

// At the end the number is one past the last record: 11 for a table of 10, though m_recno itself
// is 0 there.
qint64 WorkArea::recno() const
{
    return m_eof ? m_source->recordCount() + 1 : m_recno;
}

void WorkArea::goTop()
{
    m_found = false;
    const Place p = scan(start(true), true);
    if (p.valid())
        placeAt(p);
    else
        placeAtEof(true);
}

void WorkArea::goBottom()
{
    m_found = false;
    const Place p = scan(start(false), false);
    if (p.valid())
        placeAt(p);
    else
        placeAtEof(true);
}

// Moves by visible rows, not by record numbers. Running into an end sets a flag, and only another
// skip in the same direction throws; skip(0) just clears m_found.
void WorkArea::skip(qint64 n)
{
    m_found = false;
    if (n > 0) {
        if (m_eof)
            throw XbaseError(XbaseError::EndOfFile, QStringLiteral("End of file encountered (%1).").arg(m_alias));
        // The steps are counted on a local place because test() may move the pointer on the way;
        // the pointer is settled once, at the end.
        Place at = here();
        for (; n > 0; --n) {
            const Place p = scan(step(at, true), true);
            if (!p.valid()) {
                placeAtEof(false);
                return;
            }
            at = p;
        }
        placeAt(at);
    } else if (n < 0) {
        if (m_bof)
            throw XbaseError(XbaseError::BeginningOfFile,
                             QStringLiteral("Beginning of file is encountered (%1).").arg(m_alias));
        Place at = here();
        if (m_eof) {
            // Back from the end: the first step lands on the last visible row.
            at = scan(start(false), false);
            if (!at.valid()) {
                placeAtEof(true);
                return;
            }
            // That landing counts as one step: with 5 visible rows, skip(-3) from the end lands on
            // 5, leaves -2 and stops on 3.
            ++n;
        }
        for (; n < 0; ++n) {
            const Place p = scan(step(at, false), false);
            if (!p.valid()) {
                // `at` is the last visible row reached. The flag has to follow placeAt(), which
                // clears it: skip(-5) from the second row ends on the first with m_bof set.
                placeAt(at);
                m_bof = true; // before the first row: the pointer stays on it
                return;
            }
            at = p;
        }
        placeAt(at);
    }
}

// Goes to a record by number whatever its visibility; neither the filter nor the deletion mark is
// asked.
void WorkArea::go(qint64 recno)
{
    m_found = false;
    refreshCount();
    if (recno < 1 || recno > m_count)
        throw XbaseError(XbaseError::RecordOutOfRange,
                         QStringLiteral("Record is out of range (%1, record %2).").arg(m_alias).arg(recno));
    // Going to the row the area stands on keeps its entry when the tag still holds it: working
    // the key out again from the row would cost a key computation for every row a walk visits.
    if (!m_eof && recno == m_recno && m_position.recno == recno) {
        // Without an order the cast of null gives null, and the plain path below is taken.
        const auto *tag = dynamic_cast<const CursorTag *>(currentOrder());
        if (tag && tag->holds(m_position)) {
            placeAt({recno, m_position});
            return;
        }
    }
    // The row must be set first, since syncPosition() computes the key of m_recno.
    placeAt({recno, {}});
    syncPosition();
}

// ---- seek and locate ---------------------------------------------------------------------------

QByteArray WorkArea::encodedKey(const Value &key) const
{
    // Key text has to be encoded as in the index, or the bytes would not compare. Any code page
    // but 866 is taken as windows-1251.
    return encodeKey(key, m_settings->codePage == 866 ? "IBM866" : "windows-1251");
}

bool WorkArea::seek(const Value &key)
{
    return seekKey(encodedKey(key), m_settings->exact);
}

bool WorkArea::seek(const Value &key, bool exact)
{
    return seekKey(encodedKey(key), exact);
}

bool WorkArea::seekKey(const QByteArray &key, bool exact)
{
    const Order *order = currentOrder();
    if (!order)
        throw XbaseError(XbaseError::NoOrderSet, QStringLiteral("Table has no index order set (%1).").arg(m_alias));
    const bool backward = walksBackward(order);
    bool found = false;
    // On a backward walk the run of equal keys is entered from its other end, so that step() then
    // passes through all of it.
    OrderPosition p = backward ? order->seekLast(key, &found) : order->seek(key, &found);
    const Place origin{p.recno, p};
    Place at = origin;
    // Equal keys run together in the order: walk them until a visible row with the whole key.
    while (at.valid() && at.entry.key.startsWith(key)) {
        // With `exact` off, "IV" stops at "IVAN". With it on, that entry is stepped over and the
        // walk goes on through the keys that begin with "IV", since one that differs only in
        // blanks may still come.
        if ((!exact || exactMatch(at.entry.key, key)) && test(at.recno, nullptr)) {
            placeAt(at);
            m_found = true;
            return true;
        }
        at = step(at, true);
    }
    m_found = false;
    // The nearest row is sought from the place the seek first gave, not from where the walk above
    // stopped. m_found stays false even when a row is found this way.
    const Place nearest = m_settings->nearestOnFailedSeek ? scan(origin, true) : Place{};
    if (nearest.valid())
        placeAt(nearest);
    else
        placeAtEof(false);
    return false;
}

bool WorkArea::locate(AreaCondition condition)
{
    m_locate = std::move(condition);
    // `condition` has been moved from, so the stored copy is the one to pass; continueLocate()
    // uses it again later.
    const Place p = scan(start(true), true, m_locate);
    m_found = p.valid();
    if (m_found)
        placeAt(p);
    else
        placeAtEof(false);
    return m_found;
}

bool WorkArea::continueLocate()
{
    // Without an earlier locate(), or at the end, the answer is false and no error, and the
    // pointer stays put.
    if (!m_locate || m_eof) {
        m_found = false;
        return false;
    }
    // Starts one row past the current one, or the same row would be found again. Moving the
    // pointer between calls therefore changes where the search resumes.
    const Place p = scan(step(here(), true), true, m_locate);
    m_found = p.valid();
    if (m_found)
        placeAt(p);
    else
        placeAtEof(false);
    return m_found;
}

// ---- the current row ---------------------------------------------------------------------------

Value WorkArea::value(int field) const
{
    const Schema &s = m_source->schema();
    // Fields are numbered from 0 in the code and from 1 in the message.
    if (field < 0 || field >= s.count())
        throw XbaseError(XbaseError::FieldNotFound,
                         QStringLiteral("Field number %1 is not found (%2).").arg(field + 1).arg(m_alias));
    // With no current row a read gives the field's blank value, while a change is refused by
    // requireRow().
    if (m_eof || m_recno == 0)
        return blankOf(s.at(field));
    return m_source->value(m_recno, field);
}

Value WorkArea::value(const QString &name) const
{
    const int field = fieldIndex(name);
    if (field < 0)
        throw XbaseError(XbaseError::FieldNotFound,
                         QStringLiteral("Variable '%1' is not found (%2).").arg(name.trimmed().toUpper(), m_alias));
    return value(field);
}

Record WorkArea::record() const
{
    // The blank record holds one value for each field, so it has the same shape as a real one.
    if (m_eof || m_recno == 0) {
        Record blank;
        for (const Field &f : m_source->schema())
            blank.append(blankOf(f));
        return blank;
    }
    return m_source->read(m_recno);
}

bool WorkArea::isDeleted() const
{
    return !m_eof && m_recno != 0 && m_source->isDeleted(m_recno);
}

// ---- changes -----------------------------------------------------------------------------------

void WorkArea::requireRow(const char *what) const
{
    // A change at the end of the table would land nowhere: say so rather than do nothing.
    if (m_eof || m_recno == 0)
        throw XbaseError(XbaseError::EndOfFile,
                         QStringLiteral("End of file encountered: %1 in %2 has no current record.")
                             .arg(QString::fromLatin1(what), m_alias));
}

void WorkArea::replace(int field, const Value &value)
{
    requireRow("REPLACE");
    if (field < 0 || field >= m_source->schema().count())
        throw XbaseError(XbaseError::FieldNotFound,
                         QStringLiteral("Field number %1 is not found (%2).").arg(field + 1).arg(m_alias));
    m_source->setValue(m_recno, field, value);
    // A changed key moves the row within its order: after "A" becomes "Z", the next skip goes on
    // from "Z".
    syncPosition();
}

void WorkArea::replace(const QString &name, const Value &value)
{
    const int field = fieldIndex(name);
    if (field < 0)
        throw XbaseError(XbaseError::FieldNotFound,
                         QStringLiteral("Variable '%1' is not found (%2).").arg(name.trimmed().toUpper(), m_alias));
    replace(field, value);
}

void WorkArea::replaceRecord(const Record &values)
{
    requireRow("REPLACE");
    m_source->write(m_recno, values);
    syncPosition();
}

qint64 WorkArea::append(const Record &values)
{
    const qint64 recno = m_source->append(values);
    // The count must take in the new row before anything walks to it. The row becomes current even
    // if the filter would hide it.
    refreshCount();
    m_found = false;
    placeAt({recno, {}});
    syncPosition();
    return recno;
}

qint64 WorkArea::insert(const QStringList &names, const Record &values)
{
    // The lists are paired by position, so unequal lengths are refused before a row is built.
    if (names.size() != values.size())
        throw XbaseError(XbaseError::InvalidArgument,
                         QStringLiteral("INSERT into %1 names %2 columns for %3 values.")
                             .arg(m_alias)
                             .arg(names.size())
                             .arg(values.size()));
    const Schema &s = m_source->schema();
    Record row;
    row.reserve(s.count());
    // Fields that are not named get null where they accept it and the empty value of their type
    // otherwise.
    for (const Field &f : s)
        row.append(f.nullable ? Value::null(f.valueType()) : Value::empty(f.valueType()));
    for (qsizetype i = 0; i < names.size(); ++i) {
        const int field = s.indexOf(names.at(i));
        if (field < 0)
            throw XbaseError(
                XbaseError::FieldNotFound,
                QStringLiteral("Variable '%1' is not found (%2).").arg(names.at(i).trimmed().toUpper(), m_alias));
        // A name given twice keeps the later value. An unknown name throws before append(), so no
        // partial row is stored.
        row[field] = values.at(i);
    }
    return append(row);
}

void WorkArea::deleteRecord()
{
    requireRow("DELETE");
    m_source->setDeleted(m_recno, true);
    // The mark is part of what key functions read, so the entry may change although no field did.
    // The row stays current even when deleted rows are hidden.
    syncPosition();
}

void WorkArea::recall()
{
    requireRow("RECALL");
    m_source->setDeleted(m_recno, false);
    syncPosition();
}

bool WorkArea::lockRecord()
{
    // Having no row to lock is an ordinary false here, unlike in the methods that change a row.
    if (m_eof || m_recno == 0)
        return false;
    return m_source->lockRecord(m_recno);
}

bool WorkArea::lockFile()
{
    return m_source->lockFile();
}

void WorkArea::unlock()
{
    m_source->unlock();
}

// ---- state -------------------------------------------------------------------------------------

WorkArea::State WorkArea::saveState() const
{
    // The index entry is left out, because restoreState() works it out afresh, and so is the
    // condition kept by locate().
    return {m_recno, m_bof, m_eof, m_found, m_orderName, m_direction, m_filter, m_recordTest};
}

void WorkArea::restoreState(const State &state)
{
    setFilter(state.filter, state.recordTest);
    m_direction = state.direction;
    // A tag that has gone since the save means record order here, where setOrder() would throw.
    // The name must be set before syncPosition() looks it up.
    m_orderName = (!state.order.isEmpty() && m_source->tag(state.order)) ? state.order : QString();
    refreshCount();
    // A saved row that no longer exists becomes the end of the table: record 12 when only 10 are
    // left.
    if (state.eof || state.recno < 1 || state.recno > m_count) {
        placeAtEof(state.bof);
    } else {
        placeAt({state.recno, {}});
        // Set after placeAt(), which has just cleared it.
        m_bof = state.bof;
        syncPosition();
    }
    m_found = state.found;
}

} // namespace remit
