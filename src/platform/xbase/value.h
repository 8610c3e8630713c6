#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>

#include <bit>
#include <cstdint>
#include <new>
#include <utility>

namespace remit {

// One typed value of the table engine and the evaluator.
//
// Types carry the platform's letters. A null still has a type (a null numeric field is a null N),
// as on the original platform; the bare `.NULL.` literal is a null logical.
// Numbers are doubles, as there; `decimals` is how many places the number shows when printed
// without a format (-1 when it does not matter). Currency is an integer of ten-thousandths.
class Value {
public:
    enum class Type : char {
        Char = 'C',   // text
        Number = 'N', // N, F, B and I fields, and numeric results
        Currency = 'Y',
        Date = 'D',     // an invalid QDate is the empty date
        DateTime = 'T', // an invalid QDateTime is the empty date-time
        Logical = 'L',
        Memo = 'M',   // memo text
        Binary = 'W', // binary memo: bytes never translated
    };

    Value() noexcept {} // .NULL.
    Value(const QString &text) : m_null(false), m_type(Type::Char) { new (&m_text) QString(text); }
    Value(QString &&text) noexcept : m_null(false), m_type(Type::Char) { new (&m_text) QString(std::move(text)); }
    Value(const char *text) : Value(QString::fromUtf8(text)) {}
    Value(double number, int decimals = -1) noexcept
        : m_null(false), m_type(Type::Number), m_decimals(decimals), m_bits(std::bit_cast<quint64>(number))
    {}
    Value(int number) noexcept : Value(double(number), 0) {}
    Value(qint64 number) noexcept : Value(double(number), 0) {}
    Value(bool logical) noexcept : m_logical(logical), m_null(false) {}
    Value(const QDate &date) noexcept : m_null(false), m_type(Type::Date), m_bits(quint64(date.toJulianDay())) {}
    Value(const QDateTime &dateTime) : m_null(false), m_type(Type::DateTime) { new (&m_dateTime) QDateTime(dateTime); }

    Value(const Value &other)
        : m_logical(other.m_logical), m_null(other.m_null), m_type(other.m_type), m_decimals(other.m_decimals),
          m_bits(other.m_bits)
    {
        copyHeld(other);
    }
    Value(Value &&other) noexcept
        : m_logical(other.m_logical), m_null(other.m_null), m_type(other.m_type), m_decimals(other.m_decimals),
          m_bits(other.m_bits)
    {
        moveHeld(other);
    }
    Value &operator=(const Value &other)
    {
        if (this != &other) {
            if (holds() == other.holds()) {
                assignHeld(other);
            } else {
                destroyHeld();
                m_type = other.m_type;
                copyHeld(other);
            }
            m_type = other.m_type;
            m_null = other.m_null;
            m_logical = other.m_logical;
            m_decimals = other.m_decimals;
            m_bits = other.m_bits;
        }
        return *this;
    }
    Value &operator=(Value &&other) noexcept
    {
        if (this != &other) {
            destroyHeld();
            m_type = other.m_type;
            m_null = other.m_null;
            m_logical = other.m_logical;
            m_decimals = other.m_decimals;
            m_bits = other.m_bits;
            moveHeld(other);
        }
        return *this;
    }
    ~Value() { destroyHeld(); }

    static Value null(Type type = Type::Logical);
    static Value currency(qint64 tenThousandths);
    static Value currencyFromDouble(double amount);
    static Value memo(const QString &text);
    static Value binary(const QByteArray &bytes);
    // The empty value of a type: blank text, 0, the empty date, .F.
    static Value empty(Type type);

    Type type() const { return m_type; }
    char typeLetter() const { return char(m_type); }
    bool isNull() const { return m_null; }
    bool isText() const { return m_type == Type::Char || m_type == Type::Memo; }
    bool isNumeric() const { return m_type == Type::Number || m_type == Type::Currency; }

    // Accessors never throw: a value of another type gives the empty value of the asked type.
    QString text() const & { return isText() ? m_text : QString(); }
    // A value about to go (a field just read) gives its text up rather than share it.
    QString text() && { return isText() ? std::move(m_text) : QString(); }
    double number() const
    {
        if (m_type == Type::Number)
            return numberBits();
        return m_type == Type::Currency ? double(qint64(m_bits)) / 10000.0 : 0;
    }
    int decimals() const { return m_decimals; }
    qint64 currencyUnits() const { return m_type == Type::Currency ? qint64(m_bits) : 0; }
    bool logical() const { return m_type == Type::Logical && m_logical; }
    QDate date() const;
    QDateTime dateTime() const;
    QByteArray bytes() const { return m_type == Type::Binary ? m_bytes : QByteArray(); }

