/*
 * Gives the table upgrade its common ground: where the base directory lies, how its tables are
 * opened and tested for fields, and how delivered files are read and merged. Paths, date, key
 * binder and user messages come from the UpgradeContext passed in. A change of layout goes through
 * readLayout, openForUpgrade, sameLayout and appendMissing, whose result the caller hands to
 * restructure(). A drop-in goes through readDropIn, then fitted or writeChanged, and removeDropIn
 * comes last, because while the file is there a later run can repeat the merge.
 */
#include "core/upgrade/table_upgrade_support.h"

#include "core/app/prompter.h"
#include "platform/os/clock.h"
#include "platform/os/paths.h"
#include "platform/xbase/eval/expr_binding.h"
#include "platform/xbase/session/field_value.h"
#include "platform/xbase/table/dbf_header.h"
#include "platform/xbase/xbase_error.h"

#include <QFile>
#include <QFileInfo>

namespace remit {

QDate UpgradeContext::today() const
{
    if (clock)
        return clock->today();
    return SystemClock().today();
}

QString UpgradeContext::basePathOf(const QString &fileName) const
{
    // A separator is added only when the base is not empty and has none: "BASE" and "v26.dbf" give
    // "BASE\v26.dbf", while an empty base leaves the bare file name. Paths, built on programDir,
    // then makes the native path.
    QString base = basePath;
    if (!base.isEmpty() && !base.endsWith(u'\\') && !base.endsWith(u'/'))
        base += u'\\';
    Paths paths(programDir);
    return paths.native(base + fileName);
}

TableOptions UpgradeContext::tableOptions(bool exclusive) const
{
    TableOptions options;
    options.mode = exclusive ? OpenMode::Exclusive : OpenMode::Shared;
    // A context without a binder of its own falls back to expressionKeyBinder.
    options.keyBinder = keyBinder ? keyBinder : KeyBinder(expressionKeyBinder);
    return options;
}

void UpgradeContext::warn(const QString &text) const
{
    // errMessage, when set, takes the text instead of the message box; with neither it nor a
    // prompter the text is dropped silently.
    if (errMessage) {
        errMessage(text);
        return;
    }
    if (!prompter)
        return;
    MessageSpec box;
    box.text = text;
    box.caption = QStringLiteral("ВНИМАНИЕ!");
    box.icon = MsgIcon::Exclamation;
    prompter->message(box);
}

namespace upgrade {

std::optional<Schema> readLayout(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The header is read in two steps because its length varies with the number of fields: the
    // prefix states the length, and the parser then gets the header from byte 0 again.
    const QByteArray prefix = file.read(DbfHeader::PrefixLength);
    const int length = DbfHeader::declaredLength(prefix);
    if (length <= 0)
        return std::nullopt;
    file.seek(0);
    const QByteArray bytes = file.read(length);
    try {
        return DbfHeader::parse(bytes, path).schema;
    } catch (const XbaseError &) {
        return std::nullopt;
    }
}

namespace {

// The pointer leads into `schema` itself, so it is good only while that schema lives unchanged.
// Null stands for a missing field, which the kind tests below turn into false or 0.
const Field *fieldOf(const Schema &schema, const QString &name)
{
    const int i = schema.indexOf(name);
    return i < 0 ? nullptr : &schema.at(i);
}

} // namespace

bool isText(const Schema &schema, const QString &field)
{
    const Field *f = fieldOf(schema, field);
    return f && f->type == 'C';
}

bool isNumber(const Schema &schema, const QString &field)
{
    const Field *f = fieldOf(schema, field);
    return f && (f->type == 'N' || f->type == 'F' || f->type == 'I' || f->type == 'B');
}

bool isCurrency(const Schema &schema, const QString &field)
{
    const Field *f = fieldOf(schema, field);
    return f && f->type == 'Y';
}

int textWidth(const Schema &schema, const QString &field)
{
    const Field *f = fieldOf(schema, field);
    return f && f->type == 'C' ? f->width : 0;
}

std::unique_ptr<Table> openForUpgrade(const UpgradeContext &context, const QString &name, bool exclusive)
{
    const QString path = context.basePathOf(name + QStringLiteral(".dbf"));
    // Only XbaseError leads to a second try or to null; any other exception passes to the caller.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            return Table::open(path, context.tableOptions(exclusive));
        } catch (const XbaseError &) {}
    }
    return nullptr;
}

// Entry i of sources names the old column that fills new column i, so three unchanged fields give
// 0, 1, 2.
NewLayout sameLayout(const Schema &schema)
{
    NewLayout layout{schema, {}};
    for (int i = 0; i < schema.count(); ++i)
        layout.sources << i;
    return layout;
}

void appendMissing(NewLayout &layout, const QList<Field> &fields)
{
    for (const Field &f : fields) {
        // The test looks at the growing schema, so a name given twice is added once. Both lists
        // must grow together; -1 marks a column without old data, and three fields plus a new one
        // give 0, 1, 2, -1.
        if (!layout.schema.contains(f.name)) {
            layout.schema.append(f);
            layout.sources << -1;
        }
    }
}

