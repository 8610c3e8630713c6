/*
 * Plays the script against real sockets with blocking calls and no event loop, one connection at a
 * time. For each connection run() picks the action, reads the request unless the action is to
 * close, logs it, and then sends what answerFor builds through sendInPieces. listen() must have
 * succeeded before run() is called.
 */
#include "tools/fim-stub/stub_server.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

namespace remit::stub {

namespace {

// A request is complete when its frame is; a client that stops sending half way is given this long.
constexpr int RequestQuietMs = 2000;

// The length counts its own two bytes: 00 05 is complete after three more. On silence or a
// disconnect the partial request is returned, and the quiet time starts anew with each arrival.
QByteArray readRequest(QTcpSocket &socket)
{
    QByteArray in;
    for (;;) {
        if (in.size() >= 2) {
            const int length = (quint8(in[0]) << 8) | quint8(in[1]);
            if (in.size() >= length)
                break;
        }
        if (!socket.waitForReadyRead(RequestQuietMs))
            break;
        in += socket.readAll();
    }
    return in;
}

// A text of 300 bytes gets the length 302, sent as 01 2E.
QByteArray frame(const QByteArray &text)
{
    const int length = int(text.size()) + 2;
    QByteArray out;
    out.append(char((length >> 8) & 0xFF));
    out.append(char(length & 0xFF));
    return out + text;
}

QByteArray answerFor(const StubAction &a, const QString &requestText)
{
    QStringEncoder cp1251("windows-1251");
    switch (a.kind) {
    case StubAction::Kind::Confirm:
    case StubAction::Kind::Refuse: {
        // Without a "|$|" indexOf gives -1, and left(-1) keeps the whole text as the header.
        QString header = requestText.left(requestText.indexOf(QStringLiteral("|$|")));
        // Replaces the first field: with answer-as 12, "7|a|b" becomes "12|a|b". A header without
        // a bar is replaced whole.
        if (!a.answerAs.isEmpty())
            header = a.answerAs + header.mid(header.indexOf(u'|') < 0 ? header.size() : header.indexOf(u'|'));
        return frame(cp1251.encode(header + QStringLiteral("|$|") + a.code + u'|' + a.text));
    }
    case StubAction::Kind::Garbage: return cp1251.encode(a.text);
    case StubAction::Kind::Raw: return a.bytes;
    case StubAction::Kind::Flood: return QByteArray(a.floodBytes, 'x');
    case StubAction::Kind::Silent:
    case StubAction::Kind::Close: break;
    }
    return {};
}

void sendInPieces(QTcpSocket &socket, const QByteArray &answer, int pieces, int gapMs)
{
    const qsizetype size = answer.size();
    for (int i = 0; i < pieces; ++i) {
        // Ten bytes in three pieces are cut at 0, 3, 6 and 10. With more pieces than bytes some
        // are empty; they send nothing, but their gap is still waited.
        const qsizetype from = size * i / pieces, to = size * (i + 1) / pieces;
        if (i > 0 && gapMs > 0)
            QThread::msleep(gapMs);
        if (to > from) {
            socket.write(answer.constData() + from, to - from);
            // Drains the socket before the next gap, since no event loop does the writing.
            while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(5000)) {}
        }
    }
}

} // namespace

bool StubServer::listen(int port)
{
    m_server = new QTcpServer;
    if (!m_server->listen(QHostAddress(QHostAddress::LocalHost), quint16(port)))
        return false;
    m_port = m_server->serverPort();
    return true;
}

void StubServer::run()
{
    QStringDecoder cp1251("windows-1251");
    for (int n = 1;; ++n) {
        while (!m_server->hasPendingConnections())
            m_server->waitForNewConnection(-1);
        QTcpSocket *socket = m_server->nextPendingConnection();
        // With three actions, connections 1, 2 and 3 use indexes 0, 1 and 2, and later ones stay
        // at 2.
        const StubAction &action = m_script.at(std::min<qsizetype>(n - 1, m_script.size() - 1));
        QByteArray request;
        if (action.kind != StubAction::Kind::Close)
            request = readRequest(*socket);
        const int length = request.size() >= 2 ? (quint8(request[0]) << 8) | quint8(request[1]) : -1;
        const QString text = request.size() >= 2 ? cp1251.decode(request.mid(2)) : QString();
        m_log << n << '\t' << action.keyword() << '\t' << length << '\t' << request.size() << '\t'
              << QString::fromLatin1(request.toHex()) << '\t' << text << '\n';
        // Flushed before the answer goes out, so a client that has its answer can already find the
        // line in the log.
        m_log.flush();

        if (action.kind == StubAction::Kind::Silent) {
            while (socket->state() == QAbstractSocket::ConnectedState)
                socket->waitForReadyRead(1000), socket->readAll();
        } else if (action.kind != StubAction::Kind::Close) {
            if (action.lateMs > 0)
                QThread::msleep(action.lateMs);
            sendInPieces(*socket, answerFor(action, text), action.pieces, action.pieceGapMs);
        }
        socket->disconnectFromHost();
        if (socket->state() != QAbstractSocket::UnconnectedState)
            socket->waitForDisconnected(1000);
        // The server owns its pending sockets until it is destroyed, so each is deleted here to
        // keep them from piling up in this endless loop.
        delete socket;
    }
}

} // namespace remit::stub
