#pragma once

#include "platform/xbase/record_source.h"

#include <QByteArrayView>

#include <functional>
#include <set>
#include <utility>
#include <vector>

namespace remit {

// A run-time index tag of a cursor: the (key, record) entries of every row, deleted ones included,
// in ascending order. The cursor keeps it in step with each change.
//
// The keys lie in one byte buffer and the order is an array of entries into it, so a tag over a
// million rows is a handful of allocations: built by one sort, walked by stepping through arrays,
// freed at once. Single changes go to a small tree of newer entries beside the array (and removed
// array entries are only marked), merged into the array once that tree grows large; walks read the
// two as one order.
class CursorTag : public Order {
public:
    CursorTag(const QString &name, KeyFunction key, bool descending);
    // The tree of newer entries compares through this tag: a copy would compare through the original.
    CursorTag(const CursorTag &) = delete;
    CursorTag &operator=(const CursorTag &) = delete;

    QString name() const override { return m_name; }
    bool descending() const override { return m_descending; }
    QByteArray keyOf(const Record &values) const override { return m_key(values); }
    const KeyFunction &keyFunction() const { return m_key; }
    qint64 entryCount() const override;
    OrderPosition first() const override;
    OrderPosition last() const override;
    OrderPosition next(const OrderPosition &at) const override;
    OrderPosition prev(const OrderPosition &at) const override;
    OrderPosition seek(const QByteArray &key, bool *found) const override;
    OrderPosition seekLast(const QByteArray &key, bool *found) const override;

    using Entry = std::pair<QByteArray, qint64>;

    // An entry already in the tag is not added twice; removing one that is not there does nothing.
    void insert(const QByteArray &key, qint64 recno);
    void remove(const QByteArray &key, qint64 recno);
    void clear();
    // Replaces every entry at once: sorting first and laying the entries out in order is far
    // cheaper than inserting a million keys one by one.
    void load(std::vector<Entry> entries);
    // The same, with the keys handed over one by one: begin, add each entry, finish.
    void beginLoad(qint64 expected);
    void addLoaded(QByteArrayView key, qint64 recno);
    // `count` keys one after another in `bytes`, of the sizes given, for the records from
    // `firstRecno` on.
    void addLoadedRun(const char *bytes, const qint32 *sizes, size_t count, qint64 firstRecno);
    void finishLoad();
    // The records in order (last to first when `backward`) that `keep` accepts: a walk over the
    // whole tag without a position per step.
    std::vector<qint64> recnos(bool backward, const std::function<bool(qint64)> &keep) const;
    // Whether the entry `position` names is in the tag as it stands now.
    bool holds(const OrderPosition &position) const;

private:
    // One entry: its key's bytes in m_bytes and its record.
    struct Slot {
        qint64 offset = 0;
        qint64 recno = 0;
        qint32 size = 0;
    };
    // A key and record to look for.
    struct Probe {
        QByteArrayView key;
        qint64 recno;
    };
    struct Less {
        const CursorTag *tag;
        using is_transparent = void;
        bool operator()(const Slot &a, const Slot &b) const { return tag->compare(a, b) < 0; }
        bool operator()(const Slot &a, const Probe &b) const { return tag->compare(a, b) < 0; }
        bool operator()(const Probe &a, const Slot &b) const { return tag->compare(b, a) > 0; }
    };
    using Extra = std::set<Slot, Less>;
    // A place in the merged order: the next live array entry and the next newer entry; the place
    // stands on the smaller of the two.
    struct Place {
        size_t main = 0;
        Extra::const_iterator extra;
    };

    QByteArrayView keyAt(const Slot &s) const { return QByteArrayView(m_bytes.data() + s.offset, s.size); }
    int compare(const Slot &a, const Slot &b) const { return compare(a, Probe{keyAt(b), b.recno}); }
    int compare(const Slot &a, const Probe &b) const;
    Slot stored(QByteArrayView key, qint64 recno);
    size_t liveFrom(size_t i) const;
    size_t liveBefore(size_t i) const;
    Place lowerBound(const Probe &probe) const;
    Place upperBound(const Probe &probe) const;
    bool atEnd(const Place &p) const { return p.main >= m_main.size() && p.extra == m_extra.end(); }
    // Whether the place stands on its array entry (rather than its newer one).
    bool onMain(const Place &p) const;
    const Slot &slotAt(const Place &p) const { return onMain(p) ? m_main[p.main] : *p.extra; }
    Place stepOn(Place p) const;
    // The place before `p`; false when `p` is the first.
    bool stepBack(Place p, Place *out) const;
    OrderPosition at(const Place &p) const;
    bool hinted(const OrderPosition &position) const;
    // Folds the newer entries into the array and drops the removed ones; the keys are laid out
    // again in order.
    void merge();
    // Merges when the removed keys take more of the buffer than the live ones.
    void collectGarbage();

    QString m_name;
    KeyFunction m_key;
    bool m_descending;
    std::vector<char> m_bytes;
    std::vector<Slot> m_main; // sorted by (key, record)
    std::vector<char> m_dead; // per array entry: removed since the last merge
    size_t m_deadCount = 0;
    size_t m_garbage = 0; // bytes of keys no entry uses any more
    Extra m_extra;
    mutable Place m_hint;
    mutable bool m_hintValid = false;
};

} // namespace remit
