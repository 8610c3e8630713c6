#include "core/schema/schema_catalog_parts.h"

namespace remit::catalog {

namespace {

// Field layouts of the ШМО export tables, one row per field: name, type letter, width and decimals,
// as a table-structure description lists them, then the export table the row belongs to.
Schema exportLayouts()
{
    return {
        text("field_name", 10), text("field_type", 1),  number("field_len", 3),
        number("field_dec", 3), text("field_tabl", 10),
    };
}

// Validation rules of a transfer, tried in record order: condition, message expression, command.
Schema validationRules()
{
    return {
        text("v29__02", 254),
        text("v29__03", 254),
        text("v29__04", 254),
    };
}

// Service-code and report-line rules, read in record order.
Schema serviceRules()
{
    return {
        number("v30__01", 1), // kind: 1 service code, 2 summary line
        number("v30__02", 3), // line order
        text("v30__03", 100), // caption
        number("v30__04", 8), // service code
        text("v30__05", 254), // condition over the work cursor
        text("v30__06", 254), // summed expression
        text("v30__08", 100), // codes to subtract, separated by ";"
        number("v30__09", 1), // 1: taken into message 402 and the ШМО export
        number("v30__10", 8), // second service code
    };
}

TableLayout rules(const char *name, Schema schema)
{
    TableLayout t = shippedBase(name, std::move(schema));
    t.readOnly = true;
    return t;
}

} // namespace

QList<TableLayout> ruleLayouts()
{
    return {
        rules("v28", exportLayouts()),
        rules("v29", validationRules()),
        rules("v30", serviceRules()),
    };
}

} // namespace remit::catalog
