/*
 * Installs a translator on the application only after its file of texts has loaded.
 */
#include "ui/window/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace remit {

bool loadQtTranslations(QCoreApplication *app)
{
    auto *translator = new QTranslator(app);
    if (!translator->load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        // Otherwise the parent `app` would keep the unused object until it is destroyed itself.
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

} // namespace remit
