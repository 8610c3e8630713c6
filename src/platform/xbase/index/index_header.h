#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace remit::btree {

// Page 0 of the index file: file-wide counters and the tag directory (docs/formats/index.md).
constexpr int StampSize = 40;  // the bytes read before every operation
constexpr int UpdatingAt = 24; // set while an update writes pages, cleared by its header write
constexpr quint32 FormatVersion = 1;

struct IndexTag {
    QString name;
    QString expression;
    QString filter;
    bool descending = false;
    quint32 root = 0;
    quint32 serial = 0; // stamped on every page of the tag, so pages never pass between tags unseen
    quint64 entries = 0;
    quint16 height = 1; // levels from the root down to the leaves; 1 when the root is a leaf
};

struct IndexHeader {
    quint32 pageCount = 1;
    quint64 changeCounter = 0;
    quint32 freeHead = 0;
    quint32 freeCount = 0;
    quint32 nextSerial = 1;
    std::vector<IndexTag> tags;

    // Index of the tag called `name` ignoring case, or -1.
    int find(const QString &name) const;
    // The whole header as it is written, updating flag clear; nullopt when the directory does not fit a page.
    std::optional<QByteArray> encode() const;
    // Nullopt (with the reason) when the page is not a sound header of ours. With `markedToo` a header
    // marked as being updated is read all the same (for the repair of an interrupted update).
    static std::optional<IndexHeader> decode(const char *page, QString *why, bool markedToo = false);
};

// The first StampSize bytes, enough to tell whether cached pages are still current.
struct HeaderStamp {
    bool ours = false;
    bool updating = false;
    quint64 changeCounter = 0;
    static HeaderStamp decode(const char *bytes);
};

} // namespace remit::btree
