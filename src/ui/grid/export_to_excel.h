#pragma once

#include "platform/xbase/value.h"

#include <QString>

#include <functional>
#include <vector>

namespace remit {

class DataSession;
class Prompter;
class smart_grid;

// Writes the rows of a grid, or of an open cursor, into a new workbook ("Лист1": the title in A1,
// the header row in row 3, one row per record from row 5, the running number in column A) and
// saves it under a name the user picks. Every list window carries one as `ToExcel`.
class export_to_excel {
public:
    // What to export: a grid, the alias of an open cursor, or (neither) the selected work area.
    struct Source {
        smart_grid *grid = nullptr;
        Value alias; // a text names an alias; anything else does not
    };

    export_to_excel(DataSession &session, Prompter &prompter);

    // The platform's save-file dialog: prompt, suggested name, extension; empty when cancelled.
    std::function<QString(const QString &prompt, const QString &name, const QString &extension)> PutFile;

    // False when the export stops early (no source, no file chosen, no spreadsheet application),
    // true when the workbook is saved. Errors of the spreadsheet after it started are thrown
    // (remit::sheet::SheetError) for the global error handler.
    bool Export(const Source &loSource, const Value &lcCaption, const Value &lnModeView,
                const std::vector<Value> &laCaption = {});

    // The file name suggested for a caption.
    static QString suggestedFileName(const QString &caption);

private:
    DataSession &m_session;
    Prompter &m_prompter;
};

} // namespace remit
