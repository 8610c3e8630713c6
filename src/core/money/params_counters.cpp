/*
 * Keeps named parameters and counters as rows of the table v12, found by trimmed, lower-cased
 * name. Writers append a missing row under the file lock or change an existing one under its
 * record lock, and a counter is read only after that lock is taken. CounterHold keeps the lock
 * across many numbers, while HeldParams keeps just the table open, so that SetVar and SetVarInc
 * need not reopen it. Failures to lock are thrown, not returned.
 */
#include "core/money/params_counters.h"

#include "core/app/prompter.h"
#include "platform/xbase/eval/picture_format.h"
#include "platform/xbase/eval/value_text.h"
#include "platform/xbase/session/work_area.h"
#include "platform/xbase/xbase_error.h"

namespace remit {

namespace {

// Must fold names as ParamsTable::find folds the stored ones; a key not passed through here may
// never match.
QString keyOf(const QString &name)
{
    return name.trimmed().toLower();
}

// The letter is written only into a new row. DeTrans has no case for "T", so a date-time is read
// back as text, like "C".
QString typeLetterOf(const Value &value)
{
    switch (value.type()) {
    case Value::Type::Number: return QStringLiteral("N");
    case Value::Type::Currency: return QStringLiteral("Y");
    case Value::Type::Date: return QStringLiteral("D");
    case Value::Type::DateTime: return QStringLiteral("T");
    case Value::Type::Logical: return QStringLiteral("L");
    default: return QStringLiteral("C");
    }
}

[[noreturn]] void recordInUse()
{
    throw XbaseError(XbaseError::RecordInUseByAnother, QStringLiteral("Record is in use by another user."));
}

// Releases the locks of the source when the write is done or has failed.
class LockHold {
public:
    // Create it only after a lock has succeeded, because the destructor unlocks without asking.
    explicit LockHold(RecordSource &source) : m_source(source) {}
    ~LockHold() { m_source.unlock(); }
    LockHold(const LockHold &) = delete;
    LockHold &operator=(const LockHold &) = delete;

private:
    RecordSource &m_source;
};

// The fields of v12 the parameters use; throws when the table lacks one.
struct ParamsFields {
    int name = -1, value = -1, flag = -1, type = -1, picture = -1;

    explicit ParamsFields(const Schema &s)
        : name(s.indexOf(QStringLiteral("v12__02"))), value(s.indexOf(QStringLiteral("v12__04"))),
          flag(s.indexOf(QStringLiteral("v12__05"))), type(s.indexOf(QStringLiteral("v12__06"))),
          picture(s.indexOf(QStringLiteral("v12__09")))
    {
        // Checked once on opening, so later code can use the indexes without testing them.
        if (name < 0 || value < 0 || flag < 0 || type < 0 || picture < 0)
            throw XbaseError(XbaseError::FieldNotFound,
                             QStringLiteral("Table v12 lacks the fields of the parameters."));
    }
};

// Avoids an alias already taken in the session, so a v12 open elsewhere is left alone: with "v12"
// and "v12_2" in use the result is "v12_3".
QString freeAlias(const DataSession &session)
{
    QString alias = QStringLiteral("v12");
    for (int n = 2; session.isUsed(alias); ++n)
        alias = QStringLiteral("v12_%1").arg(n);
    return alias;
}

// `v12` opened shared in an area of its own for one call, and closed again; or the table a caller
// holds open.
class ParamsTable {
public:
    // The selected area is noted before v12 is opened, so that close() can return to it.
    explicit ParamsTable(const TableAccess &access, RecordSource *held = nullptr)
        : m_session(access.session), m_selected(access.session.selectedNumber())
    {
        if (held) {
            m_source = held;
        } else {
            m_area = &m_session.use(access.pathOf(QStringLiteral("v12")), freeAlias(m_session), UseMode::Shared, false);
            m_source = &m_area->source();
        }
        try {
            const ParamsFields fields(m_source->schema());
            name = fields.name, value = fields.value, flag = fields.flag, type = fields.type, picture = fields.picture;
        } catch (...) {
            // The destructor does not run when a constructor throws, so the area is closed and the
            // selection restored here.
            close();
            throw;
        }
    }
    ~ParamsTable() { close(); }
    ParamsTable(const ParamsTable &) = delete;
    ParamsTable &operator=(const ParamsTable &) = delete;

    RecordSource &source() const { return *m_source; }
    // The area of a table opened for the call (GetVar evaluates a logical parameter on its row).
    WorkArea &area() const { return *m_area; }

