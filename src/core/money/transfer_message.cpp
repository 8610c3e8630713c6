/*
 * Joins and splits the text and note of a transfer message at its first bar; changing a message
 * ends in the same joining step as writing one, so both produce the same form.
 */
#include "core/money/transfer_message.h"

namespace remit {

QString mess_write(const QString &text, const QString &note)
{
    const QString n = note.trimmed();
    return n.isEmpty() ? text.trimmed() : text.trimmed() + u'|' + n;
}

MessageParts mess_read(const QString &message)
{
    const QString m = message.trimmed();
    const qsizetype bar = m.indexOf(u'|');
    if (bar < 0)
        return {m, QString()};
    // Later bars stay in the note: "a|b|c" gives the text "a" and the note "b|c".
    return {m.left(bar), m.mid(bar + 1)};
}

QString mess_change(const QString &oldMessage, const QString &text, const QString &note,
                    const PaymentCodeTest &isPaymentCode)
{
    QString prefix = oldMessage.trimmed().left(5);
    if (!isPaymentCode || !isPaymentCode(prefix))
        prefix.clear();
    // The code is put straight before the text, so `text` must come without it or it would stand
    // twice.
    return mess_write(prefix + text, note);
}

QString mess_lavit(const QString &message)
{
    // The cut comes before the bar is written out, so the result can be longer than 121
    // characters.
    QString m = message.left(121).trimmed();
    const qsizetype bar = m.indexOf(u'|');
    if (bar >= 0)
        m.replace(bar, 1, QStringLiteral(" Служебная отметка:"));
    return m;
}

} // namespace remit
