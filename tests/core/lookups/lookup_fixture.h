#pragma once

#include "platform/xbase/session/data_session.h"

#include <QList>
#include <QString>

namespace remit::test {

// One row of a lookup cursor: key, code, name.
struct LookupRow {
    int id;
    QVariant code; // a number or a text
    QString name;
};

// A lookup cursor with the columns every lookup cursor has (uo_id, uo_kod, name), the code a
// number when the first row's code is one and a text otherwise. Rows go in as given, so record
// order and key order may differ; the cursor is left selected on its first row.
inline WorkArea &makeLookupCursor(DataSession &session, const QString &alias, const QList<LookupRow> &rows)
{
    const bool numeric = !rows.isEmpty() && rows.first().code.typeId() == QMetaType::Int;
    Schema schema{Field::numeric(QStringLiteral("uo_id"), 10),
                  numeric ? Field::numeric(QStringLiteral("uo_kod"), 10)
                          : Field::character(QStringLiteral("uo_kod"), 12),
                  Field::character(QStringLiteral("name"), 40)};
    WorkArea &area = session.createCursor(alias, schema);
    for (const LookupRow &r : rows) {
        const Value code = numeric ? Value(r.code.toInt()) : Value(r.code.toString());
        area.append(Record{Value(r.id), code, Value(r.name)});
    }
    area.goTop();
    return area;
}

// Currencies, by numeric code; keys out of record order.
inline WorkArea &makeCurrencies(DataSession &session, const QString &alias = QStringLiteral("ListVal"))
{
    return makeLookupCursor(session, alias,
                            {{5, 933, QStringLiteral("Белорусский рубль")},
                             {2, 840, QStringLiteral("Доллар США")},
                             {3, 978, QStringLiteral("Евро")},
                             {1, 643, QStringLiteral("Российский рубль")},
                             {4, 112, QStringLiteral("Старый рубль")},
                             {6, 812, QStringLiteral("Test 12a")}});
}

// Postal codes, by text code.
inline WorkArea &makePostalCodes(DataSession &session, const QString &alias = QStringLiteral("ListInd"))
{
    return makeLookupCursor(session, alias,
                            {{1, QStringLiteral("220030"), QStringLiteral("Минск")},
                             {2, QStringLiteral("22003"), QStringLiteral("Минск-3")},
                             {3, QStringLiteral("abc"), QStringLiteral("Town")},
                             {4, QStringLiteral("230005"), QStringLiteral("Гродно")},
                             {5, QStringLiteral("24"), QStringLiteral("22 Town")}});
}

// Banks, by BIC.
inline WorkArea &makeBanks(DataSession &session, const QString &alias = QStringLiteral("ListBank"))
{
    return makeLookupCursor(session, alias,
                            {{7, QStringLiteral("153001749"), QStringLiteral("Беларусбанк")},
                             {8, QStringLiteral("153001108"), QStringLiteral("Белагропромбанк")},
                             {9, QStringLiteral("153001369"), QStringLiteral("Белинвестбанк")}});
}

} // namespace remit::test
