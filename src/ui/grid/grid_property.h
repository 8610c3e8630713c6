#pragma once

#include "ui/window/edit_form.h"

#include <functional>

class QComboBox;
class QPlainTextEdit;
class QSpinBox;

namespace remit {

class WorkArea;
class basecombobox;
class cmdformtoolbar;
class listboxcheck;
class smart_grid;
class vspn;
class vtxt;
class button;

// The grid-property dialog "Установка опций таблицы": every column of a grid at once (place,
// visibility, width, caption, total function, font) and the grid's header and row heights. It
// edits the working list _ListColumn of the window's data session and nothing else; the grid
// applies the list when the dialog returns OK.
class grid_property : public edit_form {
    Q_OBJECT
public:
    grid_property(const UiContext &context, aform *caller, smart_grid &grid);

    // Runs the dialog; true for OK.
    bool runDialog();

    // The stored values of the total functions, in the order of the function box.
    static const QStringList &Aggreg();

    listboxcheck *lstSetColumns;
    button *cmdUp;
    button *cmdDown;
    button *cmdShow;
    button *cmdHide;
    vspn *spnWColumn;
    vspn *spnHeaderHeight;
    vspn *spnRowHeight;
    basecombobox *cmbSelAggregat;
    vtxt *txtCaptionDefault;
    vtxt *txtCaption;
    cmdformtoolbar *cmdCopyOrigCaption;
    cmdformtoolbar *cmdCopyOrigCaptionAll;
    vtxt *txtFont;
    cmdformtoolbar *cmdSelFont;
    QPlainTextEdit *edtTestFont;
    cmdformtoolbar *cmdSetAllFont;

    // The font chooser: the present font as "name,size,styles", the answer in the same form, or
    // empty for cancel. The platform's font dialog unless a test puts its own.
    std::function<QString(const QString &)> FontPicker;

    void ViewFont();
    void Refresh();
    // The current column's row of the working list; false when there is none.
    bool toCurrentRow();
    // Toggles the current item as a double click does: an unticked item is ticked, a ticked one
    // unticked while "Скрыть" is enabled; read-only items stay as they are.
    void toggleCurrent();
    void moveCurrent(int by);
    void copyOriginalCaption();
    void copyAllOriginalCaptions();
    void selectFont();
    void setFontForAll();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool QueryUnload() override;

private:
    WorkArea &list() const;
    void fillFromCurrent();
    void storeCaption();
    void orderFollowsList();
    bool ask(const QString &text);

    smart_grid &m_grid;
    QList<int> m_inds; // the column index of each item, in list order
    bool m_filling = false;
    bool m_headerTouched = false;
};

} // namespace remit
