// Confirmation, annulment, deletion and copy stopped at every one of their steps, by a failure
// (the operation finishes or undoes the list at once) and by the death of the process (the
// recovery does it afterwards): afterwards every transfer is in exactly one of the working and
// confirmed tables, in one list with its whole list, with all its amount rows; no number is given
// twice; a receipt exists exactly for what was confirmed and annulled. A recovery killed in turn
// is finished by the next. The messages to the central server that were out when the stop came are
// listed, never sent again. The death of a process is played by a child forked at the scene.

#include "list_fixture.h"
#include "list_invariants.h"

#include "exchange/central/fim_stub_process.h"
#include "exchange/central/fim_test_link.h"
#include "platform/xbase/session/field_value.h"
#include "platform/xbase/xbase_error.h"
#include "transfers/lists/list_life_cycle.h"
#include "transfers/lists/list_operation.h"
#include "transfers/lists/list_recovery.h"
#include "transfers/lists/list_steps.h"
#include "transfers/payment_orders.h"
#include "transfers/working_lists.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTest>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace remit;
using namespace remit::test;

namespace {

enum class Op { Confirm, Annul, Delete, Copy };

const char *opName(Op op)
{
    switch (op) {
    case Op::Confirm: return "confirm";
    case Op::Annul: return "annul";
    case Op::Delete: return "delete";
    case Op::Copy: return "copy";
    }
    return "";
}

void failAt(int n)
{
    ListOperation::setStepHook([n](int step) {
        if (step == n)
            throw XbaseError(XbaseError::FileInUseByAnother, QStringLiteral("injected failure at step %1").arg(step));
    });
}

void dieAt(int n)
{
    ListOperation::setStepHook([n](int step) {
        if (step == n)
            ::kill(::getpid(), SIGKILL);
    });
}

void countSteps(int *count)
{
    ListOperation::setStepHook([count](int step) { *count = step; });
}

} // namespace

class TestListRecovery : public QObject {
    Q_OBJECT

    std::unique_ptr<TransferFixture> f;
    std::unique_ptr<RecordingOutput> output;
    Scene scene;
    double listA = 0, listB = 0;

    QString base() const { return f->path(QStringLiteral("BASE")); }

    double addSceneList(const QString &name, int number, int transfers)
    {
        const double list = addList(*f, ListRow(number));
        for (int t = 1; t <= transfers; ++t) {
            const QString tag = name + QString::number(t);
            const double amount = 100 * number + 10 * t;
            TransferRow row(t, amount, 2, t == 2 ? 1.5 : 0, 0.4);
            row.message = tag;
            addTransfer(*f, list, row);
            scene[tag] = {name, qint64((amount + 2 + (t == 2 ? 1.5 : 0) + 0.4) * 10000)};
        }
        return list;
    }

    // Two working lists of two transfers each (the second with an extra service); confirmed in
    // batch 1 when the operation under test works on confirmed lists.
    void makeScene(Op op)
    {
        f = std::make_unique<TransferFixture>();
        seedLists(*f);
        f->create("v30");
        output = std::make_unique<RecordingOutput>(f->dir.path());
        scene.clear();
        listA = addSceneList("A", 1, 2);
        listB = addSceneList("B", 2, 2);
        ListOperation::setStepHook({});
        if (op == Op::Annul || op == Op::Copy) {
            showAndMark(*f, {listA, listB});
            run(LifeCycle::Confirm, 1);
        }
        if (op == Op::Copy)
            scene["A1"].counts = scene["A2"].counts = {1, 2};
        if (op == Op::Delete)
            scene["A1"].counts = scene["A2"].counts = {0, 1};
    }

    LifeCycleResult run(int mode, double key)
    {
        ListServices services{*output, fimLinkOf(f->env)};
        return save_v20(f->env, services, mode, key);
    }

    // The confirmed window's lists of batch 1, every row of v20 with its state's name.
    void showConfirmed() { showConfirmedLists(*f).goTop(); }

    // The operation under test, with whatever hook is set.
    void runOp(Op op)
    {
        switch (op) {
        case Op::Confirm:
            showAndMark(*f, {listA, listB});
            run(LifeCycle::Confirm, 1);
            break;
        case Op::Annul:
            showConfirmed();
            run(LifeCycle::Annul, 1);
            break;
        case Op::Delete: run(LifeCycle::Delete, listA); break;
        case Op::Copy: copy_v20(f->env, 1); break;
        }
    }

    int stepsOf(Op op)
    {
        makeScene(op);
        int count = 0;
        countSteps(&count);
        runOp(op);
        ListOperation::setStepHook({});
        return count;
    }

