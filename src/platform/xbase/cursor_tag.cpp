#include "platform/xbase/cursor_tag.h"

#include <algorithm>

namespace remit {

CursorTag::CursorTag(const QString &name, KeyFunction key, bool descending)
    : m_name(name), m_key(std::move(key)), m_descending(descending)
{
}

namespace {

// The first 16 bytes of a key as two numbers that compare as the bytes do, so most comparisons of
// a sort read neither key: the keys lie scattered on the heap, and fetching them is what costs.
struct Sortable {
    quint64 high = 0;
    quint64 low = 0;
    CursorTag::Entry *entry = nullptr;
};

quint64 bigEndian(const QByteArray &key, qsizetype from)
{
    quint64 n = 0;
    for (qsizetype i = from; i < from + 8; ++i)
        n = (n << 8) | (i < key.size() ? quint8(key[i]) : 0);
    return n;
}

} // namespace

void CursorTag::load(std::vector<Entry> entries)
{
    std::vector<Sortable> order;
    order.reserve(entries.size());
    for (Entry &e : entries)
        order.push_back({bigEndian(e.first, 0), bigEndian(e.first, 8), &e});
    std::sort(order.begin(), order.end(), [](const Sortable &a, const Sortable &b) {
        if (a.high != b.high)
            return a.high < b.high;
        if (a.low != b.low)
            return a.low < b.low;
        return *a.entry < *b.entry;
    });
    m_hintValid = false;
    m_entries.clear();
    for (const Sortable &s : order)
        m_entries.emplace_hint(m_entries.end(), std::move(*s.entry));
}

OrderPosition CursorTag::at(Iterator it) const
{
    if (it == m_entries.end()) {
        m_hintValid = false;
        return {};
    }
    m_hint = it;
    m_hintValid = true;
    return {it->first, it->second};
}

bool CursorTag::hinted(const OrderPosition &position) const
{
    if (!m_hintValid || m_hint->second != position.recno)
        return false;
    // A position handed out by at() shares the entry's bytes: no need to compare them.
    const QByteArray &key = m_hint->first;
    return (key.constData() == position.key.constData() && key.size() == position.key.size()) || key == position.key;
}

std::vector<qint64> CursorTag::recnos(bool backward, const std::function<bool(qint64)> &keep) const
{
    std::vector<qint64> out;
    out.reserve(m_entries.size());
    const auto take = [&](const Entry &e) {
        if (keep(e.second))
            out.push_back(e.second);
    };
    if (backward)
        std::for_each(m_entries.rbegin(), m_entries.rend(), take);
    else
        std::for_each(m_entries.begin(), m_entries.end(), take);
    return out;
}

OrderPosition CursorTag::first() const
{
    return at(m_entries.begin());
}

OrderPosition CursorTag::last() const
{
    if (m_entries.empty())
        return {};
    return at(std::prev(m_entries.end()));
}

OrderPosition CursorTag::next(const OrderPosition &from) const
{
    if (hinted(from))
        return at(std::next(m_hint));
    // The entry `from` names may be gone (its row changed key): the next one is still well defined.
    return at(m_entries.upper_bound({from.key, from.recno}));
}

OrderPosition CursorTag::prev(const OrderPosition &from) const
{
    auto it = hinted(from) ? m_hint : m_entries.lower_bound({from.key, from.recno});
    if (it == m_entries.begin())
        return {};
    return at(std::prev(it));
}

OrderPosition CursorTag::seek(const QByteArray &key, bool *found) const
{
    const auto it = m_entries.lower_bound({key, 0});
    if (found)
        *found = it != m_entries.end() && it->first.startsWith(key);
    return at(it);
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
    return at(it);
}

} // namespace remit
