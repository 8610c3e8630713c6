#pragma once

#include <QStringList>

namespace remit {

// The IPv4 addresses, in dotted form, of the workstation's network interfaces that are up.
// The loopback interface is left out: it says nothing about which workstation this is.
QStringList localIPv4Addresses();

} // namespace remit
