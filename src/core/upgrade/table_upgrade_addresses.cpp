// The organisations' addresses of the older layout of v07 (columns v07__06 ... v07__16, with the
// country code in v07__05) move into address rows of v24.
//
// The layout is tested from the header first, so a login takes v07 for exclusive use only while the
// old columns are still there. The move spans two tables, so it keeps its progress in v07 itself:
// a working column first receives, row by row, the id of the row's new address (or -1 when it has
// none); then one rewrite gives v07 its current layout, v07__05 taken from the working column. A
// move cut short goes on at the next login with the rows still waiting, and v07 is never seen half
// converted.

#include "core/upgrade/table_upgrade.h"

#include "core/app/config.h"
#include "core/lookups/lookup_table.h"
#include "core/upgrade/table_upgrade_support.h"
#include "platform/xbase/session/data_session.h"
#include "platform/xbase/session/field_value.h"

namespace remit {

namespace upgrade {

namespace {

const QString kWork = QStringLiteral("upg_v24");
const QString kMarker = QStringLiteral("v07__07");

QString fieldName(int n)
{
    return QStringLiteral("v07__%1").arg(n, 2, 10, QLatin1Char('0'));
}

// A value of the older columns as an address field holds it: numbers and texts turned into each
// other where the two layouts differ, a null made blank.
Value asField(const Field &field, const Value &value, bool upper = false)
{
    Value v = value;
    const bool numeric = field.type == 'N' || field.type == 'F' || field.type == 'I' || field.type == 'B';
    if (!v.isNull() && numeric && v.isText())
        v = Value(leadingNumber(v.text()));
    else if (!v.isNull() && field.type == 'C' && v.isNumeric())
        v = Value(QString::number(v.number(), 'f', qMax(0, v.decimals())));
    if (upper && v.isText() && !v.isNull())
        v = Value(v.text().toUpper());
    return fitted(field, v);
}

Record addressRow(const Schema &v07, const Record &org, const Schema &v24)
{
    const auto from = [&](int n) {
        const int i = v07.indexOf(fieldName(n));
        return i < 0 ? Value() : org.at(i);
    };
    const auto at = [&](int n) { return v24.indexOf(QStringLiteral("v24__%1").arg(n, 2, 10, QLatin1Char('0'))); };
    Record row;
    for (const Field &f : v24)
        row << blankOf(f);
    const QString name = from(3).text();
    for (int part = 0; part < 3; ++part)
        row[at(2 + part)] = asField(v24.at(at(2 + part)), Value(name.mid(30 * part, 30)), true);
    const QList<int> upper = {7, 8, 11, 12, 13, 14, 15};
    for (int n = 5; n <= 15; ++n)
        row[at(n)] = asField(v24.at(at(n)), from(n), upper.contains(n));
    row[at(16)] = asField(v24.at(at(16)), Value(0));
    row[at(17)] = asField(v24.at(at(17)), from(16));
    row[at(99)] = asField(v24.at(at(99)), from(99));
    return row;
}

bool hasAddress(const Schema &v07, const Record &org)
{
    for (int n = 5; n <= 16; ++n) {
        const int i = v07.indexOf(fieldName(n));
        if (i >= 0 && !org.at(i).isEmpty())
            return true;
    }
    return false;
}

void move(Table &v07, RecordSource &v24)
{
    if (!v07.schema().contains(kWork)) {
        NewLayout next = sameLayout(v07.schema());
        appendMissing(next, {Field::integer(kWork)});
        v07.restructure(next.schema, next.sources);
    }
    const Schema &schema = v07.schema();
    const int work = schema.indexOf(kWork);
    const int key24 = v24.schema().indexOf(QStringLiteral("v24__01"));
    // Rows marked deleted move as well: a row recalled later finds its address.
    for (qint64 r = 1; r <= v07.recordCount(); ++r) {
        if (v07.value(r, work).number() != 0)
            continue;
        const Record org = v07.read(r);
        qint64 address = -1;
        if (hasAddress(schema, org)) {
            const qint64 recno = v24.append(addressRow(schema, org, v24.schema()));
            address = qint64(v24.value(recno, key24).number());
        }
        v07.setValue(r, work, Value(address));
    }

    NewLayout result;
    const QString current = fieldName(5);
    for (int i = 0; i < schema.count(); ++i) {
        const QString name = schema.at(i).name;
        const bool old = [&] {
            for (int n = 6; n <= 16; ++n) {
                if (name.compare(fieldName(n), Qt::CaseInsensitive) == 0)
                    return true;
            }
            return false;
        }();
        if (old || i == work)
            continue;
        if (name.compare(current, Qt::CaseInsensitive) == 0) {
            result.schema.append(catalogField(QStringLiteral("v07"), current));
            result.sources << work;
        } else {
            result.schema.append(schema.at(i));
            result.sources << i;
        }
    }
    const int address = result.schema.indexOf(current);
    v07.restructure(result.schema, result.sources, [address](Record &row) {
        if (address >= 0 && row.at(address).number() < 0)
            row[address] = Value(0);
    });
}

} // namespace

bool moveAddresses(const UpgradeContext &context)
{
    const auto layout = readLayout(context.basePathOf(QStringLiteral("v07.dbf")));
    if (!layout || !isText(*layout, kMarker))
        return true;
    // This program's own copy of v07 is let go for the move and opened shared again afterwards,
    // however the move ends.
    struct OwnCopy {
        const UpgradeContext &context;
        bool held = false;
        OwnCopy(const UpgradeContext &c) : context(c), held(c.session && c.session->find(QStringLiteral("v07")))
        {
            if (held)
                context.session->close(QStringLiteral("v07"));
        }
        ~OwnCopy()
        {
            if (!held)
                return;
            try {
                context.session->use(TableAccess{*context.session, context.basePath}.pathOf(QStringLiteral("v07")),
                                     QStringLiteral("v07"), UseMode::Shared, false);
            } catch (const std::exception &e) {
                reportSkipped("v07 reopened", e);
            }
        }
    } own(context);

    std::unique_ptr<Table> v07 = openForUpgrade(context, QStringLiteral("v07"));
    if (!v07) {
        context.warn(QStringLiteral("Невозможно открыть %1 для модификации!")
                         .arg(shownPath(context, QStringLiteral("v07.dbf"))));
        return false;
    }
    if (!isText(v07->schema(), kMarker))
        return true;
    WorkArea *open24 = context.session ? context.session->find(QStringLiteral("v24")) : nullptr;
    std::unique_ptr<Table> own24;
    if (!open24)
        own24 = openForUpgrade(context, QStringLiteral("v24"), false);
    if (!open24 && !own24) {
        context.warn(QStringLiteral("Невозможно открыть %1 для модификации!")
                         .arg(shownPath(context, QStringLiteral("v24.dbf"))));
        return false;
    }
    move(*v07, open24 ? open24->source() : *own24);
    return true;
}

} // namespace upgrade

} // namespace remit
