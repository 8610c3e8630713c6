#include "exchange/central/fim_transport.h"

#include <QHostAddress>
#include <QTcpSocket>

namespace remit {

namespace {

class TcpTransport final : public FimTransport {
public:
    bool connectTo(const QString &ip, int port, int timeoutMs) override
    {
        // The address is dotted IPv4 text, as the configuration gives it; a host name is no address.
        QHostAddress address;
        if (!address.setAddress(ip.trimmed()) || address.protocol() != QAbstractSocket::IPv4Protocol)
            return false;
        if (port <= 0 || port > 65535)
            return false;
        m_socket.connectToHost(address, quint16(port));
        return m_socket.waitForConnected(timeoutMs);
    }

    bool send(const QByteArray &bytes) override
    {
        if (m_socket.state() != QAbstractSocket::ConnectedState)
            return false;
        qint64 done = 0;
        while (done < bytes.size()) {
            const qint64 n = m_socket.write(bytes.constData() + done, bytes.size() - done);
            if (n < 0)
                return false;
            done += n;
        }
        while (m_socket.bytesToWrite() > 0) {
            if (!m_socket.waitForBytesWritten(30000))
                return false;
        }
        return true;
    }

    Wait waitReadable(int timeoutMs) override
    {
        if (m_socket.bytesAvailable() > 0)
            return Wait::Readable;
        if (m_socket.state() != QAbstractSocket::ConnectedState)
            return Wait::Readable; // closed: the receive gives nothing and ends the collection
        if (m_socket.waitForReadyRead(timeoutMs))
            return Wait::Readable;
        if (m_socket.error() == QAbstractSocket::SocketTimeoutError)
            return m_socket.bytesAvailable() > 0 ? Wait::Readable : Wait::TimedOut;
        // The peer closed or the connection broke; whatever arrived before still counts.
        return Wait::Readable;
    }

    QByteArray receive(qint64 maxBytes) override { return m_socket.read(maxBytes); }

    void close() override { m_socket.abort(); }

private:
    QTcpSocket m_socket;
};

} // namespace

std::unique_ptr<FimTransport> makeTcpTransport()
{
    return std::make_unique<TcpTransport>();
}

} // namespace remit
