#include "core/schema/schema_catalog_parts.h"

namespace remit::catalog {

namespace {

// Lists. Confirmation, annulment, copying and import copy whole rows by position, so this order is
// part of the data: 01 ... 16, 99, then 17 and 18, which older installations got appended later.
Schema lists()
{
    return {
        key("v20__01"),
        integer("v20__02"),
        date("v20__03"),
        number("v20__04", 10),
        integer("v20__05"),
        dateTime("v20__06"),
        integer("v20__07"),
        dateTime("v20__08"),
        integer("v20__09"),
        integer("v20__10"),
        integer("v20__11"),
        integer("v20__12"),
        integer("v20__13"),
        text("v20__14", 1),
        integer("v20__15"),
        text("v20__16", 1),
        number("v20__99", 1),
        number("v20__17", 2, 0, true),
        text("v20__18", 12, true),
    };
}

// Working transfers: 01 ... 13 and the state, 14 fields.
Schema workingTransfers()
{
    return {
        key("v21__01"),       integer("v21__02"), dateTime("v21__03"),  integer("v21__04"),   integer("v21__05"),
        integer("v21__06"),   text("v21__07", 5), integer("v21__08"),   integer("v21__09"),   integer("v21__10"),
        text("v21__11", 140), integer("v21__12"), number("v21__13", 1), number("v21__99", 1),
    };
}

// Confirmed transfers: the working layout followed by the payout confirmation, 19 fields.
Schema confirmedTransfers()
{
    Schema s = workingTransfers();
    s.append(text("v21__14", 20, true));
    s.append(date("v21__15", true));
    s.append(text("v21__16", 5, true));
    s.append(number("v21__17", 1, 0, true));
    s.append(text("v21__18", 55, true));
    return s;
}

Schema batches()
{
    return {
        key("v22__01"),      date("v22__02"),      number("v22__03", 10), // batch number, always 0; ten digits like the list number
        integer("v22__04"),  integer("v22__05"),   dateTime("v22__06"),   number("v22__07", 10),
        dateTime("v22__08"), number("v22__99", 1),
    };
}

// Payment orders. 08 and 09 come after 07 because the upgrade appends them to older tables.
Schema paymentOrders()
{
    return {
        integer("v23__01"),
        date("v23__02"),
        // The payment dialog takes 15 characters; orders arriving in packages and text lists are
        // copied whole, so the field leaves room for longer bank numbering.
        text("v23__03", 20),
        number("v23__04", 1),
        integer("v23__05"),
        // An order's amount in its currency, as the bank writes it: whole kopecks.
        number("v23__06", 17, 2),
        number("v23__07", 17, 2),
        integer("v23__08"),
        money("v23__09", true),
    };
}

// Names and addresses of recipients and organisations.
Schema addresses()
{
    return {
        key("v24__01"),
        text("v24__02", 30),
        text("v24__03", 30),
        text("v24__04", 30),
        integer("v24__05"),
        integer("v24__06"),
        // Locality: the postal codes hold 31 characters, the street directory 40; the wider one fits both.
        text("v24__07", 40),
        // Region, a blank and district, each of them up to 31 characters in the postal codes.
        text("v24__08", 63),
        integer("v24__09"),
        integer("v24__10"),
        text("v24__11", 50), // street: as wide as the street directory's
        text("v24__12", 10), // house, building, flat: room for "12А/3" and the like
        text("v24__13", 10),
        text("v24__14", 10),
        text("v24__15", 20), // telephone with its prefix and extension
        integer("v24__16"),
        integer("v24__17"),
        number("v24__99", 1),
    };
}

Schema amounts()
{
    return {
        integer("v25__01"), integer("v25__02"), number("v25__03", 1), money("v25__04"),
        money("v25__05"),   dbl("v25__06", 6),  number("v25__99", 1),
    };
}

Schema journal()
{
    return {
        key("v26__01"),        dateTime("v26__02"), integer("v26__03"), number("v26__04", 1),
        binaryMemo("v26__05"), // a whole gzip stream
        text("v26__06", 12),   dateTime("v26__07"), text("v26__08", 1), text("v26__09", 2),
    };
}

// The working lists as their window shows them: the list row without the two appended fields, the
// account, currency and taxpayer codes it is shown with, the state's name, the operator's mark and
// the totals of its transfers.
Schema workingListsView()
{
    Schema s = SchemaCatalog::withoutAutoinc(lists());
    s.remove(s.indexOf(QStringLiteral("v20__18")));
    s.remove(s.indexOf(QStringLiteral("v20__17")));
    s.append(text("v20__20", 28));
    s.append(number("v20__21", 3));
    s.append(text("v20__22", 9));
    s.append(text("v20__23", 30));
    s.append(text("v20__24", 24));
    s.append(number("Flag_Sel", 1));
    s.append(number("v20__25", 10));
    for (const char *name : {"v20__26", "v20__27", "v20__28", "v20__29"})
        s.append(number(name, 18, 2));
    s.append(number("v20__30", 3));
    return s;
}

// The transfers of the current list as both list windows show them: the transfer row, the names of
// its document state and state, the recipient and address texts, and the totals of its amount rows.
Schema transfersView()
{
    Schema s = SchemaCatalog::withoutAutoinc(workingTransfers());
    s.append(text("v21__41", 20));
    s.append(text("v21__42", 20));
    s.append(text("v21__43", 150));
    s.append(text("v21__44", 150));
    for (const char *name : {"v21__50", "v21__51", "v21__52", "v21__53", "v21__54", "v21__55", "v21__56", "v21__57"})
        s.append(money(name));
    return s;
}

// The amount rows a receipt prints, with the names of their fee kinds.
Schema receiptAmounts()
{
    return {
        integer("v25__01"),       integer("v25__02"),       text("v25__03", 50),
        number("v25__04", 18, 2), number("v25__05", 18, 2), number("v25__06", 18, 6),
    };
}

// The working window's totals: of the marked lists per currency (letter code, lists, transfers,
// total), and of the current list (letter code, transfers, amounts, fees, services, VAT, total).
Schema markedTotals()
{
    return {text("V22__01", 3), integer("V22__02"), integer("V22__03"), money("V22__04")};
}

Schema listTotals()
{
    return {text("V22__01", 3), integer("V22__02"), money("V22__03"), money("V22__04"),
            money("V22__05"),   money("V22__06"),   money("V22__07")};
}

} // namespace

QList<TableLayout> transferLayouts()
{
    return {
        shippedBase("v20", lists()),
        shippedBase("v20_", lists()),
        shippedBase("v21", confirmedTransfers()),
        shippedBase("v21_", workingTransfers()),
        shippedBase("v22", batches()),
        shippedBase("v23", paymentOrders()),
        shippedBase("v24", addresses()),
        shippedBase("v25", amounts()),
        shippedBase("v25_", amounts()),
        shippedBase("v26", journal()),
        // Work cursors of confirmation and annulment, read by the receipt; and the fee calculation's
        // amount rows. Their keys are copied in, never assigned.
        cursor("s21", SchemaCatalog::withoutAutoinc(confirmedTransfers())),
        cursor("s25", amounts()),
        cursor("ListPerSum", amounts()),
        cursor("ListSpis", workingListsView()),
        cursor("ListPer", transfersView()),
        // The printout's copy of ListPer, in number order.
        cursor("ListP", transfersView()),
        cursor("List_v25", receiptAmounts()),
        // The receipt as the layout prints it: its text, unchanged.
        cursor("ToPr", {memo("v26__05")}),
        cursor("ListSum", markedTotals()),
        cursor("ListSum1", listTotals()),
    };
}

} // namespace remit::catalog

namespace remit {

Schema SchemaCatalog::recountCursor()
{
    using namespace catalog;
    Schema s = withoutAutoinc(workingTransfers());
    s.append(text("v21__41", 20));
    s.append(text("v21__42", 20));
    s.append(text("v21__43", 50));
    s.append(text("v21__44", 60));
    for (const char *name : {"v21__50", "v21__51", "v21__52", "v21__53", "v21__54", "v21__55", "v21__56", "v21__57"})
        s.append(money(name));
    return s;
}

Schema SchemaCatalog::confirmedListsCursor()
{
    using namespace catalog;
    Schema s = workingListsView();
    s.append(dateTime("v20__31"));
    return s;
}

} // namespace remit
