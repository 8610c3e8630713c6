/*
 * Passes the walks and seeks of one tag to the table's index file by tag name, while keys are
 * computed by the bound key function. The two are independent: a tag without a key function can
 * still be walked, but keyOf() throws.
 */
#include "platform/xbase/table/table_order.h"

#include "platform/xbase/index/index_file.h"
#include "platform/xbase/xbase_error.h"

namespace remit {

IndexFile &TableOrder::index() const
{
    // The member is the address of the table's own pointer, so a replaced index file is picked up
    // at the next call, and a dropped one ends in this error.
    if (!*m_index)
        throw XbaseError(XbaseError::TagNotFound, QStringLiteral("Index tag %1 is not found.").arg(m_name));
    return **m_index;
}

QByteArray TableOrder::keyOf(const Record &values) const
{
    if (!m_key)
        throw XbaseError(XbaseError::IndexDoesNotMatch,
                         QStringLiteral("The key of index tag %1 (%2) cannot be evaluated.").arg(m_name, m_expression));
    return m_key(values);
}

qint64 TableOrder::entryCount() const
{
    return index().entryCount(m_name);
}

OrderPosition TableOrder::first() const
{
    return index().first(m_name);
}

OrderPosition TableOrder::last() const
{
    return index().last(m_name);
}

OrderPosition TableOrder::next(const OrderPosition &at) const
{
    return index().next(m_name, at);
}

OrderPosition TableOrder::prev(const OrderPosition &at) const
{
    return index().prev(m_name, at);
}

OrderPosition TableOrder::seek(const QByteArray &key, bool *found) const
{
    return index().seek(m_name, key, found);
}

OrderPosition TableOrder::seekLast(const QByteArray &key, bool *found) const
{
    return index().seekLast(m_name, key, found);
}

} // namespace remit
