#include "core/forms/main_window.h"

#include <QApplication>
#include <QDir>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // Everything the program reads and writes lies beside it.
    QDir::setCurrent(QCoreApplication::applicationDirPath());

    remit::MainWindow window;
    window.show();
    return app.exec();
}
