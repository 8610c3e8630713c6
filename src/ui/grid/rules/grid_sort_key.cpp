#include "ui/grid/rules/grid_sort_key.h"

#include "core/money/format_helpers.h"
#include "platform/xbase/eval/expr_binding.h"
#include "platform/xbase/eval/thread_safe_key.h"
#include "platform/xbase/eval/value_text.h"
#include "platform/xbase/index_key.h"
#include "ui/grid/rules/grid_column.h"
#include "ui/grid/rules/grid_key_bytes.h"

#include <functional>
#include <vector>

namespace remit {

namespace {

using Form = SortKeyPiece::Form;

const QString kTextWidth = QStringLiteral("30");

SortKeyPiece piece(Form form, const QString &source, const QString &text)
{
    SortKeyPiece p;
    p.form = form;
    p.source = source;
    p.text = text;
    return p;
}

// The field a generated piece reads, when its data source is a field of this schema (bare or
// qualified by the area's alias); -1 otherwise.
int sourceField(const QString &source, const Schema &schema, const QString &alias)
{
    QString name = source.trimmed();
    const int point = int(name.indexOf(u'.'));
    if (point >= 0) {
        if (name.left(point).trimmed().compare(alias.trimmed(), Qt::CaseInsensitive) != 0)
            return -1;
        name = name.mid(point + 1).trimmed();
    }
    return schema.indexOf(name);
}

// Whether a generated piece may be computed directly for a field of this type: the direct forms
// follow the evaluator for numbers, dates and texts; other types (logicals, memos) go through it.
bool directFits(Form form, char type)
{
    switch (form) {
    case Form::NumberAsc:
    case Form::NumberDesc: return keyKindOf(type) == KeyKind::Number;
    case Form::DateAsc:
    case Form::DateDescNvl:
    case Form::DateDesc: return keyKindOf(type) == KeyKind::Date;
    case Form::TextAscNvlFirst:
    case Form::TextAscCastFirst:
    case Form::TextDescNvl:
    case Form::TextDesc: return type == 'C';
    case Form::Explicit: break;
    }
    return false;
}

QString castText(const Value &v)
{
    return v.text().leftJustified(30, u' ', true);
}

QString emptyDateOr(const Value &v, const std::function<QString(const Value &)> &f)
{
    return f(v.isNull() ? Value(QDate()) : v);
}

QString dtos(const Value &v)
{
    if (v.type() == Value::Type::DateTime)
        return dateKeyText(v.dateTime().date());
    return dateKeyText(v.date());
}

// The text of one generated piece for one value, as the evaluator computes it.
QString directText(Form form, const Value &v)
{
    switch (form) {
    case Form::NumberAsc: return NumToStr(v, 18, 2);
    case Form::NumberDesc: return Revers(v, 18, 2);
    case Form::DateAsc: return emptyDateOr(v, dtos);
    case Form::DateDescNvl: return emptyDateOr(v, [](const Value &x) { return Revers(x); });
    case Form::DateDesc: return Revers(v);
    case Form::TextAscNvlFirst: return castText(v.isNull() ? Value(QString()) : v);
    case Form::TextAscCastFirst: return v.isNull() ? QString() : castText(v);
    case Form::TextDescNvl: return Revers(Value(castText(v.isNull() ? Value(QString()) : v)));
    case Form::TextDesc: return v.isNull() ? QString() : Revers(Value(castText(v)));
    case Form::Explicit: break;
    }
    return QString();
}

struct DirectPiece {
    Form form;
    int field;
    int leftCut;
};

// CAST(S AS C(30)) in bytes, mirrored for the descending forms; a null is '' before or after the cast.
bool appendCast(QByteArray &out, Form form, const Value &v, const KeyBytes &bytes)
{
    const bool nullGivesNothing = form == Form::TextAscCastFirst || form == Form::TextDesc;
    if (v.isNull() && nullGivesNothing)
        return true;
    const bool mirrored = form == Form::TextDescNvl || form == Form::TextDesc;
    const QString text = v.isNull() ? QString() : v.text();
    const QStringView head = QStringView(text).left(30);
    static const QString blanks(30, u' ');
    return bytes.appendText(out, head, mirrored)
        && bytes.appendText(out, QStringView(blanks).left(30 - head.size()), mirrored);
}

// One piece's bytes, written directly where that is exact, else its text through the code page
// table; false when neither can be done exactly.
bool appendPiece(QByteArray &out, const DirectPiece &p, const Value &v, const KeyBytes &bytes)
{
    const qsizetype start = out.size();
    bool done = false;
    switch (p.form) {
    case Form::NumberAsc: done = bytes.appendNumber(out, v, false); break;
    case Form::NumberDesc: done = bytes.appendNumber(out, v, true); break;
    case Form::DateAsc: done = bytes.appendDate(out, v); break;
    case Form::TextAscNvlFirst:
    case Form::TextAscCastFirst:
    case Form::TextDescNvl:
    case Form::TextDesc: done = appendCast(out, p.form, v, bytes); break;
    default: break;
    }
    if (!done) {
        const QString text = directText(p.form, v);
        return bytes.appendText(out, p.leftCut > 0 ? QStringView(text).left(p.leftCut) : QStringView(text));
    }
    // One byte a character, so the cut is the same on the bytes.
    if (p.leftCut > 0 && out.size() - start > p.leftCut)
        out.truncate(start + p.leftCut);
    return true;
}

} // namespace

KeyKind keyKindOf(char typeLetter)
{
    switch (typeLetter) {
    case 'N':
    case 'F':
    case 'I':
    case 'B':
    case 'Y': return KeyKind::Number;
    case 'D':
    case 'T': return KeyKind::Date;
    default: return KeyKind::Other;
    }
}

SortKeyPiece generatedSortKey(KeyKind kind, const QString &source, bool descending, KeyStyle style)
{
    const QString s = source.trimmed();
    const bool plain = style == KeyStyle::Plain;
    switch (kind) {
    case KeyKind::Number:
        return descending ? piece(Form::NumberDesc, s, QStringLiteral("Revers(%1, 18, 2)").arg(s))
                          : piece(Form::NumberAsc, s, QStringLiteral("NumToStr(%1, 18, 2)").arg(s));
    case KeyKind::Date:
        if (!descending)
            return piece(Form::DateAsc, s, QStringLiteral("DTOS(NVL(%1, {}))").arg(s));
        return plain ? piece(Form::DateDescNvl, s, QStringLiteral("Revers(NVL(%1, {}))").arg(s))
                     : piece(Form::DateDesc, s, QStringLiteral("Revers(%1)").arg(s));
    case KeyKind::Other: break;
    }
    if (!descending)
        return plain
            ? piece(Form::TextAscNvlFirst, s, QStringLiteral("CAST(NVL(%1, '') AS C(%2))").arg(s, kTextWidth))
            : piece(Form::TextAscCastFirst, s, QStringLiteral("NVL(CAST(%1 AS C(%2)), '')").arg(s, kTextWidth));
    return plain ? piece(Form::TextDescNvl, s, QStringLiteral("Revers(CAST(NVL(%1, '') AS C(%2)))").arg(s, kTextWidth))
                 : piece(Form::TextDesc, s, QStringLiteral("Revers(CAST(%1 AS C(%2)))").arg(s, kTextWidth));
}

SortKeyPiece columnSortKey(const SColumn &column, KeyKind kind, bool descending, KeyStyle style)
{
    const QString explicitKey = (descending ? column.Key_Order_Desc : column.Key_Order_Asc).trimmed();
    if (!explicitKey.isEmpty())
        return piece(Form::Explicit, column.ControlSource.trimmed(), explicitKey);
    return generatedSortKey(kind, column.ControlSource, descending, style);
}

SortKeyPiece leftPiece(const SortKeyPiece &p, int n)
{
    SortKeyPiece cut = p;
    cut.text = QStringLiteral("LEFT(%1,%2)").arg(p.text).arg(n);
    cut.leftCut = p.leftCut > 0 ? qMin(p.leftCut, n) : n;
    return cut;
}

QString SortKey::text() const
{
    QStringList texts;
    for (const SortKeyPiece &p : pieces)
        texts << p.text;
    return texts.join(u'+');
}

KeyFunction compileSortKey(const SortKey &key, const Schema &schema, const QString &alias, const EvalContext &base,
                           const char *codec)
{
    std::vector<DirectPiece> direct;
    for (const SortKeyPiece &p : key.pieces) {
        const int field = p.form == Form::Explicit ? -1 : sourceField(p.source, schema, alias);
        if (field < 0 || !directFits(p.form, schema.at(field).type)) {
            direct.clear();
            break;
        }
        direct.push_back({p.form, field, p.leftCut});
    }
    if (direct.empty())
        return compileKeyFunction(key.text(), schema, alias, base, codec);
    const QByteArray codecName(codec);
    const KeyBytes bytes(codec);
    // It reads only the values it is given: a cursor may work the keys out on several threads.
    return ThreadSafeKey{[direct, codecName, bytes](const Record &values) {
        // The key of a text is a 1 byte and the text's bytes, as encodeKey writes it.
        QByteArray key;
        key.reserve(64);
        key.append('\1');
        bool exact = true;
        for (const DirectPiece &p : direct) {
            if (!appendPiece(key, p, values.at(p.field), bytes)) {
                exact = false;
                break;
            }
        }
        if (exact)
            return key;
        // A character the table does not hold: the whole text through the converter.
        QString text;
        for (const DirectPiece &p : direct) {
            const QString part = directText(p.form, values.at(p.field));
            text += p.leftCut > 0 ? part.left(p.leftCut) : part;
        }
        return encodeKey(Value(text), codecName.constData());
    }};
}

} // namespace remit
