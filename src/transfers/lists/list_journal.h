#pragma once

#include "platform/xbase/table/operation_journal.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace remit {

// What the journal of a list operation holds (docs/formats/operation-journal.md): the operation,
// the plan of each list it moves, written before the list's first row changes, the notes of how
// far each list got, and the receipt. Read back after a crash, it is outside input: decoding
// checks every count and value and refuses a journal it cannot take whole.

// The kinds of operation, the journal file's kind.
namespace ListOperationKind {
constexpr quint32 Confirm = 1; // save_v20(1): confirmation of the window's marked lists
constexpr quint32 Annul = 2;   // save_v20(-1)
constexpr quint32 Delete = 3;  // save_v20(-2)
constexpr quint32 Copy = 4;    // copy_v20
constexpr quint32 Payment = 5; // the batch payment: its batch row and orders, then the confirmation
} // namespace ListOperationKind

// How each list of an operation moves.
enum class ListMove : quint8 { Confirm = 1, Annul = 2, Delete = 3, Copy = 4 };

// The operation as it began: who, when, and what the receipt and the messages need.
struct OperationStamp {
    quint32 kind = 0;
    double key = 0; // the batch (confirm, annul, payment) or the list (delete, copy)
    int userId = 0;
    int userCode = 0;
    QString userName;
    QDateTime at;              // the moment the operation took as "now"
    QDate today;               // and as today
    bool reserves = false;     // 402 or 403 go out with it
    bool makesReceipt = false; // a receipt ends it (post office)
};

// An amount row a list's move copies, frees or lists on the receipt.
struct AmountLine {
    qint64 recno = 0; // in the table it is read from
    bool live = true; // state 0: summed, copied and on the receipt; a row of the key in another state is only freed
    int code = 0;
    int cls = 0;
    qint64 amount = 0; // ten-thousandths
    qint64 beforeRounding = 0;
    double percent = 0;
};

// A transfer a list's move carries.
struct PlannedTransfer {
    qint64 recno = 0;       // its row in the table it is moved or copied from
    double key = 0;         // that row's key
    double number = 0;      // the number it gets (confirmation: from newperev; annulment, copy: 1 ... n)
    double shownNumber = 0; // the number the receipt prints (annulment: the confirmed one)
    int category = 0;       // for the receipt
    int direction = 0;
    std::vector<AmountLine> amounts;
};

// One list of the operation, as it will move.
struct ListPlan {
    int index = 0; // in the operation, from 0
    ListMove move = ListMove::Confirm;
    double source = 0;       // the list moved: a working list (confirm, delete) or a confirmed one (annul, copy)
    qint64 sourceRow = 0;    // its record
    double sourceNumber = 0; // its number, for the operator
    double number = 0;       // the number the new list gets; 0 for a deletion
    double batch = 0;        // confirm: the batch stamped; annul: the batch annulled
    QDate date;              // of the new list
    QDateTime created;       // the new list's creation time (a new list is told apart by it)
    QString digit;           // the control digit the receipt prints
    int owner = 0;           // the new list's owner
    qint64 rowsBefore = 0;   // rows of the table the new list goes into, before it
    std::vector<PlannedTransfer> transfers;
};

// A message of a reservation run, as the journal noted it.
struct NotedMessage {
    enum Phase : quint8 { Sending = 1, Replied = 2, Recorded = 3 };
    int list = 0; // index of the list
    Phase phase = Sending;
    QString code;
    qint64 orderRow = 0;
    QString orderNumber;
    qint64 cents = 0;
    int sequence = 0;
    qint64 reservedBefore = 0;
    QString text;
    QDateTime at;
    bool accepted = false; // Replied: the server's answer
};

// The phases of a list the journal notes: hints for the recovery, which looks at the rows anyway.
enum class ListPhase : quint8 { TablesDone = 1, MessagesDone = 2 };

// The batch payment's own steps (Save): the batch row and its payment orders as they were before
// the payment wrote them, so that a payment none of whose lists was confirmed is undone.
struct SavedOrder {
    qint64 recno = 0;
    double batch = 0; // v23__01
    QDate date;
    QString number;
    double kind = 0;
    double currency = 0;
    qint64 amount = 0; // ten-thousandths
    double zero = 0;   // v23__07
    double account = 0;
    qint64 reserved = 0;
    bool reservedNull = false;
};
struct SavedBatch {
    qint64 recno = 0; // 0: the payment appended it
    bool existed = false;
    QDate date;
    double number = 0;
    double organisation = 0;
    double user = 0;
    QDateTime created;
    double zero = 0;
    QDateTime empty;
    double state = 1;
};
struct PaymentStep {
    enum What : quint8 { BatchRow = 1, OrderFreed = 2, OrderWritten = 3, BatchFreed = 4 };
    What what = BatchRow;
    double batch = 0;
    SavedBatch row;   // BatchRow, BatchFreed: the row before
    SavedOrder order; // OrderFreed: the row before; OrderWritten: its record and batch
};

// The journal read back.
struct ListJournal {
    OperationStamp stamp;
    std::vector<ListPlan> lists;
    std::vector<std::optional<double>> listRows; // per list: the key its new list row got, when noted
    std::vector<std::vector<ListPhase>> phases;
    std::vector<bool> done;
    std::vector<bool> moved; // done, and done by moving it (not undone)
    std::vector<NotedMessage> messages;
    std::vector<PaymentStep> payment;
    std::optional<double> receiptNumber;
    QDateTime receiptAt;
    qint64 receiptRowsBefore = 0; // rows of v26 before the receipt's
    std::optional<double> receiptKey;
};

// The entry types.
namespace ListEntry {
constexpr quint16 Stamp = 1;
constexpr quint16 Plan = 2;
constexpr quint16 ListRow = 3;
constexpr quint16 Phase = 4;
constexpr quint16 Message = 5;
constexpr quint16 Done = 6;
constexpr quint16 ReceiptNumbered = 7;
constexpr quint16 ReceiptStored = 8;
constexpr quint16 Payment = 9;
} // namespace ListEntry

QByteArray encodeStamp(const OperationStamp &stamp);
QByteArray encodePlan(const ListPlan &plan);
QByteArray encodeListRow(int list, double key);
QByteArray encodePhase(int list, ListPhase phase);
QByteArray encodeMessage(const NotedMessage &message);
QByteArray encodeDone(int list, bool moved);
QByteArray encodeReceiptNumbered(double number, const QDateTime &at, qint64 rowsBefore);
QByteArray encodeReceiptStored(double key);
QByteArray encodePayment(const PaymentStep &step);

// The journal of a list operation; nullopt (with the reason) when it cannot be taken whole: an
// unknown kind or entry, a value out of range, a note of a list never planned.
std::optional<ListJournal> decodeListJournal(const JournalContents &contents, QString *why = nullptr);

} // namespace remit
