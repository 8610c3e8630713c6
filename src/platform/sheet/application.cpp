/*
 * Opens spreadsheet documents through the office's component loader and remembers them so that
 * they can be closed together. The public methods turn a path into a URL and flags for load(),
 * which stores the document in a WorkbookData and adds that to the application's list. The list
 * holds weak references and keeps no workbook alive, whereas each WorkbookData shares ownership of
 * the ApplicationData. quit() closes the workbooks that still exist, and the destructor relies on
 * it.
 */
#include "platform/sheet/application.h"

#include "platform/sheet/office.h"
#include "platform/sheet/sheet_data.h"
#include "platform/sheet/workbook.h"

#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/document/MacroExecMode.hpp>
#include <com/sun/star/document/UpdateDocMode.hpp>
#include <com/sun/star/frame/XComponentLoader.hpp>

#include <QFileInfo>

namespace remit::sheet {

namespace {

css::beans::PropertyValue prop(const char *name, const css::uno::Any &value)
{
    css::beans::PropertyValue p;
    p.Name = OUString::createFromAscii(name);
    p.Value = value;
    return p;
}

// `what` serves only the error messages. The workbook joins app->books as the last step, so a load
// that throws leaves no entry behind.
std::shared_ptr<WorkbookData> load(const std::shared_ptr<ApplicationData> &app, const OUString &url, bool asTemplate,
                                   bool readOnly, const QString &what)
{
    std::vector<css::beans::PropertyValue> args = {
        prop("Hidden", css::uno::Any(true)),
        // Templates and workbooks come from files; nothing in them runs.
        prop("MacroExecutionMode", css::uno::Any(css::document::MacroExecMode::NEVER_EXECUTE)),
        prop("UpdateDocMode", css::uno::Any(css::document::UpdateDocMode::NO_UPDATE)),
    };
    if (asTemplate)
        args.push_back(prop("AsTemplate", css::uno::Any(true)));
    if (readOnly)
        args.push_back(prop("ReadOnly", css::uno::Any(true)));
    auto data = std::make_shared<WorkbookData>();
    data->app = app;
    data->doc = unoCall("open workbook", [&] {
        css::uno::Reference<css::frame::XComponentLoader> loader(app->office->desktop, css::uno::UNO_QUERY_THROW);
        auto component = loader->loadComponentFromURL(
            url, OUString("_blank"), 0,
            css::uno::Sequence<css::beans::PropertyValue>(args.data(), sal_Int32(args.size())));
        css::uno::Reference<css::sheet::XSpreadsheetDocument> doc(component, css::uno::UNO_QUERY);
        // The loader can also open other kinds of document, such as a text. One without the
        // spreadsheet interface is disposed here, because it is hidden and no workbook would own
        // it.
        if (!doc.is()) {
            if (css::uno::Reference<css::lang::XComponent> other{component, css::uno::UNO_QUERY}; other.is())
                other->dispose();
            throw SheetError(QStringLiteral("open workbook: %1 is not a spreadsheet").arg(what));
        }
        return doc;
    });
    if (!data->doc.is())
        throw SheetError(QStringLiteral("open workbook: cannot open %1").arg(what));
    app->books.push_back(data);
    return data;
}

} // namespace

Application::Application() : d(std::make_shared<ApplicationData>())
{
    // The connection is shared by the whole program and only pointed to here, so quit() closes
    // workbooks but leaves the office running.
    d->office = &Office::instance().connection();
}

Application::~Application()
{
    try {
        quit();
    } catch (...) {
        // Closing after a failure must not raise a second one.
    }
}

Workbook Application::addWorkbook()
{
    // This URL asks the loader for an empty spreadsheet instead of a file.
    return Workbook(load(d, OUString("private:factory/scalc"), false, false, QStringLiteral("a new workbook")));
}

Workbook Application::addWorkbook(const QString &templatePath)
{
    // Checking first gives an error that names the path; a directory is turned away as well.
    if (!QFileInfo(templatePath).isFile())
        throw SheetError(QStringLiteral("open workbook: no file %1").arg(templatePath));
    return Workbook(load(d, fileUrl(templatePath), true, false, templatePath));
}

Workbook Application::open(const QString &path, bool readOnly)
{
    if (!QFileInfo(path).isFile())
        throw SheetError(QStringLiteral("open workbook: no file %1").arg(path));
    return Workbook(load(d, fileUrl(path), false, readOnly, path));
}

void Application::quit()
{
    for (auto &weak : d->books) {
        // A workbook already destroyed no longer locks and is skipped.
        if (auto book = weak.lock())
            book->close();
    }
    d->books.clear();
}

} // namespace remit::sheet
