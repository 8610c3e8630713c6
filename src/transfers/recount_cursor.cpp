/*
 * Fills s21 from transfer rows of differing layouts and keeps their totals beside them. The record
 * number that add returns is what transfer and setTotals take, and a transfer read after setTotals
 * carries the new totals.
 */
#include "transfers/recount_cursor.h"

#include "core/schema/schema_catalog.h"
#include "platform/xbase/session/cursor.h"
#include "platform/xbase/session/data_session.h"
#include "platform/xbase/session/field_value.h"
#include "transfers/transfer_fields.h"

namespace remit {

RecountCursor::RecountCursor(DataSession &session)
{
    const Schema schema = SchemaCatalog::recountCursor();
    m_area = &session.openCursor(Cursor::create(QStringLiteral("s21"), schema), QStringLiteral("s21"), false);
    // Same order as AmountTotals::units; setTotals relies on the first four coming first.
    for (const QString &name : {V21::Amount, V21::Fee, V21::Services, V21::Vat, V21::OtherAmount, V21::OtherFee,
                                V21::OtherServices, V21::OtherVat})
        m_totals << schema.indexOf(name);
}

qint64 RecountCursor::add(const Record &transfer, const Schema &schema, const AmountTotals &totals)
{
    const Schema &out = m_area->schema();
    // The field map is built again when another schema object comes, told by its address, so one
    // object must keep its layout between calls.
    if (m_from != &schema || m_sources.size() != out.count()) {
        m_from = &schema;
        m_sources.clear();
        for (const Field &f : out)
            m_sources << schema.indexOf(f.name);
    }
    Record row;
    row.reserve(out.count());
    for (int i = 0; i < out.count(); ++i) {
        const int from = m_sources[i];
        const Field &f = out.at(i);
        // A field that the source lacks or holds as null becomes blank.
        row << (from >= 0 && !transfer.at(from).isNull() ? fitToField(f, transfer.at(from)) : blankOf(f));
    }
    for (int i = 0; i < 8; ++i)
        row[m_totals[i]] = Value::currency(totals.units[i]);
    return m_area->source().append(row);
}

ContextTransfer RecountCursor::transfer(qint64 recno) const
{
    return ContextTransfer::fromRow(m_area->source().read(recno), m_area->schema());
}

void RecountCursor::setTotals(qint64 recno, const AmountTotals &totals)
{
    for (int i = 0; i < 4; ++i)
        m_area->source().setValue(recno, m_totals[i], Value::currency(totals.units[i]));
}

} // namespace remit
