/*
 * Tests and rebuilds table indexes from the definitions in v16, which are read afresh at each
 * entry into check_index and db_index and grouped by table. check_index tests table after table
 * through check_cdx and, at the first failure, hands over to db_index, which rebuilds all of them.
 * Both stages open tables for exclusive use, but a refused open passes the test, while the rebuild
 * skips that table.
 */
#include "core/upgrade/index_service.h"

#include "core/app/prompter.h"
#include "platform/os/paths.h"
#include "platform/xbase/eval/eval_context.h"
#include "platform/xbase/eval/expr_binding.h"
#include "platform/xbase/table/code_page.h"
#include "platform/xbase/table/table.h"
#include "platform/xbase/xbase_error.h"

#include <QMap>

#include <exception>
#include <optional>

namespace remit {

namespace {

struct TagDefinition {
    QString tag;
    QString expression;
};

// The tables of v16 in ascending order of name (ignoring case), each with its tags in record order.
using Definitions = QMap<QString, std::pair<QString, QList<TagDefinition>>>;

// With base "BASE" and file "v16.dbf" the joined path is "BASE\v16.dbf" before it is made native.
// An empty base gets no separator, since a leading one would turn the bare file name into a rooted
// path.
QString basePathOf(const IndexServiceContext &context, const QString &fileName)
{
    QString base = context.basePath;
    if (!base.isEmpty() && !base.endsWith(u'\\') && !base.endsWith(u'/'))
        base += u'\\';
    return Paths(context.programDir).native(base + fileName);
}

TableOptions options(const IndexServiceContext &context, bool exclusive)
{
    TableOptions o;
    o.mode = exclusive ? OpenMode::Exclusive : OpenMode::Shared;
    o.keyBinder = keyBinderWith(context.functions);
    return o;
}

// Null when the index definitions cannot be read: there is then nothing to test or build.
std::optional<Definitions> readDefinitions(const IndexServiceContext &context)
{
    std::unique_ptr<Table> v16;
    try {
        v16 = Table::open(basePathOf(context, QStringLiteral("v16.dbf")), options(context, false));
    } catch (const XbaseError &) {
        return std::nullopt;
    }
    const int table = v16->schema().indexOf(QStringLiteral("v16__02"));
    const int tag = v16->schema().indexOf(QStringLiteral("v16__03"));
    const int key = v16->schema().indexOf(QStringLiteral("v16__04"));
    if (table < 0 || tag < 0 || key < 0)
        return std::nullopt;
    Definitions definitions;
    // Record numbers start at 1. Deleted rows and rows without a table name are left out, so they
    // add nothing to the tag count that check_index expects.
    for (qint64 r = 1; r <= v16->recordCount(); ++r) {
        if (v16->isDeleted(r))
            continue;
        const QString name = v16->value(r, table).text().trimmed();
        if (name.isEmpty())
            continue;
        // The lower-case key gathers rows written "V20" and "v20" under one table; the spelling of
        // the last such row becomes the file name.
        auto &entry = definitions[name.toLower()];
        entry.first = name;
        entry.second.append({v16->value(r, tag).text().trimmed(), v16->value(r, key).text().trimmed()});
    }
    return definitions;
}

std::unique_ptr<Table> openAlone(const IndexServiceContext &context, const QString &path)
{
    // The second try follows at once, without a pause. Null tells db_index to pass over the table.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            return Table::open(path, options(context, true));
        } catch (const XbaseError &) {}
    }
    return nullptr;
}

// The error callback takes precedence over the prompter; with neither set the text is dropped.
void refuse(const IndexServiceContext &context, const QString &text)
{
    if (context.errMessage) {
        context.errMessage(text);
        return;
    }
    if (!context.prompter)
        return;
    MessageSpec box;
    box.text = text;
    box.caption = QStringLiteral("ВНИМАНИЕ!");
    box.icon = MsgIcon::Exclamation;
    context.prompter->message(box);
}

} // namespace

bool check_cdx(const IndexServiceContext &context, const QString &tablePath, int tagCount, Table::IndexCheck depth)
{
    std::unique_ptr<Table> table;
    try {
        table = Table::open(Paths(context.programDir).native(tablePath), options(context, true));
    } catch (const XbaseError &) {
        return true;
    }
    try {
        const QStringList tags = table->tagNames();
        // Three v16 rows against two tags in the index fail here. The empty test must come before
        // first(), which needs a non-empty list.
        if (tags.size() != tagCount || tags.isEmpty() || !table->tag(tags.first()))
            return false;
        // Without records only the tags are compared; checkIndex is not run.
        if (table->recordCount() == 0)
            return true;
        // The entry counts of the directory find every tag that misses records or holds too many;
        // the header's mark a writer that died in an update, its page count a file cut short.
        return table->checkIndex(depth).isEmpty();
    } catch (const std::exception &) {
        // Unlike a failed open, an error while reading the index fails the test and so leads to a
        // rebuild.
        return false;
    }
}

bool check_index(const IndexServiceContext &context)
{
    const std::optional<Definitions> definitions = readDefinitions(context);
    if (!definitions)
        return true;
    for (const auto &[name, tags] : *definitions) {
        if (!check_cdx(context, basePathOf(context, name + QStringLiteral(".dbf")), int(tags.size()))) {
            db_index(context, true);
            // One call of db_index goes through every defined table, so testing the remaining ones
            // would add nothing.
            break;
        }
    }
    return true;
}

void db_index(const IndexServiceContext &context, bool quiet)
{
    const std::optional<Definitions> definitions = readDefinitions(context);
    std::exception_ptr firstError;
    for (const auto &[name, tags] : definitions.value_or(Definitions())) {
        std::unique_ptr<Table> table = openAlone(context, basePathOf(context, name + QStringLiteral(".dbf")));
        if (!table) {
            if (!quiet)
                refuse(context, QStringLiteral("Невозможно открыть %1.dbf для переиндексации!").arg(name));
            continue;
        }
        try {
            const char *codec = CodePage::forNumber(table->codePage()).codecName();
            EvalContext base;
            base.functions = context.functions;
            // Keys stand in the same order as the tags, because the loop that adds them pairs the
            // two by position.
            std::vector<KeyFunction> keys;
            for (const TagDefinition &t : tags)
                keys.push_back(compileKeyFunction(t.expression, table->schema(), table->name(), base, codec));
            table->removeAllTags();
            for (int i = 0; i < tags.size(); ++i)
                table->addTag(tags.at(i).tag, tags.at(i).expression, keys.at(size_t(i)));
        } catch (...) {
            // The first error is kept and later ones are dropped, so one bad table does not stop
            // the rest.
            if (!firstError)
                firstError = std::current_exception();
        }
    }
    // Rethrowing comes before the completion box, so a rebuild with a failed table is not
    // announced as done.
    if (firstError)
        std::rethrow_exception(firstError);
    if (!quiet && context.prompter) {
        MessageSpec done;
        done.text = QStringLiteral("Операция выполнена!");
        done.caption = QStringLiteral("Переиндексация");
        done.icon = MsgIcon::Information;
        context.prompter->message(done);
    }
}

} // namespace remit
