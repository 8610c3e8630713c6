#pragma once

#include <QString>

#include <stdexcept>

namespace remit {

// An error of the table engine or the evaluator, numbered as the original platform numbers them so
// that the error log and guarded callers can tell them apart.
class XbaseError : public std::runtime_error {
public:
    enum Number {
        FileNotFound = 1,
        FileInUse = 3,
        EndOfFile = 4,
        RecordOutOfRange = 5,
        MemoFileMissing = 41,
        AliasInUse = 24,
        NoOrderSet = 26,
        BeginningOfFile = 38,
        NullNotAllowed = 1581,
        TagNotFound = 1683,
        DataTypeMismatch = 9,
        SyntaxError = 10,
        InvalidArgument = 11,
        VariableNotFound = 12,
        AliasNotFound = 13,
        NotATable = 15,
        UnknownFunction = 1, // reported as "File ... does not exist" on the platform too
        FieldNotFound = 47,
        NoTableOpen = 52,
        FileInUseByAnother = 108,
        RecordInUseByAnother = 109,
        ExclusiveRequired = 110,
        NumericOverflow = 39,
        DivisionByZero = 1307,
        IndexDoesNotMatch = 114,
        TableCorrupt = 2091,
        AccessDenied = 1705,
        CommandNotAllowed = 1999,
        OperandTypeMismatch = 107,
        InvalidSubscript = 31,
        TooFewArguments = 1229,
        TooManyArguments = 1230,
        PropertyNotFound = 1734,
        NotAnObject = 1924,
        StringTooLong = 1903,
    };

    XbaseError(int number, const QString &message)
        : std::runtime_error(message.toStdString()), m_number(number), m_message(message)
    {}

    int number() const { return m_number; }
    const QString &message() const { return m_message; }

private:
    int m_number;
    QString m_message;
};

} // namespace remit
