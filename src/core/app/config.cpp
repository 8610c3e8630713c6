/*
 * Reads the settings file into plain texts and works out typed settings from them on request.
 * load() fills every member in one pass through a Reader; afterwards the file is not consulted,
 * and each accessor parses its text anew at every call. Numbers go through leadingNumber() and are
 * then cut to whole ones where an int is wanted, so an empty or unreadable key arrives as 0, and
 * the accessors replace that with a default where 0 makes no sense.
 */
#include "core/app/config.h"

#include "core/app/ini_access.h"
#include "platform/os/ini_file.h"
#include "platform/os/paths.h"

#include <QRegularExpression>

#include <cmath>

namespace remit {

namespace {

class Reader {
public:
    explicit Reader(const QString &dir)
    {
        const QString path = Paths(dir).findExisting(SQLINIFILE);
        if (!path.isEmpty())
            m_ini = IniFile(path);
    }
    // The same limit and trimming as ReadFromINIFile.
    QString operator()(const char *section, const char *key) const
    {
        // The cut comes before the trimming, so leading blanks still in the text count towards the
        // hundred.
        return m_ini.value(QLatin1String(section), QLatin1String(key)).left(100).trimmed();
    }

private:
    IniFile m_ini;
};

// Cuts towards zero: 2.9 gives 2 and -1.9 gives -1.
int toInt(double value)
{
    return int(std::trunc(value));
}

} // namespace

// What follows the number is ignored: " 12.5abc" gives 12.5 and ".5" gives 0.5. Exponents are not
// read, so "1e3" gives 1. A result of 0 does not tell a written zero from a text without a number.
double leadingNumber(const QString &text)
{
    static const QRegularExpression number(QStringLiteral("^\\s*([+-]?(\\d+\\.?\\d*|\\.\\d+))"));
    const QRegularExpressionMatch m = number.match(text);
    return m.hasMatch() ? m.captured(1).toDouble() : 0.0;
}

// The pattern checks only the shape; QDate, which takes year, month and day in that order, checks
// the calendar. "31.02.2024" matches and still comes back invalid.
QDate parseDottedDate(const QString &text)
{
    static const QRegularExpression dotted(QStringLiteral("^(\\d{1,2})\\.(\\d{1,2})\\.(\\d{4})$"));
    const QRegularExpressionMatch m = dotted.match(text.trimmed());
    if (!m.hasMatch())
        return {};
    return QDate(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
}

// "12345" gives "2345", "7" gives "0007" and an empty text "0000".
QString lastFour(const QString &value)
{
    return value.right(4).rightJustified(4, u'0');
}

// The result has five characters whatever the input: "12345" gives "62345" and "7" gives "60007".
QString workstationCode(const QString &value)
{
    return u'6' + lastFour(value);
}

// The braces fill members by position, so the order of the keys must follow the declarations in
// Configuration. All are texts, so a swapped or missing entry still compiles and puts values under
// the wrong names.
Configuration Configuration::load(const QString &dir)
{
    const Reader r(dir);
    Configuration c;
    c.Connection = {r("Connection", "ServerName"), r("Connection", "DataBase"), r("Connection", "LowSpeedConnection")};
    c.Options = {r("Options", "PrinterCodePage"), r("Options", "PrinterName"),   r("Options", "PrinterOutput"),
                 r("Options", "BasePath"),        r("Options", "ClientMode"),    r("Options", "Rounding"),
                 r("Options", "ShowDelay"),       r("Options", "LastLoginUser"), r("Options", "PathImport"),
                 r("Options", "PathExport"),      r("Options", "ArchCopyDate")};
    c.Station = {r("Station", "Os_id"),         r("Station", "Num_ob"),         r("Station", "PathInOut"),
                 r("Station", "PathKey"),       r("Station", "OrderNumberMin"), r("Station", "OrderNumberMax"),
                 r("Station", "ClientPathOut"), r("Station", "ClientOblCode")};
    c.Office = {r("Office", "Nomer_ob"), r("Office", "Kassa"), r("Office", "Index"),      r("Office", "Name"),
                r("Office", "NamePost"), r("Office", "Unn"),   r("Office", "NamePostAdr")};
    c.ServerPS = {r("ServerPS", "IP"),         r("ServerPS", "CheckPayment"), r("ServerPS", "ServerIP"),
                  r("ServerPS", "ServerPort"), r("ServerPS", "Version"),      r("ServerPS", "Station"),
                  r("ServerPS", "RUPS"),       r("ServerPS", "Filial"),       r("ServerPS", "SOATO"),
                  r("ServerPS", "SOATO2"),     r("ServerPS", "DateReg")};
    c.SHM = {r("SHM", "Path"), r("SHM", "Type"), r("SHM", "Number"), r("SHM", "OnlyDir"), r("SHM", "LastReport")};
    c.Database = {r("Database", "ArchOutDir")};
    c.Bank = {r("Bank", "PathImport"), r("Bank", "FileMaska")};
    return c;
}

// An empty key gives 0, the same mode as a written 0.
int Configuration::clientMode() const
{
    return toInt(leadingNumber(Options.ClientMode));
}

int Configuration::printerCodePage() const
{
    const int page = toInt(leadingNumber(Options.PrinterCodePage));
    return page == 0 ? 1251 : page;
}

int Configuration::lowSpeedConnection() const
{
    return toInt(leadingNumber(Connection.LowSpeedConnection));
}

// A closing slash of either kind is kept, so callers can append a file name directly: "Data"
// becomes "Data\", "D:/base/" stays as it is.
QString Configuration::basePath() const
{
    if (Options.BasePath.isEmpty())
        return QStringLiteral("Base\\");
    if (Options.BasePath.endsWith(u'\\') || Options.BasePath.endsWith(u'/'))
        return Options.BasePath;
    return Options.BasePath + u'\\';
}

// ShowDelay is in milliseconds: 250 gives 0.25.
double Configuration::timeLevel() const
{
    const double ms = leadingNumber(Options.ShowDelay);
    return ms == 0 ? 1.0 : ms / 1000.0;
}

int Configuration::orderNumberMin() const
{
    const int n = toInt(leadingNumber(Station.OrderNumberMin));
    return n < 1 ? 1 : n;
}

int Configuration::orderNumberMax() const
{
    const int n = toInt(leadingNumber(Station.OrderNumberMax));
    return n < 1 ? 9999 : n;
}

// Only the single letter switches the check off; an empty key or "NO" leaves it on.
bool Configuration::checkPayment() const
{
    return ServerPS.CheckPayment.toUpper() != u"N";
}

// A DateReg of "1.7.2020" gives "20200701". Without a usable one, a `today` of 15 March 2024 gives
// "20140315".
QString Configuration::spsDate(const QDate &today) const
{
    QDate date = parseDottedDate(ServerPS.DateReg);
    if (!date.isValid())
        date = today.addMonths(-120);
    return date.toString(QStringLiteral("yyyyMMdd"));
}

} // namespace remit
