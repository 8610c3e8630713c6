/*
 * Carries the columns' settings into a working list and back. Filling writes a record per column
 * and leaves the list in display order; applying walks it by column index and writes each row to
 * the column whose number it holds, so changed display places cannot mix up the columns. Records
 * are built by position in the schema's field order but read back by name, so the schema and the
 * filling code must change together.
 */
#include "ui/grid/rules/grid_list_column.h"

#include "platform/xbase/index_key.h"
#include "platform/xbase/session/cursor.h"
#include "platform/xbase/session/data_session.h"

namespace remit::list_column {

namespace {

// Shared by the schema and apply, which has to know at what length a filter was cut.
constexpr int kFilterWidth = 200;

void addFieldTag(WorkArea &area, const QString &tag, const QString &field)
{
    // The position is looked up once and captured by value, so making a key for a record needs no
    // search by name.
    const int index = area.fieldIndex(field);
    area.source().addTag(tag, [index](const Record &r) { return encodeKey(r.at(index)); });
}

} // namespace

QString alias()
{
    return QStringLiteral("_ListColumn");
}

Schema schema()
{
    return Schema{
        Field::character(QStringLiteral("Name_Column"), 50),
        Field::integer(QStringLiteral("Column_Ind")),
        Field::integer(QStringLiteral("Column_Order")),
        Field::logical(QStringLiteral("Visible")),
        Field::integer(QStringLiteral("IsNotHide")),
        Field::integer(QStringLiteral("WColumn")),
        Field::integer(QStringLiteral("HeaderHeight")),
        Field::integer(QStringLiteral("RowHeight")),
        Field::character(QStringLiteral("OrderDir"), 1),
        Field::character(QStringLiteral("Aggregate"), 10),
        Field::character(QStringLiteral("Caption_Default"), 50),
        Field::character(QStringLiteral("Filter"), kFilterWidth),
        Field::integer(QStringLiteral("NumOrder")),
        Field::integer(QStringLiteral("Grouped")),
        Field::character(QStringLiteral("FontName"), 40),
        Field::integer(QStringLiteral("FontSize")),
        Field::logical(QStringLiteral("FontItalic")),
        Field::logical(QStringLiteral("FontBold")),
        Field::logical(QStringLiteral("FontChangeAllow")),
    };
}

WorkArea &fill(DataSession &session, const GridColumns &columns, const GridHeights &heights)
{
    const SelectGuard keep(session);
    WorkArea *list = session.find(alias());
    if (!list) {
        list = &session.createCursor(alias(), schema(), false);
        addFieldTag(*list, QStringLiteral("Tag1"), QStringLiteral("Column_Order"));
        addFieldTag(*list, QStringLiteral("Tag2"), QStringLiteral("Column_Ind"));
    } else if (auto *cursor = dynamic_cast<Cursor *>(&list->source())) {
        // The tags are added just in the branch above; an open list is expected to have them
        // still, as setOrder below relies on Tag1.
        cursor->zap();
    }
    list->setOrder(QStringLiteral("Tag1"));
    for (size_t i = 0; i < columns.size(); ++i) {
        const SColumn &c = *columns[i];
        // The values follow schema() field by field; a swapped pair would land in the wrong
        // fields.
        list->append(Record{Value(c.Caption_Original), Value(int(i + 1)), Value(c.ColumnOrder), Value(c.Visible),
                            Value(c.IsNotHide ? 1 : 0), Value(c.Width), Value(heights.header), Value(heights.row),
                            Value(c.Order_Direct), Value(c.Aggregate), Value(c.Caption_Default), Value(c.Filtr_Value),
                            Value(c.Order_Number), Value(c.Grouped), Value(c.Font.name), Value(c.Font.size),
                            Value(c.Font.italic), Value(c.Font.bold), Value(c.FontChangeAllow)});
    }
    list->goTop();
    return *list;
}

void apply(WorkArea &list, GridColumns &columns, GridHeights &heights)
{
    // Tag2 puts the lowest column index first, and that row supplies the heights; heights on the
    // other rows are not read.
    list.setOrder(QStringLiteral("Tag2"));
    list.goTop();
    if (list.eof())
        return;
    heights.header = int(list.value(QStringLiteral("HeaderHeight")).number());
    heights.row = int(list.value(QStringLiteral("RowHeight")).number());
    for (; !list.eof(); list.skip(1)) {
        const int ind = int(list.value(QStringLiteral("Column_Ind")).number());
        // A row whose index fits no column is passed over, which keeps the vector access below in
        // range.
        if (ind < 1 || ind > int(columns.size()))
            continue;
        SColumn &c = *columns[size_t(ind - 1)];
        // Character fields are padded with blanks to their width, so texts are trimmed before they
        // reach the column.
        auto text = [&](const char *field) { return list.value(QLatin1String(field)).text().trimmed(); };
        auto number = [&](const char *field) { return int(list.value(QLatin1String(field)).number()); };
        c.Aggregate = text("Aggregate");
        c.Visible = list.value(QStringLiteral("Visible")).logical();
        c.ColumnOrder = number("Column_Order");
        c.Width = number("WColumn");
        c.setCaption(text("Name_Column"));
        // The list's field holds 200 characters: a longer condition, which the dialog never
        // edits, stays whole rather than cut into one that no longer means the same.
        const QString filter = text("Filter");
        // A 250-character filter stays when the field still equals its first 200 characters,
        // trimmed like the field's text. If the field differs, or the old filter has 200
        // characters or fewer, the field's text is taken.
        if (!(c.Filtr_Value.size() > kFilterWidth && c.Filtr_Value.left(kFilterWidth).trimmed() == filter))
            c.Filtr_Value = filter;
        c.Order_Number = number("NumOrder");
        c.Grouped = number("Grouped");
        c.Order_Direct = text("OrderDir");
        // The column's own flag decides, not the copy in the list's row.
        if (c.FontChangeAllow) {
            c.Font.name = text("FontName");
            c.Font.size = number("FontSize");
            c.Font.italic = list.value(QStringLiteral("FontItalic")).logical();
            c.Font.bold = list.value(QStringLiteral("FontBold")).logical();
        }
    }
    // Puts back the display order that fill left in force.
    list.setOrder(QStringLiteral("Tag1"));
}

} // namespace remit::list_column
