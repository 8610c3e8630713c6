/*
 * Exercises the rules of ListBoxCheckModel for checking, unchecking and moving items, with no
 * window involved. Apart from the empty list, the tests start from the same four items, call the
 * model and compare its state, mostly as a short string of marks. The third item, key 30, is
 * read-only and shows where bulk, keyed and single changes treat such an item differently.
 * Functions ending in _data supply rows, and Qt Test runs the matching function once for each row,
 * here with a fresh model.
 */
#include "ui/controls/listboxcheck_model.h"

#include <QTest>

using namespace remit;
using Picture = ListBoxCheckModel::Picture;

namespace {

// Four items with keys 10..40; the third may not be changed by the user.
ListBoxCheckModel fourItems()
{
    ListBoxCheckModel m;
    m.load({{"a", Value(10), false}, {"b", Value(20), false}, {"c", Value(30), true}, {"d", Value(40), false}});
    return m;
}

// One character per item in list order, so "xx.x" means that only the third item is unchecked.
QString marks(const ListBoxCheckModel &m)
{
    QString s;
    for (int i = 0; i < m.NumLstItm(); ++i)
        s += m.isChecked(i) ? u'x' : u'.';
    return s;
}

} // namespace

class TestListBoxCheckModel : public QObject {
    Q_OBJECT
private slots:
    void emptyHasOneRowOfZeros()
    {
        ListBoxCheckModel m;
        m.load({});
        QCOMPARE(m.NumLstItm(), 0);
        // With no items the row list still holds one zeroed row, so its size can't serve as the
        // item count.
        QCOMPARE(m.itemSel().size(), 1);
        QCOMPARE(m.itemSel().first().checked, 0);
        m.SelAll();
        QVERIFY(!m.toggle(0));
    }

    void readOnlyItemIsCheckedButNeverUnchecked()
    {
        ListBoxCheckModel m = fourItems();
        QCOMPARE(marks(m), QStringLiteral("...."));
        QCOMPARE(m.itemSel()[2].readOnly, 1);
        m.SelAll();
        QCOMPARE(marks(m), QStringLiteral("xx.x"));
        QVERIFY(!m.toggle(2));
        m.ReversAll(); // the unchecked read-only item gets checked
        QCOMPARE(marks(m), QStringLiteral("..x."));
        // Checked by a reversal, the read-only item shows CheckBox; checked through SetItem it
        // shows BoxZ.
        QCOMPARE(m.picture(2), Picture::CheckBox);
        // Only the read-only item is checked at this point, and ResAll leaves it so.
        m.ResAll();
        QCOMPARE(marks(m), QStringLiteral("..x."));
        m.ReversAll(); // ...and stays checked
        QCOMPARE(marks(m), QStringLiteral("xxxx"));
        QVERIFY(!m.toggle(2));
        QCOMPARE(marks(m), QStringLiteral("xxxx"));
    }

    void setItemByNumericKey_data()
    {
        QTest::addColumn<Value>("key");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("picture");
        QTest::newRow("plain item") << Value(20) << ".x.." << int(Picture::CheckBox);
        QTest::newRow("read-only item gets BoxZ") << Value(30) << "..x." << int(Picture::BoxZ);
        QTest::newRow("unknown key") << Value(99) << "...." << int(Picture::Box);
        QTest::newRow("text key ignored") << Value("20") << "...." << int(Picture::Box);
    }
    void setItemByNumericKey()
    {
        QFETCH(Value, key);
        QFETCH(QString, expected);
        QFETCH(int, picture);
        ListBoxCheckModel m = fourItems();
        m.SetItem(key);
        QCOMPARE(marks(m), expected);
        // Rows that expect no mark look at index 1, the item with key 20, which the text "20"
        // would have marked had it matched.
        const int changed = expected.indexOf(u'x');
        QCOMPARE(int(m.picture(changed < 0 ? 1 : changed)), picture);
    }

    void toggleFlipsWithPicture()
    {
        ListBoxCheckModel m = fourItems();
        QVERIFY(m.toggle(0));
        QCOMPARE(m.picture(0), Picture::CheckBox);
        QVERIFY(m.toggle(0));
        QCOMPARE(m.picture(0), Picture::Box);
        // Valid indexes run from 0 to 3, so one past the end and a negative one are both refused.
        QVERIFY(!m.toggle(4));
        QVERIFY(!m.toggle(-1));
    }

    void marksFollowAMovedItem_data()
    {
        QTest::addColumn<int>("index"); // 1-based
        QTest::addColumn<int>("by");
        QTest::addColumn<QString>("keys");
        QTest::newRow("down one: exchange") << 1 << 1 << "20 10 30 40";
        QTest::newRow("up one") << 4 << -1 << "10 20 40 30";
        QTest::newRow("down two shifts the ones between") << 1 << 2 << "20 30 10 40";
        QTest::newRow("outside the list") << 4 << 1 << "10 20 30 40";
        QTest::newRow("before the first") << 1 << -1 << "10 20 30 40";
    }
    void marksFollowAMovedItem()
    {
        QFETCH(int, index);
        QFETCH(int, by);
        QFETCH(QString, keys);
        ListBoxCheckModel m = fourItems();
        m.toggle(0); // key 10 checked
        m.OnMoveItem(0, 0, index, by);
        QStringList got;
        for (const auto &row : m.itemSel())
            got << QString::number(row.key.number());
        QCOMPARE(got.join(u' '), keys);
        // Finds where key 10 landed, such as index 2 in "20 30 10 40"; its mark and text must have
        // travelled with it.
        const int pos = int(got.indexOf(QStringLiteral("10")));
        QVERIFY(m.isChecked(pos));
        QCOMPARE(m.text(pos), QStringLiteral("a"));
        QCOMPARE(m.itemSel()[got.indexOf(QStringLiteral("30"))].readOnly, 1);
    }
};

QTEST_MAIN(TestListBoxCheckModel)
#include "tst_listboxcheck_model.moc"
