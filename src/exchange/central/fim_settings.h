#pragma once

#include <QString>

namespace remit {

class CSFW;

// The application object's values that the link to the central server reads, taken once per
// operation. Texts as the login left them; an empty server address means there is no link.
struct FimSettings {
    int clientMode = 0;
    QString ip;         // SPS_IP: this workstation's address, header field 3 and the link's switch
    QString serverIp;   // SPS_Server_IP, dotted IPv4 text
    QString serverPort; // SPS_Server_Port, read as a number
    QString version, station, operatorCode, arm, armKt, rups, index, filial, soato, soato2;
    QString date; // SPS_Date, YYYYMMDD: documents dated earlier are not sent
    bool checkPayment = false;

    static FimSettings fromApp(const CSFW &app);

    // The workstation talks to the server at all (401 and 301 go out).
    bool hasLink() const { return clientMode != 1 && !ip.isEmpty(); }
    // Reservations (402) and their cancellations (403) go out.
    bool reserves() const { return hasLink() && checkPayment; }
};

} // namespace remit
