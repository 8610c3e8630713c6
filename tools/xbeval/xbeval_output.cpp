/*
 * Formats results as tab-separated text, with a type letter or ERROR in front.
 */
#include "xbeval/xbeval_output.h"

#include "platform/xbase/eval/value_text.h"

namespace remit {

QString xbevalLine(const Value &value)
{
    const QString letter = value.isNull() ? QStringLiteral("X") : QString(QChar::fromLatin1(value.typeLetter()));
    return letter + u'\t' + plainValueText(value);
}

QString xbevalErrorLine(const QString &message)
{
    QString oneLine = message;
    // Each replacement is one for one, so a CR LF pair leaves two spaces.
    oneLine.replace(u'\n', u' ').replace(u'\r', u' ').replace(u'\t', u' ');
    return QStringLiteral("ERROR\t") + oneLine;
}

} // namespace remit
