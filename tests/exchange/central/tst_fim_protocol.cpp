// The messages to the central server on the wire, and the replies as the senders read them: every
// exchange runs against the stand-in server on loopback, except the few that need a peer no real
// server plays (waits recorded, a reply that never ends).

#include "exchange/central/cwinsocket.h"
#include "exchange/central/fim_link.h"
#include "exchange/central/fim_messages.h"
#include "exchange/central/fim_send.h"
#include "exchange/central/fim_stub_process.h"
#include "exchange/central/fim_test_link.h"
#include "platform/os/local_addresses.h"

#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

using namespace remit;
using namespace remit::test;

namespace {

// Builds a frame as it stands on the wire: two length bytes, high byte first, then the text in
// code page 1251. The length includes its own two bytes, so "0|" becomes 00 04 30 7C. Two bytes
// can express at most 65535, which limits the text to 65533 bytes.
QByteArray framed(const QString &text)
{
    const QByteArray body = QStringEncoder("windows-1251").encode(text);
    const int length = int(body.size()) + 2;
    return QByteArray(1, char(length >> 8)) + QByteArray(1, char(length & 0xFF)) + body;
}

// The stub's script line that sends exactly these bytes.
QString raw(const QByteArray &bytes)
{
    // Hex lets zero and control bytes pass through a script made of text lines: raw(framed("0|"))
    // gives "raw 0004307c".
    return QStringLiteral("raw ") + QString::fromLatin1(bytes.toHex());
}

// Sets short waits, so that the cases without an answer end in seconds. The session is left at its
// default, since these tests look at frames and replies and not at log tables.
FimLink stubLink(int port)
{
    FimLink link;
    link.settings = demoSettings(port);
    link.clock = &demoClock();
    link.timeouts = shortWaits();
    return link;
}

// A peer played in the test: it records the waits it is asked for and hands out its pieces.
struct ScriptedPeer {
    // Kept apart from the transport because the link makes its transport through a factory and
    // owns it. What was recorded must still be there when the send has returned.
    QList<QByteArray> pieces; // one per readable wait; none left: the wait times out
    bool endless = false;     // every wait is readable and gives one more byte
    QList<int> waits;
};

// Replaces the socket behind the link. Connecting and sending succeed at once, so the outcome of
// an exchange depends on the waits and pieces alone.
class PeerTransport final : public FimTransport {
public:
    explicit PeerTransport(ScriptedPeer &peer) : m_peer(peer) {}
    bool connectTo(const QString &, int, int) override { return true; }
    bool send(const QByteArray &) override { return true; }
    Wait waitReadable(int timeoutMs) override
    {
        // Recorded before the outcome is decided, so waits that time out are in the list too.
        m_peer.waits << timeoutMs;
        return (m_peer.endless || !m_peer.pieces.isEmpty()) ? Wait::Readable : Wait::TimedOut;
    }
    // Takes a piece without checking that one is left, so it may be called only after
    // waitReadable() has returned Readable. The size asked for is ignored, which means that pieces
    // arrive exactly as the test cut them.
    QByteArray receive(qint64) override { return m_peer.endless ? QByteArray("x") : m_peer.pieces.takeFirst(); }
    void close() override {}

private:
    // A reference, so the peer must outlive every transport made for it.
    ScriptedPeer &m_peer;
};

} // namespace

class TstFimProtocol : public QObject {
    Q_OBJECT
private slots:
    void requestsGoOutByteForByte_data();
    void requestsGoOutByteForByte();
    void transferCodeTailClosesMessage301();
    void refusalCarriesCodeAndText();
    void replyRule_data();
    void replyRule();
    void replyRuleOnTheWire_data();
    void replyRuleOnTheWire();
    void waitsForTheReply_data();
    void waitsForTheReply();
    void noServerGivesLocalReplies();
    void documentsBeforeTheStartDateAreAcceptedUnsent();
    void fieldsThatWouldShiftAreRefusedUnsent_data();
    void fieldsThatWouldShiftAreRefusedUnsent();
    void freeTextOf301IsMadeSafe();
    void collectionWaitsSixtySecondsThenTwoHundredMs();
    void replyThatNeverEndsIsCutAndRefused();
    void messageTooLongForOneFrameIsNotSent();
    void stubListensOnLoopbackOnly();
    void stubRefusesAScriptItCannotRead();
    void whichWorkstationTalksToTheServer_data();
    void whichWorkstationTalksToTheServer();
};

