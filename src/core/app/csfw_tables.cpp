/*
 * Makes the grid-layout table ready for the main data session in two phases. First the file is put
 * in order under exclusive access: packed if it opens, deleted if it does not, and created empty
 * where none is left. Then it is opened shared under its alias. The exclusive handle has to be
 * gone before the shared open, which the scopes below see to.
 */
#include "core/app/csfw_tables.h"

#include "core/app/prompter.h"
#include "core/schema/schema_catalog.h"
#include "platform/os/paths.h"
#include "platform/xbase/session/data_session.h"
#include "platform/xbase/table/table.h"
#include "platform/xbase/xbase_error.h"

#include <QDir>
#include <QFile>

namespace remit {

namespace {

// Serves both as the alias in the session and as the schema's name in the catalog.
const QString kAlias = QStringLiteral("GRDSTYLE");

std::unique_ptr<Table> createEmpty(const QString &path)
{
    const Schema schema = SchemaCatalog::schema(kAlias);
    TableOptions exclusive;
    exclusive.mode = OpenMode::Exclusive;
    std::unique_ptr<Table> table = Table::create(path, schema, {}, exclusive);
    // Each tag is named after its field in upper case: field Ind gives tag IND.
    for (const QString &field : {QStringLiteral("Ind"), QStringLiteral("Name")})
        table->addTag(field.toUpper(), field, fieldKeyBinder(field, schema, "windows-1251"));
    return table;
}

} // namespace

bool OpenAllTables(DataSession &mainSession, const QString &programDir, Prompter &prompter)
{
    const Paths paths(programDir);
    QString dataDir = paths.findExisting(QStringLiteral("DATA"));
    if (dataDir.isEmpty()) {
        dataDir = paths.native(QStringLiteral("DATA"));
        QDir().mkpath(dataDir);
    }
    QString path = paths.findExisting(QStringLiteral("DATA\\GRDSTYLE.DBF"));
    // Stays false both for a missing file and for one that was just deleted, so the two cases
    // share the creation step below.
    bool sound = false;
    if (!path.isEmpty()) {
        try {
            TableOptions exclusive;
            exclusive.mode = OpenMode::Exclusive;
            std::unique_ptr<Table> table = Table::open(path, exclusive);
            // Packing needs the exclusive mode and drops the records marked as deleted. If it
            // throws, the table is treated just like one that would not open.
            table->pack();
            sound = true;
        } catch (const std::exception &) {
            // A damaged layout table costs the saved layouts, never the start.
            QFile file(path);
            if (!file.remove()) {
                MessageSpec box;
                box.text = file.errorString();
                box.caption = QStringLiteral("Ошибка открытия файла GRIDSTYLE.DBF!");
                box.icon = MsgIcon::None;
                box.buttons = MsgButtons::Ok;
                prompter.message(box);
                return false;
            }
        }
    } else {
        path = paths.native(QStringLiteral("DATA\\GRDSTYLE.DBF"));
    }
    // The returned table is dropped at once, which closes the exclusive handle. An exception from
    // here on is not caught and reaches the caller.
    if (!sound)
        createEmpty(path);

    TableOptions shared;
    shared.mode = OpenMode::Shared;
    // Whatever already stands under the alias is closed first, so that GRDSTYLE names the table
    // opened here.
    mainSession.close(kAlias);
    mainSession.use(std::shared_ptr<RecordSource>(Table::open(path, shared)), kAlias, false);
    return true;
}

} // namespace remit
