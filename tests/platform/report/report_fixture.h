/*
 * Supplies the report tests and the preview demo with the same sample data, and reads finished
 * PDFs back with the poppler tools. fillListP makes the cursor and setListPrintoutVars the
 * variables that the list layout needs; a test puts both into its evaluation context before it
 * runs a report. The totals that tests look for follow from the formulas in fillListP, so a change
 * there changes the expected figures too. The PDF helpers start pdftotext and pdfinfo, which must
 * be on the path.
 */
#pragma once

#include "platform/xbase/eval/vars.h"
#include "platform/xbase/schema.h"
#include "platform/xbase/session/data_session.h"

#include <QProcess>
#include <QString>

namespace remit::test {

// The installation folder of the source tree: its REPORTS hold the layouts the program ships.
inline QString installDir()
{
    // Read on each call; with the variable unset the result is just "/install".
    return qEnvironmentVariable("REMIT_SOURCE_DIR") + QStringLiteral("/install");
}

// The text of a PDF as poppler reads it back (pages first..last; 0 = all).
inline QString pdfText(const QString &path, int first = 0, int last = 0)
{
    QStringList args{QStringLiteral("-layout")};
    // The last page counts only when a first page above 0 is given: 3 and 3 read page 3 alone,
    // while 0 reads the whole file whatever the last one is.
    if (first > 0)
        args << QStringLiteral("-f") << QString::number(first) << QStringLiteral("-l") << QString::number(last);
    // The dash sends the text to standard output instead of a file beside the PDF.
    args << path << QStringLiteral("-");
    QProcess p;
    p.start(QStringLiteral("pdftotext"), args);
    // A tool that does not start also ends up here. The failure comes back as text, so a check
    // that prints what it read shows the cause.
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QStringLiteral("<pdftotext failed: %1>").arg(QString::fromLocal8Bit(p.readAllStandardError()));
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The number of pages poppler counts in a PDF, -1 when it cannot read it.
inline int pdfPages(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {path});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return -1;
    for (const QString &line : QString::fromUtf8(p.readAllStandardOutput()).split(u'\n')) {
        // The line looks like "Pages:   3"; the label is six characters long, and trimming leaves
        // "3".
        if (line.startsWith(u"Pages:"))
            return line.mid(6).trimmed().toInt();
    }
    return -1;
}

// The window's transfer cursor as the list printout receives it: the columns the layout reads.
inline Schema listPSchema()
{
    // fillListP gives its values by position, so the order here and the order there must change
    // together.
    return Schema{Field::integer(QStringLiteral("v21__01")),        Field::integer(QStringLiteral("v21__02")),
                  Field::integer(QStringLiteral("v21__04")),        Field::integer(QStringLiteral("v21__05")),
                  Field::character(QStringLiteral("v21__43"), 150), Field::character(QStringLiteral("v21__44"), 150),
                  Field::currency(QStringLiteral("v21__50")),       Field::currency(QStringLiteral("v21__51")),
                  Field::currency(QStringLiteral("v21__52")),       Field::currency(QStringLiteral("v21__53"))};
}

// `count` transfers numbered 100001 up; amount 1000 + i, fee 1.50, no services, VAT 0.30.
inline WorkArea &fillListP(DataSession &session, int count)
{
    WorkArea &area = session.createCursor(QStringLiteral("ListP"), listPSchema());
    for (int i = 1; i <= count; ++i) {
        // Every third transfer goes to an organization: 3, 6 and so on up to 120, so the last of
        // 120 is one.
        const bool person = i % 3 != 0;
        const QString who = person ? QStringLiteral("Иванов%1 Пётр Сергеевич").arg(i)
                                   : QStringLiteral("ООО \"Торговый дом Ёлка-%1\", УНП 19100%2").arg(i).arg(1000 + i);
        // For i = 1 the address begins with 220101 and ends in д.1 кв.2; for i = 3 the account is
        // 30120000001003/933.
        const QString where = person
            ? QStringLiteral("220%1 Минская обл. г.Борисов  ул. Строителей д.%2 кв.%3").arg(100 + i).arg(i).arg(i * 2)
            : QStringLiteral("Р/счет 3012000000%1/933 БИК TSTBBY2X 220030 г.Минск  пр. Независимости д.%2 корп.2 кв.15")
                  .arg(1000 + i)
                  .arg(i);
        // Transfer 3 gets number 100003, amount 1003, fee 1.50, services 0 and VAT 0.30; the
        // fourth value is 0 for a person and i for an organization.
        area.append({Value(i), Value(7), Value(100000 + i), Value(person ? 0 : i), Value(who), Value(where),
                     Value::currencyFromDouble(1000 + i), Value::currencyFromDouble(1.5), Value::currencyFromDouble(0),
                     Value::currencyFromDouble(0.3)});
    }
    // The cursor belongs to the session, so the reference must not be used after the session is
    // gone.
    return area;
}

// The values prn_spis hands the list printout.
inline void setListPrintoutVars(PrivateFrame &frame)
{
    frame.set(QStringLiteral("mvar1"), Value("Варента"));
    frame.set(QStringLiteral("mvar2"), Value("Минское отделение № 30 почтовой службы «Вестник»"));
    frame.set(QStringLiteral("mvar3"),
              Value("ОАО \"Речицкий станкозавод\", УНП 400012345 Р/счет 3012000000123/933 МФО 153001749"));
    frame.set(QStringLiteral("mvar4"), Value("246000 Гомельская обл. г.Гомель  ул. Советская д.12"));
    frame.set(QStringLiteral("mplat1"), Value("Платежное поручение № 15 от 01.07.2015"));
    frame.set(QStringLiteral("mplat2"), Value("Платежное поручение № 16 от 02.07.2015"));
    frame.set(QStringLiteral("mplat3"), Value(""));
    frame.set(QStringLiteral("mplat4"), Value(""));
    frame.set(QStringLiteral("mtekreg"), Value(1));
    // Both page values start at -1; a caller that wants "n of n" counts the pages and assigns
    // last_page before the real run.
    frame.set(QStringLiteral("count_page"), Value(-1));
    frame.set(QStringLiteral("last_page"), Value(-1));
    frame.set(QStringLiteral("mnameoffice"), Value("ОПС Минск-30"));
}

} // namespace remit::test