// Each row names a sender and the full text it must put on the wire, without the length bytes. The
// arguments that produce the text are in the test function, so a change in one place needs the
// same change in the other.
void TstFimProtocol::requestsGoOutByteForByte_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("expected");
    const QString tail = demoHeaderTail();
    QTest::newRow("401") << "401"
                         << "401" + tail
            + "5000000000|5000000001|77|20240314|1500.00|BY20AKBB30120000000000000000||191000107|$|";
    // The closing reference joins 220030, 60030, the first date as 240315 and the number 1201. The
    // 403 row builds its reference the same way with 1203, while the 301 tail uses 60003 and takes
    // date and number from the transfer code.
    QTest::newRow("402") << "402"
                         << "402" + tail
            + "5000000000|5000000001|220030|001|77|20240314|3012000000001|123|191000107|1|$|"
              "20240315|101|80.00|220030600302403151201|$|";
    QTest::newRow("403") << "403"
                         << "403" + tail + "220030600302403151203|$|";
    QTest::newRow("301") << "301"
                         << "301" + tail + "BY123456AB2406150027|Йорк Ёлка|100.00|||||" + "220030600032406150027|$|";
}

void TstFimProtocol::requestsGoOutByteForByte()
{
    QFETCH(QString, kind);
    QFETCH(QString, expected);
    StubProcess stub;
    QVERIFY(stub.start(QStringLiteral("confirm Принято\n")));
    FimLink link = stubLink(stub.port());
    // The 401 call passes " 77 " and an account with a trailing blank, while the expected text has
    // neither blank, so trimming is covered as well. Its empty fifth argument must still hold its
    // place, which gives the two bars in a row.
    FimReply reply;
    if (kind == u"401")
        reply = send401(link, QStringLiteral(" 77 "), QStringLiteral("20240314"), QStringLiteral("1500.00"),
                        QStringLiteral("BY20AKBB30120000000000000000 "), QString(), QStringLiteral("191000107"));
    else if (kind == u"402")
        reply = send402(link, QStringLiteral("20240315"), QStringLiteral("77"), QStringLiteral("20240314"),
                        QStringLiteral("80.00"), QStringLiteral("3012000000001"), QStringLiteral("123"),
                        QStringLiteral("191000107"), QStringLiteral("1201"), QStringLiteral("101"));
    else if (kind == u"403")
        reply = send403(link, QStringLiteral("20240315"), QStringLiteral("20240314"), QStringLiteral("1203"));
    else
        reply = send301(link, QStringLiteral("BY123456AB2406150027|Йорк Ёлка|100.00|||||"));
    QCOMPARE(reply.code, QStringLiteral("0"));
    QCOMPARE(reply.text, QStringLiteral("Принято"));
    const QList<StubFrame> frames = stub.frames();
    QCOMPARE(frames.size(), 1);
    // The raw comparison covers the length bytes and the encoding. Comparing the decoded text
    // further down adds a readable message when only the wording differs.
    QCOMPARE(frames[0].raw, framed(expected));
    QCOMPARE(frames[0].length, frames[0].bytes);
    QCOMPARE(frames[0].text, expected);
    if (kind == u"301") // code page 1251 on the wire: Й is C9, Ё is A8
        QVERIFY(frames[0].raw.contains(QByteArray("|\xC9\xEE\xF0\xEA \xA8\xEB\xEA\xE0|")));
}

