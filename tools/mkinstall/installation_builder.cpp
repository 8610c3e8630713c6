#include "installation_builder.h"

#include "seed_file.h"
#include "seed_value.h"

#include "platform/os/ini_file.h"
#include "platform/os/paths.h"
#include "platform/xbase/index_key.h"
#include "platform/xbase/table/table.h"
#include "platform/xbase/xbase_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <sys/stat.h>

namespace remit {

namespace {

[[noreturn]] void fail(const QString &what)
{
    throw std::runtime_error(what.toStdString());
}

// A folder CONFIG.INI names relative to the program directory; absolute ones, other drives and
// network shares belong to the administrator.
bool isLocalFolder(const QString &path)
{
    return !path.isEmpty() && !path.contains(QLatin1Char(':')) && !path.startsWith(QLatin1Char('\\'))
        && !path.startsWith(QLatin1Char('/'));
}

// The folders of the settings that name folders. The import key may list several.
QStringList configuredFolders(const IniFile &ini)
{
    QStringList folders;
    static const QRegularExpression separators(QStringLiteral("[;,\\s]+"));
    folders += ini.value(QStringLiteral("Options"), QStringLiteral("PathImport")).split(separators, Qt::SkipEmptyParts);
    const std::pair<const char *, const char *> keys[] = {
        {"Options", "PathExport"}, {"Station", "PathInOut"},   {"Station", "PathKey"}, {"Station", "ClientPathOut"},
        {"SHM", "Path"},           {"Database", "ArchOutDir"}, {"Bank", "PathImport"},
    };
    for (const auto &[section, key] : keys)
        folders << ini.value(QString::fromLatin1(section), QString::fromLatin1(key));
    return folders;
}

// The key of an index tag from its stored expression: a field by name, or the deletion mark, which
// the table hands its key functions after the row's values.
KeyFunction bindKey(const QString &expression, const Schema &schema)
{
    const QString e = expression.trimmed();
    if (e.compare(QLatin1String("DELETED()"), Qt::CaseInsensitive) == 0) {
        const int mark = schema.count();
        return [mark](const Record &r) { return encodeKey(r.value(mark)); };
    }
    return fieldKeyBinder(e, schema, "windows-1251");
}

// The path of the entry of `dir` called `name` whatever the case of its letters, or empty.
QString entryPath(const QString &dir, const QString &name)
{
    const QString found = Paths::findEntry(dir, name);
    return found.isEmpty() ? QString() : dir + QLatin1Char('/') + found;
}

// Why a file or folder could not be made, in words that point at the fix.
QString causeOf(int error)
{
    if (error == EROFS)
        return QStringLiteral("the file system is read-only");
    if (error == EACCES || error == EPERM)
        return QStringLiteral("read-only for this user (%1)").arg(QString::fromLocal8Bit(std::strerror(error)));
    return QString::fromLocal8Bit(std::strerror(error));
}

// Makes the folder and its missing parents, naming the cause when one cannot be made.
void makePath(const QString &path)
{
    const QString clean = QDir::cleanPath(path);
    if (QFileInfo(clean).isDir())
        return;
    const QString parent = QFileInfo(clean).absolutePath();
    if (parent != clean)
        makePath(parent);
    if (::mkdir(QFile::encodeName(clean).constData(), 0777) != 0 && errno != EEXIST)
        fail(QStringLiteral("cannot create %1: %2").arg(clean, causeOf(errno)));
}

// Puts a file made aside in place of `to`, whole.
void renameInto(const QString &from, const QString &to)
{
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        fail(QStringLiteral("cannot put %1 in place: %2").arg(to, causeOf(errno)));
}

const QString kWorkFolder = QStringLiteral(".mkinstall");
const char *const kTableFiles[] = {".fpt", ".cdx"}; // beside the .dbf, which goes in last

} // namespace

InstallationBuilder::InstallationBuilder(const QString &source, const QString &target, const QDateTime &now)
    : m_source(QDir(source).absolutePath()), m_target(QDir(target).absolutePath()), m_now(now)
{}

void InstallationBuilder::run()
{
    if (!QFileInfo(m_source + QStringLiteral("/seed")).isDir())
        fail(QStringLiteral("%1 holds no seed folder: not a default installation").arg(m_source));
    const QList<TableLayout> tables = SchemaCatalog::shippedTables();
    const QHash<QString, SeedRows> seeds = readSeeds(tables);

    makeFolders();
    std::optional<QHash<QString, TagList>> tags;
    for (const TableLayout &t : tables) {
        // A table whose .dbf is in place is complete: made whole by an earlier run, or the users'.
        if (!entryPath(m_base, t.name + QStringLiteral(".dbf")).isEmpty()) {
            m_report << QStringLiteral("table %1: kept as it is").arg(t.name);
            continue;
        }
        if (!tags)
            tags = tagDefinitions(tables, seeds);
        const auto seed = seeds.constFind(t.name);
        makeTable(t, seed == seeds.constEnd() ? nullptr : &seed.value(), tags->value(t.name.toLower()));
    }
    // Also what an interrupted run left.
    for (const QString &dir : {m_target, m_base})
        QDir(dir + u'/' + kWorkFolder).removeRecursively();
}

QString InstallationBuilder::workFolder(const QString &dir)
{
    const QString work = dir + u'/' + kWorkFolder;
    if (!m_workFolders.contains(work)) {
        QDir(work).removeRecursively(); // what an interrupted run left
        makePath(work);
        m_workFolders << work;
    }
    return work;
}

void InstallationBuilder::step()
{
    if (++m_step == m_stopAt)
        ::raise(SIGKILL);
}

void InstallationBuilder::makeFolders()
{
    makePath(m_target);
    copyFiles(m_source, m_target);

    const QString config = entryPath(m_target, QStringLiteral("CONFIG.INI"));
    const IniFile ini(config.isEmpty() ? m_target + QStringLiteral("/CONFIG.INI") : config);
    QString base = ini.value(QStringLiteral("Options"), QStringLiteral("BasePath"));
    if (base.isEmpty())
        base = QStringLiteral("BASE\\");
    Paths paths(m_target);
    paths.setBasePath(base);
    m_base = paths.base();

    QStringList folders = {QStringLiteral("DATA"), QStringLiteral("LOG"), QStringLiteral("TEMP"),
                           QStringLiteral("REPORTS"), QStringLiteral("BITMAPS")};
    for (const QString &f : configuredFolders(ini)) {
        if (isLocalFolder(f))
            folders << f;
    }
    if (!QFileInfo(m_base).isDir()) {
        // Shared by the operators' group, and by nobody else; the group goes on to the files. Made
        // aside and renamed in with its mode, so that it is never there without it.
        const QFileInfo base(m_base);
        const QString aside = base.absolutePath() + u'/' + kWorkFolder + u'-' + base.fileName();
        QDir(aside).removeRecursively();
        makePath(aside);
        if (::chmod(QFile::encodeName(aside).constData(), 02770) != 0)
            fail(QStringLiteral("cannot set the mode of %1: %2").arg(aside, causeOf(errno)));
        renameInto(aside, m_base);
        m_report << QStringLiteral("folder %1").arg(QDir(m_target).relativeFilePath(m_base));
        step();
    }
    for (const QString &f : folders) {
        const QString path = paths.native(f);
        if (!QFileInfo(path).isDir()) {
            makePath(path);
            m_report << QStringLiteral("folder %1").arg(QDir(m_target).relativeFilePath(path));
            step();
        }
    }
}

void InstallationBuilder::copyFiles(const QString &from, const QString &to)
{
    const bool top = from == m_source;
    const QDir dir(from);
    for (const QFileInfo &entry : dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        // The seed rows go into tables, not into the installation; dot files, notes and the scripts
        // that draw pictures belong to the source tree.
        const QString name = entry.fileName();
        if ((top && name == QLatin1String("seed")) || name.startsWith(QLatin1Char('.'))
            || name.endsWith(QLatin1String(".py")) || name.startsWith(QLatin1String("README")))
            continue;
        const QString existing = entryPath(to, entry.fileName());
        const QString dest = existing.isEmpty() ? to + QLatin1Char('/') + entry.fileName() : existing;
        if (entry.isDir()) {
            makePath(dest);
            copyFiles(entry.absoluteFilePath(), dest);
        } else if (existing.isEmpty()) {
            // Copied aside and renamed in: a file is there whole or not at all.
            const QString aside = workFolder(m_target) + u'/' + entry.fileName();
            QFile copy(entry.absoluteFilePath());
            if (!copy.copy(aside))
                fail(QStringLiteral("cannot copy %1 to %2: %3")
                         .arg(entry.absoluteFilePath(), aside, copy.errorString()));
            // The program writes its settings back; a copy of a read-only checkout must stay writable.
            QFile::setPermissions(aside, QFile::permissions(aside) | QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            renameInto(aside, dest);
            m_report << QStringLiteral("file %1").arg(QDir(m_target).relativeFilePath(dest));
            step();
        }
    }
}

QHash<QString, InstallationBuilder::SeedRows> InstallationBuilder::readSeeds(const QList<TableLayout> &tables) const
{
    const QDir seedDir(m_source + QStringLiteral("/seed"));
    QHash<QString, SeedRows> seeds;
    for (const QString &file : seedDir.entryList({QStringLiteral("*.csv")}, QDir::Files, QDir::Name)) {
        const QString name = QFileInfo(file).completeBaseName();
        auto t = std::find_if(tables.begin(), tables.end(), [&](const TableLayout &l) { return l.name == name; });
        if (t == tables.end())
            fail(QStringLiteral("%1: no table of the installation is called %2").arg(seedDir.filePath(file), name));
        seeds.insert(t->name, readSeed(*t, seedDir.filePath(file)));
    }
    return seeds;
}

InstallationBuilder::SeedRows InstallationBuilder::readSeed(const TableLayout &table, const QString &path) const
{
    const SeedFile file = SeedFile::read(path);
    const Schema &schema = table.schema;
    QList<int> columnOf(schema.count(), -1);
    for (int c = 0; c < file.columns.size(); ++c) {
        const int f = schema.indexOf(file.columns[c]);
        if (f < 0)
            fail(QStringLiteral("%1:1: %2 has no field %3").arg(path, table.name, file.columns[c]));
        if (columnOf[f] >= 0)
            fail(QStringLiteral("%1:1: field %2 named twice").arg(path, file.columns[c]));
        columnOf[f] = c;
    }

    SeedRows seed;
    for (int r = 0; r < file.rows.size(); ++r) {
        Record record;
        try {
            for (int f = 0; f < schema.count(); ++f) {
                const Field &field = schema.at(f);
                const QString cell = columnOf[f] >= 0 ? file.rows[r].at(columnOf[f]) : QString();
                if (field.isAutoinc() && columnOf[f] >= 0 && cell.trimmed() != QString::number(field.autoincNext + r))
                    fail(QStringLiteral("%1 is %2 where the table numbers this row %3")
                             .arg(field.name, cell)
                             .arg(field.autoincNext + r));
                // A key the table assigns is left to the table.
                record.append(field.isAutoinc() ? Value::null(Value::Type::Number) : seedValue(field, cell, m_now));
            }
        } catch (const std::exception &e) {
            fail(QStringLiteral("%1:%2: %3").arg(path).arg(file.lines[r]).arg(QString::fromStdString(e.what())));
        }
        seed.records.append(record);
    }
    return seed;
}

QHash<QString, InstallationBuilder::TagList>
InstallationBuilder::tagDefinitions(const QList<TableLayout> &tables, const QHash<QString, SeedRows> &seeds) const
{
    // From the v16 in place, which the administrator may have changed; from its seed rows when it
    // is still to be made. Keyed by the table's name in lower case.
    QHash<QString, TagList> wanted;
    const auto add = [&](const QString &table, const QString &tag, const QString &key) {
        wanted[table.trimmed().toLower()].append({tag.trimmed(), key.trimmed()});
    };
    const QString definitions = entryPath(m_base, QStringLiteral("v16.dbf"));
    if (!definitions.isEmpty()) {
        try {
            TableOptions shared;
            shared.mode = OpenMode::Shared;
            auto v16 = Table::open(definitions, shared);
            const Schema &s = v16->schema();
            const int tableField = s.indexOf(QStringLiteral("v16__02")),
                      tagField = s.indexOf(QStringLiteral("v16__03")), keyField = s.indexOf(QStringLiteral("v16__04"));
            for (qint64 r = 1; r <= v16->recordCount(); ++r) {
                if (!v16->isDeleted(r))
                    add(v16->value(r, tableField).text(), v16->value(r, tagField).text(),
                        v16->value(r, keyField).text());
            }
        } catch (const XbaseError &e) {
            fail(QStringLiteral("%1: %2").arg(definitions, e.message()));
        }
        return wanted;
    }
    const auto layout =
        std::find_if(tables.begin(), tables.end(), [](const TableLayout &l) { return l.name == QLatin1String("v16"); });
    const auto seed = seeds.constFind(QStringLiteral("v16"));
    if (layout == tables.end() || seed == seeds.constEnd())
        fail(QStringLiteral("%1 has no v16.dbf with the index definitions").arg(m_base));
    const Schema &s = layout->schema;
    const int tableField = s.indexOf(QStringLiteral("v16__02")), tagField = s.indexOf(QStringLiteral("v16__03")),
              keyField = s.indexOf(QStringLiteral("v16__04"));
    for (const Record &r : seed->records)
        add(r.at(tableField).text(), r.at(tagField).text(), r.at(keyField).text());
    return wanted;
}

void InstallationBuilder::makeTable(const TableLayout &table, const SeedRows *seed, const TagList &tags)
{
    const QString work = workFolder(m_base);
    const QString aside = work + u'/' + table.name + QStringLiteral(".dbf");
    const int rows = seed ? int(seed->records.size()) : 0;
    QStringList tagNames;
    try {
        auto t = Table::create(aside, table.schema);
        for (int r = 0; r < rows; ++r) {
            const qint64 recno = t->append(seed->records[r]);
            for (int f = 0; f < table.schema.count(); ++f) {
                const Field &field = table.schema.at(f);
                if (field.isAutoinc() && t->value(recno, f).number() != double(field.autoincNext + r))
                    fail(QStringLiteral("%1: row %2 got %3 = %4")
                             .arg(table.name)
                             .arg(r + 1)
                             .arg(field.name, t->value(recno, f).debugString()));
            }
        }
        for (const auto &[tag, expression] : tags) {
            KeyFunction key = bindKey(expression, t->schema());
            if (!key)
                fail(QStringLiteral("%1: the key %2 of tag %3 is not a field of the table")
                         .arg(table.name, expression, tag));
            t->addTag(tag, expression, key);
        }
        tagNames = t->tagNames();
    } catch (const XbaseError &e) {
        fail(QStringLiteral("%1: %2").arg(aside, e.message()));
    }

    // In place, the .dbf last: until it is there the table counts as missing, and files of that
    // name left by an interrupted run are replaced or removed.
    QStringList files;
    for (const char *ext : kTableFiles) {
        const QString name = table.name + QString::fromLatin1(ext);
        const QString stray = entryPath(m_base, name);
        const bool made = QFileInfo::exists(work + u'/' + name);
        if (!stray.isEmpty() && (!made || stray != m_base + u'/' + name) && !QFile::remove(stray))
            fail(QStringLiteral("cannot remove %1").arg(stray));
        if (made)
            files << name;
    }
    files << table.name + QStringLiteral(".dbf");
    step();
    for (int i = 0; i < files.size(); ++i) {
        const QString from = work + u'/' + files[i];
        if (::chmod(QFile::encodeName(from).constData(), 0660) != 0)
            fail(QStringLiteral("cannot set the mode of %1: %2").arg(from, causeOf(errno)));
        renameInto(from, m_base + u'/' + files[i]);
        if (i + 1 < files.size())
            step();
    }
    m_report << QStringLiteral("table %1: %2 rows").arg(table.name).arg(rows);
    if (!tagNames.isEmpty())
        m_report << QStringLiteral("table %1: tags %2").arg(table.name, tagNames.join(QLatin1Char(' ')));
    step();
}

} // namespace remit
