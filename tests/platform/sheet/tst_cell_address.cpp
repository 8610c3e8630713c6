/*
 * Checks the conversions between column numbers and letters and between A1 text and a CellRect, in
 * both directions. Qt Test runs letters() and parse() once per row of the table that the _data
 * method of the same name fills.
 */
#include "platform/sheet/cell_address.h"

#include <QtTest>

using namespace remit::sheet;

class TestCellAddress : public QObject {
    Q_OBJECT
private slots:
    void letters_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("letters");
        QTest::newRow("A") << 1 << "A";
        QTest::newRow("Z") << 26 << "Z";
        QTest::newRow("AA") << 27 << "AA";
        QTest::newRow("AZ") << 52 << "AZ";
        QTest::newRow("BA") << 53 << "BA";
        QTest::newRow("IV") << 256 << "IV";
        // Two letters end at 26 * 26 + 26 = 702, so 703 is the first column with three.
        QTest::newRow("ZZ") << 702 << "ZZ";
        QTest::newRow("AAA") << 703 << "AAA";
        // 24 * 676 + 6 * 26 + 4 = 16384.
        QTest::newRow("XFD") << 16384 << "XFD";
    }
    void letters()
    {
        QFETCH(int, column);
        QFETCH(QString, letters);
        QCOMPARE(columnLetters(column), letters);
        QCOMPARE(columnNumber(letters), column);
        QCOMPARE(columnNumber(letters.toLower()), column);
    }

    void notLetters()
    {
        // Columns count from 1, which leaves 0 and the empty string free to mean "no such column".
        QCOMPARE(columnLetters(0), QString());
        QCOMPARE(columnNumber(QString()), 0);
        QCOMPARE(columnNumber(QStringLiteral("A1")), 0);
        QCOMPARE(columnNumber(QStringLiteral("Ж")), 0);
    }

    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("columns");
        QTest::newRow("cell") << "B5" << true << 5 << 2 << 1 << 1;
        QTest::newRow("block") << "B5:D9" << true << 5 << 2 << 5 << 3;
        QTest::newRow("absolute") << "$B$5:$D$9" << true << 5 << 2 << 5 << 3;
        // The corners may come in either order: rows 5 to 9 make 5, columns B to D make 3.
        QTest::newRow("reversed") << "D9:B5" << true << 5 << 2 << 5 << 3;
        QTest::newRow("columns") << "B:D" << true << 1 << 2 << maxSheetRows << 3;
        QTest::newRow("rows") << "3:4" << true << 3 << 1 << 2 << maxSheetColumns;
        QTest::newRow("row 0") << "A0" << false << 0 << 0 << 0 << 0;
        QTest::newRow("words") << "SUM" << false << 0 << 0 << 0 << 0;
        QTest::newRow("empty") << "" << false << 0 << 0 << 0 << 0;
    }
    void parse()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        CellRect rect;
        QCOMPARE(parseA1(text, rect), ok);
        // A failed parse ends here, so the zeros in the failing rows are never compared.
        if (!ok)
            return;
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(int, rows);
        QFETCH(int, columns);
        QCOMPARE(rect, (CellRect{row, column, rows, columns}));
    }

    void format()
    {
        QCOMPARE(a1Address(CellRect{5, 2, 1, 1}), QStringLiteral("B5"));
        // 51 columns from column 2 end at 2 + 51 - 1 = 52, which is AZ.
        QCOMPARE(a1Address(CellRect{5, 2, 5, 51}), QStringLiteral("B5:AZ9"));
    }
};

QTEST_APPLESS_MAIN(TestCellAddress)
#include "tst_cell_address.moc"
