#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace remit::sheet {

class Worksheet;
struct WorkbookData;

enum class FileFormat {
    Xls,  // Excel 97-2003
    Xlsx, // Excel 2007 and later
    Ods,
};

class Workbook {
public:
    explicit Workbook(std::shared_ptr<WorkbookData> data) : d(std::move(data)) {}

    int sheetCount() const;
    QStringList sheetNames() const;
    // Sheets by position, counted from 1, or by name.
    Worksheet sheet(int index) const;
    std::optional<Worksheet> sheetNamed(const QString &name) const;
    // A new empty sheet at `position` (from 1; 0 or past the end appends).
    Worksheet addSheet(const QString &name, int position = 0);
    // A copy of `source` (contents, formats, merges, comments, drawings) at `position`.
    Worksheet copySheet(const Worksheet &source, const QString &name, int position);
    void removeSheet(const Worksheet &sheet);

    // Formulas are recomputed as cells change while this is on; off, nothing is recomputed until
    // calculate() or until it is switched on again.
    void setAutoCalculate(bool on);
    void calculate();
    // While locked the office repaints and reformats nothing; builds lock around bulk work.
    void lockUpdates(bool locked);

    // Protects the structure (no sheet added, removed or renamed); empty password for none.
    void protect(const QString &password);
    bool isProtected() const;

    // Writes the workbook to `path`; an existing file is replaced. Throws SheetError.
    void saveAs(const QString &path, FileFormat format);
    // The format a file name's extension stands for (.xls, .xlsx, .ods); Xls otherwise.
    static FileFormat formatOf(const QString &path);
    void close();
    bool isOpen() const;

private:
    friend class Worksheet;
    std::shared_ptr<WorkbookData> d;
};

} // namespace remit::sheet
