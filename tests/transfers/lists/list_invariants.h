/*
 * Reads the tables under a base directory and collects each breach as a line of text, so one run
 * shows them all instead of stopping at the first. check() first loads the list, transfer and
 * amount tables into memory; the row and number checks then work on that copy, so load() has to
 * come before them. The receipt check compares the copy with the texts unpacked from v26. The
 * index and journal checks go back to the disk. Nothing may write to the tables while a check
 * runs, or the copies would disagree with each other.
 */
#pragma once

// What must hold of the transfer tables whatever stopped the list operations, once the recovery
// has run: each transfer of the scene (told apart by its message text) is in exactly one of the
// working and confirmed tables, in one list with every other transfer its list started with, with
// all its amount rows; no row of another operation's half is left (orphans, rows marked deleted);
// no list or transfer number is given twice; the receipts list exactly what was confirmed and
// what was annulled; the indexes agree with the tables; no journal is left.

#include "core/archive/gzip_pack.h"
#include "platform/xbase/table/code_page.h"
#include "platform/xbase/table/table.h"

#include <QDir>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <map>
#include <set>

namespace remit::test {

// The scene as it started: per transfer (its message) its list's name and its total in
// ten-thousandths.
struct SceneTransfer {
    // Only a label that groups the scene's transfers; it is never looked up in a table.
    QString list;
    // Compared as an integer with the sums of units(): amount rows of 100, 2.50 and 0.40 make
    // 1029000.
    qint64 total = 0;
    // How many live copies of it there may be (a copy made, a deletion done): the same for every
    // transfer of its list, each copy in a list of its own.
    QSet<int> counts = {1};
};
using Scene = QMap<QString, SceneTransfer>;

class Invariants {
public:
    explicit Invariants(const QString &baseDir) : m_base(baseDir) {}

    // Empty when everything holds; otherwise what does not, a line each.
    QStringList check(const Scene &scene)
    {
        // Cleared and loaded anew on each call, so one object can check the same directory again
        // after further operations.
        m_problems.clear();
        load();
        checkRows(scene);
        checkNumbers();
        checkReceipts();
        for (const char *name : {"v20", "v20_", "v21", "v21_", "v25", "v25_", "v26"}) {
            const QString wrong = open(QString::fromLatin1(name))->checkIndex();
            if (!wrong.isEmpty())
                problem(QStringLiteral("index of %1: %2").arg(QString::fromLatin1(name), wrong));
        }
        // A journal directory that does not exist gives an empty list and so passes.
        const QStringList left = QDir(m_base + QStringLiteral("/journal")).entryList({"op-*"}, QDir::Files);
        if (!left.isEmpty())
            problem(QStringLiteral("journals left: %1").arg(left.join(u' ')));
        return m_problems;
    }

    std::unique_ptr<Table> open(const QString &name) const
    {
        TableOptions shared;
        shared.mode = OpenMode::Shared;
        return Table::open(m_base + u'/' + name + QStringLiteral(".dbf"), shared);
    }

private:
    struct Row {
        qint64 recno;
        bool deleted;
        Record values;
    };
    // Record numbers start at 1. Rows marked deleted are kept with their mark, because a mark left
    // behind is itself something checkRows() reports.
    std::vector<Row> rows(const QString &name) const
    {
        auto t = open(name);
        std::vector<Row> out;
        for (qint64 r = 1; r <= t->recordCount(); ++r)
            out.push_back({r, t->isDeleted(r), t->read(r)});
        return out;
    }
    // Amounts as whole ten-thousandths, so that sums compare exactly: 2.50 gives 25000. A null
    // amount counts as 0.
    static qint64 units(const Value &v)
    {
        return v.isNull() ? 0 : (v.type() == Value::Type::Currency ? v.currencyUnits() : qint64(v.number() * 10000));
    }

    void problem(const QString &text) { m_problems << text; }

    void load()
    {
        m_workingLists = rows("v20_");
        m_lists = rows("v20");
        m_working = rows("v21_");
        m_confirmed = rows("v21");
        m_workingAmounts = rows("v25_");
        m_amounts = rows("v25");
    }

