#pragma once

#include "platform/xbase/xbase_error.h"

namespace remit {

// A syntax error in an expression or command text, with the offset (from 0) where reading stopped.
// The message names the place counted from 1, as a person reads the text.
class ExprSyntaxError : public XbaseError {
public:
    ExprSyntaxError(int position, const QString &detail)
        : XbaseError(SyntaxError, QStringLiteral("Syntax error at position %1: %2").arg(position + 1).arg(detail)),
          m_position(position), m_detail(detail)
    {}

    int position() const { return m_position; }
    const QString &detail() const { return m_detail; }

private:
    int m_position;
    QString m_detail;
};

} // namespace remit
