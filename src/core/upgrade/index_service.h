#pragma once

#include "platform/xbase/table/table.h"

#include <QString>

#include <functional>

namespace remit {

class FunctionRegistry;
class Prompter;

// What the index test and the rebuild work with. The tags to build come from the index
// definitions of v16: one row per tag, v16__02 the table, v16__03 the tag, v16__04 its key.
struct IndexServiceContext {
    QString programDir;
    QString basePath = QStringLiteral("BASE\\");
    Prompter *prompter = nullptr;                    // the completion box of the menu's rebuild
    std::function<void(const QString &)> errMessage; // the error box; the prompter's warning when null
    const FunctionRegistry *functions = nullptr;     // what key expressions may call; built-ins when null
};

// The index test at every login: each table named in v16, in ascending order of name, goes through
// check_cdx with its number of v16 rows; at the first that fails every index is rebuilt quietly.
// Always true. A key expression that cannot be evaluated throws once the other tables are done.
bool check_index(const IndexServiceContext &context);

// Whether the index of one table counts as sound: it holds as many tags as expected, its first tag
// exists, every tag holds one entry per record, deleted records included, and its pages check out.
// A table that cannot be opened for exclusive use counts as sound: another workstation works with
// it, and the test waits for a login that has it alone. `tablePath` is native or written the
// Windows way relative to the program directory. At login only the pages along each tag's edges
// are read, so the test costs the same whatever the rows; `depth` Full walks every page.
bool check_cdx(const IndexServiceContext &context, const QString &tablePath, int tagCount,
               Table::IndexCheck depth = Table::IndexCheck::Edges);

// Rebuilds the index of every table named in v16: all its tags and its index file go, then one tag
// per v16 row in record order. Without `quiet` a table that cannot be had alone is reported, and
// the end is announced. The keys of a table are all compiled before its index is touched, so a key
// that cannot be evaluated leaves that table's index as it was; the error is thrown once the other
// tables are done.
void db_index(const IndexServiceContext &context, bool quiet = false);

} // namespace remit
