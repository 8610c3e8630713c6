#pragma once

#include "platform/xbase/record_source.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <utility>
#include <vector>

namespace remit {

// The compound index file of one table: named tags, each a B+tree of (key bytes, record number)
// entries in ascending key order, equal keys in record order. The format is our own
// (docs/formats/index.md) and carries a magic number; a file that is not ours or fails its check
// opens as missing, so the caller rebuilds it.
//
// Several processes share the file. Every operation takes the file's own lock for its duration:
// shared for reads, exclusive for changes; the header's change counter tells a process when its
// cached pages are stale. Callers that change a table hold the table's write lock around the table
// change and the matching index change, so the two stay in step.
class IndexFile {
public:
    struct TagInfo {
        QString name;       // up to 10 characters, compared ignoring case
        QString expression; // the key expression's text, kept for rebuilds and for display
        QString filter;     // a FOR condition's text, empty for none
        bool descending = false;
    };
    using Entry = std::pair<QByteArray, qint64>;

    virtual ~IndexFile() = default;

    // Null when the file is missing, is not ours, or fails its header check.
    static std::unique_ptr<IndexFile> open(const QString &path);
    // Creates (or truncates to) an empty index file without tags.
    static std::unique_ptr<IndexFile> create(const QString &path);

    // Whether the file carries the mark of an update while nobody holds its lock for writing: a
    // writer died part way. Asked without waiting for a writer at work.
    static bool looksInterrupted(const QString &path);
    // A file that a writer left marked as being updated when it died: opened with its lock taken for
    // writing without waiting (a writer at work still holds it) and kept until rebuildInterrupted(),
    // its tag directory readable despite the mark. Null when the file is not so marked, is held, or
    // its header is damaged beyond the mark.
    static std::unique_ptr<IndexFile> openInterrupted(const QString &path);
    // On a file opened by openInterrupted(): every tag of `tags` (in that order, each with all its
    // entries) built anew in one update, the header written last, which clears the mark; then the
    // lock goes and the file is an index like any other. A failure leaves the file marked.
    virtual void rebuildInterrupted(const std::vector<std::pair<TagInfo, std::vector<Entry>>> &tags);

    virtual QString path() const = 0;
    virtual QStringList tagNames() const = 0;
    virtual bool hasTag(const QString &name) const = 0;
    virtual TagInfo tagInfo(const QString &name) const = 0;

    // Adds or replaces a tag holding exactly `entries` (in any order); bulk-built, not inserted one by one.
    virtual void buildTag(const TagInfo &info, std::vector<Entry> entries) = 0;
    virtual void removeTag(const QString &name) = 0;
    virtual void removeAllTags() = 0;

    virtual void insert(const QString &tag, const QByteArray &key, qint64 recno) = 0;
    // Removes the entry (key, recno); false when there is none.
    virtual bool remove(const QString &tag, const QByteArray &key, qint64 recno) = 0;

    // Several inserts and removals, in order, as one change of the file: one lock, one header
    // write. A removal of an entry that is not there changes nothing.
    struct Change {
        QString tag;
        QByteArray key;
        qint64 recno = 0;
        bool insert = true;
    };
    virtual void apply(const std::vector<Change> &changes);

    // Holds the file's lock for writing from holdUpdates() to releaseUpdates(), and makes every
    // insert, removal and apply in between one change of the file: each page they touch is written
    // once at the release, the header last. The file is marked as being updated before
    // holdUpdates() returns, so a process that dies while holding it leaves a file that opens as
    // damaged (and the index check rebuilds) instead of one that disagrees with its table. Other
    // opens, of this process too, wait for the release to read or change the file. A change that
    // fails part way while they are held leaves the mark: the release then writes nothing and
    // throws. Tags cannot be built or removed meanwhile.
    virtual void holdUpdates() {}
    virtual void releaseUpdates() {}
    // Holds the file's lock for reading from holdReads() to releaseReads(), so that a run of many
    // seeks and walks takes it once instead of once a step. Writers of other opens wait meanwhile;
    // a change through this open is refused until the release.
    virtual void holdReads() {}
    virtual void releaseReads() {}

    virtual qint64 entryCount(const QString &tag) const = 0;
    virtual OrderPosition first(const QString &tag) const = 0;
    virtual OrderPosition last(const QString &tag) const = 0;
    virtual OrderPosition next(const QString &tag, const OrderPosition &at) const = 0;
    virtual OrderPosition prev(const QString &tag, const OrderPosition &at) const = 0;
    virtual OrderPosition seek(const QString &tag, const QByteArray &key, bool *found) const = 0;
    virtual OrderPosition seekLast(const QString &tag, const QByteArray &key, bool *found) const = 0;

    // Walks every page of every tag: structure, key order, counts. Empty when sound, else what is wrong.
    virtual QString verify() const = 0;
    // What can be checked without reading the whole file, at a cost that does not grow with the
    // entries: the header read again, the file size against its page count, and in each tag the
    // pages from the root down to its first and its last leaf. Empty when sound.
    virtual QString verifyEdges() const = 0;
};

} // namespace remit
