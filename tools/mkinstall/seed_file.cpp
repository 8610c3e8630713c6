/*
 * Turns CSV text into one list of column names and rows of that same width. Reading a file only
 * decodes it and hands the text on to the parser, which walks it once, character by character,
 * with a few flags for its place in a cell or record. The first record then becomes the columns,
 * and the others are checked against it. Malformed text ends in an exception naming the path and a
 * line, so a caller gets a whole result or none.
 */
#include "seed_file.h"

#include <QFile>

#include <stdexcept>

namespace remit {

namespace {

[[noreturn]] void fail(const QString &path, int line, const QString &what)
{
    throw std::runtime_error(QStringLiteral("%1:%2: %3").arg(path).arg(line).arg(what).toStdString());
}

} // namespace

SeedFile SeedFile::read(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("%1: %2").arg(path, file.errorString()).toStdString());
    QString text = QString::fromUtf8(file.readAll());
    // Editors on other systems like to start UTF-8 with a byte-order mark; it is no part of a name.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return parse(text, path);
}

SeedFile SeedFile::parse(const QString &text, const QString &path)
{
    SeedFile seed;
    seed.path = path;
    QList<QStringList> records;
    QList<int> starts;
    QStringList record;
    QString cell;
    bool quoted = false;     // inside a quoted cell
    bool afterQuote = false; // a quoted cell has closed; only a separator may follow
    // Tells a blank line from a record: a blank line is skipped, while a line holding just `""` is
    // a record with one empty cell.
    bool anything = false;   // the current record has begun
    int line = 1, start = 1;

    auto endCell = [&] {
        record.append(cell);
        cell.clear();
        afterQuote = false;
    };
    auto endRecord = [&] {
        if (anything) {
            endCell();
            records.append(record);
            starts.append(start);
        }
        record.clear();
        anything = false;
    };

    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == QLatin1Char('"')) {
                // A doubled quote stands for one and the cell goes on, so `"a ""b"""` gives `a
                // "b"`. The second of the pair is stepped over, or it would close the cell.
                if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                    cell += c;
                    ++i;
                } else {
                    quoted = false;
                    afterQuote = true;
                }
            } else {
                // Breaks inside a cell count too, or later messages would name too low a line;
                // `start` stays on the record's first line.
                if (c == QLatin1Char('\n'))
                    ++line;
                cell += c;
            }
            continue;
        }
        // Lets CRLF end a line as LF does. Inside quotes the branch above keeps the character.
        if (c == QLatin1Char('\r'))
            continue;
        if (c == QLatin1Char('\n')) {
            endRecord();
            start = ++line;
            continue;
        }
        anything = true;
        if (c == QLatin1Char(',')) {
            // The cell after the last comma is ended by endRecord, so `a,` gives two cells, the
            // second empty.
            endCell();
        } else if (afterQuote) {
            fail(path, line, QStringLiteral("text after a closing quote"));
        } else if (c == QLatin1Char('"') && cell.isEmpty()) {
            quoted = true;
        } else if (c == QLatin1Char('"')) {
            fail(path, line, QStringLiteral("a quote inside an unquoted cell"));
        } else {
            cell += c;
        }
    }
    if (quoted)
        fail(path, line, QStringLiteral("a quoted cell does not end"));
    // Takes in a last line without a line break; after a final break nothing has begun, and this
    // adds nothing.
    endRecord();

    if (records.isEmpty())
        fail(path, 1, QStringLiteral("no line naming the fields"));
    seed.columns = records.takeFirst();
    // Keeps `starts` in step with `records`, so that both use the same index below.
    starts.removeFirst();
    for (int i = 0; i < records.size(); ++i) {
        if (records[i].size() != seed.columns.size())
            fail(path, starts[i],
                 QStringLiteral("%1 cells where the first line names %2")
                     .arg(records[i].size())
                     .arg(seed.columns.size()));
    }
    seed.rows = records;
    seed.lines = starts;
    return seed;
}

} // namespace remit
