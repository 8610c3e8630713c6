// A report layout file of REPORTS\ (administrators edit them by hand and copy them between
// installations), read as the report engine reads it before a run. Anything that is not a layout
// is XbaseError; a layout that reads must keep the bounds the format gives.

#include "fuzz_support.h"

#include "platform/report/report_layout.h"
#include "platform/xbase/xbase_error.h"

using namespace remit;

namespace {

constexpr double kLongest = 10000; // millimetres, for bands and elements

bool inBounds(double length)
{
    return length >= 0 && length <= kLongest;
}

void checkBand(const ReportBand &band)
{
    if (!inBounds(band.height))
        fuzz::fault("a layout read with a band height out of bounds");
    for (const ReportElement &e : band.elements)
        if (!inBounds(e.x) || !inBounds(e.y) || !inBounds(e.width) || !inBounds(e.height))
            fuzz::fault("a layout read with an element placed out of bounds");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ReportLayout layout;
    try {
        layout = ReportLayout::fromJson(fuzz::bytes(data, size), QStringLiteral("fuzz.json"));
    } catch (const XbaseError &) {
        return 0;
    }
    for (const ReportBand &band : layout.bands)
        checkBand(band);
    for (const ReportGroup &group : layout.groups) {
        checkBand(group.header);
        checkBand(group.footer);
    }
    for (BandKind kind :
         {BandKind::Title, BandKind::PageHeader, BandKind::Detail, BandKind::Summary, BandKind::PageFooter})
        layout.band(kind);
    layout.page.orientedSize();
    return 0;
}
