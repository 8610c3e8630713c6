/*
 * Reads and writes the address rows v24 behind a transfer. inf_v24 loads one row into the context
 * variables; find_fizl and find_org go the other way and turn entered values into the key of a
 * row. Both compare through sameValue, which first brings the entered value into the form the
 * field stores, and both build new rows with addressRow and read the key back from the appended
 * record. find_org can also overwrite a row and move the organisation's current address.
 */
#include "transfers/addresses.h"

#include "core/lookups/lookup_table.h"
#include "platform/xbase/eval/vars.h"
#include "platform/xbase/session/data_session.h"
#include "platform/xbase/session/field_value.h"
#include "platform/xbase/xbase_error.h"
#include "transfers/keyed_rows.h"
#include "transfers/lookup_rows.h"
#include "transfers/transfer_env.h"
#include "transfers/transfer_fields.h"

namespace remit {

namespace {

QString trimmedText(const Value &v)
{
    return v.text().trimmed();
}

// Takes off trailing blanks alone; trimmed() would also remove leading ones, which count in the
// comparison.
QString rightTrimmed(const QString &text)
{
    qsizetype n = text.size();
    while (n > 0 && text.at(n - 1) == u' ')
        --n;
    return text.left(n);
}

// The value as the field stores it, for a comparison with what is stored.
Value stored(const Schema &schema, const QString &field, const Value &value)
{
    const int i = schema.indexOf(field);
    // A value the field cannot hold is compared as it stands, so a search does not stop on it.
    // addressRow has no such fallback: writing the same value throws.
    try {
        return fitToField(schema.at(i), value);
    } catch (const XbaseError &) {
        return value;
    }
}

// Compares as text once either side is text, so "abc" equals a stored "abc   ". Otherwise null
// equals only null, and numbers are compared by value.
bool sameValue(const Schema &schema, const Record &row, const QString &field, const Value &wanted)
{
    const int i = schema.indexOf(field);
    const Value have = row.at(i);
    const Value want = stored(schema, field, wanted);
    if (have.isText() || want.isText())
        return rightTrimmed(have.text()) == rightTrimmed(want.text());
    if (have.isNull() || want.isNull())
        return have.isNull() && want.isNull();
    return have.number() == want.number();
}

// Serves both the comparison and the writing, so a field added here takes part in both.
QList<std::pair<QString, Value>> addressParts(const AddressValues &a)
{
    return {
        {V24::Country, Value(a.country, 0)},       {V24::Locality, Value(a.locality)}, {V24::Region, Value(a.region)},
        {V24::StreetType, Value(a.streetType, 0)}, {V24::Street, Value(a.street)},     {V24::House, Value(a.house)},
        {V24::Building, Value(a.building)},        {V24::Flat, Value(a.flat)},         {V24::Phone, Value(a.phone)},
        {V24::PostalCode, Value(a.postalCode, 0)},
    };
}

// Fields not named in `parts` stay blank, the key among them. The names must exist in the schema,
// since their index is used without a test.
Record addressRow(const Schema &schema, const QList<std::pair<QString, Value>> &parts)
{
    Record row;
    for (const Field &f : schema)
        row << blankOf(f);
    for (const auto &[field, value] : parts)
        row[schema.indexOf(field)] = fitToField(schema.at(schema.indexOf(field)), value);
    return row;
}

void assign(Vars &vars, const char *name, const Value &value)
{
    vars.assign(QString::fromLatin1(name), value);
}

} // namespace

void inf_v24(TransferEnv &env, LookupRows &lookups, double address)
{
    if (address == 0)
        return;
    Vars &vars = env.vars;
    LookupTable v24(env.access(), TransferTable::Addresses);
    const qint64 recno = firstRowWithKey(v24.source(), V24::Key, address);
    if (recno == 0) {
        // The same variables are set here as for a row that is found, so nothing of the previous
        // recipient remains. A variable added below belongs in these lists too.
        for (const char *zero : {"pr19", "pr20", "pr21", "pr25", "pr27", "pr28"})
            assign(vars, zero, Value(0));
        for (const char *empty : {"pr22", "pr23", "pr24", "pr26", "pr29", "pr30", "pr31", "pr32", "prname19",
                                  "prname20", "prname21", "prname25", "prname27", "prname28", "pr_20"})
            assign(vars, empty, Value(QString()));
        return;
    }
    const Record row = v24.read(recno);
    const auto field = [&](const QString &name) { return row.at(v24.field(name)); };
    // A code found in its list, with the list's name; 0 and an empty name otherwise.
    const auto coded = [&](const char *code, const char *name, const QString &cursor, double key, bool trim) {
        // Key 0 means no code and is not looked up.
        const Record *r = key != 0 ? lookups.find(cursor, key) : nullptr;
        assign(vars, code, Value(r ? key : 0.0, 0));
        const Value n = r ? r->at(lookups.field(cursor, QStringLiteral("name"))) : Value(QString());
        assign(vars, name, Value(trim ? n.text().trimmed() : n.text()));
        return r;
    };
    coded("pr19", "prname19", QStringLiteral("ListSex"), field(V24::Sex).number(), true);
    // The row is kept because pr_20 takes a second field from it.
    const Record *country =
        coded("pr20", "prname20", QStringLiteral("ListCountry"), field(V24::Country).number(), false);
    assign(
        vars, "pr_20",
        Value(
            country
                ? country->at(lookups.field(QStringLiteral("ListCountry"), QStringLiteral("v11__04"))).text().trimmed()
                : QString()));
    // Not done through `coded`, because the text comes from uo_kod and not from the list's name.
    const double postal = field(V24::PostalCode).number();
    const Record *code = postal != 0 ? lookups.find(QStringLiteral("ListInd"), postal) : nullptr;
    assign(vars, "pr21", Value(code ? postal : 0.0, 0));
    assign(vars, "prname21",
           Value(code ? code->at(lookups.field(QStringLiteral("ListInd"), QStringLiteral("uo_kod"))).text().trimmed()
                      : QString()));
    assign(vars, "pr22", Value(trimmedText(field(V24::Surname))));
    assign(vars, "pr23", Value(trimmedText(field(V24::FirstName))));
    assign(vars, "pr24", Value(trimmedText(field(V24::Patronymic))));
    // The row holds locality and street as text, so their codes pr25 and pr28 are 0 and the text
    // goes into the names.
    assign(vars, "pr25", Value(0));
    assign(vars, "prname25", Value(trimmedText(field(V24::Locality))));
    assign(vars, "pr26", Value(trimmedText(field(V24::Region))));
    coded("pr27", "prname27", QStringLiteral("ListStreet"), field(V24::StreetType).number(), false);
    assign(vars, "pr28", Value(0));
    assign(vars, "prname28", Value(field(V24::Street).text()));
    assign(vars, "pr29", Value(field(V24::House).text()));
    assign(vars, "pr30", Value(field(V24::Building).text()));
    assign(vars, "pr31", Value(field(V24::Flat).text()));
    assign(vars, "pr32", Value(field(V24::Phone).text()));
}

double find_fizl(TransferEnv &env, const QString &surname, const QString &firstName, const QString &patronymic,
                 double sex, const AddressValues &address)
{
    LookupTable v24(env.access(), TransferTable::Addresses);
    RecordSource &source = v24.source();
    const Schema &schema = source.schema();
    QList<std::pair<QString, Value>> parts = {
        {V24::Surname, Value(surname)},
        {V24::FirstName, Value(firstName)},
        {V24::Patronymic, Value(patronymic)},
        {V24::Sex, Value(sex, 0)},
    };
    parts << addressParts(address);
    const int state = v24.field(V24::State);
    const qint64 found = v24.find([&](const Record &r) {
        // A row whose state is not 0 is passed over, even when every part agrees.
        if (r.at(state).number() != 0)
            return false;
        for (const auto &[field, value] : parts) {
            if (!sameValue(schema, r, field, value))
                return false;
        }
        return true;
    });
    if (found != 0)
        return v24.read(found).at(v24.field(V24::Key)).number();
    // Added after the search, so that these fields are written to a new row but do not take part
    // in the comparison.
    parts << std::pair{V24::Zero06, Value(0)} << std::pair{V24::Zero09, Value(0)} << std::pair{V24::State, Value(0)};
    const qint64 recno = source.append(addressRow(schema, parts));
    return source.read(recno).at(v24.field(V24::Key)).number();
}

double find_org(TransferEnv &env, double organisation, double address, const QString &name, const AddressValues &values)
{
    LookupTable v07(env.access(), QStringLiteral("v07"));
    const qint64 orgRow = firstRowWithKey(v07.source(), QStringLiteral("v07__01"), organisation);
    if (orgRow == 0)
        return 0;
    const int currentField = v07.field(QStringLiteral("v07__05"));
    const double current = v07.read(orgRow).at(currentField).number();
    // The row the decision starts from: the given address, or the organisation's current one when
    // 0 is given. It can still be 0 when the organisation has no address yet.
    const double start = address == 0 ? current : address;

    LookupTable v24(env.access(), TransferTable::Addresses);
    RecordSource &source = v24.source();
    const Schema &schema = source.schema();
    const int keyField = v24.field(V24::Key);
    const QList<std::pair<QString, Value>> parts = addressParts(values);
    // The name is spread over the three person fields in pieces of 30 characters: one of 70 gives
    // 30, 30 and 10.
    QList<std::pair<QString, Value>> written = {
        {V24::Surname, Value(name.left(30))},
        {V24::FirstName, Value(name.mid(30, 30))},
        {V24::Patronymic, Value(name.mid(60, 30))},
        {V24::Sex, Value(0)},
        {V24::Zero06, Value(0)},
        {V24::Zero09, Value(0)},
        {V24::State, Value(0)},
    };
    written << parts;

    double result = 0;
    const qint64 row = start != 0 ? firstRowWithKey(source, V24::Key, start) : 0;
    if (row == 0) {
        result = source.read(source.append(addressRow(schema, written))).at(keyField).number();
    } else {
        const Record r = source.read(row);
        // The two zero fields must be 0 as well for the row to count as the same. When it does,
        // nothing is written to it, so the name stored there stays.
        bool same = r.at(v24.field(V24::Zero06)).number() == 0 && r.at(v24.field(V24::Zero09)).number() == 0;
        for (const auto &[field, value] : parts)
            same = same && sameValue(schema, r, field, value);
        if (same) {
            result = start;
        } else {
            // Asked only when the address differs, because only then would the row be overwritten.
            LookupTable v21(env.access(), TransferTable::Transfers);
            if (firstRowWithKey(v21.source(), V21::Address, start) != 0) {
                // A confirmed transfer keeps the address it was sent to.
                result = source.read(source.append(addressRow(schema, written))).at(keyField).number();
            } else {
                if (!source.lockRecord(row))
                    throw XbaseError(XbaseError::RecordInUseByAnother,
                                     QStringLiteral("Record is in use by another user (v24, %1).").arg(row));
                Record changed = addressRow(schema, written);
                // addressRow leaves the key blank. The old key is put back, so whatever refers to
                // this row still finds it.
                changed[keyField] = r.at(keyField);
                source.write(row, changed);
                source.unlock();
                result = start;
            }
        }
    }

    // With current address 12 and `address` 0, the start is 12; if the result is a new row 40, the
    // organisation moves to 40. Called with `address` 7, it stays at 12 whatever the result.
    // Without any address (current and start both 0), it gets the new row as its first.
    if (current == start && result != start) {
        RecordSource &orgs = v07.source();
        if (!orgs.lockRecord(orgRow))
            throw XbaseError(XbaseError::RecordInUseByAnother,
                             QStringLiteral("Record is in use by another user (v07, %1).").arg(orgRow));
        orgs.setValue(orgRow, currentField, Value(result, 0));
        orgs.unlock();
        // The cursor is optional: when it is not open or lacks one of the fields, the change in
        // v07 is enough. The loop goes on after a match, so every row of the organisation is
        // updated.
        if (WorkArea *unn = env.session.find(QStringLiteral("ListUNN"))) {
            const int id = unn->fieldIndex(QStringLiteral("uo_id")), at = unn->fieldIndex(QStringLiteral("v07__05"));
            if (id >= 0 && at >= 0) {
                RecordSource &cursor = unn->source();
                for (qint64 r = 1; r <= cursor.recordCount(); ++r) {
                    if (cursor.value(r, id).number() == organisation)
                        cursor.setValue(r, at, Value(result, 0));
                }
            }
        }
    }
    return result;
}

} // namespace remit
