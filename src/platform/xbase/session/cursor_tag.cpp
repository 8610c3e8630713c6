#include "platform/xbase/session/cursor_tag.h"

#include "platform/xbase/session/parallel_for.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <thread>

namespace remit {

CursorTag::CursorTag(const QString &name, KeyFunction key, bool descending)
    : m_name(name), m_key(std::move(key)), m_descending(descending), m_extra(Less{this})
{}

namespace {

// Newer entries wait in the tree until they are this many, or a quarter of the array: each merge
// then pays for itself over the inserts before it, and the tree stays small beside the array.
size_t mergeThreshold(size_t mainSize)
{
    return std::max<size_t>(1024, mainSize / 4);
}

// Eight bytes of a key from `from` on (zeros past its end) as a number that compares as the bytes
// do, so most comparisons of a sort read no key at all.
quint64 bigEndian(const char *key, qsizetype size, qsizetype from)
{
    if (from + 8 <= size)
        return qFromBigEndian<quint64>(key + from);
    quint64 n = 0;
    for (qsizetype i = from; i < from + 8; ++i)
        n = (n << 8) | (i < size ? quint8(key[i]) : 0);
    return n;
}

int compareBytes(QByteArrayView a, QByteArrayView b)
{
    const qsizetype n = std::min(a.size(), b.size());
    if (n > 0) {
        if (const int c = std::memcmp(a.data(), b.data(), size_t(n)))
            return c;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

} // namespace

int CursorTag::compare(const Slot &a, const Probe &b) const
{
    if (const int c = compareBytes(keyAt(a), b.key))
        return c;
    return a.recno == b.recno ? 0 : (a.recno < b.recno ? -1 : 1);
}

CursorTag::Slot CursorTag::stored(QByteArrayView key, qint64 recno)
{
    Slot s;
    s.offset = qint64(m_bytes.size());
    s.size = qint32(key.size());
    s.recno = recno;
    m_bytes.insert(m_bytes.end(), key.data(), key.data() + key.size());
    return s;
}

qint64 CursorTag::entryCount() const
{
    return qint64(m_main.size() - m_deadCount + m_extra.size());
}

// ---- changes -----------------------------------------------------------------------------------

void CursorTag::insert(const QByteArray &key, qint64 recno)
{
    if (holds({key, recno}))
        return;
    m_hintValid = false;
    m_extra.insert(stored(key, recno));
    if (m_extra.size() >= mergeThreshold(m_main.size()))
        merge();
}

void CursorTag::remove(const QByteArray &key, qint64 recno)
{
    m_hintValid = false;
    const Probe probe{key, recno};
    if (const auto it = m_extra.find(probe); it != m_extra.end()) {
        m_garbage += size_t(it->size);
        m_extra.erase(it);
        collectGarbage();
        return;
    }
    const auto it = std::lower_bound(m_main.begin(), m_main.end(), probe,
                                     [this](const Slot &s, const Probe &p) { return compare(s, p) < 0; });
    if (it == m_main.end() || compare(*it, probe) != 0)
        return;
    const size_t i = size_t(it - m_main.begin());
    if (m_dead[i])
        return;
    m_dead[i] = 1;
    ++m_deadCount;
    m_garbage += size_t(it->size);
    // Mostly removed entries make every walk skip them: time to drop them.
    if (m_deadCount > 1024 && m_deadCount * 2 > m_main.size())
        merge();
    else
        collectGarbage();
}

void CursorTag::collectGarbage()
{
    // A row changed over and over leaves a dead key each time, though the tree stays small.
    if (m_garbage > 65536 && m_garbage * 2 > m_bytes.size())
        merge();
}

void CursorTag::clear()
{
    m_hintValid = false;
    m_extra.clear();
    // Swapped out rather than cleared, so the memory of a large tag goes back at once.
    std::vector<char>().swap(m_bytes);
    std::vector<Slot>().swap(m_main);
    std::vector<char>().swap(m_dead);
    m_deadCount = 0;
    m_garbage = 0;
}

void CursorTag::merge()
{
    m_hintValid = false;
    std::vector<char> bytes;
    size_t total = 0;
    for (size_t i = 0; i < m_main.size(); ++i)
        total += m_dead[i] ? 0 : size_t(m_main[i].size);
    for (const Slot &s : m_extra)
        total += size_t(s.size);
    bytes.reserve(total);
    std::vector<Slot> merged;
    merged.reserve(m_main.size() - m_deadCount + m_extra.size());
    const auto take = [&](const Slot &s) {
        Slot moved = s;
        moved.offset = qint64(bytes.size());
        const char *from = m_bytes.data() + s.offset;
        bytes.insert(bytes.end(), from, from + s.size);
        merged.push_back(moved);
    };
    size_t i = liveFrom(0);
    auto j = m_extra.begin();
    while (i < m_main.size() || j != m_extra.end()) {
        if (j == m_extra.end() || (i < m_main.size() && compare(m_main[i], *j) < 0)) {
            take(m_main[i]);
            i = liveFrom(i + 1);
        } else {
            take(*j);
            ++j;
        }
    }
    m_extra.clear();
    m_bytes.swap(bytes);
    m_main.swap(merged);
    m_dead.assign(m_main.size(), 0);
    m_deadCount = 0;
    m_garbage = 0;
}

void CursorTag::load(std::vector<Entry> entries)
{
    beginLoad(qint64(entries.size()));
    for (const Entry &e : entries)
        addLoaded(e.first, e.second);
    finishLoad();
}

void CursorTag::beginLoad(qint64 expected)
{
    clear();
    m_main.reserve(size_t(std::max<qint64>(expected, 0)));
}

void CursorTag::addLoaded(QByteArrayView key, qint64 recno)
{
    // Keys of one tag are mostly of one size: room for all of them at once, not by doubling.
    if (m_bytes.empty())
        m_bytes.reserve(m_main.capacity() * size_t(key.size()));
    m_main.push_back(stored(key, recno));
}

void CursorTag::addLoadedRun(const char *bytes, const qint32 *sizes, size_t count, qint64 firstRecno)
{
    qint64 offset = qint64(m_bytes.size());
    size_t total = 0;
    for (size_t k = 0; k < count; ++k)
        total += size_t(sizes[k]);
    m_bytes.insert(m_bytes.end(), bytes, bytes + total);
    for (size_t k = 0; k < count; ++k) {
        m_main.push_back({offset, firstRecno + qint64(k), sizes[k]});
        offset += sizes[k];
    }
}

void CursorTag::finishLoad()
{
    // The first 32 bytes of each key as four numbers that compare as the bytes do, with the rest
    // of its entry: keys no longer than that (the grid's keys of one or two columns) sort without
    // reading them at all, and the others mostly do. The buffer lies in row order, and a sort that
    // read it would jump about it.
    constexpr int kWords = 4;
    constexpr qint32 kHeld = 8 * kWords;
    struct Sortable {
        quint64 word[kWords];
        qint64 recno;
        qint64 offset;
        qint32 size;
    };
    const auto keyOf = [this](const Sortable &s) { return QByteArrayView(m_bytes.data() + s.offset, s.size); };
    const auto less = [&](const Sortable &a, const Sortable &b) {
        for (int w = 0; w < kWords; ++w) {
            if (a.word[w] != b.word[w])
                return a.word[w] < b.word[w];
        }
        if (a.size > kHeld || b.size > kHeld) {
            if (const int c = compareBytes(keyOf(a), keyOf(b)))
                return c < 0;
        } else if (a.size != b.size) {
            return a.size < b.size;
        }
        return a.recno < b.recno;
    };
    // A large tag is sorted in a few runs side by side, each in an array of its own (arrays of a
    // size the allocator keeps at hand, where one array for all would come fresh from the system
    // at every sort), and the runs are then merged into the entries.
    const size_t n = m_main.size();
    const size_t runCount = n < 100000 ? 1 : std::min<size_t>(8, std::max(1u, std::thread::hardware_concurrency()));
    std::vector<std::vector<Sortable>> runs(runCount);
    inParallel(
        runCount,
        [&](size_t first, size_t last) {
            for (size_t j = first; j < last; ++j) {
                std::vector<Sortable> &run = runs[j];
                const size_t to = n * (j + 1) / runCount;
                run.reserve(to - n * j / runCount);
                for (size_t i = n * j / runCount; i < to; ++i) {
                    const Slot &s = m_main[i];
                    const char *key = m_bytes.data() + s.offset;
                    Sortable item{{}, s.recno, s.offset, s.size};
                    for (int w = 0; w < kWords; ++w)
                        item.word[w] = bigEndian(key, s.size, 8 * w);
                    run.push_back(item);
                }
                std::sort(run.begin(), run.end(), less);
            }
        },
        1);
    // The runs are merged side by side too: the first run's entries at even steps cut every run
    // into pieces, and the pieces between two cuts are merged into their place of the result.
    // Equal entries fall on one side of a cut, so an entry given twice is met twice in a row.
    const size_t pieces = runCount;
    std::vector<std::vector<size_t>> cuts(pieces + 1, std::vector<size_t>(runCount));
    for (size_t j = 0; j < runCount; ++j)
        cuts[pieces][j] = runs[j].size();
    for (size_t p = 1; p < pieces; ++p) {
        const Sortable &cut = runs[0][runs[0].size() * p / pieces];
        for (size_t j = 0; j < runCount; ++j)
            cuts[p][j] = size_t(std::lower_bound(runs[j].begin(), runs[j].end(), cut, less) - runs[j].begin());
    }
    std::vector<size_t> startOf(pieces + 1, 0);
    for (size_t p = 0; p < pieces; ++p) {
        startOf[p + 1] = startOf[p];
        for (size_t j = 0; j < runCount; ++j)
            startOf[p + 1] += cuts[p + 1][j] - cuts[p][j];
    }
    std::vector<Slot> sorted(n);
    inParallel(
        pieces,
        [&](size_t first, size_t last) {
            for (size_t p = first; p < last; ++p) {
                std::vector<size_t> next = cuts[p];
                Slot *to = sorted.data() + startOf[p];
                for (;;) {
                    size_t best = runCount;
                    for (size_t j = 0; j < runCount; ++j) {
                        if (next[j] < cuts[p + 1][j]
                            && (best == runCount || less(runs[j][next[j]], runs[best][next[best]])))
                            best = j;
                    }
                    if (best == runCount)
                        break;
                    const Sortable &e = runs[best][next[best]++];
                    *to++ = {e.offset, e.recno, e.size};
                }
            }
        },
        1);
    // An entry given twice is kept once. The keys stay where they are: walks read the records
    // off the array, and the next merge lays the keys out in order anyway.
    const auto same = [this](const Slot &x, const Slot &y) {
        return x.recno == y.recno && compareBytes(keyAt(x), keyAt(y)) == 0;
    };
    size_t kept = 0;
    for (size_t i = 0; i < sorted.size(); ++i) {
        if (kept > 0 && same(sorted[kept - 1], sorted[i])) {
            m_garbage += size_t(sorted[i].size);
            continue;
        }
        sorted[kept++] = sorted[i];
    }
    sorted.resize(kept);
    m_main.swap(sorted);
    m_dead.assign(m_main.size(), 0);
    m_deadCount = 0;
    m_hintValid = false;
}

// ---- places ------------------------------------------------------------------------------------

size_t CursorTag::liveFrom(size_t i) const
{
    while (i < m_main.size() && m_dead[i])
        ++i;
    return i;
}

size_t CursorTag::liveBefore(size_t i) const
{
    // The live array entry before i, or m_main.size() when there is none.
    while (i > 0) {
        --i;
        if (!m_dead[i])
            return i;
    }
    return m_main.size();
}

CursorTag::Place CursorTag::lowerBound(const Probe &probe) const
{
    const auto it = std::lower_bound(m_main.begin(), m_main.end(), probe,
                                     [this](const Slot &s, const Probe &p) { return compare(s, p) < 0; });
    return {liveFrom(size_t(it - m_main.begin())), m_extra.lower_bound(probe)};
}

CursorTag::Place CursorTag::upperBound(const Probe &probe) const
{
    const auto it = std::upper_bound(m_main.begin(), m_main.end(), probe,
                                     [this](const Probe &p, const Slot &s) { return compare(s, p) > 0; });
    return {liveFrom(size_t(it - m_main.begin())), m_extra.upper_bound(probe)};
}

bool CursorTag::onMain(const Place &p) const
{
    if (p.main >= m_main.size())
        return false;
    return p.extra == m_extra.end() || compare(m_main[p.main], *p.extra) < 0;
}

CursorTag::Place CursorTag::stepOn(Place p) const
{
    if (onMain(p))
        p.main = liveFrom(p.main + 1);
    else
        ++p.extra;
    return p;
}

bool CursorTag::stepBack(Place p, Place *out) const
{
    const size_t before = liveBefore(p.main);
    const bool hasMain = before < m_main.size();
    const bool hasExtra = p.extra != m_extra.begin();
    if (!hasMain && !hasExtra)
        return false;
    // The larger of the two entries just before the place comes first going back.
    if (hasMain && (!hasExtra || compare(m_main[before], *std::prev(p.extra)) > 0))
        p.main = before;
    else
        --p.extra;
    *out = p;
    return true;
}

OrderPosition CursorTag::at(const Place &p) const
{
    if (atEnd(p)) {
        m_hintValid = false;
        return {};
    }
    m_hint = p;
    m_hintValid = true;
    const Slot &s = slotAt(p);
    const QByteArrayView key = keyAt(s);
    return {QByteArray(key.data(), key.size()), s.recno};
}

bool CursorTag::hinted(const OrderPosition &position) const
{
    if (!m_hintValid || atEnd(m_hint))
        return false;
    const Slot &s = slotAt(m_hint);
    return s.recno == position.recno && compareBytes(keyAt(s), position.key) == 0;
}

bool CursorTag::holds(const OrderPosition &position) const
{
    if (position.atEnd())
        return false;
    if (hinted(position))
        return true;
    const Place p = lowerBound({position.key, position.recno});
    return !atEnd(p) && compare(slotAt(p), Probe{position.key, position.recno}) == 0;
}

// ---- walks -------------------------------------------------------------------------------------

std::vector<qint64> CursorTag::recnos(bool backward, const std::function<bool(qint64)> &keep) const
{
    std::vector<qint64> out;
    out.reserve(size_t(entryCount()));
    const auto take = [&](qint64 recno) {
        if (keep(recno))
            out.push_back(recno);
    };
    if (m_extra.empty() && m_deadCount == 0) {
        if (backward) {
            for (auto it = m_main.rbegin(); it != m_main.rend(); ++it)
                take(it->recno);
        } else {
            for (const Slot &s : m_main)
                take(s.recno);
        }
        return out;
    }
    for (Place p{liveFrom(0), m_extra.begin()}; !atEnd(p); p = stepOn(p))
        take(slotAt(p).recno);
    if (backward)
        std::reverse(out.begin(), out.end());
    return out;
}

OrderPosition CursorTag::first() const
{
    return at({liveFrom(0), m_extra.begin()});
}

OrderPosition CursorTag::last() const
{
    Place p;
    if (!stepBack({m_main.size(), m_extra.end()}, &p))
        return {};
    return at(p);
}

OrderPosition CursorTag::next(const OrderPosition &from) const
{
    if (hinted(from))
        return at(stepOn(m_hint));
    // The entry `from` names may be gone (its row changed key): the next one is still well defined.
    return at(upperBound({from.key, from.recno}));
}

OrderPosition CursorTag::prev(const OrderPosition &from) const
{
    const Place here = hinted(from) ? m_hint : lowerBound({from.key, from.recno});
    Place p;
    if (!stepBack(here, &p)) {
        m_hintValid = false;
        return {};
    }
    return at(p);
}

OrderPosition CursorTag::seek(const QByteArray &key, bool *found) const
{
    const Place p = lowerBound({key, 0});
    if (found)
        *found = !atEnd(p) && keyAt(slotAt(p)).startsWith(key);
    return at(p);
}

OrderPosition CursorTag::seekLast(const QByteArray &key, bool *found) const
{
    // Past every key that begins with `key`: the smallest byte string above all of them.
    QByteArray above = key;
    while (!above.isEmpty() && quint8(above.back()) == 0xFF)
        above.chop(1);
    Place p{m_main.size(), m_extra.end()};
    if (!above.isEmpty()) {
        above.back() = char(quint8(above.back()) + 1);
        p = lowerBound({above, 0});
    }
    Place back;
    if (!stepBack(p, &back)) {
        if (found)
            *found = false;
        return {};
    }
    if (found)
        *found = keyAt(slotAt(back)).startsWith(key);
    return at(back);
}

} // namespace remit
