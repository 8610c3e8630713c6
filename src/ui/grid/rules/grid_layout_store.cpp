/*
 * Keeps a grid's column layout in a table and the design values to go back to. On load the key's
 * first row decides: when it is missing or of another version, the rows are deleted and written
 * anew, otherwise each column takes its own row. Saving updates rows that exist and adds none. The
 * row search moves the table's pointer, and the field reads and replaces after it act on that
 * current row, so nothing may move the table in between. Design values have to be recorded before
 * a stored layout is applied, since the reset to the design has nothing else to go by.
 */
#include "ui/grid/rules/grid_layout_store.h"

#include "platform/xbase/session/work_area.h"

#include <algorithm>
#include <cmath>

namespace remit {

namespace {

// Puts the layout table back where it stood, whatever the scan did to its pointer and order.
class AreaStateGuard {
public:
    // The state is taken before setOrder changes it; in the other order the destructor would bring
    // back the changed one.
    explicit AreaStateGuard(WorkArea &area) : m_area(area), m_state(area.saveState()) { area.setOrder(QString()); }
    ~AreaStateGuard()
    {
        // An exception that leaves a destructor ends the program, so a failed restore is dropped
        // here.
        try {
            m_area.restoreState(m_state);
        } catch (...) {}
    }

private:
    WorkArea &m_area;
    WorkArea::State m_state;
};

int intOf(const WorkArea &t, const char *field)
{
    return int(t.value(QLatin1String(field)).number());
}

QString textOf(const WorkArea &t, const char *field)
{
    return t.value(QLatin1String(field)).text().trimmed();
}

} // namespace

QString gridLayoutKey(const QString &formName, const QString &gridName, const QString &tag)
{
    QString key = formName.trimmed().toUpper() + u'_' + gridName.trimmed().toUpper();
    if (!tag.trimmed().isEmpty())
        key += u'_' + tag.trimmed().toUpper();
    return key;
}

int storedLayoutVersion(double version)
{
    const double whole = std::round(version);
    // The tolerance lets a double that misses a whole number by rounding noise still count as
    // whole: 3.0 gives 3.
    if (std::fabs(version - whole) < 1e-9)
        return int(whole);
    // 0.1 gives -1000 and 0.11 gives -1100. llround is needed because the product can land just
    // beside the whole number, where a plain cast would lose one.
    return -int(std::llround(version * 10000.0));
}

qint64 GridLayoutStore::findRow(const QString &key, int ind)
{
    for (m_table->goTop(); !m_table->eof(); m_table->skip(1)) {
        // The stored name is trimmed and upper-cased but `key` is compared as given, so it must
        // already have the form gridLayoutKey produces.
        if (textOf(*m_table, "Name").toUpper() != key)
            continue;
        if (ind <= 0 || intOf(*m_table, "Ind") == ind)
            return m_table->recno();
    }
    // The table now stands at its end, so callers test for 0 before they touch a field.
    return 0;
}

GridLayoutStore::Loaded GridLayoutStore::load(const QString &key, double version, bool isNeedSaveSize,
                                              GridColumns &columns, GridHeights &heights)
{
    if (!m_table)
        return Loaded::NotOpen;
    AreaStateGuard guard(*m_table);
    try {
        // findRow leaves the table on the row it found.
        const qint64 first = findRow(key);
        // The version is read from the key's first row and stands for all its rows; the test for 0
        // comes first because without a row there is nothing to read.
        if (first == 0 || intOf(*m_table, "Version") != storedLayoutVersion(version)) {
            reset(key, version, columns, heights);
            return Loaded::Written;
        }
        // This comes after the version check, so a grid that does not apply stored layouts still
        // gets its rows rewritten when its version changes.
        if (!isNeedSaveSize)
            return Loaded::Unused;
        apply(key, columns, heights);
        return Loaded::Applied;
    } catch (const std::exception &) {
        // A layout that cannot be read is written anew from what the grid shows now.
        reset(key, version, columns, heights);
        return Loaded::Written;
    }
}

void GridLayoutStore::apply(const QString &key, GridColumns &columns, GridHeights &heights)
{
    const int count = int(columns.size());
    for (int i = 1; i <= count; ++i) {
        // A column without a row keeps its present settings.
        if (findRow(key, i) == 0)
            continue;
        SColumn &c = *columns[size_t(i - 1)];
        const int place = intOf(*m_table, "ColOrder");
        // A place outside 1..count is ignored and the column keeps the one it has.
        if (place >= 1 && place <= count)
            c.ColumnOrder = place;
        // The heights are repeated in each column's row, so the last column that has a row settles
        // them.
        heights.header = intOf(*m_table, "HeaderHeig");
        heights.row = intOf(*m_table, "RowHeight");
        if (c.FontChangeAllow) {
            const QString name = textOf(*m_table, "FontName");
            if (!name.isEmpty())
                c.Font.name = name;
            const int size = intOf(*m_table, "FontSize");
            if (size > 0)
                c.Font.size = size;
            c.Font.italic = m_table->value(QStringLiteral("FontItalic")).logical();
            c.Font.bold = m_table->value(QStringLiteral("FontBold")).logical();
        }
        c.Width = intOf(*m_table, "Col_Width");
        c.Visible = intOf(*m_table, "Hide_Colum") == 0;
        c.setCaption(textOf(*m_table, "ColumnCapt"));
        c.Caption_Default = textOf(*m_table, "ColumnOldC");
    }
    // Skipped rows and ignored places can leave ties or gaps. Places 3, 1, 1 for columns 1 to 3
    // become 3, 1, 2.
    normaliseColumnOrder(columns);
}

void GridLayoutStore::reset(const QString &key, double version, const GridColumns &columns, const GridHeights &heights)
{
    for (m_table->goTop(); !m_table->eof(); m_table->skip(1)) {
        if (textOf(*m_table, "Name").toUpper() == key)
            m_table->deleteRecord();
    }
    const int stored = storedLayoutVersion(version);
    for (size_t i = 0; i < columns.size(); ++i) {
        const SColumn &c = *columns[i];
        // Names and values are paired by position, so a field added to one list needs its value at
        // the same place in the other.
        m_table->insert({QStringLiteral("Name"), QStringLiteral("Col_Width"), QStringLiteral("Ind"),
                         QStringLiteral("ColOrder"), QStringLiteral("Version"), QStringLiteral("RowHeight"),
                         QStringLiteral("Hide_Colum"), QStringLiteral("HeaderHeig"), QStringLiteral("ColumnCapt"),
                         QStringLiteral("ColumnOldC"), QStringLiteral("FontName"), QStringLiteral("FontSize"),
                         QStringLiteral("FontItalic"), QStringLiteral("FontBold")},
                        {Value(key), Value(c.Width), Value(int(i + 1)), Value(c.ColumnOrder), Value(stored),
                         Value(heights.row), Value(0), Value(heights.header), Value(c.SHeader1.Caption),
                         Value(c.SHeader1.Caption), Value(c.Font.name), Value(c.Font.size), Value(c.Font.italic),
                         Value(c.Font.bold)});
    }
}

void GridLayoutStore::save(const QString &key, bool isNeedSaveSize, const GridColumns &columns,
                           const GridHeights &heights)
{
    if (!m_table || !isNeedSaveSize)
        return;
    AreaStateGuard guard(*m_table);
    for (size_t i = 0; i < columns.size(); ++i) {
        if (findRow(key, int(i + 1)) == 0)
            continue;
        const SColumn &c = *columns[i];
        m_table->replace(QStringLiteral("Col_Width"), Value(c.Width));
        m_table->replace(QStringLiteral("ColOrder"), Value(c.ColumnOrder));
        m_table->replace(QStringLiteral("Hide_Colum"), Value(c.Visible ? 0 : 1));
        // Heights have a floor when saved: a header of 17 is stored as 19, while a row height of
        // 17 is above its floor of 15 and stays.
        m_table->replace(QStringLiteral("HeaderHeig"), Value(std::max(heights.header, 19)));
        m_table->replace(QStringLiteral("RowHeight"), Value(std::max(heights.row, 15)));
        // The header's own caption may carry the sort place while the column is sorted. Saving
        // that text would make it part of the caption at the next load, so the plain one is
        // stored.
        m_table->replace(QStringLiteral("ColumnCapt"), Value(c.Caption_Original));
        m_table->replace(QStringLiteral("FontName"), Value(c.Font.name));
        m_table->replace(QStringLiteral("FontSize"), Value(c.Font.size));
        m_table->replace(QStringLiteral("FontItalic"), Value(c.Font.italic));
        m_table->replace(QStringLiteral("FontBold"), Value(c.Font.bold));
    }
}

void normaliseColumnOrder(GridColumns &columns)
{
    std::vector<SColumn *> order;
    for (const auto &c : columns)
        order.push_back(c.get());
    // The sort must be stable: columns asking for the same place then keep their index order.
    std::stable_sort(order.begin(), order.end(),
                     [](const SColumn *a, const SColumn *b) { return a->ColumnOrder < b->ColumnOrder; });
    for (size_t i = 0; i < order.size(); ++i)
        order[i]->ColumnOrder = int(i + 1);
}

void recordDesignLayout(GridColumns &columns)
{
    for (const auto &c : columns) {
        // The font is kept as one text, which restoreDesignLayout parses back.
        c->Default_Font = c->Font.text();
        c->Default_Width = c->Width;
        c->Default_Visible = c->Visible;
        c->Default_Caption = c->SHeader1.Caption;
        c->Default_Order = c->ColumnOrder;
        c->Caption_Original = c->SHeader1.Caption;
        c->Caption_Default = c->SHeader1.Caption;
    }
}

void restoreDesignLayout(GridColumns &columns, GridHeights &heights, const GridHeights &design)
{
    heights = design;
    for (const auto &c : columns) {
        c->Font = ColumnFont::parse(c->Default_Font, c->Font);
        c->Width = c->Default_Width;
        c->Visible = c->Default_Visible;
        c->setCaption(c->Default_Caption);
        c->ColumnOrder = c->Default_Order;
    }
    // Places were recorded as they stood, without being normalised, so ties and gaps are evened
    // out here.
    normaliseColumnOrder(columns);
}

} // namespace remit
