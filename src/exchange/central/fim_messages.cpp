/*
 * Builds the message texts field by field and turns them into the bytes that travel. Each builder
 * starts from fimHeader and appends parts made separately, and a problem found in any part is
 * carried into the result. Nothing is thrown: a refused message still gets its full text, so it
 * can be logged, and the caller must test sendable() before framing it. The order of the add calls
 * is the wire layout; the labels serve only the error texts.
 */
#include "exchange/central/fim_messages.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace remit {

namespace {

// The dollar sign counts even on its own, because a field holding just "$" would be written as
// "|$|" and read as the end of a section. A blank (0x20) is allowed.
bool isSeparatorLike(QChar c)
{
    return c == u'|' || c == u'$' || c.unicode() < 0x20 || c.unicode() == 0x7F;
}

// Builds the text field by field, noting the first field that may not travel.
class FieldWriter {
public:
    explicit FieldWriter(FimMessage &message) : m_message(message) {}

    void add(const QString &label, const QString &value)
    {
        // Only the first problem is kept; once there is one, later fields are written without
        // being checked.
        if (m_message.problem.isEmpty()) {
            for (const QChar c : value) {
                if (isSeparatorLike(c)) {
                    m_message.problem = QStringLiteral("ФИМ : Недопустимый символ в поле \"%1\"").arg(label);
                    break;
                }
            }
            // A character the code page lacks does not survive encoding and decoding, so the
            // comparison exposes it. A genuine question mark comes back unchanged and passes.
            if (m_message.problem.isEmpty() && fromCp1251(toCp1251(value)) != value)
                m_message.problem = QStringLiteral("ФИМ : Символ вне кодовой страницы 1251 в поле \"%1\"").arg(label);
        }
        // Appended even when the field is refused or empty. An empty value leaves a bare "|",
        // which keeps the following fields in their positions.
        m_message.text += value;
        m_message.text += u'|';
    }
    // The "|" closing the previous field supplies the first character of "|$|", so a section needs
    // at least one field before this call.
    void endSection() { m_message.text += QStringLiteral("$|"); }

private:
    FimMessage &m_message;
};

void append(FimMessage &into, const FimMessage &part)
{
    into.text += part.text;
    // The earlier part wins: a problem in the header is reported ahead of one in the body.
    if (into.problem.isEmpty())
        into.problem = part.problem;
}

} // namespace

FimMessage fimHeader(const FimSettings &s, const QString &code, const QDateTime &at)
{
    FimMessage m;
    m.code = code;
    FieldWriter w(m);
    w.add(QStringLiteral("код сообщения"), code);
    w.add(QStringLiteral("версия"), s.version);
    w.add(QStringLiteral("адрес рабочего места"), s.ip);
    w.add(QStringLiteral("станция"), s.station);
    w.add(QStringLiteral("дата и время"), at.toString(QStringLiteral("yyyyMMdd HHmmss")));
    w.add(QStringLiteral("оператор"), s.operatorCode);
    w.add(QStringLiteral("код АРМ"), s.arm);
    w.add(QStringLiteral("РУПС"), s.rups);
    // An index of "123456" gives "3456"; one shorter than four characters goes out whole.
    w.add(QStringLiteral("отделение"), s.index.right(4));
    w.add(QStringLiteral("филиал"), s.filial);
    w.endSection();
    return m;
}

QString reservationId(const FimSettings &s, const QString &listDate, const QString &listIdWithSequence)
{
    // List date "20240315" contributes "240315". Messages 402 and 403 both build the id here, so a
    // cancellation names the reservation only when it gets the same settings, list date and list
    // id.
    return s.index + s.arm + listDate.mid(2, 6) + listIdWithSequence;
}

FimMessage message401(const FimSettings &s, const QDateTime &at, const QString &orderNumber, const QString &orderDate,
                      const QString &amount, const QString &account, const QString &bankCode, const QString &taxpayer)
{
    FimMessage m = fimHeader(s, QStringLiteral("401"), at);
    FimMessage body;
    FieldWriter w(body);
    w.add(QStringLiteral("СОАТО"), s.soato);
    w.add(QStringLiteral("СОАТО2"), s.soato2);
    // Outer blanks are cut here because FieldWriter accepts them and they would travel. Bank code,
    // date and amount are sent exactly as given.
    w.add(QStringLiteral("номер платежного поручения"), orderNumber.trimmed());
    w.add(QStringLiteral("дата платежного поручения"), orderDate);
    w.add(QStringLiteral("сумма"), amount);
    w.add(QStringLiteral("счет плательщика"), account.trimmed());
    w.add(QStringLiteral("код банка"), bankCode);
    w.add(QStringLiteral("УНП плательщика"), taxpayer.trimmed());
    w.endSection();
    append(m, body);
    return m;
}