    // EMPTY() of the platform: blank text, 0, empty date, .F.; a null is not empty.
    bool isEmpty() const;

    // The same value and type; nulls are equal only to nulls of the same type.
    bool operator==(const Value &other) const;
    bool operator!=(const Value &other) const { return !(*this == other); }

    // A readable form for messages and tests (not the platform's display format).
    QString debugString() const;

private:
    // What the value holds beside its eight bytes of number, currency or day: a text, bytes or a
    // date-time, by its type. Values are made and copied for every field read and every step of an
    // expression, so they stay small: one word of flags, one of number, and the one held object.
    enum class Held : char { Nothing, Text, Bytes, DateTime };
    static constexpr Held heldBy(Type type)
    {
        switch (type) {
        case Type::Char:
        case Type::Memo: return Held::Text;
        case Type::Binary: return Held::Bytes;
        case Type::DateTime: return Held::DateTime;
        default: return Held::Nothing;
        }
    }
    Held holds() const { return heldBy(m_type); }
    // An empty value of the type: what null() and empty() start from.
    explicit Value(Type type, bool null);
    void constructHeld()
    {
        switch (holds()) {
        case Held::Text: new (&m_text) QString(); break;
        case Held::Bytes: new (&m_bytes) QByteArray(); break;
        case Held::DateTime: new (&m_dateTime) QDateTime(); break;
        case Held::Nothing: break;
        }
    }
    void copyHeld(const Value &other)
    {
        switch (holds()) {
        case Held::Text: new (&m_text) QString(other.m_text); break;
        case Held::Bytes: new (&m_bytes) QByteArray(other.m_bytes); break;
        case Held::DateTime: new (&m_dateTime) QDateTime(other.m_dateTime); break;
        case Held::Nothing: break;
        }
    }
    void moveHeld(Value &other) noexcept
    {
        switch (holds()) {
        case Held::Text: new (&m_text) QString(std::move(other.m_text)); break;
        case Held::Bytes: new (&m_bytes) QByteArray(std::move(other.m_bytes)); break;
        case Held::DateTime: new (&m_dateTime) QDateTime(std::move(other.m_dateTime)); break;
        case Held::Nothing: break;
        }
    }
    void assignHeld(const Value &other)
    {
        switch (holds()) {
        case Held::Text: m_text = other.m_text; break;
        case Held::Bytes: m_bytes = other.m_bytes; break;
        case Held::DateTime: m_dateTime = other.m_dateTime; break;
        case Held::Nothing: break;
        }
    }
    void destroyHeld() noexcept
    {
        switch (holds()) {
        case Held::Text: m_text.~QString(); break;
        case Held::Bytes: m_bytes.~QByteArray(); break;
        case Held::DateTime: m_dateTime.~QDateTime(); break;
        case Held::Nothing: break;
        }
    }
    double numberBits() const { return std::bit_cast<double>(m_bits); }
    qint64 dayBits() const { return qint64(m_bits); }

    bool m_logical = false;
    bool m_null = true;
    Type m_type = Type::Logical;
    int m_decimals = -1;
    quint64 m_bits = 0; // the number's bits, the currency's units or the date's Julian day
    union {
        // Zeros until a text, bytes or a date-time is made in their place, so no copy of a value
        // that holds nothing ever reads bytes that were never written.
        quint64 m_raw[3] = {};
        QString m_text;
        QByteArray m_bytes;
        QDateTime m_dateTime;
    };
};

// Rounds half away from zero on the value's shortest decimal representation, so 2.675 -> 2.68 and
// 1.005 -> 1.01 although neither is exact in binary. Negative `decimals` round to tens, hundreds...
// Every rounding of the program goes through here.
double roundHalfAway(double value, int decimals);
// The same by way of the value's shortest text, digit by digit: what roundHalfAway() falls back on
// next to a half, and the measure it is checked against.
double roundHalfAwayByText(double value, int decimals);

} // namespace remit
