/*
 * Answers which fields a table has, from one list gathered on first use out of four groups of
 * layouts. A lookup strips folder and extension, tries the fixed names, and then the monthly,
 * yearly and staging forms, which yield an adapted copy of a catalogue entry. The list is not
 * altered once built, so pointers and references into it stay good while the program runs. Other
 * methods work on a schema handed to them, clearing its numbering, measuring its record or testing
 * it, or build the dated names that the lookup recognises.
 */
#include "core/schema/schema_catalog.h"

#include "core/schema/schema_catalog_parts.h"
#include "platform/xbase/xbase_error.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace remit {

namespace {

QList<TableLayout> gather()
{
    QList<TableLayout> all;
    all += catalog::coreLayouts();
    all += catalog::referenceLayouts();
    all += catalog::transferLayouts();
    all += catalog::ruleLayouts();
    return all;
}

// Pattern entries are passed over, so asking for "zYYYY" literally finds nothing here. The pointer
// leads into the static list and must not be deleted.
const TableLayout *named(const QString &name)
{
    for (const TableLayout &t : SchemaCatalog::all()) {
        if (!t.pattern && t.name.compare(name, Qt::CaseInsensitive) == 0)
            return &t;
    }
    return nullptr;
}

std::optional<TableLayout> fromPattern(const QString &pattern, const QString &asked)
{
    const TableLayout *t = nullptr;
    for (const TableLayout &candidate : SchemaCatalog::all()) {
        if (candidate.pattern && candidate.name == pattern)
            t = &candidate;
    }
    if (!t)
        return std::nullopt;
    // Renamed in a copy, since the catalogue entry serves every other month or year too.
    TableLayout copy = *t;
    copy.name = asked;
    return copy;
}

// Expects the four digits the caller's expression has matched. Only the month is judged: "2407"
// passes and "2413" does not, so "v312413" is no monthly log.
bool validMonth(const QString &yymm)
{
    const int month = yymm.mid(2, 2).toInt();
    return month >= 1 && month <= 12;
}

// A name ordered by its table number, so v01 ... v32 come out in that order and v20_ after v20.
QString sortKey(const QString &name)
{
    static const QRegularExpression numbered(QStringLiteral("^v(\\d+)(_?)$"));
    const auto m = numbered.match(name);
    if (!m.hasMatch())
        return QStringLiteral("~") + name;
    // Padding to four digits makes text order follow the number: v03 becomes "v0003", v20 "v0020"
    // and v20_ "v0020_". Names without a number get "~", which sorts after "v".
    return QStringLiteral("v%1%2").arg(m.captured(1).toInt(), 4, 10, QLatin1Char('0')).arg(m.captured(2));
}

} // namespace

const QList<TableLayout> &SchemaCatalog::all()
{
    static const QList<TableLayout> layouts = gather();
    return layouts;
}

std::optional<TableLayout> SchemaCatalog::find(const QString &name)
{
    // When there is no separator both searches below give -1, and adding 1 makes the cut start at
    // 0, keeping the whole name.
    QString wanted = name.trimmed();
    // A path the Windows way or the native way names the table by its last part.
    wanted = wanted.mid(std::max(wanted.lastIndexOf(QLatin1Char('\\')), wanted.lastIndexOf(QLatin1Char('/'))) + 1);
    if (wanted.endsWith(QLatin1String(".dbf"), Qt::CaseInsensitive))
        wanted.chop(4);
    // Fixed names go first, so a pattern below can never hide a table that has a layout of its
    // own.
    if (const TableLayout *t = named(wanted))
        return *t;

    // Monthly logs, and the copies of a damaged month set aside under one more digit.
    static const QRegularExpression monthly(QStringLiteral("^([vs])31(\\d{4})\\d?$"),
                                            QRegularExpression::CaseInsensitiveOption);
    // "v312407" and its set-aside copy "v3124071" both capture "2407"; the extra digit stays in
    // the returned name but does not affect the choice of layout.
    if (const auto m = monthly.match(wanted); m.hasMatch() && validMonth(m.captured(2))) {
        const bool is301 = m.captured(1).compare(QLatin1String("v"), Qt::CaseInsensitive) == 0;
        return fromPattern(is301 ? QStringLiteral("v31YYMM") : QStringLiteral("s31YYMM"), wanted);
    }
    // The yearly archive, and its set-aside copies with three more digits.
    static const QRegularExpression yearly(QStringLiteral("^z\\d{4}(\\d{3})?$"),
                                           QRegularExpression::CaseInsensitiveOption);
    if (yearly.match(wanted).hasMatch())
        return fromPattern(QStringLiteral("zYYYY"), wanted);

    // Staging tables of the exchange packages mirror the base table of the same number.
    static const QRegularExpression staging(QStringLiteral("^c(\\d{2})$"), QRegularExpression::CaseInsensitiveOption);
    if (const auto m = staging.match(wanted); m.hasMatch()) {
        const int number = m.captured(1).toInt();
        // The two digits are kept as text so the leading zero survives: "c03" looks for "v03",
        // while the number 3 would give "v3".
        const TableLayout *base = named(QLatin1Char('v') + m.captured(1));
        // A staging table needs a base table to mirror, one that lies in the shared directory and
        // is not itself a drop-in. Otherwise the name counts as unknown.
        if (number < 1 || number > 25 || !base || base->place != TablePlace::Base || base->dropIn)
            return std::nullopt;
        TableLayout t;
        t.name = wanted.toLower();
        t.place = TablePlace::Temp;
        t.schema = withoutAutoinc(base->schema);
        t.programCreates = true;
        return t;
    }
    return std::nullopt;
}

