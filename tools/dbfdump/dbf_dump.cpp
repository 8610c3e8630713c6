/*
 * Turns a table's description and its records into compact JSON, one object per call, without a
 * line end. dumpStructure works from the table's schema, version byte and code page. dumpRecord
 * reads one record, pairs its values with the schema's fields by position and converts each
 * through dumpValue.
 */
#include "dbfdump/dbf_dump.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace remit {

QJsonValue dumpValue(const Value &value)
{
    // Nulls are settled before the type is looked at, so a null of whatever type becomes JSON
    // null.
    if (value.isNull())
        return QJsonValue::Null;
    switch (value.type()) {
    case Value::Type::Char:
    case Value::Type::Memo: return value.text();
    case Value::Type::Number: return value.number();
    // The units are ten-thousandths: 12345 gives 1.2345.
    case Value::Type::Currency: return double(value.currencyUnits()) / 10000.0;
    case Value::Type::Date:
        // An invalid date becomes an empty JSON string, which keeps it distinct from null.
        return value.date().isValid() ? value.date().toString(QStringLiteral("yyyy-MM-dd")) : QString();
    case Value::Type::DateTime:
        return value.dateTime().isValid() ? value.dateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"))
                                          : QString();
    case Value::Type::Logical: return value.logical();
    case Value::Type::Binary:
        return QJsonObject{{QStringLiteral("base64"), QString::fromLatin1(value.bytes().toBase64())}};
    }
    return QJsonValue::Null;
}

QByteArray dumpStructure(const Table &table)
{
    QJsonArray fields;
    for (const Field &f : table.schema()) {
        fields.append(QJsonObject{
            {QStringLiteral("name"), f.name},
            {QStringLiteral("type"), QString(QChar::fromLatin1(f.type))},
            {QStringLiteral("width"), f.width},
            {QStringLiteral("decimals"), f.decimals},
            {QStringLiteral("nullable"), f.nullable},
            {QStringLiteral("autoinc"), f.isAutoinc()},
        });
    }
    const QJsonObject head{
        {QStringLiteral("version"), table.versionByte()},
        {QStringLiteral("codepage"), table.codePage()},
        {QStringLiteral("fields"), fields},
    };
    return QJsonDocument(head).toJson(QJsonDocument::Compact);
}

QByteArray dumpRecord(const Table &table, qint64 recno)
{
    const Record values = table.read(recno);
    // QJsonObject sorts its keys, so fields come out by name and not in schema order.
    QJsonObject row;
    for (int i = 0; i < values.size(); ++i)
        row.insert(table.schema().at(i).name, dumpValue(values.at(i)));
    // Inserted last, so this mark would replace the value of a field that is itself called
    // "_deleted".
    row.insert(QStringLiteral("_deleted"), table.isDeleted(recno));
    return QJsonDocument(row).toJson(QJsonDocument::Compact);
}

} // namespace remit