    // Scans the rows from 1 and returns the first match, so of duplicate names the lowest row
    // wins; 0 means none. Deleted rows are skipped according to the area's own setting, or the
    // session's for a held table. `key` must come from keyOf.
    qint64 find(const QString &key) const
    {
        RecordSource &src = source();
        const bool hideDeleted = m_area ? m_area->deletedHidden() : m_session.settings().deletedHidden;
        const qint64 count = src.recordCount();
        for (qint64 r = 1; r <= count; ++r) {
            if (hideDeleted && src.isDeleted(r))
                continue;
            if (src.value(r, name).text().trimmed().toLower() == key)
                return r;
        }
        return 0;
    }
    QString text(qint64 row, int field) const { return source().value(row, field).text(); }

    // A row for a name the table lacks, written whole under the file lock once no other
    // workstation has added it meanwhile; the row found or added.
    template<typename MakeValue>
    qint64 findOrAppend(const QString &key, const QString &typeLetter, MakeValue makeValue, bool *appended)
    {
        *appended = false;
        // The usual case, an existing row, takes no file lock. The row comes back unlocked, and
        // the caller must lock it before writing.
        if (const qint64 row = find(key))
            return row;
        RecordSource &src = source();
        if (!src.lockFile())
            throw XbaseError(XbaseError::FileInUseByAnother, QStringLiteral("File is in use by another user."));
        LockHold hold(src);
        // The search is repeated because the first one ran before the lock, and a second row of
        // the same name would never be found.
        if (const qint64 row = find(key))
            return row;
        Record r;
        // Every field starts as the empty value of its type, so the fields not set below, the
        // picture among them, are blank.
        for (const Field &f : src.schema())
            r << Value::empty(f.valueType());
        r[name] = Value(key);
        r[type] = Value(typeLetter);
        // The value is made only when a row is really added.
        r[value] = Value(makeValue());
        r[flag] = Value(QStringLiteral("L"));
        *appended = true;
        return src.append(r);
    }

    int name = -1, value = -1, flag = -1, type = -1, picture = -1;

private:
    // A held table has no area here and stays open for its owner. The selection is restored in
    // both cases, which also undoes the select in GetVar.
    void close()
    {
        if (m_area) {
            m_session.close(m_area->alias());
            m_area = nullptr;
        }
        m_session.select(m_selected);
    }

    DataSession &m_session;
    int m_selected;
    WorkArea *m_area = nullptr;
    RecordSource *m_source = nullptr;
};

// Numbers lose the padding the picture may give them; texts keep their blanks, which may be part
// of the value.
QString storedForm(const ParamsAccess &access, const Value &value, const QString &picture)
{
    const QString text = formatPicture(value, picture.trimmed(), access.tables.session.settings());
    return value.isNumeric() ? text.trimmed() : text;
}

// Leaving the range on either side leads to the minimum. With bounds 1 and 999, 999 + 1 = 1000
// gives 1, and so does 0.
double bounded(double result, const std::optional<CounterBounds> &bounds)
{
    if (bounds && (result > bounds->max || result < bounds->min))
        return bounds->min;
    return result;
}

} // namespace

// Opens v12 itself even when the access holds one, because a logical parameter needs an area that
// can be positioned and selected. An unknown name gives an empty text, after a notice if there is
// a prompter.
Value GetVar(const ParamsAccess &access, const QString &name)
{
    const QString key = keyOf(name);
    ParamsTable v12(access.tables);
    const qint64 row = v12.find(key);
    if (row == 0) {
        if (access.prompter)
            access.prompter->waitNotice(QStringLiteral("Переменная %1 не определена в системе").arg(key));
        return Value(QString());
    }
    const QString text = v12.text(row, v12.value).trimmed();
    const QString type = v12.text(row, v12.type).trimmed();
    // A logical parameter is an expression that sees the parameter's own row.
    v12.area().go(row);
    access.tables.session.select(v12.area().number());
    // The result is worked out before `v12` is destroyed, so the expression still finds the row
    // open and selected.
    return DeTrans(text, type, access.evaluate);
}

// An existing row gets only a new value: its type letter stays, even if the new value is of
// another type. The result is true whenever the call returns.
bool SetVar(const ParamsAccess &access, const QString &name, const Value &value)
{
    const QString key = keyOf(name);
    ParamsTable v12(access.tables, access.held);
    bool appended = false;
    const qint64 row = v12.findOrAppend(
        key, typeLetterOf(value), [&] { return plainValueText(value); }, &appended);
    if (appended)
        return true;
    RecordSource &src = v12.source();
    if (!src.lockRecord(row))
        recordInUse();
    LockHold hold(src);
    src.setValue(row, v12.value, Value(storedForm(access, value, v12.text(row, v12.picture))));
    return true;
}

// A counter that is missing starts from 0 plus the step, within the bounds. With step 1 and bounds
// 100 and 999, the first call finds 1 below the minimum and stores 100, and the next gives 101.
double SetVarInc(const ParamsAccess &access, const QString &name, double step, std::optional<CounterBounds> bounds)
{
    const QString key = keyOf(name);
    ParamsTable v12(access.tables, access.held);
    bool appended = false;
    const qint64 row = v12.findOrAppend(
        key, QStringLiteral("N"), [&] { return plainValueText(Value(bounded(step, bounds))); }, &appended);
    if (appended)
        return leadingNumber(v12.text(row, v12.value));
    RecordSource &src = v12.source();
    if (!src.lockRecord(row))
        recordInUse();
    LockHold hold(src);
    // Read only now that the row is ours: another workstation may have advanced it a moment ago.
    const double next = bounded(leadingNumber(v12.text(row, v12.value)) + step, bounds);
    const QString stored = storedForm(access, Value(next), v12.text(row, v12.picture));
    src.setValue(row, v12.value, Value(stored));
    // Returned from the stored text, so the caller gets the number as the picture has left it.
    return leadingNumber(stored);
}

struct CounterHold::Held {
    ParamsAccess access;
    QString key;
    std::optional<CounterBounds> bounds;
    ParamsTable table;
    qint64 row = 0;
    double current = 0; // the stored value, read once under the lock and kept as it is stored

