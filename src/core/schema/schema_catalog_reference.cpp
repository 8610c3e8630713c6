#include "core/schema/schema_catalog_parts.h"

namespace remit::catalog {

namespace {

Schema postalCodes()
{
    return {
        key("v01__01"),      text("v01__02", 9),  number("v01__03", 3), text("v01__04", 31),
        text("v01__05", 31), text("v01__06", 31), number("v01__99", 1),
    };
}

// The BIC stands behind the delete flag: the login's upgrade appends it to older tables there.
Schema banks()
{
    return {
        key("v03__01"),     text("v03__02", 9),   text("v03__03", 100),
        text("v03__04", 9), number("v03__99", 1), text("v03__05", 20, true),
    };
}

Schema currencies()
{
    return {
        key("v04__01"),       number("v04__02", 3),     text("v04__03", 3),       text("v04__04", 40),
        number("v04__05", 1), integer("v04__06"),       text("v04__07", 35),      text("v04__08", 35),
        text("v04__09", 35),  text("v04__10", 35),      text("v04__11", 35),      text("v04__12", 35),
        text("v04__13", 2),   number("v04__14", 10, 2), number("v04__15", 10, 2), number("v04__16", 3),
        number("v04__99", 1),
    };
}

Schema rates()
{
    return {
        key("v05__01"),           integer("v05__02"), date("v05__03"),      number("v05__04", 8),
        number("v05__05", 18, 4), integer("v05__06"), number("v05__99", 1),
    };
}

Schema organisations()
{
    return {
        key("v07__01"),       text("v07__02", 9),
        text("v07__03", 100), // the dialog takes 100 characters; addresses keep the first 90
        number("v07__04", 1), integer("v07__05"),
        number("v07__99", 1),
    };
}

Schema accounts()
{
    return {
        key("v08__01"),     integer("v08__02"), text("v08__03", 28),
        integer("v08__04"), integer("v08__05"), number("v08__99", 1),
    };
}

// Coded lists: no key of their own, deleted by the table's own mark.
Schema codedLists()
{
    return {
        integer("v11__01"), integer("v11__02"), text("v11__03", 100), text("v11__04", 10), dateTime("v11__09"),
    };
}

// Fee kinds. The evaluation order stands behind the delete flag, where the upgrade appends it.
Schema feeKinds()
{
    return {
        key("v13__01"),      integer("v13__02"),   text("v13__03", 100), text("v13__04", 254), text("v13__05", 254),
        text("v13__06", 25), text("v13__07", 100), dbl("v13__08", 4),    number("v13__99", 1), integer("v13__09"),
    };
}

Schema tariffGrid()
{
    return {
        key("v14__01"),     integer("v14__02"),   integer("v14__03"),   integer("v14__04"),
        money("v14__05"),   money("v14__06"),     dbl("v14__07", 4), // the dialog's percent has four decimals
        integer("v14__08"), money("v14__09"),     text("v14__10", 254), integer("v14__11"),
        money("v14__12"),   text("v14__13", 254), number("v14__99", 1),
    };
}

Schema streetRanges()
{
    return {
        key("v15__01"),     integer("v15__02"), number("v15__03", 2), text("v15__04", 30),  text("v15__05", 5),
        text("v15__06", 5), text("v15__07", 5), text("v15__08", 5),   number("v15__99", 1),
    };
}

Schema acceptanceConditions()
{
    return {
        integer("v17__01"), integer("v17__02"), integer("v17__03"),
        integer("v17__04"), money("v17__05"),   money("v17__06"),
    };
}

Schema bankStatements()
{
    return {
        key("v27__01"),     date("v27__02"),  integer("v27__03"), integer("v27__04"),
        integer("v27__05"), money("v27__06"), money("v27__07"),   number("v27__99", 1),
    };
}

TableLayout readOnlyData(const char *name, Schema schema)
{
    TableLayout t = shippedBase(name, std::move(schema));
    t.readOnly = true;
    return t;
}

// Files an administrator drops into the base directory. Only the fields the login reads are spelled;
// a delivered file may carry more, and its widths are compared and copied by value.
TableLayout dropIn(const char *name, Schema schema)
{
    TableLayout t;
    t.name = QString::fromLatin1(name);
    t.schema = std::move(schema);
    t.dropIn = true;
    return t;
}

Schema bankList()
{
    return {
        text("v_01", 9),   // head bank's code
        text("v_02", 9),   // bank code
        text("v_05", 100), // name
        text("v_06", 20),  // BIC
    };
}

Schema postalCodeList()
{
    return {
        text("v_01", 9),   // postal code
        number("v_02", 3), // country
        text("v_03", 31),  // locality
        text("v_04", 31),  // region
        text("v_05", 31),  // district
    };
}

} // namespace

QList<TableLayout> referenceLayouts()
{
    return {
        shippedBase("v01", postalCodes()),
        shippedBase("v03", banks()),
        // Currencies and rates come with the data: no part of the program creates them.
        shippedBase("v04", currencies()),
        shippedBase("v05", rates()),
        shippedBase("v07", organisations()),
        shippedBase("v08", accounts()),
        shippedBase("v11", codedLists()),
        shippedBase("v13", feeKinds()),
        shippedBase("v14", tariffGrid()),
        shippedBase("v15", streetRanges()),
        readOnlyData("v17", acceptanceConditions()),
        readOnlyData("v27", bankStatements()),
        dropIn("banks", bankList()),
        dropIn("NewIndex", postalCodeList()),
        // Fee kinds and their general grid in the tables' own layouts; the keys are the sender's.
        dropIn("n13", SchemaCatalog::withoutAutoinc(feeKinds())),
        dropIn("n14", SchemaCatalog::withoutAutoinc(tariffGrid())),
    };
}

} // namespace remit::catalog