// Calls the message builder directly. Nothing is sent, so the port given to the settings does not
// matter.
void TstFimProtocol::transferCodeTailClosesMessage301()
{
    // Object code 123456AB, a list of 15.06.2017, transfer 27, office 220000, cash desk 3.
    FimSettings s = demoSettings(1);
    s.index = QStringLiteral("220000");
    s.armKt = QStringLiteral("60003");
    const FimMessage m = message301(s, demoClock().now(), QStringLiteral("BY123456AB1706150027|x|||||"));
    // The tail is 220000, then 60003, then 170615 and 0027 from the end of the transfer code. It
    // follows the last bar of the record directly, without a separator of its own.
    QVERIFY(m.text.endsWith(QStringLiteral("|x|||||220000600031706150027|$|")));
    QVERIFY(m.sendable());
}

void TstFimProtocol::refusalCarriesCodeAndText()
{
    StubProcess stub;
    // The text contains a bar on purpose: the reply is divided at the first bar after the code,
    // and later bars belong to the text.
    QVERIFY(stub.start(QStringLiteral("refuse 12 Нет средств | на счете\n")));
    FimLink link = stubLink(stub.port());
    const FimReply reply = send401(link, QStringLiteral("77"), QStringLiteral("20240314"), QStringLiteral("1.00"),
                                   QStringLiteral("3012000000001"), QStringLiteral("123"), QStringLiteral("1"));
    QVERIFY(!reply.ok());
    QCOMPARE(reply.code, QStringLiteral("12"));
    QCOMPARE(reply.text, QStringLiteral("Нет средств | на счете"));
}

// The rule under test: reading starts after the first "|$|", or at the third character when there
// is no such mark. The code is what stands before the next bar and the text is the rest. For
// "hdr|$|0|a|$|b" the part read is "0|a|$|b", which gives code 0 and text "a|$|b".
void TstFimProtocol::replyRule_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("text");
    QTest::newRow("success, empty text") << "401|h|$|0|"
                                         << "0"
                                         << "";
    QTest::newRow("text kept whole") << "hdr|$|0|a|$|b"
                                     << "0"
                                     << "a|$|b";
    QTest::newRow("no mark: from the third character") << "ab0|x"
                                                       << "0"
                                                       << "x";
    // What follows the mark is "7" with no bar after it, so all of it counts as text. The code is
    // empty and the reply does not pass as a success.
    QTest::newRow("no bar: no code") << "|$|7"
                                     << ""
                                     << "7";
    // The code is compared as text and not as a number, so "00" is a refusal.
    QTest::newRow("zero with more digits refuses") << "|$|00|t"
                                                   << "00"
                                                   << "t";
    QTest::newRow("local") << "|$|3|ФИМ : Нет соединения #3"
                           << "3"
                           << "ФИМ : Нет соединения #3";
}

void TstFimProtocol::replyRule()
{
    QFETCH(QString, reply);
    QFETCH(QString, code);
    QFETCH(QString, text);
    const FimReply r = FimReply::split(reply);
    QCOMPARE(r.code, code);
    QCOMPARE(r.text, text);
    // Success is tied to the exact code "0", so an empty code has to count as a refusal.
    QCOMPARE(r.ok(), code == u"0");
}

