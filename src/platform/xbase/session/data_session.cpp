/*
 * Keeps numbered work areas in an ordered map, with the selected one remembered only as a number.
 * Opening calls settle an alias and an area number, then hand the new area to one placing step
 * that stores it and may select it. Opening by path and opening a second view both end in the
 * overload taking a record source, while cursors go their own way because they may replace an
 * area. Areas receive a pointer to the session's settings, so later changes to those reach areas
 * already open.
 */
#include "platform/xbase/session/data_session.h"

#include "platform/xbase/session/cursor.h"
#include "platform/xbase/xbase_error.h"

#include <algorithm>

namespace remit {

namespace {

// The alias a file opens under by default: its base name, whichever way the path is written.
QString aliasFromPath(const QString &path)
{
    QString name = path.trimmed();
    const qsizetype slash = std::max(name.lastIndexOf(u'\\'), name.lastIndexOf(u'/'));
    name = name.mid(slash + 1);
    // Only the last extension goes, and a leading dot is kept: "data/a.b.dbf" gives "a.b", while
    // ".dbf" stays ".dbf".
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot > 0)
        name.truncate(dot);
    return name;
}

} // namespace

DataSession::DataSession(SessionSettings settings, TableOpener opener)
    : m_settings(std::move(settings)), m_opener(std::move(opener))
{}

DataSession::~DataSession() = default;

void DataSession::checkAliasFree(const QString &alias) const
{
    if (alias.trimmed().isEmpty())
        throw XbaseError(XbaseError::InvalidArgument, QStringLiteral("An alias name is required."));
    if (find(alias))
        throw XbaseError(XbaseError::AliasInUse,
                         QStringLiteral("Alias name %1 is already in use.").arg(alias.trimmed()));
}

// Assigning into the map would destroy an area already under `number`, so callers pass a free one.
// The reference is taken before the pointer moves and stays good until that area is closed or
// replaced.
WorkArea &DataSession::place(std::unique_ptr<WorkArea> area, int number, bool select)
{
    area->setNumber(number);
    WorkArea &placed = *area;
    m_areas[number] = std::move(area);
    if (select)
        m_selected = number;
    return placed;
}

WorkArea &DataSession::use(std::shared_ptr<RecordSource> source, const QString &alias, bool select)
{
    if (!source)
        throw XbaseError(XbaseError::NoTableOpen, QStringLiteral("No table to open under alias %1.").arg(alias));
    const QString name = alias.trimmed().isEmpty() ? source->name() : alias.trimmed();
    checkAliasFree(name);
    return place(std::make_unique<WorkArea>(name, std::move(source), &m_settings), lowestFreeNumber(), select);
}

WorkArea &DataSession::use(const QString &path, const QString &alias, UseMode mode, bool select)
{
    if (!m_opener)
        throw XbaseError(XbaseError::FileNotFound,
                         QStringLiteral("File %1 cannot be opened: no table engine.").arg(path));
    const QString name = alias.trimmed().isEmpty() ? aliasFromPath(path) : alias.trimmed();
    checkAliasFree(name); // before opening, so a refused alias never holds the file
    const bool exclusive = mode == UseMode::Default ? m_settings.exclusiveByDefault : mode == UseMode::Exclusive;
    // A null source from the opener is refused by the overload called here.
    return use(m_opener(path, exclusive, m_settings), name, select);
}

WorkArea &DataSession::useAgain(const QString &alias, const QString &newAlias, bool select)
{
    // An unknown alias throws here. Without a new alias "orders" opens as "_orders", so a second
    // such call throws AliasInUse while the first view is open.
    const std::shared_ptr<RecordSource> source = area(alias).sharedSource();
    return use(source, newAlias.trimmed().isEmpty() ? QString(u'_') + alias.trimmed() : newAlias, select);
}

WorkArea &DataSession::openCursor(std::shared_ptr<RecordSource> cursor, const QString &alias, bool select)
{
    if (!cursor)
        throw XbaseError(XbaseError::NoTableOpen, QStringLiteral("No cursor to open under alias %1.").arg(alias));
    if (alias.trimmed().isEmpty())
        throw XbaseError(XbaseError::InvalidArgument, QStringLiteral("An alias name is required."));
    // Both checks come before the erase, so a refused call leaves the old area open. With areas 1
    // to 3 in use and the alias in 2, the number goes from 4 to 2; if 2 was selected, the new
    // cursor is current even when `select` is false.
    int number = lowestFreeNumber();
    if (WorkArea *old = find(alias)) {
        number = old->number();
        m_areas.erase(number);
    }
    return place(std::make_unique<WorkArea>(alias.trimmed(), std::move(cursor), &m_settings), number, select);
}

WorkArea &DataSession::createCursor(const QString &alias, const Schema &schema, bool select)
{
    Schema layout = schema;
    if (m_settings.nullsAccepted) {
        for (int i = 0; i < layout.count(); ++i)
            layout[i].nullable = !layout.at(i).isAutoinc();
    }
    return openCursor(Cursor::create(alias.trimmed(), layout), alias, select);
}

WorkArea *DataSession::find(const QString &alias) const
{
    for (const auto &[number, area] : m_areas) {
        if (area->hasAlias(alias))
            return area.get();
    }
    return nullptr;
}

WorkArea &DataSession::area(const QString &alias) const
{
    if (WorkArea *found = find(alias))
        return *found;
    throw XbaseError(XbaseError::AliasNotFound,
                     QStringLiteral("Alias '%1' is not found.").arg(alias.trimmed().toUpper()));
}

WorkArea *DataSession::areaAt(int number) const
{
    const auto it = m_areas.find(number);
    return it == m_areas.end() ? nullptr : it->second.get();
}

QStringList DataSession::aliases() const
{
    QStringList names;
    for (const auto &[number, area] : m_areas)
        names.append(area->alias());
    return names;
}

void DataSession::close(const QString &alias)
{
    // The selected number is left alone, so closing the selected area makes current() throw until
    // that number is filled or another area is selected.
    if (WorkArea *found = find(alias))
        m_areas.erase(found->number());
}

void DataSession::closeAll()
{
    m_areas.clear();
    m_selected = 1;
}

WorkArea &DataSession::current() const
{
    if (WorkArea *area = selected())
        return *area;
    throw XbaseError(XbaseError::NoTableOpen, QStringLiteral("No table is open in the current work area."));
}

void DataSession::select(const QString &alias)
{
    // The lookup throws before the assignment, so a failed select keeps the old selection.
    m_selected = area(alias).number();
}

void DataSession::select(int number)
{
    if (number < 0)
        throw XbaseError(XbaseError::InvalidArgument, QStringLiteral("Invalid work area number %1.").arg(number));
    // A positive number is accepted even when no area has it.
    m_selected = number == 0 ? lowestFreeNumber() : number;
}

int DataSession::lowestFreeNumber() const
{
    int number = 1;
    // The map runs in ascending order, so the first mismatch is the lowest gap: areas 1, 2 and 4
    // give 3, and no areas give 1.
    for (const auto &[used, area] : m_areas) {
        if (used != number)
            break;
        ++number;
    }
    return number;
}

} // namespace remit
