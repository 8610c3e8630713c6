/*
 * Runs Query against three small related cursors and compares whole result tables with totals
 * worked out by hand. A query is built as a chain: sources and joins first, then conditions,
 * columns, totals, grouping and order, and into() runs it, giving either a free cursor or a work
 * area of a session. Fixture supplies the rows and the tags that seek joins need, and table()
 * turns a result into plain lists. The later tests check how texts of different widths match, what
 * a run leaves unchanged in its source areas, and which mistakes raise which error.
 */
#include "platform/xbase/index_key.h"
#include "platform/xbase/session/cursor.h"
#include "platform/xbase/session/data_session.h"
#include "platform/xbase/session/query.h"
#include "platform/xbase/xbase_error.h"

#include <QTest>

#include "platform/xbase/table_test_support.h"

using namespace remit;

namespace {

// Makes a tag key from one column, given by position. The lambda copies the position, since the
// cursor goes on calling it after this function has returned.
KeyFunction keyOf(int field)
{
    return [field](const Record &r) { return encodeKey(r.at(field)); };
}

// Working lists, their transfers and the transfers' amount rows, as a payment builds its totals.
struct Fixture {
    // Owns the opened areas, so the references that area() hands out are good only while the
    // fixture lives.
    DataSession session;
    Fixture()
    {
        // Lists 1 and 3 share USD, so grouping by currency has to bring rows of different lists
        // together.
        auto lists = Cursor::create(
            QStringLiteral("v20_"),
            Schema{Field::integer(QStringLiteral("v20__01")), Field::character(QStringLiteral("v20__05"), 3)});
        lists->append({Value(1), Value("USD")});
        lists->append({Value(2), Value("EUR")});
        lists->append({Value(3), Value("USD")});
        lists->addTag(QStringLiteral("key"), keyOf(0));
        lists->addTag(QStringLiteral("cur"), keyOf(1));

        auto transfers =
            Cursor::create(QStringLiteral("v21_"),
                           Schema{Field::integer(QStringLiteral("v21__01")), Field::integer(QStringLiteral("v21__02")),
                                  Field::numeric(QStringLiteral("v21__99"), 1)});
        // transfer, list, state; transfer 13 is deleted (state 3), 14 has no amount rows
        for (const auto &[t, l, st] :
             QList<std::tuple<int, int, int>>{{10, 1, 1}, {11, 1, 0}, {12, 2, 1}, {13, 2, 3}, {14, 3, 1}})
            transfers->append({Value(t), Value(l), Value(st)});

        // The automatic first column gives each row a key equal to its record number, 1 to 7; the
        // tests below name rows by that number.
        auto amounts = Cursor::create(
            QStringLiteral("v25_"),
            Schema{Field::autoincInteger(QStringLiteral("v25__01")), Field::integer(QStringLiteral("v25__02")),
                   Field::numeric(QStringLiteral("v25__03"), 5), Field::numeric(QStringLiteral("v25__04"), 15, 2),
                   Field::currency(QStringLiteral("v25__05")), Field::numeric(QStringLiteral("v25__99"), 1)});
        // transfer, code, amount, fee, free
        const QList<std::tuple<int, int, double, double, int>> rows{
            {10, 0, 100.10, 0.10, 0}, {10, 1, 1.50, 0.20, 0},  {11, 0, 50.00, 0.70, 0}, {11, 0, 999.00, 9.00, 1},
            {12, 0, 20.00, 0.30, 0},  {13, 0, 70.00, 1.00, 0}, {10, 0, 5.00, 5.00, 0}};
        for (const auto &[t, code, sum, fee, free] : rows)
            amounts->append({Value(), Value(t), Value(code), Value(sum), Value::currencyFromDouble(fee), Value(free)});
        // Row 7 is a transfer 10 row with amount 5.00 and fee 5.00. Wherever a query wrongly
        // counted it, the totals of transfer 10 would be off by 5.
        amounts->setDeleted(7, true);
        // The tag is added after the rows, so it has to index those already there; the joins by
        // transfer depend on it.
        amounts->addTag(QStringLiteral("trf"), keyOf(1));

        session.use(lists);
        session.use(transfers);
        session.use(amounts);
    }
    WorkArea &area(const char *alias) { return session.area(QString::fromLatin1(alias)); }
};

// Reads the records by number from 1, so a comparison also checks the order in which the query
// wrote them. Nulls become an invalid QVariant, texts keep their padding and other values become
// doubles, which is why expected counts are written as 1.0 or 3.0.
QList<QVariantList> table(const Cursor &c)
{
    QList<QVariantList> out;
    for (qint64 r = 1; r <= c.recordCount(); ++r) {
        QVariantList row;
        for (const Value &v : c.read(r)) {
            if (v.isNull())
                row.append(QVariant());
            else if (v.isText())
                row.append(v.text());
            else
                row.append(v.number());
        }
        out.append(row);
    }
    return out;
}

using test::errorOf;

} // namespace

