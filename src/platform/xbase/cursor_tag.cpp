#include "platform/xbase/cursor_tag.h"

namespace remit {

CursorTag::CursorTag(const QString &name, KeyFunction key, bool descending)
    : m_name(name), m_key(std::move(key)), m_descending(descending)
{
}

OrderPosition CursorTag::at(std::set<Entry>::const_iterator it, std::set<Entry>::const_iterator end)
{
    if (it == end)
        return {};
    return {it->first, it->second};
}

OrderPosition CursorTag::first() const
{
    return at(m_entries.begin(), m_entries.end());
}

OrderPosition CursorTag::last() const
{
    if (m_entries.empty())
        return {};
    return at(std::prev(m_entries.end()), m_entries.end());
}

OrderPosition CursorTag::next(const OrderPosition &from) const
{
    // The entry `from` names may be gone (its row changed key): the next one is still well defined.
    return at(m_entries.upper_bound({from.key, from.recno}), m_entries.end());
}

OrderPosition CursorTag::prev(const OrderPosition &from) const
{
    auto it = m_entries.lower_bound({from.key, from.recno});
    if (it == m_entries.begin())
        return {};
    return at(std::prev(it), m_entries.end());
}

OrderPosition CursorTag::seek(const QByteArray &key, bool *found) const
{
    const auto it = m_entries.lower_bound({key, 0});
    if (found)
        *found = it != m_entries.end() && it->first.startsWith(key);
    return at(it, m_entries.end());
}

OrderPosition CursorTag::seekLast(const QByteArray &key, bool *found) const
{
    // Past every key that begins with `key`: the smallest byte string above all of them.
    QByteArray above = key;
    while (!above.isEmpty() && quint8(above.back()) == 0xFF)
        above.chop(1);
    auto it = m_entries.end();
    if (!above.isEmpty()) {
        above.back() = char(quint8(above.back()) + 1);
        it = m_entries.lower_bound({above, 0});
    }
    if (it == m_entries.begin()) {
        if (found)
            *found = false;
        return {};
    }
    --it;
    if (found)
        *found = it->first.startsWith(key);
    return at(it, m_entries.end());
}

} // namespace remit
