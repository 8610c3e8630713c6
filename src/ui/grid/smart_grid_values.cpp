/*
 * Supplies the grid's cell values, column types and row colours. A column's ControlSource is first
 * looked up as a field of the work area; if that fails, its text is evaluated as an expression
 * over the row. Type questions follow the same two steps, so an expression column is typed by a
 * sample value.
 */
#include "platform/xbase/eval/expression.h"
#include "platform/xbase/session/data_session.h"
#include "ui/grid/rules/grid_filter_builder.h"
#include "ui/grid/smart_grid.h"

#include <QBrush>

namespace remit {

// ---- values ------------------------------------------------------------------------------------

int smart_grid::fieldOf(const SColumn &column) const
{
    WorkArea *a = area();
    if (!a)
        return -1;
    QString name = column.ControlSource.trimmed();
    // In "orders.sum" the part before the point must be an alias of this area, and "sum" is then
    // looked up. For "price*1.2" the prefix is no alias, so the text is left to be evaluated as an
    // expression.
    const int point = int(name.indexOf(u'.'));
    if (point >= 0) {
        if (!a->hasAlias(name.left(point)))
            return -1;
        name = name.mid(point + 1);
    }
    return a->fieldIndex(name.trimmed());
}

Value smart_grid::columnValue(qint64 recno, const SColumn &column) const
{
    WorkArea *a = area();
    if (!a || !column.hasSource() || recno < 1 || recno > a->recordCount())
        return Value();
    const int field = fieldOf(column);
    if (field >= 0)
        return a->source().value(recno, field);
    // A data source that is an expression over the row.
    try {
        const Record values = a->source().read(recno);
        const RowView row{a->alias(), &a->schema(), &values};
        EvalContext context = evalContext();
        context.row = &row;
        context.area = a;
        return Expression::compile(column.ControlSource.trimmed()).evaluate(context);
    } catch (const std::exception &) {
        return Value();
    }
}

char smart_grid::columnType(const SColumn &column) const
{
    WorkArea *a = area();
    if (!a || !column.hasSource())
        return 'U';
    const int field = fieldOf(column);
    if (field >= 0)
        return filterTypeOf(Value::empty(a->schema().at(field).valueType()));
    // At end of file record 1 serves as the sample; in an empty area columnValue rejects it and
    // returns an empty value.
    return filterTypeOf(columnValue(a->eof() ? 1 : a->recno(), column));
}

bool smart_grid::isNumericColumn(const SColumn &column) const
{
    return columnType(column) == 'N';
}

KeyKind smart_grid::kindOf(const SColumn &column) const
{
    WorkArea *a = area();
    const int field = fieldOf(column);
    if (a && field >= 0)
        return keyKindOf(a->schema().at(field).type);
    return keyKindOf(columnType(column));
}

QColor smart_grid::activeBackQColor() const
{
    static QString cachedText;
    static QColor cached;
    // The cache holds one colour, shared by all grids, and is recomputed when the text differs. A
    // text that fails to evaluate caches the default colour, so it is not tried again on each row.
    if (cachedText != ActiveBackColor || !cached.isValid()) {
        QColor colour(160, 255, 255);
        try {
            EvalContext context;
            const double n = evaluateExpression(ActiveBackColor, context).number();
            const int rgb = int(n);
            // Red is in the lowest byte: 255 gives pure red, 65535 yellow.
            colour = QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
        } catch (const std::exception &) {}
        cachedText = ActiveBackColor;
        cached = colour;
    }
    return cached;
}

QVariant smart_grid::rowBackground(qint64 recno) const
{
    // When this hook is set its answer is final, even for the current record.
    if (DynamicBackColor)
        return DynamicBackColor(recno);
    if (recno == Recno)
        return QBrush(activeBackQColor());
    return {};
}

} // namespace remit
