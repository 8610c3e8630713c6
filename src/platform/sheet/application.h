#pragma once

#include <QString>

#include <memory>

namespace remit::sheet {

class Workbook;
struct ApplicationData;

// One build's spreadsheet application: what it opens is invisible, and when it goes (or quits)
// every workbook it opened and did not close is closed unsaved, so a failed build leaves nothing
// behind. It runs in the program's one office (Office), started on first use. Macros in the
// files it opens never run, and running or importing macros is not offered.
class Application {
public:
    Application(); // throws SheetError when the office cannot be started
    ~Application();
    Application(const Application &) = delete;
    Application &operator=(const Application &) = delete;

    // A new empty workbook with one sheet.
    Workbook addWorkbook();
    // A new untitled workbook made from a template file (.xls, .xlsx, .ods); the template itself
    // is never written. Throws SheetError when the file cannot be read.
    Workbook addWorkbook(const QString &templatePath);
    // Opens a workbook file itself.
    Workbook open(const QString &path, bool readOnly = false);
    // Closes every workbook of this application unsaved.
    void quit();

private:
    std::shared_ptr<ApplicationData> d;
};

} // namespace remit::sheet