void TstFimProtocol::replyRuleOnTheWire_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("text");
    // Ends before the mark, so that the rows can add the mark themselves and vary what comes after
    // it.
    const QString h = QStringLiteral("401|1|10.0.0.5|0030|20240315 102030|0007|60030|01|0030|001");
    QTest::newRow("frame, header, success with text") << raw(framed(h + "|$|0|Принято")) << "0"
                                                      << "Принято";
    QTest::newRow("frame ending in the mark and 0") << raw(framed(h + "|$|0|")) << "0"
                                                    << "";
    // Shows why reading starts at the third character when there is no mark: the frame is 00 04 30
    // 7C, and skipping the two length bytes leaves "0|".
    QTest::newRow("frame of the code alone") << raw(framed("0|")) << "0"
                                             << "";
    QTest::newRow("frame without mark, with text") << raw(framed("0|готово")) << "0"
                                                   << "готово";
    QTest::newRow("frame without mark, refused") << raw(framed("12|Нет средств")) << "12"
                                                 << "Нет средств";
    QTest::newRow("frame with an empty code") << raw(framed(h + "|$||без кода")) << ""
                                              << "без кода";
    QTest::newRow("frame without a bar: no code") << raw(framed("|$|0")) << ""
                                                  << "0";
    QTest::newRow("0 with more digits refuses") << raw(framed("|$|00|t")) << "00"
                                                << "t";
    QTest::newRow("text keeps later marks") << raw(framed("h|$|0|a|$|b")) << "0"
                                            << "a|$|b";
    // The mark is searched for from the start, so a reply that has one is read correctly even
    // without length bytes.
    QTest::newRow("no length bytes, with mark") << raw(QByteArray("xx|$|0|OK")) << "0"
                                                << "OK";
    QTest::newRow("no length bytes nor mark: from the third") << raw(QByteArray("ab0|x")) << "0"
                                                              << "x";
    // Without length bytes or a mark, the two characters skipped are the code and its bar. Only
    // "ok" remains, and since it has no bar the code comes out empty.
    QTest::newRow("no length bytes nor mark: the code lost") << raw(QByteArray("0|ok")) << ""
                                                             << "ok";
    // The frame has 10 bytes, so its length bytes are 00 0A, and the replacement makes them 00 40,
    // which says 64. The reply is still accepted as it arrived: the missing bytes are not an
    // error.
    QTest::newRow("length bytes that say too much") << raw(framed("401|$|0|").replace(1, 1, "\x40")) << "0"
                                                    << "";
    // Bytes beyond the stated length are not cut off. They follow the last bar and so become the
    // text.
    QTest::newRow("bytes after the frame") << raw(framed("401|$|0|") + "00") << "0"
                                           << "00";
    // The sender asks with a 401 and gets an answer headed 402. The message number in the reply's
    // header is not compared with the request.
    QTest::newRow("answer to another message") << "answer-as 402 confirm OK"
                                               << "0"
                                               << "OK";
    // 70000 bytes are more than a two-byte length can express. The sender gives up with its own
    // code 4 and a local text, not with anything the server said.
    QTest::newRow("longer than a frame") << "flood 70000"
                                         << "4"
                                         << "ФИМ : Неверный ответ сервера #4";
}

void TstFimProtocol::replyRuleOnTheWire()
{
    QFETCH(QString, script);
    QFETCH(QString, code);
    QFETCH(QString, text);
    StubProcess stub;
    QVERIFY(stub.start(script + u'\n'));
    FimLink link = stubLink(stub.port());
    const FimReply reply = send401(link, QStringLiteral("77"), QStringLiteral("20240314"), QStringLiteral("1.00"),
                                   QStringLiteral("3012000000001"), QStringLiteral("123"), QStringLiteral("1"));
    QCOMPARE(reply.code, code);
    QCOMPARE(reply.text, text);
    QCOMPARE(reply.ok(), code == u"0");
}

void TstFimProtocol::waitsForTheReply_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("code");
    // The test's first wait is 1500 ms, later ones 200 ms.
    QTest::newRow("late within the first wait") << "late 400 confirm"
                                                << "0";
    QTest::newRow("pieces within 200 ms") << "split 4 60 confirm"
                                          << "0";
    // 2500 ms is well past the first wait of 1500 ms. The sender has already answered code 3 by
    // then, and the late reply is not picked up.
    QTest::newRow("later than the first wait") << "late 2500 confirm"
                                               << "3";
    QTest::newRow("never answers") << "silent"
                                   << "3";
    QTest::newRow("closes at once") << "close"
                                    << "3";
    // Three blanks do arrive, but a reply made of blanks counts as no reply and gives the same
    // code 3 as silence.
    QTest::newRow("only blanks") << "raw 202020"
                                 << "3";
    // The reply is complete after 200 quiet ms: the first half is all there is, and its header's
    // message code reads as the return code.
    QTest::newRow("pieces too far apart") << "split 2 700 confirm OK"
                                          << "403";
}