    QStringList problems() { return Invariants(base()).check(scene); }

    // Forks a child that runs `work` and dies at step `n` (or ends normally past the last step).
    bool childDiesAt(int n, const std::function<void()> &work)
    {
        const pid_t pid = ::fork();
        if (pid == 0) {
            dieAt(n);
            try {
                work();
            } catch (...) {}
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFSIGNALED(status);
    }

    // A payment order the reservations of batch 1 go on, and the rule that makes one line of the
    // transfer amounts (which do not add up to the list's total, so the total goes under 828).
    void addOrder()
    {
        f->add("v30",
               {{"v30__01", Value(1)}, {"v30__04", Value(101)}, {"v30__06", Value("v_04")}, {"v30__09", Value(1)}});
        f->add("v23",
               {{"v23__01", Value(1)},
                {"v23__02", Value(QDate(2024, 3, 15))},
                {"v23__03", Value("0042")},
                {"v23__04", Value(1)},
                {"v23__05", Value(1)},
                {"v23__06", Value(10000.0, 2)},
                {"v23__08", Value(1)}});
    }
    void confirmWithReservations(int port)
    {
        showAndMark(*f, {listA, listB});
        ListServices services{*output, fimLinkOf(f->env)};
        services.fim.settings = demoSettings(port);
        services.fim.timeouts = shortWaits();
        save_v20(f->env, services, LifeCycle::Confirm, 1);
    }
    qint64 totalOf(const QString &list) const
    {
        qint64 units = 0;
        for (const SceneTransfer &t : scene)
            units += t.list == list ? t.total : 0;
        return units;
    }

private slots:
    void cleanup() { ListOperation::setStepHook({}); }

    void failureAtEveryStep_data()
    {
        QTest::addColumn<int>("op");
        for (Op op : {Op::Confirm, Op::Annul, Op::Delete, Op::Copy})
            QTest::newRow(opName(op)) << int(op);
    }

    // A failure at step N: the operation throws after finishing or undoing its list at once; the
    // tables hold up, no journal is left, and the operator heard what was done when anything was.
    void failureAtEveryStep()
    {
        QFETCH(int, op);
        const int steps = stepsOf(Op(op));
        QVERIFY(steps > 4);
        for (int n = 1; n <= steps; ++n) {
            makeScene(Op(op));
            failAt(n);
            bool threw = false;
            try {
                runOp(Op(op));
            } catch (const XbaseError &) {
                threw = true;
            }
            ListOperation::setStepHook({});
            QVERIFY2(threw, qPrintable(QStringLiteral("step %1 of %2").arg(n).arg(steps)));
            const QStringList wrong = problems();
            QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("step %1: %2").arg(n).arg(wrong.join(u'\n'))));
        }
    }

    void deathAtEveryStep_data() { failureAtEveryStep_data(); }

    // The process killed at step N: the recovery that follows (as the next login runs it) finishes
    // or undoes what it left, exactly once, and a second recovery finds nothing to do.
    void deathAtEveryStep()
    {
        QFETCH(int, op);
        const int steps = stepsOf(Op(op));
        for (int n = 1; n <= steps + 1; ++n) {
            makeScene(Op(op));
            const bool died = childDiesAt(n, [&] { runOp(Op(op)); });
            QCOMPARE(died, n <= steps);
            const RecoveryReport report = recoverPending(f->env);
            QCOMPARE(report.pending, 0);
            QVERIFY2(report.failures.isEmpty(), qPrintable(report.failures.join(u'\n')));
            QVERIFY(report.lists.size() <= 2);
            const QStringList wrong = problems();
            QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("step %1: %2").arg(n).arg(wrong.join(u'\n'))));
            QVERIFY(recoverPending(f->env).isEmpty());
        }
    }

    void listPlannedByTheDeadMovedByNobodyElse_data()
    {
        QTest::addColumn<int>("op");
        for (Op op : {Op::Confirm, Op::Annul})
            QTest::newRow(opName(op)) << int(op);
    }

    // A workstation dies between a list's plan and its first write, while another already past its
    // own recovery waits for the list's lock: the other must not move the list, which only the dead
    // plan's recovery may take up, so it stops with an error. After the recovery the list moves
    // once, with one receipt.
    void listPlannedByTheDeadMovedByNobodyElse()
    {
        QFETCH(int, op);
        makeScene(Op(op));
        QVERIFY(childDiesAt(1, [&] { runOp(Op(op)); }));
        f->session.settings().lockRetryMs = 200;
        ListServices services{*output, fimLinkOf(f->env)};
        bool refused = false;
        try {
            if (Op(op) == Op::Confirm) {
                showAndMark(*f, {listA, listB});
                confirmLists(f->env, services, 1, nullptr);
            } else {
                showConfirmed();
                annulLists(f->env, services, 1);
            }
        } catch (const XbaseError &e) {
            refused = e.number() == XbaseError::RecordInUseByAnother;
        }
        QVERIFY(refused);

        const RecoveryReport report = recoverPending(f->env);
        QCOMPARE(report.lists.size(), size_t(1));
        QVERIFY(!report.lists[0].finished);
        QVERIFY(report.receipts.empty());
        runOp(Op(op));
        QVERIFY2(problems().isEmpty(), qPrintable(problems().join(u'\n')));
        QVERIFY(recoverPending(f->env).isEmpty());
    }

    // A recovery killed in turn at each of its own steps leaves a journal the next one finishes.
    void recoveryKilledInTurn()
    {
        const int steps = stepsOf(Op::Confirm);
        for (const int n : {steps / 3, steps / 2, steps - 3}) {
            for (int m = 1; m < 20; ++m) {
                makeScene(Op::Confirm);
                QVERIFY(childDiesAt(n, [&] { runOp(Op::Confirm); }));
                const bool recoveryDied = childDiesAt(m, [&] { recoverPending(f->env); });
                const RecoveryReport report = recoverPending(f->env);
                QCOMPARE(report.pending, 0);
                const QStringList wrong = problems();
                QVERIFY2(
                    wrong.isEmpty(),
                    qPrintable(QStringLiteral("step %1, recovery step %2: %3").arg(n).arg(m).arg(wrong.join(u'\n'))));
                if (!recoveryDied)
                    break;
            }
        }
    }

    // What the operator reads after a death in the middle of a confirmation, and the finished
    // list's receipt stored by the recovery, exactly once.
    void operatorToldWhatWasFinished()
    {
        const int steps = stepsOf(Op::Confirm);
        makeScene(Op::Confirm);
        QVERIFY(childDiesAt(steps / 2 + 2, [&] { runOp(Op::Confirm); }));
        const RecoveryReport report = recoverPending(f->env);
        QCOMPARE(report.lists.size(), size_t(1));
        QVERIFY(report.lists[0].finished);
        QCOMPARE(report.receipts.size(), size_t(1));
        const QStringList lines = reportLines(report);
        QVERIFY2(lines.contains(QStringLiteral("Подтверждение списка № 2 завершено после сбоя.")),
                 qPrintable(lines.join(u'\n')));
        QVERIFY(lines.last().startsWith(QStringLiteral("Квитанция № ")));
        f->prompter.clear();
        tellOperator(f->env, report);
        QCOMPARE(f->prompter.messages().size(), 1);
        QVERIFY(problems().isEmpty());
    }

    // The index a death inside a list's move left half updated is rebuilt by the recovery, while
    // the tables stay shared.
    void halfUpdatedIndexRebuilt()
    {
        makeScene(Op::Confirm);
        auto other = f->openShared("v21_"); // another workstation keeps the table open
        QVERIFY(childDiesAt(9, [&] { runOp(Op::Confirm); }));
        QVERIFY(!f->openShared("v21_")->checkIndex().isEmpty() || !f->openShared("v21")->checkIndex().isEmpty());
        const RecoveryReport report = recoverPending(f->env);
        QVERIFY(!report.repairedIndexes.isEmpty());
        QVERIFY(problems().isEmpty());
    }

    // A reservation that was out when the process died, its reply not yet come: listed with its
    // list, order and amount for the operator, the log says so, and nothing is sent again.
    void reservationOutWhenKilled()
    {
        makeScene(Op::Confirm);
        addOrder();
        StubProcess stub;
        QVERIFY(stub.start("late 5000 confirm\n"));
        const pid_t pid = ::fork();
        if (pid == 0) {
            try {
                confirmWithReservations(stub.port());
            } catch (...) {}
            ::_exit(0);
        }
        QElapsedTimer clock;
        clock.start();
        while (stub.frames().isEmpty() && clock.elapsed() < 20000)
            QTest::qWait(20);
        QCOMPARE(stub.frames().size(), 1);
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);

        const RecoveryReport report = recoverPending(f->env);
        QCOMPARE(stub.frames().size(), 1); // nothing sent again
        QCOMPARE(report.replies.size(), size_t(1));
        const UnrecordedReply &r = report.replies[0];
        QCOMPARE(r.code, QStringLiteral("402"));
        QCOMPARE(r.list, 1.0);
        QCOMPARE(r.order, QStringLiteral("0042"));
        QCOMPARE(r.cents, totalOf("A") / 100);
        const QString lines = reportLines(report).join(u'\n');
        QVERIFY2(lines.contains(QStringLiteral("по списку № 1, платежное поручение № 0042, сумма %1")
                                    .arg(QString::number(double(r.cents) / 100, 'f', 2))),
                 qPrintable(lines));
        QCOMPARE(report.cutShort, std::vector<double>{1});
        auto v23 = f->openShared("v23");
        QCOMPARE(v23->read(1).at(8).currencyUnits(), qint64(0));
        auto v31 = f->openShared("v31");
        const Record logged = v31->read(v31->recordCount());
        QVERIFY(logged.at(1).text().startsWith(QStringLiteral("402")));
        QVERIFY(logged.at(2).text().startsWith(QStringLiteral("НЕТ ОТВЕТА")));
        // The first list is confirmed; the second was never begun and stays a working list.
        QCOMPARE(report.lists.size(), size_t(1));
        QVERIFY(report.lists[0].finished);
        QVERIFY2(problems().isEmpty(), qPrintable(problems().join(u'\n')));
    }

    // A reservation the server accepted, the process killed before it was written to the order and
    // the list: the recovery writes it, and sends nothing.
    void acceptedReservationWrittenByTheRecovery()
    {
        StubProcess stub;
        QVERIFY(stub.start("confirm\n"));
        // The step right after the first reply was noted: the first at which the stub has a frame.
        makeScene(Op::Confirm);
        addOrder();
        int replied = 0;
        ListOperation::setStepHook([&](int step) {
            if (!replied && !stub.frames().isEmpty())
                replied = step;
        });
        confirmWithReservations(stub.port());
        ListOperation::setStepHook({});
        QVERIFY(replied > 0);

        makeScene(Op::Confirm);
        addOrder();
        const qsizetype before = stub.frames().size();
        QVERIFY(childDiesAt(replied, [&] { confirmWithReservations(stub.port()); }));
        QCOMPARE(stub.frames().size(), before + 1);
        const RecoveryReport report = recoverPending(f->env);
        QCOMPARE(stub.frames().size(), before + 1);
        QVERIFY(report.replies.empty());
        auto v23 = f->openShared("v23");
        QCOMPARE(v23->read(1).at(8).currencyUnits(), totalOf("A"));
        auto v20 = f->openShared("v20");
        QCOMPARE(v20->read(1).at(17).number(), 1.0);
        QVERIFY2(problems().isEmpty(), qPrintable(problems().join(u'\n')));
    }

    // A cancellation (403) out when the process annulling the list died: the annulment is finished
    // by the recovery, the cancellation is listed with its list, order and reservation, the log
    // says its reply was never recorded, and nothing is sent again.
    void cancellationOutWhenKilled()
    {
        makeScene(Op::Annul);
        addOrder();
        {
            auto v20 = f->openShared("v20");
            const int count = v20->schema().indexOf(V20::Reservations);
            for (qint64 r = 1; r <= v20->recordCount(); ++r) {
                if (v20->read(r).at(3).number() == 1) // the confirmed list of A, number 1
                    v20->setValue(r, count, Value(1));
            }
        }
        StubProcess stub;
        QVERIFY(stub.start("late 5000 confirm\n"));
        const pid_t pid = ::fork();
        if (pid == 0) {
            try {
                showConfirmed();
                ListServices services{*output, fimLinkOf(f->env)};
                services.fim.settings = demoSettings(stub.port());
                services.fim.timeouts = shortWaits();
                save_v20(f->env, services, LifeCycle::Annul, 1);
            } catch (...) {}
            ::_exit(0);
        }
        QElapsedTimer clock;
        clock.start();
        while (stub.frames().isEmpty() && clock.elapsed() < 20000)
            QTest::qWait(20);
        QCOMPARE(stub.frames().size(), 1);
        QVERIFY(stub.frames().at(0).text.startsWith(QStringLiteral("403")));
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);

        const RecoveryReport report = recoverPending(f->env);
        QCOMPARE(stub.frames().size(), 1); // nothing sent again
        QCOMPARE(report.replies.size(), size_t(1));
        const UnrecordedReply &r = report.replies[0];
        QCOMPARE(r.code, QStringLiteral("403"));
        QCOMPARE(r.list, 1.0);
        QCOMPARE(r.order, QStringLiteral("0042"));
        QCOMPARE(r.sequence, 1);
        const QString lines = reportLines(report).join(u'\n');
        QVERIFY2(lines.contains(QStringLiteral("(403) по списку № 1, платежное поручение № 0042, резервирование 01")),
                 qPrintable(lines));
        auto v31 = f->openShared("v31");
        const Record logged = v31->read(v31->recordCount());
        QVERIFY(logged.at(1).text().startsWith(QStringLiteral("403")));
        QVERIFY(logged.at(2).text().startsWith(QStringLiteral("НЕТ ОТВЕТА")));
        // The list whose cancellation was out is annulled; the other was never begun.
        QCOMPARE(report.lists.size(), size_t(1));
        QVERIFY(report.lists[0].finished);
        QCOMPARE(report.lists[0].move, ListMove::Annul);
        scene["A1"].counts = scene["A2"].counts = {1};
        QVERIFY2(problems().isEmpty(), qPrintable(problems().join(u'\n')));
        QVERIFY(recoverPending(f->env).isEmpty());
    }

    // Workstations of three users confirm and annul their lists of one directory over and over,
    // two per user (so that two go for the same lists), while some are killed at random moments
    // and started again; the ones that go on take up what the dead left as their next operation
    // begins. Then every workstation is killed, and the recovery of the next login leaves the
    // tables whole.
    void workstationsKilledWhileWorking()
    {
        constexpr int Users = 3, ListsEach = 3, TransfersEach = 3, Workers = Users * 2;
        f = std::make_unique<TransferFixture>();
        seedLists(*f);
        output = std::make_unique<RecordingOutput>(f->dir.path());
        scene.clear();
        for (int u = 1; u <= Users; ++u) {
            if (u > 1)
                f->add("v22", {{"v22__02", Value(f->clock.today())}, {"v22__05", Value(u)}, {"v22__99", Value(0)}});
            for (int l = 1; l <= ListsEach; ++l) {
                ListRow row(10 * u + l);
                row.owner = u;
                const double list = addList(*f, row);
                const QString name = QStringLiteral("U%1L%2").arg(u).arg(l);
                for (int t = 1; t <= TransfersEach; ++t) {
                    TransferRow transfer(t, 10 * t + l, 1, 0, 0.2);
                    transfer.message = name + QStringLiteral("T%1").arg(t);
                    addTransfer(*f, list, transfer);
                    scene[transfer.message] = {name, qint64((10 * t + l + 1.2) * 10000)};
                }
            }
        }
        ListOperation::setStepHook({});
        const auto work = [&](int user) {
            f->oapp.User_ID = user;
            for (;;) {
                try {
                    GetListSpis(f->env);
                    WorkArea &lists = f->session.area(QStringLiteral("ListSpis"));
                    for (qint64 r = 1; r <= lists.recordCount(); ++r)
                        lists.source().setValue(r, lists.fieldIndex(V20::Marked), Value(1));
                    lists.goTop();
                    run(LifeCycle::Confirm, user);
                    showConfirmedLists(*f, [&](const Table &v20, qint64 r) {
                        return !v20.isDeleted(r) && v20.value(r, 1).number() == user && v20.value(r, 16).number() == 1;
                    }).goTop();
                    run(LifeCycle::Annul, user);
                } catch (...) {
                    // A lock not had, an index another's death left: the next round goes on.
                }
            }
        };
        std::vector<pid_t> workers(Workers, 0);
        const auto start = [&](int w) {
            const pid_t pid = ::fork();
            if (pid == 0) {
                work(w % Users + 1);
                ::_exit(0);
            }
            workers[size_t(w)] = pid;
        };
        for (int w = 0; w < Workers; ++w)
            start(w);
        QRandomGenerator random(20240315);
        int killed = 0;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 8000) {
            QTest::qWait(int(random.bounded(50, 300)));
            const int w = int(random.bounded(Workers));
            ::kill(workers[size_t(w)], SIGKILL);
            ::waitpid(workers[size_t(w)], nullptr, 0);
            ++killed;
            start(w);
        }
        for (const pid_t pid : workers) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        QVERIFY(killed > 10);
        // Some confirmations and annulments went through.
        QVERIFY(f->openShared("v20")->recordCount() > 0);

        const RecoveryReport report = recoverPending(f->env);
        QCOMPARE(report.pending, 0);
        QVERIFY2(report.failures.isEmpty(), qPrintable(report.failures.join(u'\n')));
        const QStringList wrong = problems();
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u'\n')));
    }
};

QTEST_GUILESS_MAIN(TestListRecovery)
#include "tst_list_recovery.moc"
