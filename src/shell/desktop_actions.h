#pragma once

#include <QColor>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace remit {

class CSFW;
class DesktopView;

// The desktop's right-click bars and the system menu's printer and help bars. The dialogs are
// parameters so the rules can be driven without them; the defaults open the toolkit's dialogs.
using ColorPicker = std::function<QColor(const QColor &current)>; // invalid: cancelled
using FilePicker = std::function<QString()>;                      // empty: cancelled

// The colour dialog on the present background colour; a chosen colour becomes the background.
void ChangeColor(DesktopView &desktop, const ColorPicker &pick = {});
// Mode 2, or no number at all: the background loses its picture. Any other number: the picture
// dialog, after which the program directory is current again; a chosen existing file becomes the
// background. Any error on the way leaves the background without a picture.
void ChangePict(CSFW &app, DesktopView &desktop, std::optional<double> mode, const FilePicker &pick = {});
// The printer named by PrinterName becomes current, the printer dialog opens, and a chosen printer
// is written back to PrinterName. A stored name that is no installed printer is shown in the
// warning box and nothing else happens; Cancel writes nothing.
void SetUp_Printer(CSFW &app, QWidget *parent);
// Opens the help file chosen at login in the desktop's viewer.
bool Show_Help(const CSFW &app);

} // namespace remit