void TstFimProtocol::waitsForTheReply()
{
    QFETCH(QString, script);
    QFETCH(QString, code);
    StubProcess stub;
    QVERIFY(stub.start(script + u'\n'));
    FimLink link = stubLink(stub.port());
    const FimReply reply =
        send403(link, QStringLiteral("20240315"), QStringLiteral("20240314"), QStringLiteral("1201"));
    // The last row expects "403", so the text is checked only for code 3, where it is the sender's
    // own and known in advance.
    QCOMPARE(reply.code, code);
    if (code == u"3")
        QCOMPARE(reply.text, QStringLiteral("ФИМ : Нет соединения #3"));
}

void TstFimProtocol::noServerGivesLocalReplies()
{
    // The address is blanked on the next line, so no connection is tried and the port is of no
    // account. This case has its own text, #2, to tell it from a server that does not answer.
    FimLink link = stubLink(1);
    link.settings.serverIp = QStringLiteral("  ");
    QCOMPARE(send401(link, "1", "20240314", "1.00", "a", "b", "c").text, QStringLiteral("ФИМ : Нет соединения #2"));

    StubProcess stub;
    QVERIFY(stub.start(QStringLiteral("confirm\n")));
    // The stub is started and stopped just to learn a port that was free a moment ago. With no
    // listener left on it, connecting fails.
    const int port = stub.port();
    stub.stop();
    link = stubLink(port);
    const FimReply refused = send401(link, "1", "20240314", "1.00", "a", "b", "c");
    QCOMPARE(refused.code, QStringLiteral("3"));

    link.settings.serverIp = QStringLiteral("localhost"); // a name is no dotted address
    QCOMPARE(send401(link, "1", "20240314", "1.00", "a", "b", "c").code, QStringLiteral("3"));
}

void TstFimProtocol::documentsBeforeTheStartDateAreAcceptedUnsent()
{
    StubProcess stub;
    // The stub would refuse with 9, so a successful reply can only have been made locally.
    QVERIFY(stub.start(QStringLiteral("refuse 9 no\n")));
    FimLink link = stubLink(stub.port());
    const FimReply reply = send402(link, "20151231", "77", "20151231", "1.00", "a", "b", "c", "101", "828");
    QVERIFY(reply.ok());
    QCOMPARE(reply.text, QStringLiteral("Дата начала проверки 20160101"));
    // The start date is 20160101. The day before it is accepted without sending, while the date
    // itself goes to the server and brings back the stub's 9. This leaves one frame in the log.
    QVERIFY(send401(link, "77", "20160101", "1.00", "a", "b", "c").code == u"9"); // the first day is sent
    QCOMPARE(stub.frames().size(), 1);
}

// A bar or a dollar sign inside a field could be taken for a separator and move the fields after
// it, so such values are refused and not altered. Line breaks are refused as well. In the last row
// the euro sign does exist in code page 1251, so the Chinese character is what causes the refusal.
void TstFimProtocol::fieldsThatWouldShiftAreRefusedUnsent_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("field");
    QTest::newRow("bar in the order number") << "7|7"
                                             << "3012"
                                             << "номер платежного поручения";
    QTest::newRow("dollar in the order number") << "7$"
                                                << "3012"
                                                << "номер платежного поручения";
    QTest::newRow("line feed in the account") << "77"
                                              << "30\n12"
                                              << "счет плательщика";
    QTest::newRow("carriage return in the account") << "77"
                                                    << "30\r12"
                                                    << "счет плательщика";
    QTest::newRow("outside code page 1251") << "77"
                                            << "30€12中"
                                            << "счет плательщика";
}

