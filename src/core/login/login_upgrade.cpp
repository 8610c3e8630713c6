/*
 * Brings an existing v09 up to the layout with the verifier column, and leaves it untouched when
 * its layout cannot be read or already has the column.
 */
#include "core/login/login_upgrade.h"

#include "core/login/login_users.h"
#include "core/upgrade/table_upgrade_support.h"

namespace remit {

using namespace upgrade;

void upgradeUsers(const UpgradeContext &context)
{
    const auto layout = readLayout(context.basePathOf(QStringLiteral("v09.dbf")));
    if (!layout || layout->contains(kVerifierField))
        return;
    // The opened table is checked again, since its layout may have changed after the first
    // reading.
    std::unique_ptr<Table> v09 = openForUpgrade(context, QStringLiteral("v09"));
    if (!v09 || v09->schema().contains(kVerifierField))
        return;
    NewLayout next = sameLayout(v09->schema());
    appendMissing(next, {catalogField(QStringLiteral("v09"), kVerifierField)});
    v09->restructure(next.schema, next.sources);
}

} // namespace remit
