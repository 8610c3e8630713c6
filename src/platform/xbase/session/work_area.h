#pragma once

#include "platform/xbase/record_source.h"
#include "platform/xbase/session/session_settings.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace remit {

class WorkArea;

// A condition on the current row of a work area (a filter, a LOCATE condition). It reads the row
// through the work area it is given.
using AreaCondition = std::function<bool(const WorkArea &)>;
// The same verdict as a filter, on a record of the area's cursor by its number, safe to run on
// several threads at once: a walk over a large cursor then tests its rows side by side.
using RecordTest = std::function<bool(qint64 recno)>;

// An alias over a table or a cursor, with its own record pointer, order and filter.
//
// Pointer rules, as the platform has them:
// - EOF: the pointer is past the last visible row; recno() is then recordCount() + 1.
// - BOF: a skip went before the first visible row; the pointer stays on that first row.
// - An empty (or wholly filtered) source is at BOF and EOF at once.
// - Visible rows honour the session's deleted-rows setting and the filter; go(recno) does not.
// Values are read through to the source at every call, so after a move (or go(recno())) the row is
// seen as other workstations left it.
class WorkArea {
public:
    enum class Direction { AsTag, Ascending, Descending };

    // `settings` are the session's and must outlive the area; null means the window defaults.
    WorkArea(const QString &alias, std::shared_ptr<RecordSource> source, const SessionSettings *settings = nullptr);

    const QString &alias() const { return m_alias; }
    bool hasAlias(const QString &alias) const;
    // The work area number in its session (0 for an area outside a session).
    int number() const { return m_number; }
    void setNumber(int number) { m_number = number; }

    RecordSource &source() const { return *m_source; }
    const std::shared_ptr<RecordSource> &sharedSource() const { return m_source; }
    const Schema &schema() const { return m_source->schema(); }
    // Index of the field `name` ignoring case, or -1.
    int fieldIndex(const QString &name) const { return m_source->schema().indexOf(name); }
    const SessionSettings &settings() const { return *m_settings; }

    // Order: a tag of the source (ignoring case) or empty for physical order. Keeps the pointer on
    // its record. Throws TagNotFound for an unknown tag.
    void setOrder(const QString &tag, Direction direction = Direction::AsTag);
    QString order() const { return m_orderName; }
    bool isDescending() const;

    // Filter: rows for which it is false are skipped by every walk. Does not move the pointer.
    void setFilter(AreaCondition filter, RecordTest onRecords = nullptr)
    {
        m_filter = std::move(filter);
        m_recordTest = m_filter ? std::move(onRecords) : nullptr;
        ++m_filterSerial;
    }
    void clearFilter() { setFilter(nullptr); }
    bool hasFilter() const { return bool(m_filter); }
    // Changes at every new filter: whoever keeps what a filter let through can tell it still holds.
    quint64 filterSerial() const { return m_filterSerial; }
    // Shows or hides deleted rows for this area alone (the session's setting by default).
    void setDeletedHidden(bool hidden) { m_deletedHidden = hidden; }
    bool deletedHidden() const { return m_deletedHidden; }

    // Navigation in the present order, honouring the filter and the deleted-rows setting.
    qint64 recno() const;
    bool bof() const { return m_bof; }
    bool eof() const { return m_eof; }
    void goTop();
    void goBottom();
    // Throws EndOfFile when already at EOF and moving on, BeginningOfFile when at BOF and moving back.
    void skip(qint64 n = 1);
    // Straight to a record number, visible or not; throws RecordOutOfRange outside 1..recordCount().
    void go(qint64 recno);
    // True when the current row passes the filter and the deleted-rows setting.
    bool isVisible() const;
    // The record numbers of every visible row in the present order, as a walk from the top would
    // meet them; the pointer stays where it is. One pass, for views that show the rows by number.
    std::vector<qint64> visibleRecnos();

    // Seeks in the present order. A text key is matched as a prefix unless `exact` (the session's
    // exact setting by default); exact keys may differ in trailing blanks only. The first visible
    // matching row in the order's direction becomes current; a failed seek leaves the pointer at
    // EOF. Throws NoOrderSet without an order.
    bool seek(const Value &key);
    bool seek(const Value &key, bool exact);
    bool seekKey(const QByteArray &key, bool exact);
    // The last seek, locate or continue found a row.
    bool found() const { return m_found; }

    // From the first visible row (in the present order) to the first that meets the condition;
    // continueLocate() goes on from the row after the current one. At EOF when none does.
    bool locate(AreaCondition condition);
    bool continueLocate();

    // The current row. At EOF (or on an empty source) values are those of a blank row.
    Value value(int field) const;
    Value value(const QString &name) const; // throws FieldNotFound
    Record record() const;
    bool isDeleted() const;
    qint64 recordCount() const { return m_source->recordCount(); }

    // Changes, written through to the source at once. At EOF there is no row to change: EndOfFile.
    void replace(int field, const Value &value);
    void replace(const QString &name, const Value &value);
    void replaceRecord(const Record &values);
    // Appends a row (missing trailing values blank, automatic numbers assigned) and moves to it.
    qint64 appendBlank() { return append(Record()); }
    qint64 append(const Record &values);
    // An insert that names its columns: columns not named are null where they accept nulls, blank
    // otherwise; automatic numbers are assigned. Moves to the new row.
    qint64 insert(const QStringList &names, const Record &values);
    void deleteRecord();
    void recall();

    // Locks on the source, each retried for the source's lock timeout; false when not granted.
    bool lockRecord();
    bool lockFile();
    void unlock();

    // Everything that says where the area stands, for saving and restoring around an operation.
    struct State {
        qint64 recno = 0;
        bool bof = false;
        bool eof = false;
        bool found = false;
        QString order;
        Direction direction = Direction::AsTag;
        AreaCondition filter;
        RecordTest recordTest;
    };
    State saveState() const;
    void restoreState(const State &state);

private:
    // A place in the present order: the record and, under a tag, its entry.
    struct Place {
        qint64 recno = 0; // 0: nowhere
        OrderPosition entry;
        bool valid() const { return recno != 0; }
    };
    Order *currentOrder() const;
    bool walksBackward(const Order *order) const;
    Place here() const { return {m_recno, m_position}; }
    // The first place of a walk in that direction, and one step on from `from`, visible or not.
    Place start(bool forward);
    Place step(const Place &from, bool forward);
    // From `from` (included) on, the first visible place that also meets `condition`, if any.
    Place scan(Place from, bool forward, const AreaCondition &condition = nullptr);
    bool test(qint64 recno, const AreaCondition &condition);
    // visible[r] for the records 1..count: whether the walk would show them.
    void markVisible(std::vector<char> &visible, qint64 count);
    void placeAt(const Place &place);
    void placeAtEof(bool bof);
    void syncPosition();
    void refreshCount() { m_count = m_source->recordCount(); }
    void requireRow(const char *what) const;
    QByteArray encodedKey(const Value &key) const;

    QString m_alias;
    int m_number = 0;
    std::shared_ptr<RecordSource> m_source;
    const SessionSettings *m_settings;
    bool m_deletedHidden;

    QString m_orderName;
    Direction m_direction = Direction::AsTag;
    AreaCondition m_filter;
    RecordTest m_recordTest;
    quint64 m_filterSerial = 0;
    AreaCondition m_locate;

    qint64 m_count = 0;       // the record count as last seen; rows added later are found at the end
    qint64 m_recno = 0;       // 0 while not on a row (EOF)
    OrderPosition m_position; // the current row's entry in the order, when there is an order
    bool m_bof = true;
    bool m_eof = true;
    bool m_found = false;
};

} // namespace remit
