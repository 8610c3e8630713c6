// Plays another workstation for the table tests: opens a table in its own process and appends,
// locks or holds it as told. Commands:
//   append PATH COUNT WORKER    appends COUNT rows (worker, seq, note) shared; each row is then
//                               locked and marked done, as an edit would
//   hold-open PATH shared|exclusive
//   hold-record PATH RECNO
//   hold-file PATH
//   append-forever PATH         shared appends until killed, printing the count every 50 rows
//   bulk-forever PATH           a bulk append (exclusive) until killed
//   batch-hold PATH             a batch that gives row 1 seq 1001 and appends one row (worker 9,
//                               seq 1002), held until standard input closes, then finished
//   batch-kill PATH             a batch that gives every other row a new seq and kills its own
//                               process (SIGKILL) half way
//   walk PATH TAG               the seq of every row in the tag's order, on one line
//   journal-write FOLDER        begins an operation journal with one entry, prints "ready", and
//                               holds it until standard input closes (then finishes it) or it is
//                               killed
//   journal-claim FOLDER        claims the pending journals, prints "claimed N busy M", holds
//                               them until standard input closes, then finishes them
// The hold commands print "ready" once they hold what they were asked for and keep it until their
// standard input closes or they are killed.

#include "platform/xbase/table/operation_journal.h"
#include "platform/xbase/table/table.h"
#include "platform/xbase/xbase_error.h"

#include <QCoreApplication>

#include <csignal>
#include <cstdio>
#include <unistd.h>

using namespace remit;

namespace {

void say(const char *text)
{
    std::printf("%s\n", text);
    std::fflush(stdout);
}

void waitForStdinToClose()
{
    char c;
    while (::read(0, &c, 1) > 0) {}
}

TableOptions shared()
{
    TableOptions o;
    o.mode = OpenMode::Shared;
    o.lockTimeoutMs = 20000;
    return o;
}

Record row(qint64 worker, qint64 seq)
{
    // id (automatic), worker, seq, done, note
    return Record{Value(), Value(worker), Value(seq), Value(false),
                  Value::memo(QStringLiteral("row %1/%2").arg(worker).arg(seq))};
}

int run(const QStringList &args)
{
    const QString command = args.value(1);
    const QString path = args.value(2);
    if (command == u"append") {
        auto table = Table::open(path, shared());
        const qint64 count = args.value(3).toLongLong();
        const qint64 worker = args.value(4).toLongLong();
        for (qint64 seq = 1; seq <= count; ++seq) {
            const qint64 recno = table->append(row(worker, seq));
            if (!table->lockRecord(recno))
                return 3;
            Record values = table->read(recno);
            if (values.at(1).number() != double(worker) || values.at(2).number() != double(seq))
                return 4; // someone else's row under our number
            values[3] = Value(true);
            table->write(recno, values);
            table->unlock();
        }
        say("done");
        return 0;
    }
    if (command == u"hold-open") {
        TableOptions o = shared();
        if (args.value(3) == u"exclusive")
            o.mode = OpenMode::Exclusive;
        auto table = Table::open(path, o);
        say("ready");
        waitForStdinToClose();
        return 0;
    }
    if (command == u"hold-record" || command == u"hold-file") {
        auto table = Table::open(path, shared());
        const bool ok = command == u"hold-file" ? table->lockFile() : table->lockRecord(args.value(3).toLongLong());
        if (!ok)
            return 3;
        say("ready");
        waitForStdinToClose();
        return 0;
    }
    if (command == u"append-forever") {
        auto table = Table::open(path, shared());
        for (qint64 seq = 1;; ++seq) {
            table->append(row(0, seq));
            if (seq % 50 == 0) {
                std::printf("%lld\n", seq);
                std::fflush(stdout);
            }
        }
    }
    if (command == u"bulk-forever") {
        auto table = Table::open(path);
        Table::BulkAppend bulk(*table);
        for (qint64 seq = 1;; ++seq)
            table->append(row(0, seq));
    }
    if (command == u"batch-hold") {
        auto table = Table::open(path, shared());
        Table::Batch batch(*table);
        Record first = table->read(1);
        first[2] = Value(1001);
        table->write(1, first);
        table->append(row(9, 1002));
        say("ready");
        waitForStdinToClose();
        batch.finish();
        return 0;
    }
    if (command == u"batch-kill") {
        auto table = Table::open(path, shared());
        Table::Batch batch(*table);
        const qint64 count = table->recordCount();
        for (qint64 r = 1; r <= count; r += 2) {
            table->setValue(r, 2, Value(100000 + r));
            if (r > count / 2)
                ::kill(::getpid(), SIGKILL);
        }
        return 4;
    }
    if (command == u"journal-write") {
        auto journal = JournalFile::begin(path, 7);
        journal->append(1, JournalFields().text(QStringLiteral("list 12")).data(), true);
        say("ready");
        waitForStdinToClose();
        journal->finish();
        return 0;
    }
    if (command == u"journal-claim") {
        PendingJournals pending = PendingJournals::claim(path, 200);
        std::printf("claimed %d busy %d\n", int(pending.claimed.size()), pending.busy);
        std::fflush(stdout);
        waitForStdinToClose();
        for (auto &j : pending.claimed)
            j->finish();
        return 0;
    }
    if (command == u"walk") {
        auto table = Table::open(path, shared());
        Order *order = table->tag(args.value(3));
        if (!order)
            return 3;
        QStringList seqs;
        for (OrderPosition at = order->first(); !at.atEnd(); at = order->next(at))
            seqs << QString::number(qint64(table->value(at.recno, 2).number()));
        std::printf("%s\n", qPrintable(seqs.join(u' ')));
        return 0;
    }
    std::fprintf(stderr, "table_worker: unknown command\n");
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    try {
        return run(app.arguments());
    } catch (const XbaseError &e) {
        std::fprintf(stderr, "table_worker: %s\n", qPrintable(e.message()));
        return 1;
    }
}