class TestQuery : public QObject {
    Q_OBJECT
private slots:
    void groupedTotalsThroughJoins()
    {
        // USD gathers rows 1, 2 and 3: 100.10 + 1.50 + 50.00 = 151.60, the largest 100.10. EUR has
        // only row 5 with 20.00. Row 4 is free, row 6 belongs to transfer 13 in state 3, row 7 is
        // deleted, and transfer 14 drops out because this join keeps matched rows only.
        Fixture f;
        // Live amount rows of live transfers, per list currency: rows, amount, largest amount, fees.
        WorkArea &result = Query(&f.session)
                               .from(f.area("v21_"))
                               .joinSeek(f.area("v25_"), QStringLiteral("trf"),
                                         [](const QueryRow &r) { return r.value(QStringLiteral("v21__01")); })
                               .joinSeek(f.area("v20_"), QStringLiteral("key"),
                                         [](const QueryRow &r) { return r.value(QStringLiteral("v21_.v21__02")); })
                               .where([](const QueryRow &r) {
                                   // The condition sees the joined row, so it can test columns of
                                   // several sources at once. Column names may stand alone or
                                   // behind their alias, as in the second join.
                                   return r.value(QStringLiteral("v21__99")).number() <= 1
                                       && r.value(QStringLiteral("v25__99")).number() == 0;
                               })
                               .column(QStringLiteral("v20__05"), QStringLiteral("cur"))
                               .count(QStringLiteral("rows"))
                               .sum(QStringLiteral("v25__04"), QStringLiteral("amount"))
                               .max(QStringLiteral("v25__04"), QStringLiteral("biggest"))
                               .sum(QStringLiteral("v25__05"), QStringLiteral("fees"))
                               .groupBy({QStringLiteral("cur")})
                               .into(f.session, QStringLiteral("ListSum"));
        // The area's source is the result cursor that into() has just opened, so it can be read by
        // record number without moving the area.
        const auto &cursor = static_cast<const Cursor &>(result.source());
        QCOMPARE(cursor.schema().at(0).type, 'C');
        QCOMPARE(cursor.schema().at(4).type, 'Y'); // money summed as money
        // Groups come in key order; the deleted, freed and state-3 rows are left out.
        QCOMPARE(table(cursor),
                 (QList<QVariantList>{{QStringLiteral("EUR"), 1.0, 20.0, 20.0, 0.3},
                                      {QStringLiteral("USD"), 3.0, 151.6, 100.1, 1.0}}));
        // Record 2 counts from 1 and column 4 from 0, so this is the USD fee total. Currency is
        // kept in whole ten-thousandths: 1000 + 2000 + 7000 = 10000, with no binary rounding.
        QCOMPARE(cursor.value(2, 4).currencyUnits(), 10000); // 0.1 + 0.2 + 0.7, exactly
        QCOMPARE(f.session.current().alias(), QStringLiteral("ListSum"));
    }

