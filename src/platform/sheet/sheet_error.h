#pragma once

#include <QString>

#include <stdexcept>

namespace remit::sheet {

// Whatever goes wrong in the office (it cannot start, a call fails, the connection drops) reaches
// the caller as this one exception, with the operation that failed in front of the office's text.
class SheetError : public std::runtime_error {
public:
    explicit SheetError(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

} // namespace remit::sheet
