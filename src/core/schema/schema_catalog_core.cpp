#include "core/schema/schema_catalog_parts.h"

namespace remit::catalog {

namespace {

// Rows of the user menu. The program only reads them; the widths hold the longest prompt, command
// and condition an installation writes.
Schema userMenu()
{
    return {
        key("v02__01"),      number("v02__02", 1), text("v02__03", 60),  number("v02__04", 3),
        text("v02__05", 20), text("v02__06", 100), text("v02__07", 100), text("v02__08", 254),
    };
}

// Users. The salted password hash stands behind the delete flag, where columns added to a table in
// use go: an installation of the older layout holds only the integer checksum in v09__04. 128
// characters hold the encoded hash with its algorithm, parameters and salt.
Schema users()
{
    return {
        key("v09__01"),       integer("v09__02"), text("v09__03", 10),  integer("v09__04"),         text("v09__05", 40),
        text("v09__06", 200), text("v09__07", 1), number("v09__99", 1), text("v09__08", 128, true),
    };
}

Schema parameters()
{
    return {
        key("v12__01"),     text("v12__02", 10),  text("v12__03", 100), text("v12__04", 254), text("v12__05", 1),
        text("v12__06", 1), number("v12__07", 3), number("v12__08", 1), text("v12__09", 30),
    };
}

Schema indexDefinitions()
{
    return {
        text("v16__02", 10),  // table name without extension
        text("v16__03", 10),  // tag name
        text("v16__04", 254), // key expression
    };
}

// Log of the 401, 402 and 403 messages.
Schema requestLog()
{
    return {
        dateTime("v31__01"),
        text("v31__02", 254),
        text("v31__03", 254),
    };
}

// Monthly log of the 301 messages, v31YYMM.
Schema monthlyLog()
{
    return {
        dateTime("v31__01"),        text("v31__02", 20, true),  integer("v31__03", true),   text("v31__04", 254, true),
        text("v31__05", 254, true), text("v31__06", 254, true), text("v31__07", 254, true), text("v31__08", 254, true),
    };
}

// Monthly log of the 324 messages, s31YYMM.
Schema monthly324Log()
{
    return {
        dateTime("v31__01"),
        integer("v31__02", true),
        memo("v31__03", true),
        text("v31__04", 254, true),
    };
}

// Yearly archive of incoming package files, zYYYY: the file itself, byte for byte.
Schema yearlyArchive()
{
    return {
        dateTime("v60__01"),
        text("v60__02", 50),
        binaryMemo("v60__03"),
    };
}

// The street-level address directory, rebuilt whole from post_adr.dbf.
Schema streetDirectory()
{
    return {
        text("v32__01", 6),  text("v32__02", 20, true), text("v32__03", 20, true), text("v32__04", 30),
        text("v32__05", 40), text("v32__06", 20, true), text("v32__07", 50, true),
    };
}

Schema streetDirectoryDropIn()
{
    return {
        text("zip_code", 6), text("region", 20),     text("district", 20), text("city_type", 30),
        text("city", 40),    text("street_typ", 20), text("street", 50),
    };
}

// The error log of the workstation. Its field names repeat those of the street ranges.
Schema errorLog()
{
    return {
        key("v15__01"),
        dateTime("v15__02", true),
        integer("v15__03", true),
        memo("v15__04", true),
        binaryMemo("v15__05", true), // gzip streams of the two listings
        binaryMemo("v15__06", true),
    };
}

// Grid layouts of the workstation. The version is a whole number, as in installations in use.
Schema gridStyles()
{
    return {
        Field::character(QStringLiteral("Name"), 50),
        Field::integer(QStringLiteral("Col_Width")),
        Field::integer(QStringLiteral("Ind")),
        Field::integer(QStringLiteral("ColOrder")),
        Field::integer(QStringLiteral("Version")),
        Field::integer(QStringLiteral("RowHeight")),
        Field::integer(QStringLiteral("Hide_Colum")),
        Field::integer(QStringLiteral("HeaderHeig")),
        Field::character(QStringLiteral("ColumnCapt"), 50),
        Field::character(QStringLiteral("ColumnOldC"), 50),
        Field::character(QStringLiteral("FontName"), 40),
        Field::integer(QStringLiteral("FontSize")),
        Field::logical(QStringLiteral("FontItalic")),
        Field::logical(QStringLiteral("FontBold")),
    };
}

// A table the login creates when it is missing; a new installation gets it all the same.
TableLayout upgradeCreates(const char *name, Schema schema)
{
    TableLayout t = shippedBase(name, std::move(schema));
    t.programCreates = true;
    return t;
}

TableLayout periodic(const char *pattern, Schema schema)
{
    TableLayout t;
    t.name = QString::fromLatin1(pattern);
    t.schema = std::move(schema);
    t.programCreates = true;
    t.pattern = true;
    return t;
}

TableLayout local(const char *name, Schema schema)
{
    TableLayout t;
    t.name = QString::fromLatin1(name);
    t.place = TablePlace::Data;
    t.schema = std::move(schema);
    t.programCreates = true;
    return t;
}

} // namespace

QList<TableLayout> coreLayouts()
{
    TableLayout streetDrop;
    streetDrop.name = QStringLiteral("post_adr");
    streetDrop.schema = streetDirectoryDropIn();
    streetDrop.dropIn = true;

    TableLayout menu = shippedBase("v02", userMenu());
    TableLayout indexes = shippedBase("v16", indexDefinitions());
    indexes.readOnly = true;

    return {
        menu,
        shippedBase("v09", users()),
        shippedBase("v12", parameters()),
        indexes,
        upgradeCreates("v31", requestLog()),
        upgradeCreates("v32", streetDirectory()),
        periodic("v31YYMM", monthlyLog()),
        periodic("s31YYMM", monthly324Log()),
        periodic("zYYYY", yearlyArchive()),
        local("error", errorLog()),
        local("GRDSTYLE", gridStyles()),
        streetDrop,
    };
}

} // namespace remit::catalog
