// The multi-file picker to look at: two import folders with packages of several sizes, a limit of
// 2 МБт, three files already chosen. It quits after REMIT_DEMO_SECONDS (8).
#include "platform/xbase/eval/vars.h"
#include "platform/xbase/session/data_session.h"
#include "ui/dialogs/qt_prompter.h"
#include "ui/dialogs/sel_file.h"
#include "ui/grid/grid_model.h"
#include "ui/grid/smart_grid.h"
#include "ui/window/translations.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QItemSelectionModel>
#include <QTemporaryDir>
#include <QTimer>

using namespace remit;

// Builds the folders and public variables first, then opens the picker and drives it through its
// own selection model and button handler, so the window appears in a half-finished state of work.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    loadQtTranslations(&app);
    // Deleted with its contents when main returns; declared before the picker, it also outlives
    // it.
    QTemporaryDir root;
    const QDir dir(root.path());
    dir.mkdir(QStringLiteral("import"));
    dir.mkdir(QStringLiteral("archive"));
    // The name qz260101.zip occurs in both folders with different sizes, and one package is empty.
    const QList<std::pair<QString, qint64>> files = {{"import/qz260101.zip", 204800},   {"import/qz260102.zip", 512000},
                                                     {"import/qz260103.zip", 0},        {"import/read_me.txt", 3000},
                                                     {"archive/qz251230.zip", 1024000}, {"archive/qz260101.zip", 100},
                                                     {"archive/qz251231.zip", 358400}};
    // The bytes are only filler that gives each file its size; the packages are not real archives.
    for (const auto &[name, bytes] : files) {
        QFile f(dir.filePath(name));
        if (f.open(QIODevice::WriteOnly))
            f.write(QByteArray(bytes, 'x'));
    }
    Vars vars;
    DataSession session;
    QtPrompter prompter(nullptr);
    UiContext context;
    context.prompter = &prompter;
    context.vars = &vars;
    context.mainSession = &session;
    // The folders, masks and limit are set before Init so that the picker can find them there.
    vars.setPublic(QStringLiteral("dir_defa"),
                   Value(dir.filePath(QStringLiteral("import")) + u';' + dir.filePath(QStringLiteral("archive"))));
    vars.setPublic(QStringLiteral("file_mask"), Value(QStringLiteral("qz*.zip,*.txt")));
    vars.setPublic(QStringLiteral("nast_defa"), Value(QStringLiteral("VC")));
    vars.setPublic(QStringLiteral("max_size"), Value(2));

    sel_file picker(context);
    picker.Init();
    picker.move(20, 20);
    picker.resize(760, 420);
    picker.show();
    auto *marks = picker.List1->selectionModel();
    for (int row : {0, 2, 4})
        marks->select(picker.List1->gridModel()->index(row, 0),
                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
    picker.Command1Click();
    // These rows are selected after the button handler has run, so they are marked but not passed
    // on.
    for (int row : {1, 3})
        marks->select(picker.List1->gridModel()->index(row, 0),
                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // NoUpdate moves the current row without touching the selection just made.
    picker.List1->selectionModel()->setCurrentIndex(picker.List1->gridModel()->index(3, 0),
                                                    QItemSelectionModel::NoUpdate);
    picker.pops_show(1);
    // An unset or non-numeric variable reads as 0, and 0 or less falls back to 8 seconds, that is
    // 8000 ms.
    const int seconds = qEnvironmentVariableIntValue("REMIT_DEMO_SECONDS");
    QTimer::singleShot((seconds > 0 ? seconds : 8) * 1000, &app, &QApplication::quit);
    return app.exec();
}
