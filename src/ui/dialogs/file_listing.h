#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>

namespace remit {

// One file of a directory listing, as the multi-file picker lists it.
struct ListedFile {
    QString name;
    qint64 bytes = 0;
    QDate date;
    QTime time;
    QString attributes; // "A", or "RA" for a file the program may not write
    QString dir;        // the native directory, ending in a separator
    QString path() const { return dir + name; }
};

// The directory and mask rules of the multi-file picker, and its sizes and texts.
namespace file_listing {

// The pieces of a directory text, split at ";", "," and blanks, empty ones dropped.
QStringList splitDirectories(const QString &text);
// The masks of a mask text, split at commas, trimmed, empty ones dropped.
QStringList splitMasks(const QString &text);
// The directory text the picker lists: `wanted` when it names an existing directory as a whole,
// or when one of its pieces does (then unchanged, missing pieces and all); else `currentDir`.
// Relative paths are taken from `baseDir`; names are found whatever their case.
QString chooseDirectories(const QString &wanted, const QString &currentDir, const QString &baseDir);
// The existing directory a piece names, native and ending in "/"; empty when there is none.
QString resolveDirectory(const QString &piece, const QString &baseDir);
// A mask as the desktop's file masks work: "*" any run, "?" one character, letter case ignored;
// "*.*" matches every name, with an extension or without.
bool maskMatches(const QString &mask, const QString &name);
// Every mask in turn, and within it every directory in turn: the ordinary files that match (no
// hidden files, no folders, no devices), by name within a directory. A name met again (letter case
// ignored) is skipped: the first one found, with its directory, stays.
QList<ListedFile> list(const QString &directories, const QString &masks, const QString &baseDir);

// Megabytes of 1 024 000 bytes, rounded to 3 decimals; a file that rounds to 0 counts 0.001.
double megabytes(qint64 bytes);
// A size in megabytes, 3 decimals, right-aligned in 10 characters.
QString sizeText(double megabytes);
// "     1.500 МБт в 2 файлах": the total line under the chosen files.
QString totalLine(double megabytes, int count);
// "Выберите файлы", with the limit when there is one.
QString caption(double maxSize);
// A limit as a plain decimal number: 1, 2.5.
QString limitText(double maxSize);
// Whether the file's extension, upper-cased, is one of the comma-separated `validExt`.
bool isViewable(const QString &fileName, const QString &validExt);

} // namespace file_listing

} // namespace remit
