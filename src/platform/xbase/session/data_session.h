#pragma once

#include "platform/xbase/session/session_settings.h"
#include "platform/xbase/session/work_area.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>

namespace remit {

class Cursor;

// How a session opens a table. Default follows the session (exclusive, as the window settings have it).
enum class UseMode { Default, Shared, Exclusive };

// Opens a table file for a session: the path as written (the Windows way or native), exclusively
// or shared, with the session's settings (lock retry). Throws XbaseError when it cannot.
using TableOpener =
    std::function<std::shared_ptr<RecordSource>(const QString &path, bool exclusive, const SessionSettings &settings)>;

// The work areas of one window (or of the main window), found by alias ignoring case, the selected
// one, and the session's settings. A window with a private session owns one; a dialog works in its
// caller's. Areas are numbered from 1 like the platform's; number 0 asks for the lowest free one.
class DataSession {
public:
    explicit DataSession(SessionSettings settings = SessionSettings::window(), TableOpener opener = {});
    ~DataSession();
    DataSession(const DataSession &) = delete;
    DataSession &operator=(const DataSession &) = delete;

    SessionSettings &settings() { return m_settings; }
    const SessionSettings &settings() const { return m_settings; }
    void setOpener(TableOpener opener) { m_opener = std::move(opener); }

    // Opens `source` under `alias` (the source's name when empty) in the lowest free area and, when
    // `select`, selects it. Throws AliasInUse when another area has that alias.
    WorkArea &use(std::shared_ptr<RecordSource> source, const QString &alias = {}, bool select = true);
    // Opens a table file through the opener; the alias defaults to the file's base name.
    WorkArea &use(const QString &path, const QString &alias = {}, UseMode mode = UseMode::Default, bool select = true);
    // A second view on the rows of an open area: shared rows, its own pointer, order and filter.
    // Without a new alias it is the old one with a leading underscore.
    WorkArea &useAgain(const QString &alias, const QString &newAlias, bool select = true);
    // Opens a cursor under `alias`, closing first whatever holds that alias (as a query into a cursor
    // or a cursor creation does), in the same area number when there was one.
    WorkArea &openCursor(std::shared_ptr<RecordSource> cursor, const QString &alias, bool select = true);
    // Creates an empty cursor with these fields and opens it like openCursor(). With the session's
    // nulls setting on, every field but automatic numbers accepts nulls.
    WorkArea &createCursor(const QString &alias, const Schema &schema, bool select = true);

    // The area with that alias (ignoring case), or null.
    WorkArea *find(const QString &alias) const;
    // The area with that alias; throws AliasNotFound.
    WorkArea &area(const QString &alias) const;
    WorkArea *areaAt(int number) const;
    bool isUsed(const QString &alias) const { return find(alias) != nullptr; }
    QStringList aliases() const; // in area-number order

    // Closes the area (its source closes when no other view holds it). Closing an alias that is not
    // open does nothing, as USE IN on a closed alias does.
    void close(const QString &alias);
    void closeAll();

    // The selected area number (always 1 or more) and its work area, if it holds one.
    int selectedNumber() const { return m_selected; }
    WorkArea *selected() const { return areaAt(m_selected); }
    // The selected area; throws NoTableOpen when it is empty.
    WorkArea &current() const;
    void select(const QString &alias); // throws AliasNotFound
    void select(int number);           // 0: the lowest free area
    int lowestFreeNumber() const;

private:
    WorkArea &place(std::unique_ptr<WorkArea> area, int number, bool select);
    void checkAliasFree(const QString &alias) const;

    SessionSettings m_settings;
    TableOpener m_opener;
    std::map<int, std::unique_ptr<WorkArea>> m_areas;
    int m_selected = 1;
};

// Saves the selected area and restores it when the scope ends, as the platform's callers do around
// an operation that selects other areas. If the saved area was closed meanwhile, its (now empty)
// number is selected again.
class SelectGuard {
public:
    explicit SelectGuard(DataSession &session) : m_session(session), m_number(session.selectedNumber()) {}
    ~SelectGuard() { m_session.select(m_number); }
    SelectGuard(const SelectGuard &) = delete;
    SelectGuard &operator=(const SelectGuard &) = delete;

private:
    DataSession &m_session;
    int m_number;
};

} // namespace remit