// Only a pointer to the prompter is kept, so the prompter must outlive the notice; without one
// nothing is shown.
Notice::Notice(const UpgradeContext &context, const QString &text) : m_prompter(context.prompter)
{
    if (m_prompter)
        m_prompter->showNotice(text);
}

Notice::~Notice()
{
    if (m_prompter)
        m_prompter->clearNotice();
}

QString shownPath(const UpgradeContext &context, const QString &fileName)
{
    QString base = context.basePath;
    if (!base.isEmpty() && !base.endsWith(u'\\') && !base.endsWith(u'/'))
        base += u'\\';
    return base + fileName;
}

namespace {

bool fitsKind(const Field &field, char kind)
{
    if (kind == 'C')
        return field.type == 'C';
    // A kind other than 'C' counts as numeric, and currency is accepted here although isNumber
    // leaves it out.
    return field.type == 'N' || field.type == 'F' || field.type == 'I' || field.type == 'B' || field.type == 'Y';
}

QString kindName(char kind)
{
    return kind == 'C' ? QStringLiteral("текстовое") : QStringLiteral("числовое");
}

} // namespace

void refuseDropIn(const UpgradeContext &context, const DropIn &file, const QString &reason)
{
    context.warn(
        QStringLiteral("Файл %1 не загружен: %2. Файл оставлен в каталоге до исправления.").arg(file.shown, reason));
}

std::optional<DropIn> readDropIn(const UpgradeContext &context, const QString &fileName,
                                 const QList<DropInField> &fields)
{
    DropIn file;
    file.shown = shownPath(context, fileName);
    file.path = context.basePathOf(fileName);
    if (!QFileInfo::exists(file.path))
        return std::nullopt;
    std::unique_ptr<Table> table;
    try {
        // Exclusive, so that two workstations logging in at once do not both merge it.
        TableOptions options;
        options.mode = OpenMode::Exclusive;
        table = Table::open(file.path, options);
    } catch (const XbaseError &e) {
        if (e.number() == XbaseError::FileInUseByAnother || e.number() == XbaseError::FileInUse)
            return std::nullopt;
        refuseDropIn(context, file, QStringLiteral("это не таблица, которую можно прочитать (%1)").arg(e.message()));
        return std::nullopt;
    }
    // Holds column numbers in the order of `fields`, not of the file. If the first field asked for
    // is the file's column 4, columns[0] is 4 and callers find its value at position 0 of each
    // row. Extra columns in the file are ignored.
    QList<int> columns;
    for (const DropInField &wanted : fields) {
        const QString name = QString::fromLatin1(wanted.name);
        const int i = table->schema().indexOf(name);
        if (i < 0) {
            refuseDropIn(context, file, QStringLiteral("в нем нет поля %1").arg(name));
            return std::nullopt;
        }
        if (!fitsKind(table->schema().at(i), wanted.kind)) {
            refuseDropIn(context, file, QStringLiteral("поле %1 должно быть %2").arg(name, kindName(wanted.kind)));
            return std::nullopt;
        }
        columns << i;
    }
    // An unreadable row discards those gathered so far, so the caller gets the whole file or
    // nothing. The rows are copies and the table closes on return, which lets go of the file
    // before removeDropIn deletes it.
    try {
        const qint64 count = table->recordCount();
        file.rows.reserve(size_t(count));
        for (qint64 r = 1; r <= count; ++r) {
            if (table->isDeleted(r))
                continue;
            const Record all = table->read(r);
            Record row;
            row.reserve(columns.size());
            for (int i : std::as_const(columns))
                row << all.at(i);
            file.rows.push_back(std::move(row));
        }
    } catch (const XbaseError &e) {
        refuseDropIn(context, file, QStringLiteral("его строки не читаются (%1)").arg(e.message()));
        return std::nullopt;
    }
    return file;
}

void removeDropIn(const DropIn &file)
{
    QFile::remove(file.path);
    // Its memo and index files go with it.
    const QFileInfo info(file.path);
    // Both spellings are tried for file systems that tell case apart: beside n13.dbf these are
    // n13.fpt, n13.FPT and so on.
    for (const char *ext : {".fpt", ".FPT", ".dbt", ".DBT", ".cdx", ".CDX"}) {
        const QString companion = info.absolutePath() + u'/' + info.completeBaseName() + QLatin1String(ext);
        if (QFileInfo::exists(companion))
            QFile::remove(companion);
    }
}

Value fitted(const Field &field, const Value &value)
{
    // Only a null bound for a field that takes none is replaced here; a null for a nullable field
    // still goes through fitToField.
    if (value.isNull() && !field.nullable)
        return blankOf(field);
    return fitToField(field, value);
}

bool writeChanged(Table &table, qint64 recno, const QList<QPair<int, Value>> &changes)
{
    const Record current = table.read(recno);
    Record next = current;
    bool changed = false;
    for (const auto &[field, value] : changes) {
        // Fitting comes before the comparison, so the test is against what would be stored, and a
        // value that does not fit throws before the row is touched.
        const Value v = fitted(table.schema().at(field), value);
        if (!(next.at(field) == v)) {
            next[field] = v;
            changed = true;
        }
    }
    if (changed)
        table.write(recno, next);
    return changed;
}

} // namespace upgrade

} // namespace remit
