#pragma once

#include <QDate>
#include <QString>

namespace remit {

// Every key of CONFIG.INI, as text the way the profile procedures read it (at most 100 characters,
// trimmed, empty when missing), one member per key named as the file names it. The typed readings
// below apply the defaults and rules of each key; callers never parse the texts themselves.
struct Configuration {
    struct {
        QString ServerName, DataBase, LowSpeedConnection;
    } Connection;
    struct {
        QString PrinterCodePage, PrinterName, PrinterOutput, BasePath, ClientMode, Rounding, ShowDelay, LastLoginUser,
            PathImport, PathExport, ArchCopyDate;
    } Options;
    struct {
        QString Os_id, Num_ob, PathInOut, PathKey, OrderNumberMin, OrderNumberMax, ClientPathOut, ClientOblCode;
    } Station;
    struct {
        QString Nomer_ob, Kassa, Index, Name, NamePost, Unn, NamePostAdr;
    } Office;
    struct {
        QString IP, CheckPayment, ServerIP, ServerPort, Version, Station, RUPS, Filial, SOATO, SOATO2, DateReg;
    } ServerPS;
    struct {
        QString Path, Type, Number, OnlyDir, LastReport;
    } SHM;
    struct {
        QString ArchOutDir;
    } Database;
    struct {
        QString PathImport, FileMaska;
    } Bank;

    // Reads CONFIG.INI in `dir` once; a missing file gives every key empty.
    static Configuration load(const QString &dir);

    // 1 client installation, 0 post office with the central server, -1 post office without it.
    int clientMode() const;
    int printerCodePage() const; // 1251 when empty or 0
    int lowSpeedConnection() const;
    QString basePath() const;   // with a trailing backslash; "Base\" when empty
    double timeLevel() const;   // ShowDelay in seconds; 1 when empty or 0
    int orderNumberMin() const; // below 1 gives 1
    int orderNumberMax() const; // below 1 gives 9999
    bool checkPayment() const;  // off only for "N" in either case
    // The first document date sent to the central server, as YYYYMMDD; 120 months before `today`
    // when DateReg is empty or no date.
    QString spsDate(const QDate &today) const;
    bool printPreviewAsksPrinter() const { return Options.PrinterOutput == u"1"; }
    bool shmOnlyDir() const { return SHM.OnlyDir == u"Y"; }
};

// Section and key names that the program writes back.
namespace ConfigKeys {
inline const QString Options = QStringLiteral("Options");
inline const QString PrinterName = QStringLiteral("PrinterName");
inline const QString LastLoginUser = QStringLiteral("LastLoginUser");
inline const QString Rounding = QStringLiteral("Rounding");
inline const QString ArchCopyDate = QStringLiteral("ArchCopyDate");
inline const QString Station = QStringLiteral("Station");
inline const QString OrderNumberMin = QStringLiteral("OrderNumberMin");
inline const QString OrderNumberMax = QStringLiteral("OrderNumberMax");
inline const QString SHM = QStringLiteral("SHM");
inline const QString LastReport = QStringLiteral("LastReport");
} // namespace ConfigKeys

// The leading number of a text, as the platform's VAL reads it: blanks skipped, an optional sign,
// digits and one decimal point; 0 when the text does not begin with a number.
double leadingNumber(const QString &text);
// A date written dd.mm.yyyy (one- or two-digit day and month); an invalid date when it is none.
QDate parseDottedDate(const QString &text);
// "6" followed by the last four characters of `value`, zeros put in front of a shorter one:
// the workstation and cash-desk codes of the central-server messages.
QString workstationCode(const QString &value);
// The last four characters of `value`, zeros put in front of a shorter one.
QString lastFour(const QString &value);

} // namespace remit
