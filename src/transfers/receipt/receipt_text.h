#pragma once

#include <QDateTime>
#include <QString>

#include <vector>

namespace remit {

// The cash-desk receipt as text, line by line in the fixed layout the cash desk prints.
//
// Of the two readings of its blanks, this one holds for every line: no line opens with a blank, the
// percent after a transfer's direction follows one blank, and nineteen blanks come before
// "СПАСИБО". Labels are padded with blanks (fee kind names cut) to 30 characters, and amounts follow
// them right-aligned in 12 with two decimals.

// One amount row of a transfer as the receipt lists it (a row of List_v25).
struct ReceiptRow {
    int code = 0;
    QString name;      // the fee kind's name; empty on the transfer amount
    qint64 amount = 0; // ten-thousandths
    double percent = 0;
};

struct ReceiptTransfer {
    int digit = 0; // the control digit of the transfer's list
    qint64 number = 0;
    QString category, direction;
    std::vector<ReceiptRow> rows; // in stored order
};

struct ReceiptHeading {
    QString taxpayer, office, postOffice, desk; // [Office] Unn, Name, NamePost, Kassa
    int userCode = 0;
    QString userName;
    qint64 number = 0;
    QDateTime at;
    bool annulment = false;
};

// The text: lines separated by CR LF, no line break after the last.
QString receiptText(const ReceiptHeading &heading, const std::vector<ReceiptTransfer> &transfers);

} // namespace remit
