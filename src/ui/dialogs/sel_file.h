#pragma once

#include "ui/dialogs/file_listing.h"
#include "ui/window/formdialiog.h"

#include <functional>

class QLabel;
class QPushButton;

namespace remit {

class FileChoice;
class smart_grid;
class vtxt;

// The multi-file picker: files gathered from one or more directories into the cursor
// `user_files` of the caller's data session. The caller defines dir_defa, file_mask, nast_defa
// ("V" view, "D" fixed directory, "C" keep the cursor after OK) and max_size (megabytes of
// 1 024 000 bytes, 0 for no limit), then runs it. The directory list (left) and the chosen files
// (right) are smart grids; rows are marked with the grid's own selection (click, Ctrl+click,
// Shift+click). A chosen file of a viewable type opens in the desktop's viewer, never through a
// shell command line.
class sel_file : public formdialiog {
    Q_OBJECT
public:
    explicit sel_file(const UiContext &context, QWidget *parent = nullptr);
    ~sel_file() override;

    // The inputs as accepted at Init.
    QString file_mask;
    QString nast_defa;
    double max_size = 0;
    QString Valid_ext = QStringLiteral("DOC,RTF,XLS,TXT,BMP,GIF,JPG,ICO,HTM,HTML");
    QString file_now;
    double fsize_now = 0;
    QString vibornow;

    vtxt *Text1;
    QPushButton *Command5;
    smart_grid *List1;
    QLabel *Text2, *Text3, *Text4, *Text5;
    QPushButton *Command1;
    QPushButton *Command3;
    QPushButton *Command6;
    smart_grid *List2;
    QLabel *Text6, *Text7, *Text8, *Text9, *Text10, *Text11;

    // The folder dialog and the desktop's viewer; tests put their own.
    using FolderPicker = std::function<QString(QWidget *parent, const QString &title, const QString &start)>;
    FolderPicker pickFolder;
    std::function<bool(const QString &path)> openFile;

    // Opens (or takes over) user_files, joins the caller's session, reads the inputs, lists.
    bool Init(aform *loForm = nullptr) override;
    // Lists the directories of Text1 again.
    void change_dir();
    // The fields and buttons after a change; `list` is 1 or 2 for an event of that list, else 0.
    void pops_show(int list = 0);
    bool KeyPress(QKeyEvent *event) override;
    void done(int result) override;

    void Command1Click(); // add
    void Command3Click(); // remove
    void Command5Click(); // directory
    void Command6Click(); // view

    bool hasOption(QChar letter) const { return nast_defa.contains(letter); }
    // What the directory list holds; empty for "Список пуст".
    const QList<ListedFile> &listing() const { return m_listing; }
    // The marked rows of each list, top to bottom.
    QList<ListedFile> markedFiles() const;
    QStringList markedChosen() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setupGrid(smart_grid *grid, const QString &alias, const QString &field, const QString &caption);
    void followForView(const QString &dir, const QString &name);
    void stopViewing();
    void afterChange();
    void release();
    FileChoice choice() const;
    void warn(const QString &text, int icon) const;

    QList<ListedFile> m_listing;
    bool m_ready = false;
    bool m_released = false;
};

} // namespace remit
