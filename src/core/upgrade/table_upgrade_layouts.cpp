// upg_v02: the layouts of the transfers and the accounts, and the currencies by today's date.

#include "core/upgrade/table_upgrade.h"

#include "core/upgrade/table_upgrade_support.h"
#include "platform/xbase/session/field_value.h"

#include <optional>

namespace remit {

namespace {

using namespace upgrade;

const QString kFlag = QStringLiteral("v21__07");

// v21 and v21_: the state flag grew a fifth character, "0" behind the four it had; the confirmed
// transfers also took the payout confirmation. Both changes go into one rewrite, so an interrupted
// step leaves the table as it was and the next login does it again.
void upgradeTransfers(const UpgradeContext &context, const QString &name, bool withPayout, const QString &notice)
{
    const auto payout = [&](const Schema &s) {
        QList<Field> add;
        if (withPayout && !isText(s, QStringLiteral("v21__14"))) {
            for (const char *f : {"v21__14", "v21__15", "v21__16", "v21__17", "v21__18"})
                add << catalogField(QStringLiteral("v21"), QString::fromLatin1(f));
        }
        return add;
    };
    const auto narrow = [](const Schema &s) { return isText(s, kFlag) && textWidth(s, kFlag) < 5; };

    const auto layout = readLayout(context.basePathOf(name + QStringLiteral(".dbf")));
    if (!layout || (!narrow(*layout) && payout(*layout).isEmpty()))
        return;
    std::unique_ptr<Table> table = openForUpgrade(context, name);
    if (!table)
        return;
    const Schema &schema = table->schema();
    const bool widen = narrow(schema);
    NewLayout next = sameLayout(schema);
    Table::RowAdjust adjust;
    std::optional<Notice> shown;
    if (widen) {
        shown.emplace(context, notice);
        const int at = schema.indexOf(kFlag);
        const int keep = qMin(4, schema.at(at).width);
        next.schema[at].width = 5;
        adjust = [at, keep](Record &row) {
            if (!row.at(at).isNull())
                row[at] = Value(row.at(at).text().left(keep) + u'0');
        };
    }
    appendMissing(next, payout(schema));
    if (next.schema != schema)
        table->restructure(next.schema, next.sources, adjust);
}

void upgradeAccounts(const UpgradeContext &context)
{
    const QString account = QStringLiteral("v08__03");
    const auto narrow = [&](const Schema &s) { return isText(s, account) && textWidth(s, account) < 28; };
    const auto layout = readLayout(context.basePathOf(QStringLiteral("v08.dbf")));
    if (!layout || !narrow(*layout))
        return;
    std::unique_ptr<Table> v08 = openForUpgrade(context, QStringLiteral("v08"));
    if (!v08 || !narrow(v08->schema()))
        return;
    Notice shown(context, QStringLiteral("Обновление v08..."));
    Field wider = v08->schema().at(v08->schema().indexOf(account));
    wider.width = 28;
    v08->alterField(account, wider);
}

// What the currency rules want of v04 today.
struct CurrencyPlan {
    qint64 old974 = 0; // the first row of the old national currency
    qint64 new933 = 0; // the first row of the new one
    bool raiseNominal = false;
    bool addNew = false;
    bool changes() const { return raiseNominal || addNew; }
};

CurrencyPlan planCurrencies(const Table &v04, bool nominalPeriod, bool denominated)
{
    CurrencyPlan plan;
    const int code = v04.schema().indexOf(QStringLiteral("v04__02"));
    const int nominal = v04.schema().indexOf(QStringLiteral("v04__14"));
    const qint64 count = v04.recordCount();
    for (qint64 r = 1; r <= count && !(plan.old974 && plan.new933); ++r) {
        if (v04.isDeleted(r))
            continue;
        const double c = v04.value(r, code).number();
        if (c == 974 && !plan.old974)
            plan.old974 = r;
        else if (c == 933 && !plan.new933)
            plan.new933 = r;
    }
    plan.raiseNominal = nominalPeriod && plan.old974 && v04.value(plan.old974, nominal).number() < 100;
    plan.addNew = denominated && !plan.new933;
    return plan;
}

void applyCurrencies(Table &v04, CurrencyPlan &plan)
{
    const Schema &s = v04.schema();
    const auto at = [&](const char *name) { return s.indexOf(QString::fromLatin1(name)); };
    if (plan.raiseNominal)
        writeChanged(v04, plan.old974, {{at("v04__14"), Value(100)}});
    if (!plan.addNew)
        return;
    Record row;
    for (const Field &f : s)
        row << blankOf(f);
    if (plan.old974) {
        const Record old = v04.read(plan.old974);
        for (const char *name : {"v04__04", "v04__06", "v04__07", "v04__08", "v04__09", "v04__10", "v04__11", "v04__12",
                                 "v04__13", "v04__16"})
            row[at(name)] = old.at(at(name));
    }
    row[at("v04__02")] = Value(933);
    row[at("v04__03")] = Value(QStringLiteral("BYN"));
    row[at("v04__05")] = Value(1);
    row[at("v04__14")] = Value(0.01, 2);
    row[at("v04__15")] = Value(0.01, 2);
    row[at("v04__99")] = Value(0);
    plan.new933 = v04.append(row);
    if (plan.old974)
        writeChanged(v04, plan.old974, {{at("v04__05"), Value(2)}});
}

// The currencies by today: the old national currency's nominal of 100 in the second half of 2015,
// the new national currency from July 2016 on. The table is read shared; it is opened for
// exclusive use only when something is to be written, so the id of the new currency is known
// even while other workstations work with the currencies.
void upgradeCurrencies(const UpgradeContext &context, int &mbaseval)
{
    const QDate today = context.today();
    const bool nominalPeriod = today >= QDate(2015, 7, 1) && today <= QDate(2015, 12, 31);
    const bool denominated = today >= QDate(2016, 7, 1);
    if (!nominalPeriod && !denominated)
        return;
    const auto keyOf = [](const Table &v04, qint64 recno) {
        return int(v04.value(recno, v04.schema().indexOf(QStringLiteral("v04__01"))).number());
    };
    std::unique_ptr<Table> v04 = openForUpgrade(context, QStringLiteral("v04"), false);
    if (!v04)
        return;
    CurrencyPlan plan = planCurrencies(*v04, nominalPeriod, denominated);
    if (denominated && plan.new933)
        mbaseval = keyOf(*v04, plan.new933);
    if (!plan.changes())
        return;
    v04.reset();
    v04 = openForUpgrade(context, QStringLiteral("v04"));
    if (!v04)
        return;
    plan = planCurrencies(*v04, nominalPeriod, denominated);
    applyCurrencies(*v04, plan);
    if (denominated && plan.new933)
        mbaseval = keyOf(*v04, plan.new933);
}

} // namespace

void upg_v02(const UpgradeContext &context, int &mbaseval)
{
    guarded("v21",
            [&] { upgradeTransfers(context, QStringLiteral("v21"), true, QStringLiteral("Обновление v21...")); });
    guarded("v21_",
            [&] { upgradeTransfers(context, QStringLiteral("v21_"), false, QStringLiteral("Обновление v21_...")); });
    guarded("v04", [&] { upgradeCurrencies(context, mbaseval); });
    guarded("v08", [&] { upgradeAccounts(context); });
}

} // namespace remit