Schema SchemaCatalog::schema(const QString &name)
{
    const auto t = find(name);
    if (!t)
        throw XbaseError(XbaseError::FileNotFound, QStringLiteral("File '%1.dbf' does not exist.").arg(name.trimmed()));
    return t->schema;
}

QList<TableLayout> SchemaCatalog::shippedTables()
{
    QList<TableLayout> shipped;
    for (const TableLayout &t : all()) {
        if (t.shipped && t.place == TablePlace::Base)
            shipped.append(t);
    }
    // Names are compared by sortKey, not as they stand; entries with equal keys keep their
    // catalogue order.
    std::stable_sort(shipped.begin(), shipped.end(),
                     [](const TableLayout &a, const TableLayout &b) { return sortKey(a.name) < sortKey(b.name); });
    return shipped;
}

Schema SchemaCatalog::withoutAutoinc(const Schema &schema)
{
    Schema copy = schema;
    // Works on its own copy, so the catalogue's schema keeps its numbering.
    for (int i = 0; i < copy.count(); ++i) {
        copy[i].autoincNext = 0;
        copy[i].autoincStep = 0;
    }
    return copy;
}

QString SchemaCatalog::monthlyLogName(const QDate &day)
{
    // A day in July 2024 gives "v312407", a form that find() resolves to the monthly layout. The
    // two must change together.
    return QStringLiteral("v31") + day.toString(QStringLiteral("yyMM"));
}

QString SchemaCatalog::monthly324LogName(const QDate &day)
{
    return QStringLiteral("s31") + day.toString(QStringLiteral("yyMM"));
}

QString SchemaCatalog::yearlyArchiveName(const QDate &day)
{
    return QStringLiteral("z") + day.toString(QStringLiteral("yyyy"));
}

int SchemaCatalog::recordLength(const Schema &schema)
{
    int length = 1; // the deletion mark
    int nullable = 0;
    for (const Field &f : schema) {
        length += f.width;
        if (f.nullable)
            ++nullable;
    }
    // Each nullable field takes one bit, rounded up to whole bytes: none adds 0, eight add 1 and
    // nine add 2.
    return length + (nullable + 7) / 8;
}

// Gathers the problems of all fields, one to a line, instead of stopping at the first.
QString SchemaCatalog::check(const Schema &schema)
{
    static const QRegularExpression validName(QStringLiteral("^[A-Za-z][A-Za-z0-9_]{0,9}$"));
    QStringList problems;
    QSet<QString> seen;
    for (const Field &f : schema) {
        const QString what =
            QStringLiteral("%1 %2(%3,%4)").arg(f.name, QString(QChar::fromLatin1(f.type))).arg(f.width).arg(f.decimals);
        if (!validName.match(f.name).hasMatch())
            problems << what + QStringLiteral(": name must be a letter and at most 9 more letters, digits or _");
        // Compared in upper case, so "Name" and "NAME" clash.
        if (seen.contains(f.name.toUpper()))
            problems << what + QStringLiteral(": name used twice");
        seen.insert(f.name.toUpper());

        bool sane = true;
        switch (f.type) {
        case 'C': sane = f.width >= 1 && f.width <= 254 && f.decimals == 0; break;
        case 'N':
        case 'F':
            // Decimals must leave two places, for the point and a digit before it: width 5 allows
            // 3 decimals but not 4.
            sane = f.width >= 1 && f.width <= 20 && f.decimals >= 0 && (f.decimals == 0 || f.decimals <= f.width - 2);
            break;
        case 'I': sane = f.width == 4 && f.decimals == 0; break;
        case 'B': sane = f.width == 8 && f.decimals >= 0 && f.decimals <= 18; break;
        case 'Y': sane = f.width == 8; break;
        case 'D':
        case 'T': sane = f.width == 8 && f.decimals == 0; break;
        case 'L': sane = f.width == 1 && f.decimals == 0; break;
        case 'M': sane = f.width == 4 && f.decimals == 0; break;
        // The `continue` moves on to the next field, because without a known type there is no rule
        // to hold the width or the numbering against.
        default: problems << what + QStringLiteral(": unknown type"); continue;
        }
        if (!sane)
            problems << what + QStringLiteral(": width or decimals do not suit the type");
        if (f.isAutoinc() && (f.type != 'I' || f.autoincStep < 0 || f.nullable))
            problems << what + QStringLiteral(": only a non-null integer counts upwards by itself");
    }
    if (schema.count() == 0 || schema.count() > 255)
        problems << QStringLiteral("%1 fields; a table holds 1 to 255").arg(schema.count());
    // The length tested includes the deletion mark and the null flags, so making fields nullable
    // can push a record over the limit.
    if (recordLength(schema) >= 65535)
        problems << QStringLiteral("record of %1 bytes is too long").arg(recordLength(schema));
    return problems.join(QLatin1Char('\n'));
}

} // namespace remit