    void outerJoinOrderAndHaving()
    {
        // No state condition here, so transfer 13 gets a group too and only having() takes it out.
        // Transfers 10 and 11 both count 2, and the second order key, transfer descending, puts 11
        // first. The free row counts this time: 50.00 + 999.00 = 1049.00 for transfer 11.
        Fixture f;
        auto rows = Query(&f.session)
                        .from(f.area("v21_"))
                        .joinSeek(
                            f.area("v25_"), QStringLiteral("trf"),
                            [](const QueryRow &r) { return r.value(QStringLiteral("v21__01")); }, true)
                        .column(QStringLiteral("v21__01"), QStringLiteral("trf"))
                        .count(QStringLiteral("n"), QStringLiteral("v25__04"))
                        .sum(QStringLiteral("v25__04"), QStringLiteral("total"))
                        .groupBy({QStringLiteral("trf")})
                        .orderBy(QStringLiteral("n"), true)
                        .orderBy(QStringLiteral("trf"), true)
                        .having([](const Record &r, const Schema &s) {
                            // having() runs on finished groups and gets the result's record and
                            // schema, so the column is looked up under its result name trf, not
                            // under v21__01.
                            return r.at(s.indexOf(QStringLiteral("trf"))).number() != 13;
                        })
                        .into(QStringLiteral("q"));
        // Transfer 14 has no amount rows: kept by the outer join, counted 0, summed null.
        QCOMPARE(
            table(*rows),
            (QList<QVariantList>{{11.0, 2.0, 1049.0}, {10.0, 2.0, 101.6}, {12.0, 1.0, 20.0}, {14.0, 0.0, QVariant()}}));
    }

    void scanJoinAndPlainRows()
    {
        // A scan join needs no tag: its condition decides which pairs of list and transfer belong
        // together. Transfer 13 appears because nothing here tests the state.
        Fixture f;
        // Every list with the transfers whose list key matches, ordered by transfer descending.
        auto rows =
            Query(&f.session)
                .from(f.area("v20_"))
                .joinScan(f.area("v21_"),
                          [](const QueryRow &r) {
                              // Both sides can be read here because the condition gets the row
                              // with the candidate transfer already in place.
                              return r.value(QStringLiteral("v21__02")).number()
                                  == r.value(QStringLiteral("v20__01")).number();
                          })
                .column(QStringLiteral("v20_.v20__05"))
                .column(QStringLiteral("v21__01"))
                .column(Field::numeric(QStringLiteral("twice"), 5),
                        [](const QueryRow &r) { return Value(r.value(QStringLiteral("v21__01")).number() * 2); })
                .orderBy(QStringLiteral("v21__01"), true)
                .into(QStringLiteral("q"));
        // A column asked for with its alias in front is named in the result by the field alone.
        QCOMPARE(rows->schema().at(0).name, QStringLiteral("v20__05"));
        QCOMPARE(table(*rows),
                 (QList<QVariantList>{{QStringLiteral("USD"), 14.0, 28.0},
                                      {QStringLiteral("EUR"), 13.0, 26.0},
                                      {QStringLiteral("EUR"), 12.0, 24.0},
                                      {QStringLiteral("USD"), 11.0, 22.0},
                                      {QStringLiteral("USD"), 10.0, 20.0}}));
    }

    void totalsOverNoRowsGiveOneRow()
    {
        // Totals without groupBy form one group even when no row passes. The count is then 0,
        // while sum, min and avg are null because there is nothing to add or compare.
        Fixture f;
        auto totals = Query(&f.session)
                          .from(f.area("v25_"))
                          .where([](const QueryRow &) { return false; })
                          .count(QStringLiteral("n"))
                          .sum(QStringLiteral("v25__04"))
                          .min(QStringLiteral("v25__04"), QStringLiteral("lo"))
                          .avg(QStringLiteral("v25__04"), QStringLiteral("mean"))
                          .into(QStringLiteral("t"));
        QCOMPARE(table(*totals), (QList<QVariantList>{{0.0, QVariant(), QVariant(), QVariant()}}));
        // The free row and transfer 13 are included, as there is no condition. The mean
        // 206.7666... comes back rounded to six decimals.
        auto all = Query(&f.session)
                       .from(f.area("v25_"))
                       .count(QStringLiteral("n"))
                       .avg(QStringLiteral("v25__04"), QStringLiteral("mean"))
                       .min(QStringLiteral("v25__04"), QStringLiteral("lo"))
                       .into(QStringLiteral("t"));
        // Six live rows (the deleted one is not counted): 1240.6 / 6.
        QCOMPARE(table(*all), (QList<QVariantList>{{6.0, 206.766667, 1.5}}));
    }

