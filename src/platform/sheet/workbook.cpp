/*
 * Carries out a workbook's operations as UNO calls on the spreadsheet document held in
 * WorkbookData. A Workbook, its copies and the sheets made from it share that one WorkbookData, so
 * closing it through one handle closes it for the others as well. Sheet positions count from 1 in
 * the public methods and from 0 in the office, and the conversion happens here. UNO exceptions
 * leave unoCall as SheetError; a SheetError thrown inside passes through nested calls unchanged,
 * so it names the innermost operation that failed.
 */
#include "platform/sheet/workbook.h"

#include "platform/sheet/sheet_data.h"
#include "platform/sheet/worksheet.h"

#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/sheet/XCalculatable.hpp>
#include <com/sun/star/sheet/XSpreadsheets.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <com/sun/star/util/XProtectable.hpp>

#include <QFile>
#include <QFileInfo>

namespace remit::sheet {

using css::uno::Reference;
using css::uno::UNO_QUERY_THROW;

// Guards work on the document. The flag covers a workbook that was closed, the reference one that
// holds no document at all.
void WorkbookData::requireOpen() const
{
    if (closed || !doc.is())
        throw SheetError(QStringLiteral("workbook: already closed"));
}

// May be called any number of times: an explicit close is followed by another from the destructor,
// which then returns at once.
void WorkbookData::close()
{
    if (closed)
        return;
    // Set before the office is called, so requireOpen refuses further work even if the closing
    // below fails.
    closed = true;
    parserA1.clear();
    parserR1C1.clear();
    try {
        // UNO_QUERY gives an empty reference instead of throwing, so a missing interface, or an
        // empty `doc`, just falls through to the next branch.
        Reference<css::util::XCloseable> closeable(doc, css::uno::UNO_QUERY);
        // The argument true hands over ownership: if some listener vetoes the close, that listener
        // must close the document later.
        if (closeable.is())
            closeable->close(true);
        else if (Reference<css::lang::XComponent> component{doc, css::uno::UNO_QUERY}; component.is())
            component->dispose();
    } catch (const css::uno::Exception &) {
        // A document the office already dropped is closed as far as we care.
    }
    // Outside the try block, so the reference is dropped after a failed close too.
    doc.clear();
}

// Runs when the last shared owner goes. SheetData owns the book as well, so a sheet handle keeps
// the document open after its Workbook is gone.
WorkbookData::~WorkbookData()
{
    close();
}

namespace {

// The sheet collection seen by index (from 0) rather than by name, after the check that the
// workbook is open.
Reference<css::container::XIndexAccess> sheetsOf(const WorkbookData &d)
{
    d.requireOpen();
    return Reference<css::container::XIndexAccess>(d.doc->getSheets(), UNO_QUERY_THROW);
}

// `index` counts from 0. The new sheet data shares ownership of the book; an index out of range
// makes getByIndex throw, which the callers' unoCall reports.
Worksheet makeSheet(const std::shared_ptr<WorkbookData> &book, sal_Int32 index)
{
    auto data = std::make_shared<SheetData>();
    data->book = book;
    data->sheet.set(sheetsOf(*book)->getByIndex(index), UNO_QUERY_THROW);
    return Worksheet(data);
}

// Numbers are added to the wanted name, not to the last attempt: with "Data" and "Data2" taken,
// "Data" becomes "Data3". An empty name starts from "Sheet".
QString uniqueName(const Reference<css::sheet::XSpreadsheets> &sheets, const QString &wanted)
{
    QString name = wanted.isEmpty() ? QStringLiteral("Sheet") : wanted;
    for (int n = 2; sheets->hasByName(toOU(name)); ++n)
        name = (wanted.isEmpty() ? QStringLiteral("Sheet") : wanted) + QString::number(n);
    return name;
}

} // namespace

int Workbook::sheetCount() const
{
    return unoCall("sheetCount", [&] { return int(sheetsOf(*d)->getCount()); });
}

QStringList Workbook::sheetNames() const
{
    return unoCall("sheetNames", [&] {
        QStringList names;
        for (const OUString &n : d->doc->getSheets()->getElementNames())
            names << fromOU(n);
        return names;
    });
}

Worksheet Workbook::sheet(int index) const
{
    return unoCall("sheet", [&] {
        if (index < 1 || index > int(sheetsOf(*d)->getCount()))
            throw SheetError(QStringLiteral("sheet: no sheet %1").arg(index));
        return makeSheet(d, index - 1);
    });
}

// The comparison is exact, including case. The position found counts from 0, which is what
// makeSheet takes.
std::optional<Worksheet> Workbook::sheetNamed(const QString &name) const
{
    return unoCall("sheetNamed", [&]() -> std::optional<Worksheet> {
        const QStringList names = sheetNames();
        const int at = names.indexOf(name);
        if (at < 0)
            return std::nullopt;
        return makeSheet(d, at);
    });
}

Worksheet Workbook::addSheet(const QString &name, int position)
{
    return unoCall("addSheet", [&] {
        auto sheets = d->doc->getSheets();
        const int count = sheetCount();
        // With three sheets, position 2 gives index 1, while 0 or 4 gives index 3, which appends.
        const int at = (position < 1 || position > count) ? count : position - 1;
        const QString unique = uniqueName(sheets, name);
        sheets->insertNewByName(toOU(unique), sal_Int16(at));
        return makeSheet(d, at);
    });
}

Worksheet Workbook::copySheet(const Worksheet &source, const QString &name, int position)
{
    return unoCall("copySheet", [&] {
        auto sheets = d->doc->getSheets();
        const int count = sheetCount();
        const int at = (position < 1 || position > count) ? count : position - 1;
        const QString unique = uniqueName(sheets, name);
        // The source is looked up by its name in this workbook's document. The call returns
        // nothing, so the copy is fetched from the index it was put at.
        sheets->copyByName(toOU(source.name()), toOU(unique), sal_Int16(at));
        return makeSheet(d, at);
    });
}

void Workbook::removeSheet(const Worksheet &sheet)
{
    unoCall("removeSheet", [&] { d->doc->getSheets()->removeByName(toOU(sheet.name())); });
}

void Workbook::setAutoCalculate(bool on)
{
    unoCall("setAutoCalculate", [&] {
        d->requireOpen();
        Reference<css::sheet::XCalculatable>(d->doc, UNO_QUERY_THROW)->enableAutomaticCalculation(on);
    });
}

// Recomputes all formulas, not just those whose inputs changed.
void Workbook::calculate()
{
    unoCall("calculate", [&] {
        d->requireOpen();
        Reference<css::sheet::XCalculatable>(d->doc, UNO_QUERY_THROW)->calculateAll();
    });
}

void Workbook::lockUpdates(bool locked)
{
    unoCall("lockUpdates", [&] {
        d->requireOpen();
        Reference<css::frame::XModel> model(d->doc, UNO_QUERY_THROW);
        // Locks are counted by the office, so each one needs its own unlock. The check keeps a
        // surplus unlock from reaching the office.
        if (locked)
            model->lockControllers();
        else if (model->hasControllersLocked())
            model->unlockControllers();
    });
}

void Workbook::protect(const QString &password)
{
    unoCall("protect", [&] {
        d->requireOpen();
        Reference<css::util::XProtectable>(d->doc, UNO_QUERY_THROW)->protect(toOU(password));
    });
}

bool Workbook::isProtected() const
{
    return unoCall("isProtected", [&] {
        d->requireOpen();
        return bool(Reference<css::util::XProtectable>(d->doc, UNO_QUERY_THROW)->isProtected());
    });
}

// Looks at the text after the last dot, in any case: "report.v2.XLSX" is Xlsx.
FileFormat Workbook::formatOf(const QString &path)
{
    const QString ext = QFileInfo(path).suffix().toLower();
    if (ext == QLatin1String("xlsx"))
        return FileFormat::Xlsx;
    if (ext == QLatin1String("ods"))
        return FileFormat::Ods;
    return FileFormat::Xls;
}

void Workbook::saveAs(const QString &path, FileFormat format)
{
    // The office would create missing folders on its own; a target folder is the caller's to make.
    if (!QFileInfo(QFileInfo(path).absolutePath()).isDir())
        throw SheetError(QStringLiteral("saveAs: no folder %1").arg(QFileInfo(path).absolutePath()));
    unoCall("saveAs", [&] {
        d->requireOpen();
        // These are the office's own names for its export filters. The `format` argument decides,
        // not the extension of `path`.
        const char *filter = format == FileFormat::Xlsx ? "Calc MS Excel 2007 XML"
            : format == FileFormat::Ods                 ? "calc8"
                                                        : "MS Excel 97";
        css::beans::PropertyValue args[2];
        args[0].Name = "FilterName";
        args[0].Value <<= OUString::createFromAscii(filter);
        args[1].Name = "Overwrite";
        args[1].Value <<= true;
        Reference<css::frame::XStorable> storable(d->doc, UNO_QUERY_THROW);
        // storeToURL writes a copy and leaves the open document tied to the location it had
        // before.
        storable->storeToURL(fileUrl(path), css::uno::Sequence<css::beans::PropertyValue>(args, 2));
    });
    // Catches a store that returned without an exception yet left no file.
    if (!QFileInfo(path).isFile())
        throw SheetError(QStringLiteral("saveAs: %1 was not written").arg(path));
}

void Workbook::close()
{
    d->close();
}

// Answers from the state held in this process, without a call to the office.
bool Workbook::isOpen() const
{
    return !d->closed && d->doc.is();
}

} // namespace remit::sheet
