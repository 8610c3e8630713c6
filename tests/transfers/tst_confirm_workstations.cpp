// Several workstations confirming lists of one base directory at once, played by remitctl
// processes: two for each of three users, so that two workstations of one user go for the same
// lists. Every list is confirmed exactly once, and no list, transfer or receipt number is given twice.

#include "installation.h"

#include <QProcess>
#include <QSet>
#include <QTest>

#include <memory>

using namespace remit;

namespace {

// Together these give 12 lists, 480 transfers and 6 processes; the expected counts below are
// computed from them.
constexpr int Users = 3;
constexpr int ListsEach = 4;
constexpr int TransfersEach = 40;

} // namespace

class TestConfirmWorkstations : public QObject {
    Q_OBJECT

    test::Installation inst;

    // The order matters: the login at index u belongs to user key u + 1, which is written as the
    // owner of that user's lists.
    QStringList logins() const { return {QStringLiteral("ADMIN"), QStringLiteral("KASSA1"), QStringLiteral("KASSA2")}; }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(inst.make(&error), qPrintable(error));
        // Starts at 1 because ADMIN, at index 0, is not added here; only the two cashiers are.
        for (int u = 1; u < Users; ++u)
            inst.add(QStringLiteral("v09"),
                     {{"v09__02", Value(10 + u)},
                      {"v09__03", Value(logins()[u])},
                      {"v09__05", Value(QStringLiteral("Кассир %1").arg(u))},
                      {"v09__07", Value("U")},
                      {"v09__99", Value(0)}});
        const double person = inst.addPerson();
        auto v20 = inst.open(QStringLiteral("v20_"));
        // The column is looked up by name once, then written by position for each list.
        const int owner = v20->schema().indexOf(QStringLiteral("v20__05"));
        for (int u = 0; u < Users; ++u) {
            for (int l = 1; l <= ListsEach; ++l) {
                // List numbers run from 1 to 4 for every user and so repeat among the working
                // lists; the numbers given on confirming must not.
                const double list = inst.addList(l);
                // The key doubles as the record number, as the working table is filled in key
                // order.
                const qint64 row = qint64(list);
                v20->setValue(row, owner, Value(u + 1));
                for (int t = 1; t <= TransfersEach; ++t)
                    inst.addTransfer(list, t, "00000", 10 * t, 1, 0, 0.2, person);
            }
        }
        inst.add(QStringLiteral("v22"), {{"v22__02", Value(inst.today)}, {"v22__05", Value(1)}, {"v22__99", Value(0)}});
    }

    void everyListOnceNoNumberTwice()
    {
        // All processes are started before the first wait. Waiting inside the starting loop would
        // run them one after another, and nothing would compete for the lists.
        std::vector<std::unique_ptr<QProcess>> running;
        for (int w = 0; w < Users * 2; ++w) {
            auto p = std::make_unique<QProcess>();
            // The remainder deals the logins round: w = 0 and w = 3 are both ADMIN, so each user's
            // four lists have two processes going for them.
            p->start(test::Installation::bin(QStringLiteral("remitctl")),
                     {QStringLiteral("--base"), inst.base, QStringLiteral("--user"), logins()[w % Users],
                      QStringLiteral("confirm"), QStringLiteral("--batch"), QStringLiteral("1")});
            running.push_back(std::move(p));
        }
        QList<qint64> listsConfirmed, receipts;
        for (auto &p : running) {
            // The limit of four minutes leaves time for processes that wait for each other's
            // locks.
            QVERIFY(p->waitForFinished(240000));
            QCOMPARE(p->exitCode(), 0);
            for (const QByteArray &line : p->readAllStandardOutput().split('\n')) {
                // A line that is not a JSON object, such as the empty piece after the last
                // newline, parses to an empty object and adds nothing.
                const QJsonObject o = QJsonDocument::fromJson(line).object();
                if (o.contains(QStringLiteral("list")))
                    listsConfirmed << qint64(o.value(QStringLiteral("list")).toDouble());
                if (o.contains(QStringLiteral("receipt")))
                    receipts << qint64(o.value(QStringLiteral("receipt")).toDouble());
            }
        }
        // Each working list confirmed by exactly one of the workstations.
        std::sort(listsConfirmed.begin(), listsConfirmed.end());
        QList<qint64> all;
        for (int l = 1; l <= Users * ListsEach; ++l)
            all << l;
        // Equality of the sorted keys with 1 to 12 rules out both a list confirmed twice and a
        // list left over.
        QCOMPARE(listsConfirmed, all);
        // A set drops repeats, so equal sizes mean that no receipt number was given to two
        // processes.
        QCOMPARE(QSet<qint64>(receipts.begin(), receipts.end()).size(), int(receipts.size()));
        QCOMPARE(receipts.size(), Users * 2);

        auto lists = inst.open(QStringLiteral("v20"));
        QSet<qint64> listNumbers;
        // Records count from 1, while fields within a record count from 0.
        for (qint64 r = 1; r <= lists->recordCount(); ++r)
            listNumbers << qint64(lists->read(r).at(3).number());
        QCOMPARE(lists->recordCount(), qint64(Users * ListsEach));
        QCOMPARE(listNumbers.size(), Users * ListsEach);

        auto transfers = inst.open(QStringLiteral("v21"));
        QSet<qint64> transferNumbers;
        for (qint64 r = 1; r <= transfers->recordCount(); ++r)
            transferNumbers << qint64(transfers->read(r).at(3).number());
        QCOMPARE(transfers->recordCount(), qint64(Users * ListsEach * TransfersEach));
        QCOMPARE(transferNumbers.size(), Users * ListsEach * TransfersEach);
        // 480 different numbers with 480 as the highest leave no gap when numbering starts at 1,
        // so competing processes skipped none.
        QCOMPARE(*std::max_element(transferNumbers.begin(), transferNumbers.end()),
                 qint64(Users * ListsEach * TransfersEach));

        // The working rows are all free, and the indexes agree with the tables.
        auto working = inst.open(QStringLiteral("v21_"));
        for (qint64 r = 1; r <= working->recordCount(); ++r)
            QCOMPARE(working->read(r).at(13).number(), 2.0);
        // checkIndex returns an empty text when it finds nothing to report, and the text itself
        // shows in the failure message otherwise.
        for (const char *name : {"v20", "v21", "v25", "v21_", "v25_", "v26"})
            QCOMPARE(inst.open(QString::fromLatin1(name))->checkIndex(), QString());
    }
};

QTEST_GUILESS_MAIN(TestConfirmWorkstations)
#include "tst_confirm_workstations.moc"
