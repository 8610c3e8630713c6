#pragma once

#include <QString>

namespace remit {

// The caption of the main window before the user's name, and the key of the desktop state in USER.INI.
inline const QString NAME_MAIN_WINDOW = QStringLiteral("Массовые переводы");

} // namespace remit
