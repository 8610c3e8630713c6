#pragma once

#include <QString>
#include <QtGlobal>

namespace remit {

// Table and field names of the transfer tables as they are stored. The layouts themselves are in
// the catalogue (core/schema); these are the names the transfer code reads and writes by.

namespace TransferTable {
inline const QString Lists = QStringLiteral("v20");
inline const QString WorkingLists = QStringLiteral("v20_");
inline const QString Transfers = QStringLiteral("v21");
inline const QString WorkingTransfers = QStringLiteral("v21_");
inline const QString Batches = QStringLiteral("v22");
inline const QString PaymentOrders = QStringLiteral("v23");
inline const QString Addresses = QStringLiteral("v24");
inline const QString Amounts = QStringLiteral("v25");
inline const QString WorkingAmounts = QStringLiteral("v25_");
inline const QString Journal = QStringLiteral("v26");
inline const QString Rules = QStringLiteral("v29");
inline const QString FeeKinds = QStringLiteral("v13");
inline const QString Grid = QStringLiteral("v14");
} // namespace TransferTable

// Lists v20 and v20_.
namespace V20 {
inline const QString Key = QStringLiteral("v20__01");
inline const QString Batch = QStringLiteral("v20__02");
inline const QString Date = QStringLiteral("v20__03");
inline const QString Number = QStringLiteral("v20__04");
inline const QString Owner = QStringLiteral("v20__05");
inline const QString Created = QStringLiteral("v20__06");
inline const QString Zero07 = QStringLiteral("v20__07");
inline const QString Empty08 = QStringLiteral("v20__08");
inline const QString Sender = QStringLiteral("v20__09");
inline const QString Currency = QStringLiteral("v20__10");
inline const QString Account = QStringLiteral("v20__11");
inline const QString FeeCurrency = QStringLiteral("v20__12");
inline const QString FeeAccount = QStringLiteral("v20__13");
inline const QString ControlDigit = QStringLiteral("v20__14");
inline const QString Stamp = QStringLiteral("v20__15");
inline const QString Contract = QStringLiteral("v20__16");
inline const QString State = QStringLiteral("v20__99");
inline const QString Reservations = QStringLiteral("v20__17");
inline const QString TextList = QStringLiteral("v20__18");
// Columns of the window cursor ListSpis.
inline const QString AccountNumber = QStringLiteral("v20__20");
inline const QString CurrencyCode = QStringLiteral("v20__21");
inline const QString Taxpayer = QStringLiteral("v20__22");
inline const QString Blank23 = QStringLiteral("v20__23");
inline const QString StateName = QStringLiteral("v20__24");
inline const QString Marked = QStringLiteral("Flag_Sel");
inline const QString Count = QStringLiteral("v20__25");
inline const QString SumAmounts = QStringLiteral("v20__26");
inline const QString SumFees = QStringLiteral("v20__27");
inline const QString SumServices = QStringLiteral("v20__28");
inline const QString SumVat = QStringLiteral("v20__29");
inline const QString FeeCurrencyCode = QStringLiteral("v20__30");
// The confirmed transfers window's: when the list went out (v26__02 of its journal row v20__15).
inline const QString Sent = QStringLiteral("v20__31");
} // namespace V20

// Transfers v21 and v21_, and the columns the recount cursor s21 adds.
namespace V21 {
inline const QString Key = QStringLiteral("v21__01");
inline const QString List = QStringLiteral("v21__02");
inline const QString Entered = QStringLiteral("v21__03");
inline const QString Number = QStringLiteral("v21__04");
inline const QString Account = QStringLiteral("v21__05");
inline const QString Address = QStringLiteral("v21__06");
inline const QString Flags = QStringLiteral("v21__07");
inline const QString Direction = QStringLiteral("v21__08");
inline const QString Category = QStringLiteral("v21__09");
inline const QString Notice = QStringLiteral("v21__10");
inline const QString Message = QStringLiteral("v21__11");
inline const QString Words = QStringLiteral("v21__12");
inline const QString DocState = QStringLiteral("v21__13");
inline const QString State = QStringLiteral("v21__99");
inline const QString Amount = QStringLiteral("v21__50");
inline const QString Fee = QStringLiteral("v21__51");
inline const QString Services = QStringLiteral("v21__52");
inline const QString Vat = QStringLiteral("v21__53");
inline const QString OtherAmount = QStringLiteral("v21__54");
inline const QString OtherFee = QStringLiteral("v21__55");
inline const QString OtherServices = QStringLiteral("v21__56");
inline const QString OtherVat = QStringLiteral("v21__57");
} // namespace V21

namespace V22 {
inline const QString Key = QStringLiteral("v22__01");
inline const QString Date = QStringLiteral("v22__02");
inline const QString Number = QStringLiteral("v22__03");
inline const QString Sender = QStringLiteral("v22__04");
inline const QString User = QStringLiteral("v22__05");
inline const QString Created = QStringLiteral("v22__06");
inline const QString Zero07 = QStringLiteral("v22__07");
inline const QString Empty08 = QStringLiteral("v22__08");
inline const QString State = QStringLiteral("v22__99");
} // namespace V22

// Payment orders v23.
namespace V23 {
inline const QString Batch = QStringLiteral("v23__01");
inline const QString Date = QStringLiteral("v23__02");
inline const QString Number = QStringLiteral("v23__03");
inline const QString Kind = QStringLiteral("v23__04");
inline const QString Currency = QStringLiteral("v23__05");
inline const QString Amount = QStringLiteral("v23__06");
inline const QString Zero07 = QStringLiteral("v23__07");
inline const QString Account = QStringLiteral("v23__08");
inline const QString Reserved = QStringLiteral("v23__09");
} // namespace V23

// Names and addresses v24.
namespace V24 {
inline const QString Key = QStringLiteral("v24__01");
inline const QString Surname = QStringLiteral("v24__02");
inline const QString FirstName = QStringLiteral("v24__03");
inline const QString Patronymic = QStringLiteral("v24__04");
inline const QString Country = QStringLiteral("v24__05");
inline const QString Zero06 = QStringLiteral("v24__06");
inline const QString Locality = QStringLiteral("v24__07");
inline const QString Region = QStringLiteral("v24__08");
inline const QString Zero09 = QStringLiteral("v24__09");
inline const QString StreetType = QStringLiteral("v24__10");
inline const QString Street = QStringLiteral("v24__11");
inline const QString House = QStringLiteral("v24__12");
inline const QString Building = QStringLiteral("v24__13");
inline const QString Flat = QStringLiteral("v24__14");
inline const QString Phone = QStringLiteral("v24__15");
inline const QString Sex = QStringLiteral("v24__16");
inline const QString PostalCode = QStringLiteral("v24__17");
inline const QString State = QStringLiteral("v24__99");
} // namespace V24

// Amount rows v25, v25_ and the cursors of their layout.
namespace V25 {
inline const QString Transfer = QStringLiteral("v25__01");
inline const QString Code = QStringLiteral("v25__02");
inline const QString Class = QStringLiteral("v25__03");
inline const QString Amount = QStringLiteral("v25__04");
inline const QString BeforeRounding = QStringLiteral("v25__05");
inline const QString Percent = QStringLiteral("v25__06");
inline const QString State = QStringLiteral("v25__99");
} // namespace V25

// The exchange journal v26.
namespace V26 {
inline const QString Key = QStringLiteral("v26__01");
inline const QString Time = QStringLiteral("v26__02");
} // namespace V26

// A stored number as a whole number, and as a code: a value out of range (from a damaged or hostile
// row) gives 0 and -1 instead of an undefined conversion.
inline qint64 wholeNumber(double v)
{
    return v > -9.2e18 && v < 9.2e18 ? qint64(v) : 0;
}
inline int wholeCode(double v)
{
    return v > -2147483649.0 && v < 2147483648.0 ? int(v) : -1;
}

// The amount codes of v25.
namespace AmountCode {
constexpr int Transfer = 0;
constexpr int Fee = 1;
constexpr int FeeToo = 99998;
constexpr int Vat = 99999;
// Which of the four totals an amount row adds to: 0 amount, 1 fee, 2 extra services, 3 VAT.
inline int totalOf(int code)
{
    if (code == Transfer)
        return 0;
    if (code == Fee || code == FeeToo)
        return 1;
    return code == Vat ? 3 : 2;
}
} // namespace AmountCode

// States of the working tables.
namespace TransferState {
constexpr int Incomplete = 0;
constexpr int Ready = 1;
constexpr int Moved = 2;
constexpr int Deleted = 3;
} // namespace TransferState

} // namespace remit
