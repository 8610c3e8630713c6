/*
 * Records finished exchanges, one row per call, under two different policies. logRequest opens its
 * own table, keeps its size bounded and lets exceptions out to the caller. write_prot and
 * write_p324 add to a table that must already be open as v31a, and swallow whatever goes wrong.
 * All three hold a SelectGuard while they work.
 */
#include "exchange/central/fim_log.h"

#include "core/logs/log_tables.h"
#include "platform/xbase/session/data_session.h"

namespace remit {

namespace {

const QString kLogAlias = QStringLiteral("_v31log");

// Closes the log's area however the write ends.
struct AreaCloser {
    DataSession &session;
    const QString &alias;
    ~AreaCloser() { session.close(alias); }
};

} // namespace

void logRequest(DataSession &session, const QString &basePath, const QDateTime &at, const QString &text,
                const QString &reply, qint64 limit)
{
    SelectGuard keepSelection(session);
    WorkArea &log = session.use(basePath + QStringLiteral("v31.dbf"), kLogAlias, UseMode::Shared, false);
    // Created only after the open succeeded, so a failed open closes nothing. It is destroyed
    // before keepSelection, so the log is closed first and the selection restored last.
    AreaCloser closer{session, kLogAlias};
    const Record row{Value(at), Value(text.left(254)), Value(reply.left(254))};
    // With a limit of 2, counts 0, 1 and 2 still append; the fourth exchange finds 3 rows and
    // overwrites.
    if (log.recordCount() <= limit) {
        log.append(row);
        log.unlock();
        return;
    }
    // The tag must be set before goTop; in record order the top would be the same physical row
    // each time, and one record would take all later exchanges.
    log.setOrder(QStringLiteral("v31__01"));
    log.goTop();
    log.lockRecord();
    log.replaceRecord(row);
    log.unlock();
}

void write_prot(DataSession &session, const QDateTime &at, const QString &transferCode, const QString &text,
                const QString &reply)
{
    try {
        SelectGuard keepSelection(session);
        // This looks the table up and does not open it, so without v31a the row is dropped
        // silently.
        WorkArea *log = session.find(QStringLiteral("v31a"));
        if (!log)
            return;
        log->append(prot301Row(at, transferCode, text, reply));
        log->unlock();
    } catch (...) {
        // The 301 exchange stands whether or not its log row could be written.
    }
}

void write_p324(DataSession &session, const QDateTime &at, const QString &transferCode, const QString &text,
                const QString &reply)
{
    (void)transferCode;
    try {
        SelectGuard keepSelection(session);
        WorkArea *log = session.find(QStringLiteral("v31a"));
        if (!log)
            return;
        log->append(prot324Row(at, text, reply));
        log->unlock();
    } catch (...) {
        // The exchange stands whether or not its log row could be written.
    }
}

} // namespace remit