void TstFimProtocol::fieldsThatWouldShiftAreRefusedUnsent()
{
    QFETCH(QString, number);
    QFETCH(QString, account);
    QFETCH(QString, field);
    StubProcess stub;
    QVERIFY(stub.start(QStringLiteral("confirm\n")));
    FimLink link = stubLink(stub.port());
    const FimReply reply = send401(link, number, "20240314", "1.00", account, "", "1");
    QCOMPARE(reply.code, QStringLiteral("5"));
    // The reply must name the field in words, so that the user knows which entry to correct. The
    // whole text is printed if the name is missing.
    QVERIFY2(reply.text.contains(field), qPrintable(reply.text));
    // The station goes into the header of every message. The arguments of this 403 are in order,
    // so the refusal comes from the setting alone.
    link.settings.station = QStringLiteral("00|30"); // a setting is checked like any field
    QCOMPARE(send403(link, "20240315", "20240314", "101").code, QStringLiteral("5"));
    QCOMPARE(stub.frames().size(), 0);
}

void TstFimProtocol::freeTextOf301IsMadeSafe()
{
    StubProcess stub;
    QVERIFY(stub.start(QStringLiteral("confirm\n")));
    FimLink link = stubLink(stub.port());
    // Unlike the fields of a 401, the free text of a 301 is repaired and sent. The dollar sign,
    // the carriage return and the line feed each become one blank, so "Цена $5\r\nи всё" turns
    // into "Цена  5  и всё". The bars between the record's fields stay.
    QVERIFY(write301(link, QStringLiteral("BY123456AB2406150027|Цена $5\r\nи всё|||||")));
    const QList<StubFrame> frames = stub.frames();
    QCOMPARE(frames.size(), 1);
    QVERIFY(frames[0].text.contains(QStringLiteral("|Цена  5  и всё|||||220030600032406150027|$|")));
    // Within a single text a bar is replaced too. The function therefore suits one field and not a
    // whole record, whose separators it would remove.
    QCOMPARE(fimFreeText(QStringLiteral("a|b$c\td")), QStringLiteral("a b c d"));
}

void TstFimProtocol::collectionWaitsSixtySecondsThenTwoHundredMs()
{
    ScriptedPeer peer;
    // The size is given because the data starts with a zero byte, which would otherwise end it.
    // The literal is broken after \x0c because the digits of 401 would be read as part of the
    // escape. The length 12 covers both pieces: 5 bytes here and 7 in "|$|0|ok".
    peer.pieces = {QByteArray("\x00\x0c"
                              "401",
                              5),
                   QByteArray("|$|0|ok")};
    // The timeouts are not set, so this link runs with its default waits, which are what the test
    // checks. Since the peer only records them, the test itself does not take a minute.
    FimLink link;
    link.settings = demoSettings(2001);
    link.clock = &demoClock();
    link.transport = [&peer] { return std::make_unique<PeerTransport>(peer); };
    const FimReply reply = send401(link, "77", "20240314", "1.00", "a", "b", "c");
    QVERIFY(reply.ok());
    QCOMPARE(reply.text, QStringLiteral("ok"));
    // The first piece is awaited for 60000 ms and the second for 200 ms. The last 200 ms wait
    // times out, and that is what marks the reply as complete; the length bytes do not end it
    // earlier.
    QCOMPARE(peer.waits, (QList<int>{60000, 200, 200}));

    // The pieces were used up by the first exchange, so the same peer now stays silent. One long
    // wait without data ends the exchange, with no short wait after it.
    peer.waits.clear(); // a peer that takes the request and never answers
    QCOMPARE(send401(link, "77", "20240314", "1.00", "a", "b", "c").code, QStringLiteral("3"));
    QCOMPARE(peer.waits, QList<int>{60000});
}

void TstFimProtocol::replyThatNeverEndsIsCutAndRefused()
{
    ScriptedPeer peer;
    peer.endless = true;
    FimLink link;
    link.settings = demoSettings(2001);
    link.clock = &demoClock();
    link.transport = [&peer] { return std::make_unique<PeerTransport>(peer); };
    QCOMPARE(send401(link, "77", "20240314", "1.00", "a", "b", "c").code, QStringLiteral("4"));
    // Every wait brings one byte, so the number of waits equals the number of bytes taken. Reading
    // stops one byte past MaxReply, enough to tell a reply that is too long from one that just
    // fits.
    QCOMPARE(peer.waits.size(), int(CWinSocket::MaxReply) + 1);
}

