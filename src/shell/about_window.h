#pragma once

#include <QWidget>

class QPushButton;

namespace remit {

class MainWindow;

// The window "О программе...": the logo, the program's title, its version and two lines about its
// owner, with an OK button that closes it. It stands centred in the workspace, fixed in size.
class AboutWindow : public QWidget {
    Q_OBJECT
public:
    explicit AboutWindow(const QString &programDir, QWidget *parent = nullptr);
    QPushButton *okButton() const { return m_ok; }

    // "Версия <version> от <date>".
    static QString versionLine();
    // Opens the window in the main window's workspace, or brings the open one forward.
    static AboutWindow *open(MainWindow &main, const QString &programDir);

private:
    QPushButton *m_ok;
};

} // namespace remit