    // Works down and back up: sorts the lists by state, sums the amount rows per transfer, matches
    // each transfer with its list and its sum, and last compares what was found with the scene and
    // looks for amount rows without a transfer.
    void checkRows(const Scene &scene)
    {
        // Field positions: v20 01 key, 04 number, 99 (17th) state; v21 01 key, 02 list, 04 number,
        // 11 message, 99 (14th) state; v25 01 key, 04 amount, 07th state.
        QSet<qint64> liveWorkingLists, liveLists, annulledLists;
        // State 0 is a live list. Other states are freed rows, which may stay in the table, but a
        // deletion mark may not.
        for (const Row &r : m_workingLists) {
            if (r.deleted)
                problem(QStringLiteral("working list %1 left marked deleted").arg(r.values[0].number()));
            else if (r.values[16].number() == 0)
                liveWorkingLists << qint64(r.values[0].number());
        }
        // A list in a state other than 1 or 2 goes into neither set, so its transfers are reported
        // below as belonging to no confirmed list.
        for (const Row &r : m_lists) {
            if (r.deleted)
                problem(QStringLiteral("confirmed list %1 left marked deleted").arg(r.values[0].number()));
            else if (r.values[16].number() == 1)
                liveLists << qint64(r.values[0].number());
            else if (r.values[16].number() == 2)
                annulledLists << qint64(r.values[0].number());
        }
        std::map<qint64, qint64> workingTotals, confirmedTotals; // transfer key: sum of its live rows
        // Counted beside the sums only to tell in the message how many rows were left behind.
        std::map<qint64, int> workingAmountRows;
        for (const Row &r : m_workingAmounts) {
            if (!r.deleted && r.values[6].number() == 0) {
                workingTotals[qint64(r.values[0].number())] += units(r.values[3]);
                ++workingAmountRows[qint64(r.values[0].number())];
            }
        }
        // Summed whatever the row's state, since an annulled transfer must still add up to its
        // total.
        for (const Row &r : m_amounts)
            confirmedTotals[qint64(r.values[0].number())] += units(r.values[3]);

        QMap<QString, int> seen;
        // Entries carry a prefix, "w1" or "c1", because working list 1 and confirmed list 1 are
        // different lists with the same key.
        QMap<QString, QSet<QString>> listsOf; // the scene's list name: where its transfers are now
        QSet<qint64> liveWorkingTransfers, confirmedTransfers;
        for (const Row &r : m_working) {
            const qint64 key = qint64(r.values[0].number()), list = qint64(r.values[1].number());
            const int state = int(r.values[13].number());
            const QString tag = r.values[10].text().trimmed();
            // States 0 and 1 are live, incomplete ones included; from 2 up the row was freed by
            // confirming or deleting.
            if (state >= 2)
                continue;
            if (!liveWorkingLists.contains(list)) {
                problem(QStringLiteral("working transfer %1 (%2) of list %3, which is not a live working list")
                            .arg(key)
                            .arg(tag)
                            .arg(list));
                // Not counted as live, so one orphan can also show up below as a wrong live count
                // and as amount rows without a transfer.
                continue;
            }
            liveWorkingTransfers << key;
            ++seen[tag];
            listsOf[scene.value(tag).list] << QStringLiteral("w%1").arg(list);
            if (scene.contains(tag) && workingTotals[key] != scene.value(tag).total)
                problem(QStringLiteral("working transfer %1 (%2) sums to %3, not %4")
                            .arg(key)
                            .arg(tag)
                            .arg(workingTotals[key])
                            .arg(scene.value(tag).total));
        }
        for (const Row &r : m_confirmed) {
            const qint64 key = qint64(r.values[0].number()), list = qint64(r.values[1].number());
            const int state = int(r.values[13].number());
            const QString tag = r.values[10].text().trimmed();
            confirmedTransfers << key;
            if (!liveLists.contains(list) && !annulledLists.contains(list))
                problem(QStringLiteral("confirmed transfer %1 (%2) of list %3, which is not a confirmed list")
                            .arg(key)
                            .arg(tag)
                            .arg(list));
            // A message the scene does not know has the default total 0 here, so its transfer is
            // reported unless its rows sum to 0.
            if (confirmedTotals[key] != scene.value(tag).total)
                problem(QStringLiteral("confirmed transfer %1 (%2) sums to %3, not %4")
                            .arg(key)
                            .arg(tag)
                            .arg(confirmedTotals[key])
                            .arg(scene.value(tag).total));
            // State 1 must go with a live list and any other state with an annulled one, which
            // catches an annulment that stopped between the list and its transfers.
            if (liveLists.contains(list) != (state == 1))
                problem(QStringLiteral("confirmed transfer %1 (%2) in state %3 in list %4")
                            .arg(key)
                            .arg(tag)
                            .arg(state)
                            .arg(list));
            // An annulled transfer is not live here; it counts through the working list that
            // annulment made for it, so the total stays at 1.
            if (state == 1) {
                ++seen[tag];
                listsOf[scene.value(tag).list] << QStringLiteral("c%1").arg(list);
            }
        }
        QMap<QString, int> countOfList;
        for (auto it = scene.cbegin(); it != scene.cend(); ++it) {
            const int count = seen.value(it.key());
            if (!it->counts.contains(count))
                problem(QStringLiteral("transfer %1 is live %2 times").arg(it.key()).arg(count));
            if (countOfList.contains(it->list) && countOfList.value(it->list) != count)
                problem(QStringLiteral("list %1 is live partly: transfer %2 %3 times, others %4 times")
                            .arg(it->list, it.key())
                            .arg(count)
                            .arg(countOfList.value(it->list)));
            // Each transfer is compared with the one before it of the same list, which is enough
            // to find any difference within the list.
            countOfList[it->list] = count;
            // Each live copy must sit together in one list. Two transfers confirmed and then
            // copied are each live twice, in "c1" and "w3", which makes 2 lists; were the copies
            // split over "w3" and "w4", there would be 3 and a report.
            if (listsOf.value(it->list).size() != count)
                problem(QStringLiteral("the transfers of list %1 are in %2")
                            .arg(it->list, QStringList(listsOf.value(it->list).values()).join(u' ')));
        }
        for (const auto &[key, count] : workingAmountRows) {
            if (!liveWorkingTransfers.contains(key))
                problem(QStringLiteral("%1 live working amount rows of transfer %2, which is not live")
                            .arg(count)
                            .arg(key));
        }
        for (const auto &[key, total] : confirmedTotals) {
            if (!confirmedTransfers.contains(key))
                problem(QStringLiteral("confirmed amount rows of transfer %1, which does not exist").arg(key));
        }
    }

