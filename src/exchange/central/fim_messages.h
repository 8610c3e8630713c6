#pragma once

#include "exchange/central/fim_settings.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace remit {

// One message to the central server as it will travel: the text before encoding, and why it may not
// be sent at all.
//
// Fields are separated by "|" and sections end with "|$|", so a field holding "|", "$", CR or LF
// would shift every field after it on the server's side, and a character code page 1251 lacks would
// arrive as another one. The rule:
// - identifying fields (order number, account, bank code, УНП, dates, amount, reservation id, codes)
//   and the header's settings are never altered: a message with such a character in one of them is
//   refused before anything is sent, and `problem` names the field;
// - free text (the transfer record of message 301: names, addresses, the message) has each such
//   character replaced by a blank (fimFreeText); the record's own "|" are its separators.
struct FimMessage {
    QString code; // "401", "402", "403", "301"
    QString text;
    QString problem; // empty when the message may be sent

    bool sendable() const { return problem.isEmpty(); }
};

// The common header: code, version, workstation address, station, "YYYYMMDD HHMMSS", operator,
// workstation code, unit, the last 4 characters of the office index, branch, then "|$|".
FimMessage fimHeader(const FimSettings &settings, const QString &code, const QDateTime &at);

FimMessage message401(const FimSettings &settings, const QDateTime &at, const QString &orderNumber,
                      const QString &orderDate, const QString &amount, const QString &account, const QString &bankCode,
                      const QString &taxpayer);
FimMessage message402(const FimSettings &settings, const QDateTime &at, const QString &listDate,
                      const QString &orderNumber, const QString &orderDate, const QString &amount,
                      const QString &account, const QString &bankCode, const QString &taxpayer,
                      const QString &listIdWithSequence, const QString &serviceCode);
FimMessage message403(const FimSettings &settings, const QDateTime &at, const QString &listDate,
                      const QString &listIdWithSequence);
// `record` is the transfer in its "|"-separated form followed by five "|"; its first 20 characters
// are the transfer code.
FimMessage message301(const FimSettings &settings, const QDateTime &at, const QString &record);

// The most transfers one message 324 carries.
inline constexpr int kMaxRecords324 = 40;
// Message 324, a batch of transfers: the count, then each record in the form message 301 gives it
// (the record and its cash-desk field, "|$|" after each). More than 40 records, or none, may not
// be sent.
FimMessage message324(const FimSettings &settings, const QDateTime &at, const QStringList &records);

// The reservation id: office index, workstation code, the list date's YYMMDD (characters 3 to 8 of
// YYYYMMDD), the list id and the two-digit sequence, written one after the other.
QString reservationId(const FimSettings &settings, const QString &listDate, const QString &listIdWithSequence);

// Free text made safe for a message field: "|", "$", CR, LF and other control characters become
// blanks.
QString fimFreeText(const QString &text);

// The frame of a request: two bytes of length (counting themselves, most significant first), then
// the text in code page 1251. Empty when the text does not fit in one frame.
QByteArray fimFrame(const QString &text);
// Text in code page 1251 and back.
QByteArray toCp1251(const QString &text);
QString fromCp1251(const QByteArray &bytes);

} // namespace remit
