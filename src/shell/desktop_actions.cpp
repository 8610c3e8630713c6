/*
 * Carries out the desktop's colour, picture, printer and help commands. The colour and picture
 * commands get a choice from the passed picker or, when that is empty, from Qt's dialog, and hand
 * it to the DesktopView; the printer choice goes through the ini file instead.
 */
#include "shell/desktop_actions.h"

#include "core/app/config.h"
#include "core/app/csfw.h"
#include "core/app/desktop_view.h"
#include "core/app/ini_access.h"
#include "platform/os/desktop_open.h"
#include "shell/main_window.h"

#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include <exception>

namespace remit {

void ChangeColor(DesktopView &desktop, const ColorPicker &pick)
{
    const QColor current = MainWindow::fromRgbNumber(desktop.backgroundColor());
    const QColor chosen = pick ? pick(current) : QColorDialog::getColor(current);
    // A cancelled dialog returns an invalid colour, and the present background then stays.
    if (chosen.isValid())
        desktop.setBackgroundColor(MainWindow::toRgbNumber(chosen));
}

void ChangePict(CSFW &app, DesktopView &desktop, std::optional<double> mode, const FilePicker &pick)
{
    if (!mode || *mode == 2) {
        desktop.setBackgroundPicture({});
        return;
    }
    try {
        const QString file = pick
            ? pick()
            : QFileDialog::getOpenFileName(nullptr, {}, app.LocalPath,
                                           QStringLiteral("Рисунки (*.bmp *.jpg *.jpeg *.png *.gif *.ico)"));
        // The dialog may leave another directory current; the program works from its own.
        QDir::setCurrent(app.programDir());
        // Cancelling, or naming something that is not an existing file, keeps the present picture;
        // only an exception clears it.
        if (!file.isEmpty() && QFileInfo(file).isFile())
            desktop.setBackgroundPicture(file);
    } catch (const std::exception &) {
        desktop.setBackgroundPicture({});
    }
}

void SetUp_Printer(CSFW &app, QWidget *parent)
{
    const QString stored = readIniValue(app.programDir(), ConfigKeys::PrinterName, ConfigKeys::Options, SQLINIFILE);
    QPrinter printer;
    if (!stored.isEmpty()) {
        // Checked before the dialog opens, so an unknown stored name ends the command and stays in
        // the ini file. With no stored name the dialog starts on the printer QPrinter chose by
        // itself.
        if (!QPrinterInfo::availablePrinterNames().contains(stored)) {
            app.ErrMessage(QStringLiteral("Принтер \"%1\" не установлен.").arg(stored));
            return;
        }
        printer.setPrinterName(stored);
    }
    QPrintDialog dialog(&printer, parent);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // A file as the output is no printer to remember.
    if (printer.outputFormat() == QPrinter::NativeFormat && !printer.printerName().isEmpty())
        saveIniValue(app.programDir(), ConfigKeys::PrinterName, ConfigKeys::Options, printer.printerName(), SQLINIFILE);
}

bool Show_Help(const CSFW &app)
{
    // False means either that no help file is set, in which case nothing is launched, or that
    // opening it failed.
    return !app.helpFile.isEmpty() && openWithDesktop(app.helpFile);
}

} // namespace remit
