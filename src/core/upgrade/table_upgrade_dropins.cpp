// The drop-in files of banks, postal codes and street addresses. Each file is read whole and every
// value made to fit before the first row is written, so a file that does not fit is refused with
// the table untouched; the file is deleted only after its merge is complete, so a merge cut short
// is made again, whole, at the next login.

#include "core/upgrade/table_upgrade.h"

#include "core/schema/schema_catalog.h"
#include "core/upgrade/table_upgrade_support.h"
#include "platform/xbase/session/field_value.h"
#include "platform/xbase/table/file_swap.h"
#include "platform/xbase/xbase_error.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <map>

namespace remit {

namespace {

using namespace upgrade;

QString trimmedText(const Value &v)
{
    return v.isNull() ? QString() : v.text().trimmed();
}

bool exists(const UpgradeContext &context, const char *fileName)
{
    return QFileInfo::exists(context.basePathOf(QString::fromLatin1(fileName)));
}

int column(const Table &table, const char *name)
{
    return table.schema().indexOf(QString::fromLatin1(name));
}

// Gives `table` the field the catalogue defines when it lacks one of that name; false when the
// table then has no text field of that name.
bool ensureTextField(Table &table, const char *tableName, const char *field)
{
    const QString name = QString::fromLatin1(field);
    if (!table.schema().contains(name)) {
        NewLayout next = sameLayout(table.schema());
        appendMissing(next, {catalogField(QString::fromLatin1(tableName), name)});
        table.restructure(next.schema, next.sources);
    }
    return isText(table.schema(), name);
}

} // namespace

void upg_v11(const UpgradeContext &context)
{
    if (!exists(context, "banks.dbf"))
        return;
    std::unique_ptr<Table> v03 = openForUpgrade(context, QStringLiteral("v03"));
    if (!v03)
        return;
    const auto file =
        readDropIn(context, QStringLiteral("banks.dbf"), {{"v_01", 'C'}, {"v_02", 'C'}, {"v_05", 'C'}, {"v_06", 'C'}});
    if (!file)
        return;
    Notice shown(context, QStringLiteral("Обновление справочника банков"));
    const auto fieldOf = [&](const char *name) {
        const int i = column(*v03, name);
        return i >= 0 ? v03->schema().at(i) : catalogField(QStringLiteral("v03"), QString::fromLatin1(name));
    };
    struct Bank {
        QString code;
        Value head, name, bic;
    };
    std::vector<Bank> banks;
    try {
        for (const Record &r : file->rows)
            banks.push_back({trimmedText(r.at(1)), fitted(fieldOf("v03__04"), r.at(0)),
                             fitted(fieldOf("v03__03"), r.at(2)), fitted(fieldOf("v03__05"), r.at(3))});
    } catch (const XbaseError &e) {
        refuseDropIn(context, *file, e.message());
        return;
    }
    if (!ensureTextField(*v03, "v03", "v03__05"))
        return;
    const int code = column(*v03, "v03__02"), name = column(*v03, "v03__03"), head = column(*v03, "v03__04"),
              bic = column(*v03, "v03__05"), state = column(*v03, "v03__99");
    const Schema &s = v03->schema();

    QHash<QString, qint64> byCode;
    const qint64 count = v03->recordCount();
    for (qint64 r = 1; r <= count; ++r) {
        const QString c = trimmedText(v03->value(r, code));
        if (!v03->isDeleted(r) && !byCode.contains(c))
            byCode.insert(c, r);
    }
    QSet<QString> listed;
    for (const Bank &b : banks) {
        listed.insert(b.code);
        const auto found = byCode.constFind(b.code);
        if (found != byCode.cend()) {
            writeChanged(*v03, *found, {{name, b.name}, {bic, b.bic}, {state, Value(0)}});
            continue;
        }
        Record row;
        for (const Field &f : s)
            row << blankOf(f);
        row[code] = fitted(s.at(code), Value(b.code));
        row[name] = b.name;
        row[head] = b.head;
        row[bic] = b.bic;
        row[state] = Value(0);
        byCode.insert(b.code, v03->append(row));
    }
    for (qint64 r = 1; r <= count; ++r) {
        if (!v03->isDeleted(r) && !listed.contains(trimmedText(v03->value(r, code))))
            writeChanged(*v03, r, {{state, Value(1)}});
    }
    removeDropIn(*file);
}

void upg_v01(const UpgradeContext &context)
{
    if (!exists(context, "NewIndex.dbf"))
        return;
    std::unique_ptr<Table> v01 = openForUpgrade(context, QStringLiteral("v01"));
    // Postal codes of the older, narrower layout are not merged; the file waits for the new one.
    if (!v01 || textWidth(v01->schema(), QStringLiteral("v01__02")) != 9)
        return;
    const auto file = readDropIn(context, QStringLiteral("NewIndex.dbf"),
                                 {{"v_01", 'C'}, {"v_02", 'N'}, {"v_03", 'C'}, {"v_04", 'C'}, {"v_05", 'C'}});
    if (!file)
        return;
    Notice shown(context, QStringLiteral("Обновление справочника почтовых кодов"));
    const int code = column(*v01, "v01__02"), country = column(*v01, "v01__03"), region = column(*v01, "v01__04"),
              district = column(*v01, "v01__05"), locality = column(*v01, "v01__06"), state = column(*v01, "v01__99");
    const Schema &s = v01->schema();

    struct Code {
        QString code;
        Value country, region, district, locality;
    };
    std::vector<Code> codes;
    try {
        for (const Record &r : file->rows)
            codes.push_back({trimmedText(r.at(0)), fitted(s.at(country), r.at(1)), fitted(s.at(region), r.at(3)),
                             fitted(s.at(district), r.at(4)), fitted(s.at(locality), r.at(2))});
    } catch (const XbaseError &e) {
        refuseDropIn(context, *file, e.message());
        return;
    }

    // The final state of every row is worked out first and each row written once, so no row passes
    // through "deleted" on its way to "live" while other workstations wait for the table.
    using Key = QPair<QString, double>;
    std::map<Key, qint64> byCode;
    std::map<qint64, QList<QPair<int, Value>>> changes;
    QSet<double> countries;
    for (const Code &c : codes)
        countries.insert(c.country.number());
    const qint64 count = v01->recordCount();
    for (qint64 r = 1; r <= count; ++r) {
        if (v01->isDeleted(r))
            continue;
        const QString stored = trimmedText(v01->value(r, code));
        const double land = v01->value(r, country).number();
        byCode.emplace(Key(stored, land), r);
        auto &row = changes[r];
        row << qMakePair(code, Value(stored));
        if (countries.contains(land))
            row << qMakePair(state, Value(1));
    }
    std::map<Key, Record> added;
    std::vector<Key> addedOrder;
    for (const Code &c : codes) {
        const Key key(c.code, c.country.number());
        const auto found = byCode.find(key);
        if (found != byCode.end()) {
            changes[found->second] << qMakePair(region, c.region) << qMakePair(district, c.district)
                                   << qMakePair(locality, c.locality) << qMakePair(state, Value(0));
            continue;
        }
        if (!added.count(key)) {
            Record row;
            for (const Field &f : s)
                row << blankOf(f);
            added.emplace(key, row);
            addedOrder.push_back(key);
        }
        Record &row = added[key];
        row[code] = fitted(s.at(code), Value(c.code));
        row[country] = c.country;
        row[region] = c.region;
        row[district] = c.district;
        row[locality] = c.locality;
        row[state] = Value(0);
    }
    for (const auto &[recno, row] : changes)
        writeChanged(*v01, recno, row);
    for (const Key &key : addedOrder)
        v01->append(added[key]);
    removeDropIn(*file);
}

QString StrMyCorr(const Value &text)
{
    if (text.isNull())
        return QStringLiteral("НЕТ");
    static const QString latin = QStringLiteral("ABCEKMHOPTXaceopkxmЁ");
    static const QString cyrillic = QStringLiteral("АВСЕКМНОРТХасеоркхмЕ");
    QString result = text.text();
    for (QChar &ch : result) {
        const qsizetype i = latin.indexOf(ch);
        if (i >= 0)
            ch = cyrillic.at(i);
    }
    return result;
}

namespace {

// One street-directory value: trimmed, upper-cased and corrected; a null where the directory keeps
// nulls reads "НЕТ", as the correction gives for it.
Value directoryText(const Field &field, const Value &raw, bool street)
{
    Value value = raw.isNull() ? (field.nullable ? raw : Value(QString())) : Value(raw.text().trimmed().toUpper());
    QString text = StrMyCorr(value).trimmed().toUpper();
    if (street) {
        text.remove(QStringLiteral("УЛ. "));
        text.replace(QStringLiteral(". "), QStringLiteral("."));
    }
    return fitToField(field, Value(text));
}

} // namespace

void upg_v04(const UpgradeContext &context)
{
    if (!exists(context, "post_adr.dbf"))
        return;
    const QString target = context.basePathOf(QStringLiteral("v32.dbf"));
    // The old directory is held for exclusive use while the new one is written, so no reader has
    // it open when it is replaced.
    std::unique_ptr<Table> old;
    if (QFileInfo::exists(target)) {
        old = openForUpgrade(context, QStringLiteral("v32"));
        if (!old)
            return;
    }
    const auto file = readDropIn(context, QStringLiteral("post_adr.dbf"),
                                 {{"zip_code", 'C'},
                                  {"region", 'C'},
                                  {"district", 'C'},
                                  {"city_type", 'C'},
                                  {"city", 'C'},
                                  {"street_typ", 'C'},
                                  {"street", 'C'}});
    if (!file)
        return;
    Notice shown(context, QStringLiteral("Обновление справочника почтовых адресов"));
    const Schema schema = SchemaCatalog::schema(QStringLiteral("v32"));
    std::vector<Record> rows;
    rows.reserve(file->rows.size());
    for (const Record &r : file->rows) {
        Record row;
        row << fitToField(schema.at(0), Value(trimmedText(r.at(0)).toUpper()));
        for (int i = 1; i < 7; ++i)
            row << directoryText(schema.at(i), r.at(i), i == 6);
        rows.push_back(std::move(row));
    }

    // The new directory is written aside and put in place of the old one in one swap.
    const QString aside = QFileInfo(target).absolutePath() + QStringLiteral("/v32~new.dbf");
    FileSwap swap(target);
    try {
        std::unique_ptr<Table> fresh = Table::create(aside, schema);
        {
            Table::BulkAppend bulk(*fresh);
            for (const Record &row : rows)
                fresh->append(row);
            bulk.finish();
        }
        fresh.reset();
        swap.replace(aside, target);
        const QString index = QFileInfo(target).absolutePath() + QStringLiteral("/v32.cdx");
        if (QFileInfo::exists(index))
            swap.remove(index);
        swap.commit();
    } catch (...) {
        // Once the swap has begun it completes, now or when the table is next opened.
        if (!swap.started())
            QFile::remove(aside);
        throw;
    }
    old.reset();
    removeDropIn(*file);
}

} // namespace remit
