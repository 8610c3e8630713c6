/*
 * Carries one request to the central server and gathers its reply through a replaceable transport.
 * Init must come before Post, because Connect refuses until the object is started. Post then runs
 * Connect, snd, collect and Disconnect, leaving the reply in cin and the outcome of the last wait
 * in waitforread.
 */
#include "exchange/central/cwinsocket.h"

#include <QElapsedTimer>

namespace remit {

CWinSocket::CWinSocket(FimTransportFactory factory, FimTimeouts timeouts)
    : m_factory(factory ? std::move(factory) : FimTransportFactory(makeTcpTransport)), m_timeouts(timeouts)
{
    time_out = m_timeouts.firstReplyMs;
}

CWinSocket::~CWinSocket()
{
    Destroy();
}

bool CWinSocket::Init()
{
    m_started = bool(m_factory);
    return m_started;
}

void CWinSocket::Destroy()
{
    Disconnect();
    m_started = false;
}

bool CWinSocket::Connect()
{
    // Any earlier connection is closed first, so a single transport is held at a time.
    Disconnect();
    if (!m_started)
        return false;
    m_transport = m_factory();
    if (!m_transport)
        return false;
    if (!m_transport->connectTo(ip, port, m_timeouts.connectMs)) {
        m_transport.reset();
        hsocket = -1;
        return false;
    }
    hsocket = 1;
    return true;
}

void CWinSocket::Disconnect()
{
    if (m_transport) {
        m_transport->close();
        m_transport.reset();
    }
    hsocket = -1;
}

void CWinSocket::Post(const QByteArray &frame)
{
    cin.clear();
    overrun = false;
    if (Connect())
        snd(frame, true);
    // Runs after a failed connect or send too; cin is then empty.
    Disconnect();
}

bool CWinSocket::snd(const QByteArray &frame, bool wait)
{
    if (!m_transport || !m_transport->send(frame))
        return false;
    if (wait)
        collect();
    return true;
}

QByteArray CWinSocket::Rd()
{
    if (!m_transport)
        return {};
    return m_transport->receive(ReceiveBuffer);
}

void CWinSocket::collect()
{
    // The first piece gets the longer-standing limit firstReplyMs, later ones nextReplyMs.
    time_out = m_timeouts.firstReplyMs;
    QElapsedTimer whole;
    whole.start();
    for (;;) {
        const FimTransport::Wait w = m_transport->waitReadable(time_out);
        waitforread = int(w);
        if (w != FimTransport::Wait::Readable)
            break;
        const QByteArray piece = Rd();
        if (piece.isEmpty())
            break; // the server closed the connection
        cin += piece;
        time_out = m_timeouts.nextReplyMs;
        // More than one frame can hold, or a reply that never ends: it is no answer, and waiting
        // for the rest would only hold the program.
        if (cin.size() > MaxReply || whole.elapsed() > m_timeouts.wholeReplyMs) {
            // The bytes stay in cin, so a caller must look at overrun before using them.
            overrun = true;
            break;
        }
    }
}

} // namespace remit
