/*
 * Reports a refused start on the error stream and, unless the environment forbids boxes, in a
 * modal box.
 */
#include "shell/startup_refusal.h"

#include <QMessageBox>
#include <QTextStream>

namespace remit {

bool guiBoxesDisabled()
{
    // An empty value counts as not set.
    return !qEnvironmentVariableIsEmpty("REMIT_NO_GUI_BOXES");
}

void showStartupRefusal(const QString &text, const QString &caption)
{
    QTextStream(stderr) << caption << ": " << text << Qt::endl;
    if (guiBoxesDisabled())
        return;
    QMessageBox box(QMessageBox::Warning, caption, text, QMessageBox::Ok);
    box.exec();
}

} // namespace remit
