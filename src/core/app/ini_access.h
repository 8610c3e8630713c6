#pragma once

#include <QString>

namespace remit {

// The two profile files beside the program.
inline const QString SQLINIFILE = QStringLiteral("CONFIG.INI");
inline const QString INIFILE = QStringLiteral("USER.INI");

// One value of a profile file in `dir`, read the way the profile-string call with its 100-character
// buffer reads it: at most the first 100 characters of the value, blanks trimmed at both ends.
// A missing file, section or key reads as empty text; nothing is ever shown.
QString readIniValue(const QString &dir, const QString &key, const QString &section, const QString &file = INIFILE);
// Writes one value, creating the file, section and key as needed. A failed write is not reported:
// callers rely on the call always succeeding.
bool saveIniValue(const QString &dir, const QString &key, const QString &section, const QString &value,
                  const QString &file = INIFILE);

// The program's own procedures: the file lies in the current directory, which the program keeps at
// its own directory from start to end. Key first, section second.
QString ReadFromINIFile(const QString &key, const QString &section, const QString &file = INIFILE);
bool SaveToINIFile(const QString &key, const QString &section, const QString &value, const QString &file = INIFILE);

} // namespace remit
