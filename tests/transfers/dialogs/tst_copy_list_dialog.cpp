// The copy-list dialog's model: the confirmed list named by its number and date, whatever its state.

#include "dialog_fixture.h"

#include "transfers/dialogs/copy_list_dialog.h"

#include <QTest>

using namespace remit;
using namespace remit::test;

// Fills a v20 table with four lists and asks the copy-list dialog's model to find one of them from
// a typed number and date. The data slot gives the input with the row expected, and the test slot
// compares the model's verdict, the key it found and the row where the v20 cursor ends. The
// variables pr01 and pr02 have to be declared and filled before the model is made.
class TestCopyListDialog : public QObject {
    Q_OBJECT

private slots:
    void findingTheList_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("date");
        QTest::addColumn<int>("found"); // the row of v20, 0 for none
        QTest::newRow("a paid list") << "10"
                                     << "05.03.2024" << 3;
        // Rows 1 and 4 both hold number 10 of 01.03.2024; the lower row wins.
        QTest::newRow("the first of its number and date") << "10"
                                                          << "01.03.2024" << 1;
        QTest::newRow("an annulled list") << "11"
                                          << "02.03.2024" << 2;
        QTest::newRow("another date") << "10"
                                      << "02.03.2024" << 0;
        QTest::newRow("the starting 0") << "0"
                                        << "01.03.2024" << 0;
        // The letter is dropped while typing, so "1a0" searches for 10 and reaches row 3.
        QTest::newRow("digits only") << "1a0"
                                     << "05.03.2024" << 3;
        QTest::newRow("no date") << "10"
                                 << "" << 0;
    }
    void findingTheList()
    {
        QFETCH(QString, number);
        QFETCH(QString, date);
        QFETCH(int, found);
        DialogFixture f;
        const auto list = [&](int n, const QDate &day, int state) {
            return f.add("v20", {{"v20__03", Value(day)}, {"v20__04", Value(n)}, {"v20__99", Value(state)}})
                .at(0)
                .number();
        };
        // A braced list is evaluated left to right, so the rows are added in this order and keys[n
        // - 1] belongs to row n.
        const QList<double> keys = {list(10, QDate(2024, 3, 1), 1), list(11, QDate(2024, 3, 2), 2),
                                    list(10, QDate(2024, 3, 5), 1), list(10, QDate(2024, 3, 1), 1)};
        WorkArea &v20 = f.session.use(QStringLiteral("BASE\\v20.dbf"), QStringLiteral("v20"), UseMode::Shared);
        v20.goTop();
        PrivateFrame frame(f.vars, {"pr01", "pr02"});
        f.vars.assign("pr01", Value(0));
        f.vars.assign("pr02", Value(f.clock.today()));
        CopyListDialogModel m(f.env);
        QCOMPARE(m.caption(), QStringLiteral("Создать новый список как ..."));
        QCOMPARE(m.type("TxtNomer", number), DialogModel::Typed::Done);
        QCOMPARE(m.type("TxtSum", date), DialogModel::Typed::Done);
        const DialogVerdict v = m.ok();
        QCOMPARE(v.accepted, found != 0);
        if (found == 0) {
            QCOMPARE(v.message, QStringLiteral("Указанный список не найден!"));
            QCOMPARE(v.focus, QStringLiteral("TxtNomer"));
            // A failed search leaves the cursor on row 1, where goTop() put it.
            QCOMPARE(v20.recno(), qint64(1));
            QCOMPARE(m.found(), 0.0);
        } else {
            QCOMPARE(v20.recno(), qint64(found));
            QCOMPARE(m.found(), keys[found - 1]);
        }
    }
};

QTEST_GUILESS_MAIN(TestCopyListDialog)
#include "tst_copy_list_dialog.moc"