    Held(const ParamsAccess &a, const QString &name, std::optional<CounterBounds> b)
        : access(a), key(keyOf(name)), bounds(b), table(a.tables)
    {}
    // Runs before the members are destroyed, so the lock is released while the table is still
    // open.
    ~Held()
    {
        if (row)
            table.source().unlock();
    }
    // Finds the row, locks it and reads its value. For a name the table lacks it locks nothing and
    // leaves `row` at 0, which next() takes as the sign to create it.
    void lock()
    {
        row = table.find(key);
        if (row && !table.source().lockRecord(row)) {
            // Without this the destructor would release a lock that was never obtained.
            row = 0;
            recordInUse();
        }
        // Read only now that the row is ours, and ours until the hold ends.
        if (row)
            current = leadingNumber(table.text(row, table.value));
    }
};

CounterHold::CounterHold(const ParamsAccess &access, const QString &name, std::optional<CounterBounds> bounds)
    : m_held(std::make_unique<Held>(access, name, bounds))
{
    // If this throws, m_held is already complete, and its destruction closes the table.
    m_held->lock();
}

// Defined here because unique_ptr needs the complete Held to delete it.
CounterHold::~CounterHold() = default;

double CounterHold::next(double step)
{
    Held &h = *m_held;
    if (h.row == 0) {
        // The first number of a counter the table lacks makes its row; the rest are taken under its lock.
        ParamsAccess own = h.access;
        // The copy lends this open table to SetVarInc, so it is not opened a second time.
        own.held = &h.table.source();
        const double first = SetVarInc(own, h.key, step, h.bounds);
        // Must follow SetVarInc, which unlocks the source as it ends. The value is read again
        // here, since another workstation may have drawn a number in between.
        h.lock();
        return first;
    }
    RecordSource &src = h.table.source();
    // The remembered value can stand in for a fresh read because the row stays locked between
    // calls.
    const double value = bounded(h.current + step, h.bounds);
    const QString stored = storedForm(h.access, Value(value), h.table.text(h.row, h.table.picture));
    src.setValue(h.row, h.table.value, Value(stored));
    // Counting goes on from the value as stored, so any rounding by the picture carries into the
    // next number.
    h.current = leadingNumber(stored);
    return h.current;
}

// Opens v12 under a free alias and keeps that alias, by which the destructor closes the table.
HeldParams::HeldParams(const TableAccess &tables) : m_session(tables.session), m_alias(freeAlias(tables.session))
{
    SelectGuard keepSelection(m_session);
    WorkArea &area = m_session.use(tables.pathOf(QStringLiteral("v12")), m_alias, UseMode::Shared, false);
    m_source = &area.source();
    try {
        // Only the constructor's check matters; the indexes are discarded.
        ParamsFields check(m_source->schema());
    } catch (...) {
        m_session.close(m_alias);
        throw;
    }
}

HeldParams::~HeldParams()
{
    m_session.close(m_alias);
}

// Returns a copy of the access with the held table filled in. It must not be used after this
// object is gone, since the destructor closes the table it points to.
ParamsAccess HeldParams::access(ParamsAccess base) const
{
    base.held = m_source;
    return base;
}

} // namespace remit