    void chosenRecordsAreTheRowsWalked()
    {
        // The caller's records, deleted ones still left out, and the same totals as the query over
        // a condition that picks them; grouped, a plain column takes the last row given.
        Fixture f;
        // Rows 1, 3 and 5 give 100.10 + 50.00 + 20.00 = 170.10 and fees 0.10 + 0.70 + 0.30 = 1.10.
        // Row 7 is asked for too but is deleted, so the count is 3.
        WorkArea &amounts = f.area("v25_");
        // The query passed in is a temporary that lives until the end of the calling expression,
        // so it is run and its rows are copied into plain lists in here.
        const auto totals = [&](Query &&q) {
            return table(*q.count(QStringLiteral("n"))
                              .sum(QStringLiteral("v25__04"))
                              .sum(QStringLiteral("v25__05"))
                              .max(QStringLiteral("v25__03"), QStringLiteral("hi"))
                              .into(QStringLiteral("t")));
        };
        const QList<QVariantList> chosen = totals(std::move(Query(&f.session).fromRecords(amounts, {1, 3, 5, 7})));
        const QList<QVariantList> filtered =
            totals(std::move(Query(&f.session).from(amounts).where([](const QueryRow &r) {
                // Picks the same three rows by content: code 0 leaves rows 1, 3, 4, 5 and 6, then
                // the transfer test drops row 6 and the amount test drops row 4.
                return int(r.value(QStringLiteral("v25__03")).number()) == 0
                    && r.value(QStringLiteral("v25__02")).number() != 13
                    && r.value(QStringLiteral("v25__04")).number() < 999;
            })));
        QCOMPARE(chosen, (QList<QVariantList>{{3.0, 170.1, 1.1, 0.0}}));
        QCOMPARE(chosen, filtered);
        // The three rows share code 0 and make one group. They are walked as given, so row 4 comes
        // last and its transfer 11 is shown; in record order row 5 would be last and give 12.
        auto last = Query(&f.session)
                        .fromRecords(amounts, {5, 1, 4})
                        .column(QStringLiteral("v25__03"), QStringLiteral("code"))
                        .column(QStringLiteral("v25__02"), QStringLiteral("trf"))
                        .count(QStringLiteral("n"))
                        .groupBy({QStringLiteral("code")})
                        .into(QStringLiteral("g"));
        QCOMPARE(table(*last), (QList<QVariantList>{{0.0, 11.0, 3.0}}));
        // A record number past the end, 99 of 7, raises an error and is not skipped like a deleted
        // row.
        QCOMPARE(errorOf([&] {
                     Query(&f.session).fromRecords(amounts, {99}).count(QStringLiteral("n")).into(QStringLiteral("e"));
                 }),
                 int(XbaseError::RecordOutOfRange));
    }

    void textsGroupPaddedWithBlanks()
    {
        auto names =
            Cursor::create(QStringLiteral("n"),
                           Schema{Field::character(QStringLiteral("name"), 6), Field::numeric(QStringLiteral("v"), 3)});
        names->append({Value("ab"), Value(1)});
        names->append({Value("ab c"), Value(2)});
        names->append({Value("ab"), Value(4)});
        // No session is given: a query can read a cursor directly, without a work area.
        auto grouped = Query()
                           .from(names)
                           .column(Field::character(QStringLiteral("k"), 6),
                                   [](const QueryRow &r) {
                                       // "ab" with and without its blanks is one group; "ab c" is another.
                                       return Value(r.value(QStringLiteral("v")).number() == 4
                                                        ? QStringLiteral("ab")
                                                        : r.value(QStringLiteral("name")).text());
                                   })
                           .sum(QStringLiteral("v"))
                           .groupBy({QStringLiteral("K")})
                           .into(QStringLiteral("g"));
        // Values 1 and 4 fall into the "ab" group and make 5, the "ab c" row keeps its 2. Result
        // texts are padded to the column width of 6, and groupBy finds column k although it was
        // given as K.
        QCOMPARE(table(*grouped),
                 (QList<QVariantList>{{QStringLiteral("ab    "), 5.0}, {QStringLiteral("ab c  "), 2.0}}));
    }

