/*
 * Turns typed values into byte strings whose plain byte comparison gives the order of the values.
 * encodeKey() writes one lead byte that tells null from non-null, then a body chosen by type:
 * converted text, raw bytes, an 8-byte number, or T or F. No type is recorded, so keys of
 * different types compare by their bodies alone. encodeKeyParts() joins such keys into a compound
 * one. The text converters are kept per thread, so keys can be built on several threads without a
 * lock.
 */
#include "platform/xbase/index_key.h"

#include <QStringEncoder>

#include <cstring>
#include <memory>
#include <vector>

namespace remit {

namespace {

// Opening a converter costs far more than converting one short key, and tag builds and seeks
// convert millions; each thread keeps the few it has used, reset before every use.
QByteArray encodeText(const QString &text, const char *codec)
{
    thread_local std::vector<std::pair<QByteArray, std::unique_ptr<QStringEncoder>>> encoders;
    QStringEncoder *encoder = nullptr;
    for (auto &[name, e] : encoders) {
        if (qstrcmp(name.constData(), codec) == 0) {
            // This pointer survives growth of the vector, since the encoder itself lives behind a
            // unique_ptr.
            encoder = e.get();
            break;
        }
    }
    if (!encoder) {
        // The name is copied into a QByteArray because the caller's codec pointer need not outlive
        // this call.
        encoders.emplace_back(QByteArray(codec), std::make_unique<QStringEncoder>(codec));
        encoder = encoders.back().second.get();
    }
    encoder->resetState();
    return encoder->encode(text);
}

// The exponent sits above the mantissa in a double, so positive values already order as integers
// once the sign bit is set; negative ones run backwards and have every bit flipped. For example -1
// (BFF0...) becomes 400FFF..., 0 becomes 8000... and 1 (3FF0...) becomes BFF0..., in that order.
void appendNumber(QByteArray &out, double d)
{
    if (d == 0)
        d = 0; // -0 and 0 sort together
    quint64 bits;
    std::memcpy(&bits, &d, sizeof bits);
    if (bits & (quint64(1) << 63))
        bits = ~bits;
    else
        bits |= quint64(1) << 63;
    char bytes[8];
    // The most significant byte goes first on any machine, since keys are compared from their
    // first byte.
    for (int i = 0; i < 8; ++i)
        bytes[i] = char((bits >> (8 * (7 - i))) & 0xFF);
    out.append(bytes, 8);
}

} // namespace

QByteArray encodeKey(const Value &value, const char *codec)
{
    QByteArray out;
    out.reserve(value.isText() ? value.text().size() + 1 : 9); // single-byte code pages; numbers take 8
    // A null is the single byte 0 and everything else starts with 1, so even an empty text sorts
    // after null.
    if (value.isNull()) {
        out.append('\0');
        return out;
    }
    out.append('\1');
    switch (value.type()) {
    case Value::Type::Char:
    case Value::Type::Memo: out.append(encodeText(value.text(), codec)); break;
    case Value::Type::Binary: out.append(value.bytes()); break;
    case Value::Type::Number: appendNumber(out, value.number()); break;
    // Units are ten-thousandths: 12500 becomes 1.25 and gets the same key as the number 1.25.
    case Value::Type::Currency: appendNumber(out, double(value.currencyUnits()) / 10000.0); break;
    // An invalid date is not a null: it gets the key of the number 0, which lies below that of any
    // positive Julian day.
    case Value::Type::Date: appendNumber(out, value.date().isValid() ? double(value.date().toJulianDay()) : 0.0); break;
    case Value::Type::DateTime: {
        const QDateTime t = value.dateTime();
        // The time is a fraction of the day, so noon adds 0.5 and midnight gives the same key as
        // the plain date.
        appendNumber(out,
                     t.isValid() ? double(t.date().toJulianDay()) + t.time().msecsSinceStartOfDay() / 86400000.0 : 0.0);
        break;
    }
    case Value::Type::Logical: out.append(value.logical() ? 'T' : 'F'); break;
    }
    return out;
}

// No lengths are stored between parts. "ab" and "c" give 01 61 62 01 63, and the lead byte of the
// second part sorts below printable text, so "a" with any second part still comes before "ab". An
// empty list gives an empty key.
QByteArray encodeKeyParts(const QList<Value> &parts, const char *codec)
{
    QByteArray out;
    for (const Value &v : parts)
        out.append(encodeKey(v, codec));
    return out;
}

} // namespace remit
