/*
 * Checks the functions that join a payment text and a note into one message with a bar between
 * them, split it again, replace its content and turn it into a printable line. The first bar is
 * the separator throughout, and outer blanks are dropped. The functions take and return strings,
 * so the tests need no setup and no order.
 */
#include "core/money/transfer_message.h"

#include <QTest>

using namespace remit;

class TestTransferMessage : public QObject {
    Q_OBJECT
private slots:
    void write_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("note");
        QTest::addColumn<QString>("message");
        // The bar is written only when the note has something in it, so a plain text stays free of
        // a trailing separator.
        QTest::newRow("no note, no bar") << "ABC"
                                         << ""
                                         << "ABC";
        QTest::newRow("blank note, no bar") << " ABC "
                                            << "   "
                                            << "ABC";
        QTest::newRow("both trimmed") << " за январь "
                                      << " касса 3 "
                                      << "за январь|касса 3";
        // The bar stays although the text is empty; without it the note would be read back as the
        // text.
        QTest::newRow("note alone") << ""
                                    << "n"
                                    << "|n";
    }
    void write()
    {
        QFETCH(QString, text);
        QFETCH(QString, note);
        QFETCH(QString, message);
        QCOMPARE(mess_write(text, note), message);
    }

    void read_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("note");
        QTest::newRow("without a bar") << " ABC "
                                       << "ABC"
                                       << "";
        QTest::newRow("with a bar") << "01011за январь|касса"
                                    << "01011за январь"
                                    << "касса";
        QTest::newRow("two bars: the second is part of the note") << "a|b|c"
                                                                  << "a"
                                                                  << "b|c";
        // Reads the same as a message without a bar. Writing these parts again gives "a", so the
        // lone bar does not survive a round trip.
        QTest::newRow("bar at the end") << "a|"
                                        << "a"
                                        << "";
    }
    void read()
    {
        QFETCH(QString, message);
        QFETCH(QString, text);
        QFETCH(QString, note);
        const MessageParts parts = mess_read(message);
        QCOMPARE(parts.text, text);
        QCOMPARE(parts.note, note);
    }

    void change_data()
    {
        QTest::addColumn<QString>("oldMessage");
        QTest::addColumn<QString>("expected");
        // Leading blanks are skipped, 01011 is kept and the new text follows it with no blank
        // between. The old text and the old note are both replaced.
        QTest::newRow("keeps the payment code") << "  01011старый|прим"
                                                << "01011новый|заметка";
        QTest::newRow("no payment code") << "старый текст"
                                         << "новый|заметка";
        // Four of the five characters are not a code, so they are dropped with the old text.
        QTest::newRow("code only begun") << "0101"
                                         << "новый|заметка";
    }
    void change()
    {
        QFETCH(QString, oldMessage);
        QFETCH(QString, expected);
        // The caller supplies the test for a code, so the result depends on this lambda and not on
        // a table. It trims what it is given, so a padded code would match too.
        const PaymentCodeTest isCode = [](const QString &code) { return code.trimmed() == u"01011"; };
        QCOMPARE(mess_change(oldMessage, QStringLiteral("новый"), QStringLiteral("заметка"), isCode), expected);
    }

    void lavit()
    {
        QCOMPARE(mess_lavit("текст|отметка"), QStringLiteral("текст Служебная отметка:отметка"));
        // Only the first bar becomes the caption; the second is printed as part of the note.
        QCOMPARE(mess_lavit("a|b|c"), QStringLiteral("a Служебная отметка:b|c"));
        QCOMPARE(mess_lavit("  без отметки  "), QStringLiteral("без отметки"));
        // 130 characters with the bar at 125: the note is lost with its bar.
        const QString long130 = QString(124, u'x') + u'|' + QString(5, u'y');
        // 124 x, a bar and 5 y go in and 121 x come out. The text is therefore shortened as well:
        // cutting at the bar alone would leave 124.
        QCOMPARE(mess_lavit(long130), QString(121, u'x'));
    }
};

QTEST_GUILESS_MAIN(TestTransferMessage)
#include "tst_transfer_message.moc"