FimMessage message402(const FimSettings &s, const QDateTime &at, const QString &listDate, const QString &orderNumber,
                      const QString &orderDate, const QString &amount, const QString &account, const QString &bankCode,
                      const QString &taxpayer, const QString &listIdWithSequence, const QString &serviceCode)
{
    FimMessage m = fimHeader(s, QStringLiteral("402"), at);
    FimMessage body;
    FieldWriter w(body);
    w.add(QStringLiteral("СОАТО"), s.soato);
    w.add(QStringLiteral("СОАТО2"), s.soato2);
    w.add(QStringLiteral("индекс"), s.index);
    w.add(QStringLiteral("филиал"), s.filial);
    w.add(QStringLiteral("номер платежного поручения"), orderNumber.trimmed());
    w.add(QStringLiteral("дата платежного поручения"), orderDate);
    w.add(QStringLiteral("счет плательщика"), account.trimmed());
    w.add(QStringLiteral("код банка"), bankCode);
    w.add(QStringLiteral("УНП плательщика"), taxpayer.trimmed());
    w.add(QStringLiteral("признак"), QStringLiteral("1"));
    w.endSection();
    // Taken from the same moment as the header, so the two dates agree even around midnight. The
    // amount belongs to this second section, not beside the order's date as in message 401.
    w.add(QStringLiteral("дата"), at.toString(QStringLiteral("yyyyMMdd")));
    w.add(QStringLiteral("код услуги"), serviceCode);
    w.add(QStringLiteral("сумма"), amount);
    w.add(QStringLiteral("идентификатор резерва"), reservationId(s, listDate, listIdWithSequence));
    w.endSection();
    append(m, body);
    return m;
}

FimMessage message403(const FimSettings &s, const QDateTime &at, const QString &listDate,
                      const QString &listIdWithSequence)
{
    FimMessage m = fimHeader(s, QStringLiteral("403"), at);
    FimMessage body;
    FieldWriter w(body);
    w.add(QStringLiteral("идентификатор резерва"), reservationId(s, listDate, listIdWithSequence));
    w.endSection();
    append(m, body);
    return m;
}

namespace {

// One transfer as message 301 carries it: the record with its free text made safe (its own "|"
// are its separators), then the cash-desk field, and the end of the section.
void appendRecord(FimMessage &m, const FimSettings &s, const QString &record)
{
    QString safe = record;
    // Characters are replaced one for one, so positions in the record do not shift and the mid()
    // below still finds its ten characters.
    for (QChar &c : safe) {
        if (c != u'|' && isSeparatorLike(c))
            c = u' ';
    }
    // Added directly, since FieldWriter would refuse the record's own separators. The record must
    // end with "|", or the cash-desk field would run into its last field.
    m.text += safe;
    FimMessage tail;
    FieldWriter w(tail);
    // Characters 11 to 20 of the record, the second half of the transfer code. A "|" among them
    // makes the message refused.
    w.add(QStringLiteral("код кассы"), s.index + s.armKt + safe.mid(10, 10));
    w.endSection();
    append(m, tail);
}

} // namespace

FimMessage message301(const FimSettings &s, const QDateTime &at, const QString &record)
{
    FimMessage m = fimHeader(s, QStringLiteral("301"), at);
    appendRecord(m, s, record);
    return m;
}

FimMessage message324(const FimSettings &s, const QDateTime &at, const QStringList &records)
{
    FimMessage m = fimHeader(s, QStringLiteral("324"), at);
    FimMessage count;
    FieldWriter w(count);
    w.add(QStringLiteral("количество"), QString::number(records.size()));
    w.endSection();
    append(m, count);
    for (const QString &record : records)
        appendRecord(m, s, record);
    // Checked last, so a bad field is reported ahead of a bad count. 40 records pass; 41 or none
    // set the problem, though the text is complete by then.
    if (m.problem.isEmpty() && (records.isEmpty() || records.size() > kMaxRecords324))
        m.problem = QStringLiteral("ФИМ : В пакете должно быть от 1 до %1 переводов").arg(kMaxRecords324);
    return m;
}

// Unlike appendRecord this also replaces "|", so it must be applied to each piece of free text
// before the pieces are joined into a record, not to the finished record.
QString fimFreeText(const QString &text)
{
    QString out = text;
    for (QChar &c : out) {
        if (isSeparatorLike(c))
            c = u' ';
    }
    return out;
}

QByteArray toCp1251(const QString &text)
{
    QStringEncoder encoder("windows-1251");
    return encoder.encode(text);
}

QString fromCp1251(const QByteArray &bytes)
{
    QStringDecoder decoder("windows-1251");
    return decoder.decode(bytes);
}

QByteArray fimFrame(const QString &text)
{
    const QByteArray body = toCp1251(text);
    // The length includes its own two bytes: a body of 298 bytes gives 300, or 0x012C, sent as
    // 0x01 then 0x2C.
    const qint64 length = body.size() + 2;
    // Two bytes count up to 65535, so the longest body is 65533 bytes.
    if (length > 0xFFFF)
        return {};
    QByteArray frame;
    frame.reserve(int(length));
    frame.append(char((length >> 8) & 0xFF));
    frame.append(char(length & 0xFF));
    frame.append(body);
    return frame;
}

} // namespace remit
