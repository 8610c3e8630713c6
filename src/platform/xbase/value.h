#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>

#include <cstdint>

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

    Value() = default; // .NULL.
    Value(const QString &text) : m_type(Type::Char), m_null(false), m_text(text) {}
    Value(QString &&text) : m_type(Type::Char), m_null(false), m_text(std::move(text)) {}
    Value(const char *text) : Value(QString::fromUtf8(text)) {}
    Value(double number, int decimals = -1)
        : m_type(Type::Number), m_null(false), m_number(number), m_decimals(decimals)
    {}
    Value(int number) : Value(double(number), 0) {}
    Value(qint64 number) : Value(double(number), 0) {}
    Value(bool logical) : m_type(Type::Logical), m_null(false), m_logical(logical) {}
    Value(const QDate &date) : m_type(Type::Date), m_null(false), m_date(date) {}
    Value(const QDateTime &dateTime) : m_type(Type::DateTime), m_null(false), m_dateTime(dateTime) {}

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
    QString text() const { return isText() ? m_text : QString(); }
    double number() const;
    int decimals() const { return m_decimals; }
    qint64 currencyUnits() const { return m_type == Type::Currency ? m_currency : 0; }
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
    Type m_type = Type::Logical;
    bool m_null = true;
    bool m_logical = false;
    double m_number = 0;
    int m_decimals = -1;
    qint64 m_currency = 0;
    QString m_text;
    QByteArray m_bytes;
    QDate m_date;
    QDateTime m_dateTime;
};

// Rounds half away from zero on the value's shortest decimal representation, so 2.675 -> 2.68 and
// 1.005 -> 1.01 although neither is exact in binary. Negative `decimals` round to tens, hundreds...
// Every rounding of the program goes through here.
double roundHalfAway(double value, int decimals);
// The same by way of the value's shortest text, digit by digit: what roundHalfAway() falls back on
// next to a half, and the measure it is checked against.
double roundHalfAwayByText(double value, int decimals);

} // namespace remit
