// upg_v03: fee kinds and their general tariff grid delivered as n13.dbf and n14.dbf.

#include "core/upgrade/table_upgrade.h"

#include "core/upgrade/table_upgrade_support.h"
#include "platform/xbase/session/field_value.h"
#include "platform/xbase/xbase_error.h"

#include <QFileInfo>
#include <QHash>

namespace remit {

namespace {

using namespace upgrade;

// The order matters to upg_v03: the first entry is the code by which fee kinds are matched, and
// the last is left out when an existing row is updated.
const QStringList kFeeFields = {QStringLiteral("v13__02"), QStringLiteral("v13__03"), QStringLiteral("v13__04"),
                                QStringLiteral("v13__05"), QStringLiteral("v13__06"), QStringLiteral("v13__07"),
                                QStringLiteral("v13__08"), QStringLiteral("v13__09"), QStringLiteral("v13__99")};
const QStringList kGridFields = {QStringLiteral("v14__03"), QStringLiteral("v14__04"), QStringLiteral("v14__05"),
                                 QStringLiteral("v14__06"), QStringLiteral("v14__07"), QStringLiteral("v14__08"),
                                 QStringLiteral("v14__09"), QStringLiteral("v14__10"), QStringLiteral("v14__11"),
                                 QStringLiteral("v14__12"), QStringLiteral("v14__13"), QStringLiteral("v14__99")};

// The drop-in fields of `schema`, in the order given, with their kinds.
QList<DropInField> dropInFields(const Schema &schema, const QStringList &names, std::vector<QByteArray> &keep)
{
    // Every name must exist in `schema`, since the index is used unchecked; upg_v03 calls
    // hasFields first. The returned fields hold raw pointers into the strings in `keep`, so `keep`
    // must outlive them.
    QList<DropInField> fields;
    for (const QString &name : names) {
        const Field &f = schema.at(schema.indexOf(name));
        keep.push_back(name.toLatin1());
        fields.append({keep.back().constData(), f.type == 'C' ? 'C' : 'N'});
    }
    return fields;
}

bool hasFields(const Schema &schema, const QStringList &names)
{
    for (const QString &name : names) {
        if (!schema.contains(name))
            return false;
    }
    return true;
}

// A delivered fee kind, checked and ready to write. fileId is its id in the delivered files and
// serves only to find its rows in n14; it is not stored in v13.
struct FeeKind {
    double fileId = 0;
    Record values; // kFeeFields, fitted to v13
};

struct GridRow {
    double feeKind = 0; // the sender's id of the fee kind
    Record values;      // kGridFields, fitted to v14
};

} // namespace

// Works in two phases. First both files are read and every value is fitted in memory, so a bad
// delivery is refused with v13 and v14 untouched. Then each fee kind is updated or appended by its
// code, and its general rows in v14 are replaced. The delivered files are deleted only at the end.
void upg_v03(const UpgradeContext &context, int mbaseval)
{
    if (!QFileInfo::exists(context.basePathOf(QStringLiteral("n13.dbf")))
        || !QFileInfo::exists(context.basePathOf(QStringLiteral("n14.dbf"))))
        return;
    // Both tables are taken exclusively, as the later restructure() and pack() rewrite whole
    // files. If either cannot be had, the delivery stays for another run.
    std::unique_ptr<Table> v13 = openForUpgrade(context, QStringLiteral("v13"));
    if (!v13)
        return;
    std::unique_ptr<Table> v14 = openForUpgrade(context, QStringLiteral("v14"));
    if (!v14)
        return;
    Notice shown(context, QStringLiteral("Обновление тарифов..."));
    // The evaluation order is added below once the files have proved sound; until then its
    // definition comes from the catalogue.
    Schema fees = v13->schema();
    if (!fees.contains(QStringLiteral("v13__09")))
        fees.append(catalogField(QStringLiteral("v13"), QStringLiteral("v13__09")));
    // A v13__09 that exists but is not numeric ends the run here without a message, as does any
    // other missing column.
    if (!isNumber(fees, QStringLiteral("v13__09")) || !hasFields(fees, kFeeFields)
        || !hasFields(v14->schema(), kGridFields + QStringList{QStringLiteral("v14__02")}))
        return;

    std::vector<QByteArray> names;
    names.reserve(size_t(kFeeFields.size() + kGridFields.size()));
    QList<DropInField> feeFields = dropInFields(fees, kFeeFields, names);
    // The id goes in front, so it arrives at position 0 and field i of the list at position i + 1:
    // v13__02, entry 0, is read from r.at(1).
    feeFields.prepend({"v13__01", 'N'});
    QList<DropInField> gridFields = dropInFields(v14->schema(), kGridFields, names);
    gridFields.prepend({"v14__02", 'N'});
    const auto n13 = readDropIn(context, QStringLiteral("n13.dbf"), feeFields);
    if (!n13)
        return;
    const auto n14 = readDropIn(context, QStringLiteral("n14.dbf"), gridFields);
    if (!n14)
        return;

    const auto at14 = [&](const QString &name) { return v14->schema().indexOf(name); };
    std::vector<FeeKind> kinds;
    std::vector<GridRow> grid;
    // Follows the file being checked, so that a refusal names the right one.
    const DropIn *current = &*n13;
    try {
        for (const Record &r : n13->rows) {
            FeeKind kind{r.at(0).number(), {}};
            for (int i = 0; i < kFeeFields.size(); ++i)
                kind.values << fitted(fees.at(fees.indexOf(kFeeFields.at(i))), r.at(i + 1));
            kinds.push_back(std::move(kind));
        }
        current = &*n14;
        for (const Record &r : n14->rows) {
            GridRow row{r.at(0).number(), {}};
            for (int i = 0; i < kGridFields.size(); ++i) {
                Value v = r.at(i + 1);
                // The delivered grid names the sender's currency rows; they all become the local
                // row of the national currency.
                const QString &name = kGridFields.at(i);
                // With mbaseval 5, a delivered 2 becomes 5 while 0 stays 0. An mbaseval of 0 or
                // less leaves the delivered values as they are.
                if (mbaseval > 0 && (name == u"v14__03" || name == u"v14__08") && v.number() > 0)
                    v = Value(mbaseval);
                row.values << fitted(v14->schema().at(at14(name)), v);
            }
            grid.push_back(std::move(row));
        }
    } catch (const XbaseError &e) {
        refuseDropIn(context, *current, e.message());
        return;
    }

    if (!v13->schema().contains(QStringLiteral("v13__09"))) {
        NewLayout next = sameLayout(v13->schema());
        appendMissing(next, {fees.at(fees.indexOf(QStringLiteral("v13__09")))});
        v13->restructure(next.schema, next.sources);
    }
    const auto at13 = [&](const QString &name) { return v13->schema().indexOf(name); };
    // Column numbers are looked up only now because restructure() may just have changed the schema
    // of v13.
    const int key13 = at13(QStringLiteral("v13__01")), code13 = at13(QStringLiteral("v13__02"));
    const int kind14 = at14(QStringLiteral("v14__02")), owner14 = at14(QStringLiteral("v14__11"));
    const int ownerSlot = int(kGridFields.indexOf(QStringLiteral("v14__11")));
    // Maps a code to the first undeleted row that has it. Record numbers start at 1, so the 0 that
    // value() gives for an unknown code means "not found" below.
    QHash<double, qint64> byCode;
    for (qint64 r = 1; r <= v13->recordCount(); ++r) {
        const double code = v13->value(r, code13).number();
        if (!v13->isDeleted(r) && !byCode.contains(code))
            byCode.insert(code, r);
    }
    for (const FeeKind &kind : kinds) {
        const double code = kind.values.at(0).number();
        qint64 recno = byCode.value(code);
        if (recno) {
            // The fee kind keeps its id and its deletion flag.
            QList<QPair<int, Value>> changes;
            // With nine fields i runs from 1 to 7, v13__03 to v13__09. The code is skipped because
            // it is what matched, and v13__99 because the local flag stands.
            for (int i = 1; i < kFeeFields.size() - 1; ++i)
                changes << qMakePair(at13(kFeeFields.at(i)), kind.values.at(i));
            writeChanged(*v13, recno, changes);
        } else {
            Record row;
            for (const Field &f : v13->schema())
                row << blankOf(f);
            for (int i = 0; i < kFeeFields.size(); ++i)
                row[at13(kFeeFields.at(i))] = kind.values.at(i);
            recno = v13->append(row);
            // A later delivered row with the same code then updates this row instead of appending
            // another.
            byCode.insert(code, recno);
        }
        const Value localId = v13->value(recno, key13);

        // Contract rows (an organisation in v14__11) and other fee kinds stay as they are.
        for (qint64 r = 1; r <= v14->recordCount(); ++r) {
            // Marking must come before the appends below: the new rows have the same fee kind and
            // no organisation, so they would be marked as well.
            if (!v14->isDeleted(r) && v14->value(r, kind14).number() == localId.number()
                && v14->value(r, owner14).number() == 0)
                v14->setDeleted(r, true);
        }
        for (const GridRow &g : grid) {
            // Only general rows are taken over; a delivered row that names an organisation is
            // ignored, as is one whose fee kind is not in n13.
            if (g.feeKind != kind.fileId || g.values.at(ownerSlot).number() != 0)
                continue;
            Record row;
            for (const Field &f : v14->schema())
                row << blankOf(f);
            // The sender's id is replaced by the local one: if the file calls the kind 7 and v13
            // has it as 12, the new row gets 12.
            row[kind14] = fitted(v14->schema().at(kind14), localId);
            for (int i = 0; i < kGridFields.size(); ++i)
                row[at14(kGridFields.at(i))] = g.values.at(i);
            v14->append(row);
        }
    }
    // An exception before this point leaves both files in place, and repeating the merge is
    // harmless to fee kinds already there, since they are found by code and their general rows
    // replaced.
    removeDropIn(*n13);
    removeDropIn(*n14);
    v13.reset();
    try {
        v14->pack();
    } catch (const XbaseError &) {
        // The rows marked deleted stay until a later pack.
    }
}

} // namespace remit
