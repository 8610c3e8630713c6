/*
 * Copies the link's values out of the application object by value, so an operation works on a
 * snapshot that later changes to that object do not reach.
 */
#include "exchange/central/fim_settings.h"

#include "core/app/csfw.h"

namespace remit {

FimSettings FimSettings::fromApp(const CSFW &app)
{
    FimSettings s;
    s.clientMode = app.ClientMode;
    s.ip = app.SPS_IP;
    s.serverIp = app.SPS_Server_IP;
    s.serverPort = app.SPS_Server_Port;
    s.version = app.SPS_Version;
    s.station = app.SPS_Station;
    s.operatorCode = app.SPS_Operator;
    s.arm = app.SPS_ARM;
    s.armKt = app.SPS_ARM_KT;
    s.rups = app.SPS_RUPS;
    s.index = app.SPS_Index;
    s.filial = app.SPS_Filial;
    s.soato = app.SPS_SOATO;
    s.soato2 = app.SPS_SOATO2;
    s.date = app.SPS_Date;
    s.checkPayment = app.SPS_Check_Payment;
    return s;
}

} // namespace remit
