#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

namespace remit {

// How long one exchange waits. The defaults are the protocol's; tests shorten them.
struct FimTimeouts {
    int connectMs = 20000;    // about what the system's own connect gives up after
    int firstReplyMs = 60000; // for the first reply bytes after the send
    int nextReplyMs = 200;    // after each later piece: the reply is complete when it passes quietly
    // The whole collection, however the reply trickles in; a peer that keeps sending a byte now and
    // then would otherwise hold the program for hours.
    int wholeReplyMs = 120000;
};

// The byte stream to the server, one connection at a time, used blocking: the exchange runs on the
// program's only thread. Tests put a peer of their own behind it.
class FimTransport {
public:
    enum class Wait { Readable, TimedOut, Failed };

    virtual ~FimTransport() = default;
    // Connects to a dotted IPv4 address; false when the address is none or the connection fails.
    virtual bool connectTo(const QString &ip, int port, int timeoutMs) = 0;
    // Sends all the bytes; false when they could not be sent.
    virtual bool send(const QByteArray &bytes) = 0;
    // Waits until bytes can be read (or the peer closed, which a receive then shows as no bytes).
    virtual Wait waitReadable(int timeoutMs) = 0;
    // Up to `maxBytes` bytes; empty when the peer has closed the connection.
    virtual QByteArray receive(qint64 maxBytes) = 0;
    virtual void close() = 0;
};

using FimTransportFactory = std::function<std::unique_ptr<FimTransport>()>;

// The transport over QTcpSocket.
std::unique_ptr<FimTransport> makeTcpTransport();

} // namespace remit
