/*
 * Collects the IPv4 addresses of the network interfaces that are up and not loopback; an interface
 * with several addresses gives several entries, and a machine with no such address gives an empty
 * list.
 */
#include "platform/os/local_addresses.h"

#include <QNetworkInterface>

namespace remit {

QStringList localIPv4Addresses()
{
    QStringList result;
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &iface : interfaces) {
        const auto flags = iface.flags();
        if (!flags.testFlag(QNetworkInterface::IsUp) || flags.testFlag(QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry &entry : iface.addressEntries()) {
            const QHostAddress ip = entry.ip();
            if (ip.protocol() == QAbstractSocket::IPv4Protocol)
                result << ip.toString();
        }
    }
    return result;
}

} // namespace remit
