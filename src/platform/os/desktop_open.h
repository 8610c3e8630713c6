#pragma once

#include <QString>

namespace remit {

// Opens a file in the desktop's viewer for its type. The path goes to the desktop as a file URL,
// never through a shell command line. False when the file is missing or nothing could open it.
bool openWithDesktop(const QString &path);

} // namespace remit
