#pragma once

#include <QString>

#include <functional>

namespace remit {

// The message field of a transfer: an optional five-character budget payment code, the text to
// the recipient, and after the first bar "|" an optional service note.

struct MessageParts {
    QString text; // still beginning with the payment code when there is one
    QString note;
};

// Tells whether a text is a budget payment code (find_kp).
using PaymentCodeTest = std::function<bool(const QString &)>;

// The text trimmed, then "|" and the note trimmed when there is a note.
QString mess_write(const QString &text, const QString &note);
// The trimmed message split at its first bar; without one the whole message is the text.
MessageParts mess_read(const QString &message);
// A new message from `text` and `note` that keeps the payment code the old message began with.
QString mess_change(const QString &oldMessage, const QString &text, const QString &note,
                    const PaymentCodeTest &isPaymentCode);
// The message as the ЛАВИТ file and the ШМО export carry it: the first 121 characters, trimmed, with
// the first bar written out as " Служебная отметка:".
QString mess_lavit(const QString &message);

} // namespace remit
