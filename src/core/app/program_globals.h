#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

namespace remit {

class Vars;

// The global values the entry creates. They live as public variables, so every procedure, window
// and stored expression sees the same ones; this struct only holds their values at start.
struct ProgramGlobals {
    QString mbasepath;       // directory of the shared tables, with a trailing backslash
    QDate mdatain, mdataout; // the working period
    QString mkontrlraz;      // the month's control digit, filled by the working lists window
    QStringList mes_text;    // month names in the genitive; mes_text[0] is January
    bool mcheckfull = true;
    int ghserver = 0; // database-server connection handle; never connected

    // The values at start: the base directory beside the program, the period today..today.
    static ProgramGlobals initial(const QString &programDir, const QDate &today);
    // Creates the public variables (mes_text as an array of 12).
    void publish(Vars &vars) const;
};

// The genitive month names, January first.
const QStringList &genitiveMonthNames();

} // namespace remit
