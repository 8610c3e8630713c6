#pragma once

#include "ui/dialogs/file_listing.h"

#include <QString>
#include <QStringList>

namespace remit {

class DataSession;
class Schema;
class WorkArea;

// The chosen files of the multi-file picker: rows of the cursor `user_files` (f_name, f_path,
// f_size in megabytes, f_date) in the caller's data session, ordered by the upper-cased name
// (tag k1). Names and directories are kept whole: the fields are as wide as a character field
// goes, and a file whose name or directory is longer still is refused, never stored cut.
class FileChoice {
public:
    static const QString kAlias;
    static constexpr int kNameWidth = 254;
    static constexpr int kPathWidth = 254;
    static Schema schema();
    // The open cursor `user_files` of the session (given its tag k1 when it lacks one), or a new
    // empty one.
    static WorkArea &open(DataSession &session);

    explicit FileChoice(WorkArea &area) : m_area(area) {}
    WorkArea &area() const { return m_area; }

    struct AddResult {
        int added = 0;
        int overLimit = 0; // refused by the size limit
        int tooLong = 0;   // refused because the name or directory does not fit
    };
    // Adds the files in order, skipping those already chosen (the whole name, letter case ignored,
    // in whatever directory). With a limit above 0 a file that would take the total past it is
    // refused and the next one tried, so a smaller file can still go in.
    AddResult add(const QList<ListedFile> &files, double maxSize);
    // Deletes the rows of these names (whole names, letter case ignored).
    void remove(const QStringList &names);

    // The record of a chosen name, 0 when it is not chosen.
    qint64 find(const QString &name) const;
    bool contains(const QString &name) const { return find(name) != 0; }
    double total() const;
    int count() const;
    // Directory and name of every chosen file in the cursor's order, joined by commas.
    QString chosenList() const;

    // The texts the picker shows about a choice.
    static QString overLimitMessage(double maxSize, int skipped);
    static QString tooLongMessage(int skipped);
    static QString removeQuestion(int count);

private:
    WorkArea &m_area;
};

} // namespace remit
