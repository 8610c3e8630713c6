/*
 * Gives server answers and local refusals one textual form and takes that form apart again.
 * receivedReply decodes the bytes or substitutes a local reply, and split reads either kind alike.
 * Local codes 1 to 5 stand where the server's code would, so ok() treats them as failures.
 */
#include "exchange/central/fim_reply.h"

#include "exchange/central/fim_messages.h"

namespace remit {

FimReply FimReply::split(const QString &reply)
{
    static const QString mark = QStringLiteral("|$|");
    const qsizetype at = reply.indexOf(mark);
    const QString part = at >= 0 ? reply.mid(at + mark.size()) : reply.mid(2);
    FimReply r;
    const qsizetype bar = part.indexOf(u'|');
    if (bar < 0) {
        // Without a "|" the code stays empty, so ok() is false.
        r.text = part;
    } else {
        r.code = part.left(bar);
        r.text = part.mid(bar + 1);
    }
    return r;
}

namespace FimLocalReply {

QString noConnection(int code)
{
    return QStringLiteral("|$|%1|ФИМ : Нет соединения #%1").arg(code);
}

QString beforeStartDate(const QString &startDate)
{
    // Code 0 makes ok() true although no server was asked.
    return QStringLiteral("|$|0|Дата начала проверки ") + startDate;
}

QString badReply()
{
    return QStringLiteral("|$|4|ФИМ : Неверный ответ сервера #4");
}

QString notSent(const QString &why)
{
    return QStringLiteral("|$|5|") + why;
}

} // namespace FimLocalReply

QString receivedReply(const QByteArray &received, bool overrun)
{
    // Tested first, so a reply cut short cannot pass for a success.
    if (overrun)
        return FimLocalReply::badReply();
    const QString text = fromCp1251(received);
    if (text.trimmed().isEmpty())
        return FimLocalReply::noConnection(3);
    return text;
}

} // namespace remit
