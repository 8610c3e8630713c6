#pragma once

#include "core/schema/schema_catalog.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

namespace remit {

// Makes a runnable installation directory from the default installation in install/, or brings an
// existing one up to it without touching what it already holds:
// - the run-time folders and the folders CONFIG.INI names (relative ones only);
// - the files of install/ (CONFIG.INI, USER.INI, pictures, layouts) where the target has none;
// - every base table of the program that the target lacks, through the table engine, with the rows
//   of its seed file and the index tags that v16 defines for it.
// A table, file or setting already there is kept, so a refresh never loses a user's data.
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

private:
    struct SeedRows {
        QList<Record> records;
    };

    void makeFolders();
    void copyFiles(const QString &from, const QString &to);
    QHash<QString, SeedRows> readSeeds(const QList<TableLayout> &tables) const;
    SeedRows readSeed(const TableLayout &table, const QString &path) const;
    void makeTable(const TableLayout &table, const SeedRows *seed);
    void buildTags(const QStringList &tables);

    QString m_source;
    QString m_target;
    QString m_base;
    QDateTime m_now;
    QStringList m_report;
};

} // namespace remit
