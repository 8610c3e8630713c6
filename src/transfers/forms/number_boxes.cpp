/*
 * Moves numbers between a bound source and an edit line, formatting them one way and parsing them
 * the other. bindTo sets the source and fills the box at once; later refreshes show the source's
 * value again. The line edit's modified flag decides what goes back: typing sets it, and a refresh
 * or a successful write clears it.
 */
#include "transfers/forms/number_boxes.h"

#include "core/app/command_line.h"
#include "transfers/dialogs/dialog_model.h"

#include <QRegularExpressionValidator>

namespace remit {

money_box::money_box(QWidget *parent) : txtbase(parent), m_source(this)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Seventeen places before the decimal mark fit 13 digits with their four grouping blanks, as
    // in 1 234 567 890 123.
    setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("^-?[0-9 \\x00A0]{0,17}([.,][0-9]{0,2})?$")), this));
}

void money_box::bindTo(const QString &source)
{
    m_source.setSource(source);
    refreshFromSource();
}

QString money_box::textOf(double amount)
{
    if (amount == 0)
        return {};
    QString plain = fixedDecimals(amount, 2);
    const bool negative = plain.startsWith(u'-');
    if (negative)
        plain.remove(0, 1);
    const qsizetype point = plain.indexOf(u'.');
    QString whole = plain.left(point);
    // Works from the right so that positions still to come do not shift: 1234567 gets a blank at
    // 4, then at 1, giving 1 234 567.
    for (qsizetype at = whole.size() - 3; at > 0; at -= 3)
        whole.insert(at, u' ');
    return (negative ? QStringLiteral("-") : QString()) + whole + plain.mid(point);
}

void money_box::refreshFromSource()
{
    if (!m_source.isSet())
        return;
    m_refreshing = true;
    const Value v = m_source.read();
    setText(v.isNumeric() ? textOf(v.number()) : QString());
    setModified(false);
    m_refreshing = false;
}

void money_box::storeToSource()
{
    // Unedited text is not written back, so an amount shown rounded to two decimals stays exact in
    // its source.
    if (!m_source.isSet() || m_refreshing || !isModified())
        return;
    if (m_source.write(moneyFromText(text())))
        setModified(false);
}

number_box::number_box(QWidget *parent) : txtbase(parent), m_source(this)
{
    setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^[0-9]*$")), this));
}

void number_box::bindTo(const QString &source)
{
    m_source.setSource(source);
    refreshFromSource();
}

void number_box::refreshFromSource()
{
    if (!m_source.isSet())
        return;
    m_refreshing = true;
    const Value v = m_source.read();
    setText(v.isNumeric() && v.number() != 0 ? QString::number(qint64(v.number())) : QString());
    setModified(false);
    m_refreshing = false;
}

void number_box::storeToSource()
{
    if (!m_source.isSet() || m_refreshing || !isModified())
        return;
    // Empty text converts to 0, so clearing the box stores 0.
    if (m_source.write(Value(text().toLongLong(), 0)))
        setModified(false);
}

} // namespace remit
