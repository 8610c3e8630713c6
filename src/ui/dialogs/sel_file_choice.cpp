/*
 * Keeps the list of picked files directly in a cursor and holds no copy of it, so lookups, totals
 * and counts scan the records afresh and skip the deleted ones. The work area comes from open,
 * which creates or takes over the cursor and puts it in name order. In add, a file passes the name
 * lookup, the field widths and the running total, in that order, before its row is appended.
 */
#include "ui/dialogs/sel_file_choice.h"

#include "platform/xbase/index_key.h"
#include "platform/xbase/schema.h"
#include "platform/xbase/session/data_session.h"
#include "platform/xbase/value.h"

namespace remit {

namespace {

// These positions must follow the field order in schema() and the order of values in the Record
// that add appends.
constexpr int kName = 0;
constexpr int kPath = 1;
constexpr int kSize = 2;

const QString kTag = QStringLiteral("k1");

void addNameTag(WorkArea &area)
{
    // A cursor taken over may already have the tag, so it is added only when absent, but the order
    // is set either way.
    if (!area.source().tag(kTag))
        area.source().addTag(kTag,
                             [](const Record &r) { return encodeKey(Value(r.at(kName).text().trimmed().toUpper())); });
    area.setOrder(kTag);
}

} // namespace

const QString FileChoice::kAlias = QStringLiteral("user_files");

Schema FileChoice::schema()
{
    return Schema{Field::character(QStringLiteral("f_name"), kNameWidth),
                  Field::character(QStringLiteral("f_path"), kPathWidth),
                  Field::numeric(QStringLiteral("f_size"), 10, 3), Field::date(QStringLiteral("f_date"))};
}

WorkArea &FileChoice::open(DataSession &session)
{
    WorkArea *area = session.find(kAlias);
    if (!area)
        area = &session.createCursor(kAlias, schema(), false);
    addNameTag(*area);
    return *area;
}

qint64 FileChoice::find(const QString &name) const
{
    // Both sides are trimmed, so blanks around a stored or wanted name do not matter. Record
    // numbers start at 1, which leaves 0 free for "not found".
    const QString wanted = name.trimmed();
    const RecordSource &source = m_area.source();
    for (qint64 r = 1; r <= source.recordCount(); ++r) {
        if (!source.isDeleted(r) && source.value(r, kName).text().trimmed().compare(wanted, Qt::CaseInsensitive) == 0)
            return r;
    }
    return 0;
}

FileChoice::AddResult FileChoice::add(const QList<ListedFile> &files, double maxSize)
{
    AddResult result;
    double running = total();
    for (const ListedFile &file : files) {
        // The lookup reads the cursor itself, so a name appended earlier in this same loop is
        // caught too. Such a repeat is skipped without being counted in the result.
        if (contains(file.name))
            continue;
        if (file.name.size() > kNameWidth || file.dir.size() > kPathWidth) {
            ++result.tooLong;
            continue;
        }
        const double size = file_listing::megabytes(file.bytes);
        // Sums of 3-decimal sizes carry binary noise; the limit is compared on the shown value.
        if (maxSize > 0 && roundHalfAway(running + size, 3) > maxSize) {
            // With a limit of 5 and 3.2 already chosen, a size of 1.8 gives 5.0 and passes, while
            // 1.801 gives 5.001 and ends here, with the running total still 3.2.
            ++result.overLimit;
            continue;
        }
        m_area.append(Record{Value(file.name), Value(file.dir), Value(size), Value(file.date)});
        running += size;
        ++result.added;
    }
    return result;
}

void FileChoice::remove(const QStringList &names)
{
    for (const QString &name : names) {
        if (const qint64 r = find(name)) {
            m_area.go(r);
            m_area.deleteRecord();
        }
    }
    // The deletions moved the record pointer, so it is put back on the first row.
    m_area.goTop();
}

double FileChoice::total() const
{
    double sum = 0;
    const RecordSource &source = m_area.source();
    for (qint64 r = 1; r <= source.recordCount(); ++r) {
        if (!source.isDeleted(r))
            sum += source.value(r, kSize).number();
    }
    return roundHalfAway(sum, 3);
}

int FileChoice::count() const
{
    int n = 0;
    for (qint64 r = 1; r <= m_area.source().recordCount(); ++r)
        n += m_area.source().isDeleted(r) ? 0 : 1;
    return n;
}

QString FileChoice::chosenList() const
{
    QStringList paths;
    for (const qint64 r : m_area.visibleRecnos())
        paths << m_area.source().value(r, kPath).text().trimmed() + m_area.source().value(r, kName).text().trimmed();
    // Directory and name are joined with nothing between them, so f_path has to end with its
    // separator. An empty choice gives an empty string.
    return paths.join(u',');
}

QString FileChoice::overLimitMessage(double maxSize, int skipped)
{
    return QStringLiteral("Общий размер выбранных файлов не может превышать ") + file_listing::limitText(maxSize)
        + QStringLiteral(" МБт!\n\n") + QString::number(skipped) + QStringLiteral(" файла(ов) в список не добавлены!");
}

QString FileChoice::tooLongMessage(int skipped)
{
    return QStringLiteral("Имя файла или путь к нему длиннее %1 знаков!\n\n").arg(kNameWidth) + QString::number(skipped)
        + QStringLiteral(" файла(ов) в список не добавлены!");
}

QString FileChoice::removeQuestion(int count)
{
    return QStringLiteral("Убрать все отмеченные файлы (всего ") + QString::number(count)
        + QStringLiteral(" ) из списка выбранных файлов?");
}

} // namespace remit