    void checkNumbers()
    {
        // Annulled rows keep their numbers and count too. The scene must not confirm so many
        // transfers that the counter wraps round to a number already used.
        std::set<qint64> lists, transfers;
        for (const Row &r : m_lists) {
            if (!lists.insert(qint64(r.values[3].number())).second)
                problem(QStringLiteral("list number %1 given twice").arg(r.values[3].number()));
        }
        for (const Row &r : m_confirmed) {
            if (!transfers.insert(qint64(r.values[3].number())).second)
                problem(QStringLiteral("transfer number %1 given twice").arg(r.values[3].number()));
        }
    }

    void checkReceipts()
    {
        // What was confirmed (every confirmed transfer) and what was annulled, as digit/number.
        QMap<qint64, QString> digits;
        for (const Row &r : m_lists)
            digits[qint64(r.values[0].number())] = r.values[13].text().trimmed();
        QStringList confirmed, annulled;
        for (const Row &r : m_confirmed) {
            // Built in the form the receipts print, such as "3/1". If the list is missing the
            // digit is empty, and "/1" then shows up as missing from the receipts.
            const QString id =
                digits.value(qint64(r.values[1].number())) + u'/' + QString::number(qint64(r.values[3].number()));
            // Annulled transfers stay in this list as well, because their payment receipt remains
            // beside the annulment receipt.
            confirmed << id;
            if (r.values[13].number() == 2)
                annulled << id;
        }
        QStringList paid, cancelled;
        QSet<int> numbers;
        auto v26 = open("v26");
        static const QRegularExpression transfer(QStringLiteral("ПЕРЕВОД №(\\d+/\\d+) "));
        static const QRegularExpression number(QStringLiteral("Чек № (\\d+)"));
        for (qint64 r = 1; r <= v26->recordCount(); ++r) {
            const Record row = v26->read(r);
            if (v26->isDeleted(r) || row[3].number() != 3)
                continue;
            const std::optional<QByteArray> bytes = unpackGzBytes(row[4].bytes());
            if (!bytes) {
                problem(QStringLiteral("receipt row %1 does not unpack").arg(r));
                continue;
            }
            // The patterns hold Cyrillic text, so the unpacked windows-1251 bytes must be decoded
            // before matching.
            const QString text = CodePage::forNumber(1251).decode(*bytes);
            // A text without a number gives 0, so a second such receipt is reported as number 0
            // given twice.
            const int n = number.match(text).captured(1).toInt();
            if (numbers.contains(n))
                problem(QStringLiteral("receipt number %1 given twice").arg(n));
            numbers << n;
            // The word decides for the whole receipt: all the transfers it names go to the same
            // side.
            QStringList &into = text.contains(QStringLiteral("АННУЛИРОВАНИЯ")) ? cancelled : paid;
            for (auto it = transfer.globalMatch(text); it.hasNext();)
                into << it.next().captured(1);
        }
        compare(QStringLiteral("payment"), paid, confirmed);
        compare(QStringLiteral("annulment"), cancelled, annulled);
    }

    // Each transfer listed once by the receipts of its kind, and every one of them there.
    void compare(const QString &kind, QStringList listed, QStringList done)
    {
        // With 3/1, 3/1 and 3/2 listed and 3/1 and 3/3 done, 3/1 is listed twice, 3/3 is missing
        // and 3/2 is listed but not done.
        QMap<QString, int> count;
        for (const QString &id : listed)
            ++count[id];
        QStringList twice, missing, extra;
        for (auto it = count.cbegin(); it != count.cend(); ++it) {
            if (it.value() > 1)
                twice << it.key();
            if (!done.contains(it.key()))
                extra << it.key();
        }
        for (const QString &id : done) {
            if (!count.contains(id))
                missing << id;
        }
        if (!twice.isEmpty() || !missing.isEmpty() || !extra.isEmpty())
            problem(QStringLiteral("receipts of %1: listed twice %2; missing %3; listed but not done %4")
                        .arg(kind, twice.join(u','), missing.join(u','), extra.join(u',')));
    }

    QString m_base;
    QStringList m_problems;
    std::vector<Row> m_workingLists, m_lists, m_working, m_confirmed, m_workingAmounts, m_amounts;
};

} // namespace remit::test
