#pragma once

// A link to the stand-in with the settings of a demonstration post office and short waits.

#include "exchange/central/fim_link.h"
#include "platform/os/clock.h"

namespace remit::test {

inline FimSettings demoSettings(int port)
{
    FimSettings s;
    s.clientMode = 0;
    s.ip = QStringLiteral("10.0.0.5");
    s.serverIp = QStringLiteral("127.0.0.1");
    s.serverPort = QString::number(port);
    s.version = QStringLiteral("1");
    s.station = QStringLiteral("0030");
    s.operatorCode = QStringLiteral("0007");
    s.arm = QStringLiteral("60030");
    s.armKt = QStringLiteral("60003");
    s.rups = QStringLiteral("01");
    s.index = QStringLiteral("220030");
    s.filial = QStringLiteral("001");
    s.soato = QStringLiteral("5000000000");
    s.soato2 = QStringLiteral("5000000001");
    s.date = QStringLiteral("20160101");
    s.checkPayment = true;
    return s;
}

// The header every message of these tests opens with, after its code.
inline QString demoHeaderTail()
{
    return QStringLiteral("|1|10.0.0.5|0030|20240315 102030|0007|60030|01|0030|001|$|");
}

inline FimTimeouts shortWaits()
{
    FimTimeouts t;
    t.connectMs = 3000;
    t.firstReplyMs = 1500;
    t.nextReplyMs = 200;
    t.wholeReplyMs = 5000;
    return t;
}

inline const FixedClock &demoClock()
{
    static const FixedClock clock(QDateTime(QDate(2024, 3, 15), QTime(10, 20, 30)));
    return clock;
}

} // namespace remit::test
