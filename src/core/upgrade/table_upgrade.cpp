// The login's table upgrade: the order of the steps, and the small steps that need no file of
// their own.

#include "core/upgrade/table_upgrade.h"

#include "core/app/config.h"
#include "core/app/ini_access.h"
#include "core/login/login_upgrade.h"
#include "core/schema/schema_catalog.h"
#include "core/upgrade/table_upgrade_support.h"
#include "platform/xbase/xbase_error.h"

#include <QFileInfo>

namespace remit {

namespace upgrade {

Field catalogField(const QString &table, const QString &field)
{
    const Schema schema = SchemaCatalog::schema(table);
    const int i = schema.indexOf(field);
    if (i < 0)
        throw XbaseError(XbaseError::FieldNotFound, QStringLiteral("Field %1 is not found in %2.").arg(field, table));
    return schema.at(i);
}

void reportSkipped(const char *step, const std::exception &error)
{
    const auto *engine = dynamic_cast<const XbaseError *>(&error);
    qWarning("table upgrade, %s: %s", step, engine ? qPrintable(engine->message()) : error.what());
}

} // namespace upgrade

namespace {

using namespace upgrade;

// Payment orders: the order number and the amount in the national currency came later.
void upgradeV23(const UpgradeContext &context)
{
    const auto needed = [](const Schema &s) {
        QList<Field> add;
        if (!isNumber(s, QStringLiteral("v23__08")))
            add << catalogField(QStringLiteral("v23"), QStringLiteral("v23__08"));
        if (!isCurrency(s, QStringLiteral("v23__09")))
            add << catalogField(QStringLiteral("v23"), QStringLiteral("v23__09"));
        return add;
    };
    const auto layout = readLayout(context.basePathOf(QStringLiteral("v23.dbf")));
    if (!layout || needed(*layout).isEmpty())
        return;
    std::unique_ptr<Table> v23 = openForUpgrade(context, QStringLiteral("v23"));
    if (!v23)
        return;
    NewLayout next = sameLayout(v23->schema());
    // A field of that name but of another kind cannot be added again; it stays as it is.
    appendMissing(next, needed(v23->schema()));
    if (next.schema.count() != v23->schema().count())
        v23->restructure(next.schema, next.sources);
}

void createV31(const UpgradeContext &context)
{
    const QString path = context.basePathOf(QStringLiteral("v31.dbf"));
    if (QFileInfo::exists(path))
        return;
    Table::create(path, SchemaCatalog::schema(QStringLiteral("v31")));
}

void orderNumberDefaults(const UpgradeContext &context)
{
    const QString max = readIniValue(context.programDir, ConfigKeys::OrderNumberMax, ConfigKeys::Station, SQLINIFILE);
    if (!max.isEmpty() && leadingNumber(max) > 0)
        return;
    saveIniValue(context.programDir, ConfigKeys::OrderNumberMin, ConfigKeys::Station, QStringLiteral("1"), SQLINIFILE);
    saveIniValue(context.programDir, ConfigKeys::OrderNumberMax, ConfigKeys::Station, QStringLiteral("9999"),
                 SQLINIFILE);
}

} // namespace

bool dbf_upg(const UpgradeContext &context)
{
    guarded("v23", [&] { upgradeV23(context); });
    guarded("v31", [&] { createV31(context); });
    guarded("v09", [&] { upgradeUsers(context); });
    guarded("banks", [&] { upg_v11(context); });
    guarded("NewIndex", [&] { upg_v01(context); });
    guarded("post_adr", [&] { upg_v04(context); });
    int mbaseval = 0;
    guarded("layouts", [&] { upg_v02(context, mbaseval); });
    guarded("n13", [&] { upg_v03(context, mbaseval); });
    guarded("v20", [&] { upgradeLists(context, QStringLiteral("v20"), true); });
    guarded("v20_", [&] { upgradeLists(context, QStringLiteral("v20_"), false); });
    bool result = true;
    try {
        result = moveAddresses(context);
    } catch (const std::exception &e) {
        // The organisations stay in the older layout; the other workstations' programs expect the
        // new one, so this login waits until the move has been made.
        const auto *engine = dynamic_cast<const XbaseError *>(&e);
        context.warn(QStringLiteral("Невозможно обновить %1: %2")
                         .arg(shownPath(context, QStringLiteral("v07.dbf")),
                              engine ? engine->message() : QString::fromUtf8(e.what())));
        result = false;
    }
    guarded("CONFIG.INI", [&] { orderNumberDefaults(context); });
    return result;
}

} // namespace remit
