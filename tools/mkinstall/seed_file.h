#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace remit {

// One seed file of install/seed: the field names of its first line and the cells of every other
// line, as written. CSV the usual way: comma-separated, a cell in double quotes may hold commas,
// line breaks and doubled quotes.
struct SeedFile {
    QString path;
    QStringList columns;
    QList<QStringList> rows;
    QList<int> lines; // the line each row starts on, for messages

    // Throws std::runtime_error naming the file and line when the text is not well-formed CSV or a
    // row has another number of cells than the first line.
    static SeedFile read(const QString &path);
    static SeedFile parse(const QString &text, const QString &path);
};

} // namespace remit
