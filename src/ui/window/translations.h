#pragma once

class QCoreApplication;

namespace remit {

// Loads Qt's own Russian texts (the "Да", "Нет", "Отмена" of the standard buttons). The program
// calls it once after creating the application; without the file the buttons stay in English.
bool loadQtTranslations(QCoreApplication *app);

} // namespace remit
