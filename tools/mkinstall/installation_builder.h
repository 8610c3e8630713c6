#pragma once

#include "core/schema/schema_catalog.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <utility>

namespace remit {

// Makes a runnable installation directory from the default installation in install/, or brings an
// existing one up to it without touching what it already holds:
// - the run-time folders and the folders CONFIG.INI names (relative ones only);
// - the files of install/ (CONFIG.INI, USER.INI, pictures, layouts) where the target has none;
// - every base table of the program that the target lacks, through the table engine, with the rows
//   of its seed file and the index tags that v16 defines for it.
// A table, file or setting already there is kept, so a refresh never loses a user's data.
//
// An interruption at any point (kill -9, a full disk) leaves nothing half made in place: each file
// and each table with its rows and tags is made in a work folder (.mkinstall, beside where it
// goes) and renamed in whole, the table's .dbf last, so a table is there only once it is complete.
// Running again clears the work folders and makes what is still missing.
//
// BASE is shared by the operators' group: a BASE folder made here gets mode 2770 (the group of the
// folder goes to every file made in it), and each table made here mode 0660. Nobody outside the
// group reads the tables, whose one secret is the users' password verifiers.
class InstallationBuilder {
public:
    InstallationBuilder(const QString &source, const QString &target, const QDateTime &now);

    // Throws std::runtime_error with a message for the user. Every seed file is checked against
    // the table layouts before the first table is made, so bad seed data leaves nothing half built.
    void run();
    // What was done, one line per folder, file and table.
    const QStringList &report() const { return m_report; }
    // The installation's base directory, native, once run() has made it.
    const QString &basePath() const { return m_base; }

    // For the test that interrupts the installer: the process kills itself with SIGKILL on
    // reaching step `step` (counted from 1; 0 never), as kill -9 would.
    void stopAtStep(int step) { m_stopAt = step; }

private:
    struct SeedRows {
        QList<Record> records;
    };
    // The tags of one table in the order v16 lists them: name and key expression.
    using TagList = QList<std::pair<QString, QString>>;

    void makeFolders();
    void copyFiles(const QString &from, const QString &to);
    QHash<QString, SeedRows> readSeeds(const QList<TableLayout> &tables) const;
    SeedRows readSeed(const TableLayout &table, const QString &path) const;
    QHash<QString, TagList> tagDefinitions(const QList<TableLayout> &tables,
                                           const QHash<QString, SeedRows> &seeds) const;
    void makeTable(const TableLayout &table, const SeedRows *seed, const TagList &tags);
    // The work folder below `dir`, empty and made anew on first use in this run.
    QString workFolder(const QString &dir);
    void step();

    QString m_source;
    QString m_target;
    QString m_base;
    QDateTime m_now;
    QStringList m_report;
    QStringList m_workFolders;
    int m_step = 0;
    int m_stopAt = 0;
};

} // namespace remit
