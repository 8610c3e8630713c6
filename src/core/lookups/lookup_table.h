#pragma once

#include "platform/xbase/session/data_session.h"

#include <QString>

#include <functional>

namespace remit {

// Where the helpers find the shared tables: the session they work in and the base directory
// (mbasepath, "BASE\" by default) that holds the files.
struct TableAccess {
    DataSession &session;
    QString basePath;

    // The path of a table file of the base directory: basePath + name + ".dbf".
    QString pathOf(const QString &name) const;
};

// A reference table a helper reads for one call: the caller's area of that alias when the table is
// open already, else the file opened shared in an area of its own and closed again at the end.
// Rows are read from the source without moving the caller's record pointer or order, and the
// selected area is the caller's again afterwards. A table that cannot be opened throws XbaseError.
class LookupTable {
public:
    LookupTable(const TableAccess &access, const QString &name);
    ~LookupTable();
    LookupTable(const LookupTable &) = delete;
    LookupTable &operator=(const LookupTable &) = delete;

    WorkArea &area() const { return *m_area; }
    RecordSource &source() const { return m_area->source(); }
    bool openedHere() const { return m_opened; }
    // The index of a field; throws FieldNotFound.
    int field(const QString &name) const;
    // The first row in record order, deleted rows left out as the area hides them, for which
    // `match` is true; 0 when there is none.
    qint64 find(const std::function<bool(const Record &)> &match) const;
    Record read(qint64 recno) const { return source().read(recno); }

private:
    DataSession &m_session;
    int m_selected;
    WorkArea *m_area = nullptr;
    bool m_opened = false;
};

// An exact comparison of texts as the lookups make it: both trimmed, then equal in full (never a
// prefix match); a null never equals.
bool sameText(const Value &stored, const QString &wanted);

} // namespace remit
