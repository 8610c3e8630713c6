#pragma once

#include <QList>
#include <QString>

namespace remit {

// Puts freshly written files in place of the files of one table, all of them or none, even when
// the process dies half way: PACK, ZAP and structure changes write the new table, memo and index
// files aside and then swap them in here.
//
// The files are synced, then a journal NAME.dbf.swap~ listing the renames is written (itself put in
// place by a rename, so it is either whole or absent), then the renames run, then the journal goes.
// Whoever opens the table next and finds a journal finishes the renames first (recover()); every
// step can be repeated, so a second interruption does no harm either.
class FileSwap {
public:
    // `tablePath` names the table whose files are swapped; the journal lives beside it.
    explicit FileSwap(const QString &tablePath);

    // `fresh` replaces `target` (both in the table's folder).
    void replace(const QString &fresh, const QString &target);
    // `target` goes away (a memo file the new layout no longer needs).
    void remove(const QString &target);
    // Throws XbaseError AccessDenied when the journal cannot be written; after that point it always
    // completes, now or at the next recover().
    void commit();
    // True once the journal is in place: from then on the swap completes, now or at recovery.
    bool started() const { return m_started; }
    // Drops the fresh files of a swap that will not happen.
    void abandon();

    static QString journalPath(const QString &tablePath);
    // Finishes a swap left unfinished by a process that died; true when there was one.
    static bool recover(const QString &tablePath);

private:
    struct Step {
        QString fresh; // empty: remove target
        QString target;
    };
    static void run(const QString &dir, const QList<Step> &steps);

    QString m_tablePath;
    QList<Step> m_steps;
    bool m_started = false;
};

} // namespace remit