    void joinKeysMatchPaddedTexts()
    {
        Fixture f;
        // Six characters wide against three in the currency tag, so the two encoded keys differ in
        // length even where the texts mean the same.
        auto wide = Cursor::create(QStringLiteral("w"), Schema{Field::character(QStringLiteral("code"), 6)});
        wide->append({Value("USD")});
        wide->append({Value("US")});
        auto rows = Query()
                        .from(wide)
                        .joinSeek(f.area("v20_"), QStringLiteral("cur"),
                                  [](const QueryRow &r) { return r.value(QStringLiteral("code")); })
                        .column(QStringLiteral("v20__01"))
                        .into(QStringLiteral("j"));
        // "USD   " meets "USD" in the index; "US" is no prefix match in a join.
        QCOMPARE(table(*rows), (QList<QVariantList>{{1.0}, {3.0}}));
    }

    void sourcesKeepTheirState()
    {
        // Gives the area an order, a filter and a position first, so there is something a run
        // could disturb.
        Fixture f;
        WorkArea &amounts = f.area("v25_");
        amounts.setOrder(QStringLiteral("trf"));
        amounts.setFilter([](const WorkArea &a) { return a.value(QStringLiteral("v25__03")).number() == 1; });
        // Row 2 is the only one with code 1, so the pointer lands there. That makes the skip at
        // the end of the test reach eof at once.
        amounts.goTop();
        const qint64 at = amounts.recno();
        f.session.select(QStringLiteral("v20_"));
        QString selectedDuringRun;
        // The query needs the session here, because it selects the source area while whereArea()
        // runs and goes back to v20_ afterwards.
        auto rows = Query(&f.session)
                        .from(amounts)
                        .whereArea([&](const WorkArea &a) {
                            // Conditions written against the current area rely on this selection,
                            // so it is noted from inside the callback.
                            selectedDuringRun = f.session.current().alias();
                            return a.value(QStringLiteral("v25__99")).number() == 0;
                        })
                        .count(QStringLiteral("n"))
                        .into(QStringLiteral("c"));
        // Rows 1, 2, 3, 5 and 6 are live and not free. Had the area's filter applied, the count
        // would be 1.
        QCOMPARE(rows->value(1, 0).number(), 5.0); // the area's filter does not limit a query
        QCOMPARE(selectedDuringRun, QStringLiteral("v25_"));
        QCOMPARE(f.session.current().alias(), QStringLiteral("v20_"));
        QCOMPARE(amounts.recno(), at);
        QCOMPARE(amounts.order(), QStringLiteral("trf"));
        QVERIFY(amounts.hasFilter());
        amounts.skip();
        QVERIFY(amounts.eof()); // still filtered: only one row has code 1
    }

    void selectStarAndErrors()
    {
        Fixture f;
        // With no column named, the result takes the six fields of the source and its six live
        // rows.
        auto copy = Query(&f.session).from(f.area("v25_")).into(QStringLiteral("copy"));
        QCOMPARE(copy->recordCount(), 6);
        QCOMPARE(copy->schema().count(), 6);
        QVERIFY(!copy->schema().at(0).isAutoinc()); // copied keys stay as they were
        QCOMPARE(copy->value(6, 0).number(), 6.0);
        QCOMPARE(errorOf([&] {
                     Query(&f.session).from(f.area("v25_")).column(QStringLiteral("nosuch")).into(QStringLiteral("x"));
                 }),
                 int(XbaseError::FieldNotFound));
        // groupBy() looks among the result columns, so v25__03 is refused although the source has
        // it.
        QCOMPARE(errorOf([&] {
                     Query(&f.session)
                         .from(f.area("v25_"))
                         .column(QStringLiteral("v25__02"))
                         .groupBy({QStringLiteral("v25__03")})
                         .into(QStringLiteral("x"));
                 }),
                 int(XbaseError::FieldNotFound));
        // Result names must differ by more than case: V25__02 clashes with v25__02.
        QCOMPARE(errorOf([&] {
                     Query(&f.session)
                         .from(f.area("v25_"))
                         .column(QStringLiteral("v25__02"))
                         .column(QStringLiteral("v25__03"), QStringLiteral("V25__02"))
                         .into(QStringLiteral("x"));
                 }),
                 int(XbaseError::InvalidArgument));
        // A scan join without a condition is refused when it is added, before into() is called.
        QCOMPARE(errorOf([&] { Query().joinScan(f.area("v25_"), nullptr); }), int(XbaseError::InvalidArgument));
    }
};

// A guiless main is enough: the queries need no window system.
QTEST_GUILESS_MAIN(TestQuery)
#include "tst_query.moc"
