#pragma once

#include "exchange/central/fim_transport.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace remit {

// The client of one exchange with the central server: connect, send one frame, collect the reply,
// close. Each message makes its own object; nothing outlives the exchange.
class CWinSocket {
public:
    // The most bytes one receive takes.
    static constexpr qint64 ReceiveBuffer = 65536;
    // A reply is one frame, whose two length bytes cannot count more than this.
    static constexpr qint64 MaxReply = 65535;

    explicit CWinSocket(FimTransportFactory factory = {}, FimTimeouts timeouts = {});
    ~CWinSocket();
    CWinSocket(const CWinSocket &) = delete;
    CWinSocket &operator=(const CWinSocket &) = delete;

    QString host;
    // No address is built in: an empty one means there is no server to ask.
    QString ip;
    int port = 2001;
    int hsocket = 0; // -1 once closed
    QByteArray cin;  // the bytes received for the last request
    int waitforread = 0;
    int time_out = 60000;
    // The collection stopped because the reply grew past MaxReply or took too long as a whole.
    bool overrun = false;

    // Readies the transport; false when there is none to use.
    bool Init();
    void Destroy();
    bool Connect();
    void Disconnect();
    // Empties cin, connects, sends `frame` and collects the reply into cin, then disconnects.
    void Post(const QByteArray &frame);
    // Sends the frame; with `wait`, collects the reply. False when the send fails.
    bool snd(const QByteArray &frame, bool wait);
    // One receive; empty when nothing came or the peer closed.
    QByteArray Rd();

private:
    void collect();

    FimTransportFactory m_factory;
    FimTimeouts m_timeouts;
    std::unique_ptr<FimTransport> m_transport;
    bool m_started = false;
};

} // namespace remit