void TstFimProtocol::messageTooLongForOneFrameIsNotSent()
{
    StubProcess stub;
    QVERIFY(stub.start(QStringLiteral("confirm\n")));
    FimLink link = stubLink(stub.port());
    // The 70000 letters take one byte each in code page 1251 and exceed the 65535 that the length
    // bytes can express. The message is refused with code 5 before any frame reaches the stub.
    const FimReply reply =
        send301(link, QStringLiteral("BY123456AB2406150027|") + QString(70000, u'a') + QStringLiteral("|||||"));
    QCOMPARE(reply.code, QStringLiteral("5"));
    QVERIFY(stub.frames().isEmpty());
}

void TstFimProtocol::stubListensOnLoopbackOnly()
{
    StubProcess stub;
    QVERIFY(stub.start(QStringLiteral("confirm\n")));
    // The stub is addressed through one of the machine's own outside addresses. If it listened on
    // all interfaces it would answer there, so code 3 and an empty log show that it is bound to
    // the loopback. A machine without such an address cannot tell the difference, so the test is
    // skipped.
    const QStringList own = localIPv4Addresses();
    if (own.isEmpty())
        QSKIP("this machine has no address besides the loopback");
    FimLink link = stubLink(stub.port());
    link.settings.serverIp = own.first();
    QCOMPARE(send403(link, "20240315", "20240314", "101").code, QStringLiteral("3"));
    QVERIFY(stub.frames().isEmpty());
}

void TstFimProtocol::stubRefusesAScriptItCannotRead()
{
    QTemporaryDir dir;
    QFile script(dir.filePath(QStringLiteral("bad.txt")));
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write("confirm\n# fine so far\nrefuse\n");
    script.close();
    // Runs the program directly because StubProcess expects it to come up and print a port. Here
    // it has to end by itself, and its exit code and error text are what is checked.
    QProcess stub;
    stub.start(qEnvironmentVariable("REMIT_BIN_DIR", QCoreApplication::applicationDirPath())
                   + QStringLiteral("/fim-stub"),
               {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--script"), script.fileName()});
    QVERIFY(stub.waitForFinished(10000));
    QCOMPARE(stub.exitCode(), 2);
    QVERIFY(stub.readAllStandardError().contains("line 3: refuse needs a code"));
}

// The last two columns are the expected answers. The link needs an address and a client mode of 0
// or -1 in these rows; turning payment checking off takes away the reserves but keeps the link. No
// row has reserves without a link.
void TstFimProtocol::whichWorkstationTalksToTheServer_data()
{
    QTest::addColumn<int>("clientMode");
    QTest::addColumn<QString>("ip");
    QTest::addColumn<bool>("checkPayment");
    QTest::addColumn<bool>("link");
    QTest::addColumn<bool>("reserves");
    QTest::newRow("post office, its address, checking on") << 0 << "10.0.0.5" << true << true << true;
    QTest::newRow("checking off: 401 and 301 only") << 0 << "10.0.0.5" << false << true << false;
    QTest::newRow("another workstation") << 0 << "" << true << false << false;
    QTest::newRow("without the server, address matched") << -1 << "10.0.0.5" << true << true << true;
    QTest::newRow("client installation") << 1 << "10.0.0.5" << true << false << false;
}

void TstFimProtocol::whichWorkstationTalksToTheServer()
{
    QFETCH(int, clientMode);
    QFETCH(QString, ip);
    QFETCH(bool, checkPayment);
    FimSettings s = demoSettings(1);
    s.clientMode = clientMode;
    s.ip = ip;
    s.checkPayment = checkPayment;
    // QTEST compares the result with the named column of the current row, so the expected values
    // need no QFETCH.
    QTEST(s.hasLink(), "link");
    QTEST(s.reserves(), "reserves");
}

// Starts a core application without a GUI. The tests need one, since the stub's path falls back to
// the application's directory when REMIT_BIN_DIR is not set.
QTEST_GUILESS_MAIN(TstFimProtocol)
#include "tst_fim_protocol.moc"
