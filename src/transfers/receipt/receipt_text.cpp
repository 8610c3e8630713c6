/*
 * Turns a receipt's heading and transfers into the printed text, in one pass from top to bottom.
 * Each line goes through Lines, where amount calls column and column calls line, so padding and
 * line breaks are settled in one place. Sums are carried in ten-thousandths and become two
 * decimals only when money prints them. The sums of a transfer start again with each transfer,
 * while the batch sums run on through the loop and feed the closing block.
 */
#include "transfers/receipt/receipt_text.h"

#include "platform/xbase/value.h"
#include "transfers/transfer_fields.h"

#include <algorithm>

namespace remit {

namespace {

constexpr int LabelWidth = 30;
constexpr int AmountWidth = 12;
constexpr int BlanksBeforeThanks = 19;

// Ten-thousandths as an amount with two decimals, the half away from zero.
QString money(qint64 units)
{
    // The magnitude is taken in unsigned arithmetic, so even the smallest qint64 can be negated.
    // Adding 50 before the division does the rounding: 12350 gives 124 cents and "1.24", 12349
    // gives "1.23".
    const bool negative = units < 0;
    const quint64 magnitude = negative ? quint64(0) - quint64(units) : quint64(units);
    const quint64 cents = (magnitude + 50) / 100;
    QString text = QString::number(cents / 100) + u'.' + QString::number(cents % 100).rightJustified(2, u'0');
    // An amount that rounds to nothing loses its sign: -49 prints as "0.00", -50 as "-0.01".
    return negative && cents != 0 ? u'-' + text : text;
}

class Lines {
public:
    explicit Lines(qsizetype expected) { m_text.reserve(expected); }

    void line(const QString &text)
    {
        // The break goes before a line, not after it, so the text ends without one. A flag tells
        // that a line came before, not the text's length, so an empty first line counts too.
        if (m_any)
            m_text += QStringLiteral("\r\n");
        m_text += text;
        m_any = true;
    }
    // A label and what stands in its column: an amount or a text.
    void column(const QString &label, const QString &value)
    {
        // Only the label is cut to its width. A value longer than 12 characters stays whole and
        // makes the line wider.
        line(label.leftJustified(LabelWidth, u' ', true) + value.rightJustified(AmountWidth));
    }
    void amount(const QString &label, qint64 units) { column(label, money(units)); }
    QString text() && { return std::move(m_text); }

private:
    QString m_text;
    bool m_any = false;
};

bool isFee(int code)
{
    return code == AmountCode::Fee || code == AmountCode::FeeToo;
}

} // namespace

QString receiptText(const ReceiptHeading &heading, const std::vector<ReceiptTransfer> &transfers)
{
    // About four lines and 180 characters per transfer.
    Lines out(qsizetype(transfers.size()) * 200 + 1000);
    out.line(QStringLiteral("УНП ") + heading.taxpayer);
    out.line(heading.office);
    out.line(heading.postOffice);
    out.line(QString(45, u'-'));
    out.line(QStringLiteral("Чек № ") + QString::number(heading.number));
    out.line(QStringLiteral("КВИТАНЦИЯ ") + (heading.annulment ? QStringLiteral("АННУЛИРОВАНИЯ") : QString()) + u' '
             + heading.at.toString(QStringLiteral("dd.MM.yyyy")) + u' '
             + heading.at.toString(QStringLiteral("HH:mm:ss")));
    out.line(QStringLiteral("Касса ") + heading.desk);
    out.line(QStringLiteral("Оператор ") + QString::number(heading.userCode).leftJustified(10) + u' '
             + heading.userName);
    out.line(QStringLiteral("ПАРТИЯ ПЕРЕВОДОВ"));
    out.line(QStringLiteral("Плат.поручением"));
    out.line(QStringLiteral("Организация в адрес населения"));

    qint64 batchCharges = 0, batchAmounts = 0, batchVat = 0;
    double highestVatPercent = 0;
    for (const ReceiptTransfer &t : transfers) {
        out.line(QStringLiteral("ПЕРЕВОД №") + QString::number(t.digit) + u'/' + QString::number(t.number) + u' '
                 + t.category.trimmed().toUpper());
        QString direction = t.direction.trimmed().toUpper();
        // The percent is that of the first row with the code Fee. A transfer that has only FeeToo
        // rows shows none, though both codes count in the fees below.
        const auto fee =
            std::find_if(t.rows.begin(), t.rows.end(), [](const ReceiptRow &r) { return r.code == AmountCode::Fee; });
        if (fee != t.rows.end())
            direction +=
                QStringLiteral(" (") + QString::number(roundHalfAway(fee->percent, 2), 'f', 2) + QStringLiteral("%)");
        out.line(direction);

        qint64 amount = 0, fees = 0, all = 0;
        bool amountFound = false;
        // With rows of 100.00 transfer, 2.00 fee and 0.40 VAT, `all` comes to 102.40. The batch
        // gets 100.00 as amounts, 2.00 as charges and 0.40 as VAT, so it closes with 102.00 before
        // VAT and 102.40 with it.
        for (const ReceiptRow &r : t.rows) {
            all += r.amount;
            if (r.code == AmountCode::Transfer && !amountFound && r.amount != 0) {
                amount = r.amount;
                amountFound = true;
            }
            if (isFee(r.code))
                fees += r.amount;
            if (r.code == AmountCode::Transfer)
                batchAmounts += r.amount;
            else if (r.code == AmountCode::Vat) {
                batchVat += r.amount;
                highestVatPercent = std::max(highestVatPercent, r.percent);
            } else
                batchCharges += r.amount;
        }
        out.amount(QStringLiteral("Сумма перевода"), amount);
        out.amount(QStringLiteral("Плата по тарифу"), fees);
        for (const ReceiptRow &r : t.rows) {
            if (r.code != AmountCode::Transfer && !isFee(r.code))
                out.amount(r.name, r.amount);
        }
        out.amount(QStringLiteral("Итого с учетом НДС"), all);
    }

    // A payment gets an empty line here, so both kinds of receipt have the same number of lines.
    out.line(heading.annulment ? QStringLiteral("АННУЛИРОВАНО") : QString());
    out.amount(QStringLiteral("Плата за партию"), batchCharges);
    out.amount(QStringLiteral("Сумма партии"), batchAmounts);
    out.amount(QStringLiteral("Итого"), batchCharges + batchAmounts);
    // One rate stands for the whole batch, the highest of its VAT rows; it stays 0 when no VAT row
    // has a percent above 0.
    out.column(QStringLiteral("Ставка НДС"),
               highestVatPercent == 0 ? QStringLiteral("Без НДС")
                                      : QString::number(roundHalfAway(highestVatPercent, 2), 'f', 2));
    out.amount(QStringLiteral("Сумма НДС"), batchVat);
    out.amount(QStringLiteral("Итого с учетом НДС"), batchCharges + batchAmounts + batchVat);
    out.line(QStringLiteral("Количество переводов по партии ") + QString::number(qint64(transfers.size())));
    out.line(QString(BlanksBeforeThanks, u' ') + QStringLiteral("СПАСИБО"));
    return std::move(out).text();
}

} // namespace remit
