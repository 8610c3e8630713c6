#pragma once

#include "transfers/window/list_controls.h"
#include "ui/toolbar/select_records.h"
#include "ui/window/baseform.h"

#include <QList>
#include <QVariant>

#include <memory>

class QLabel;
class QMenu;

namespace remit {

class FunctionRegistry;
class ListWindow;
class QtReportOutput;
class ReferenceCache;
class ReportEngine;
class SystemClock;
class Vars;
class cmdselrecord;
class smart_grid;
class split_v;
struct TransferEnv;

// The list windows of the transfers on the screen: the lists on the left with the totals of the
// marked lists under them, the current list's transfers on the right with its totals, a splitter
// between them kept within 20 to 80 % of the width and stored in USER.INI, the marking strip over
// the lists, the marked lists on backgrounds of their own, and the keys, double clicks and shortcut
// menus handed to the window's rules. The cursors and their loads are the window's ListWindow;
// what each key, menu bar and command does is the window's own.
class ListWindowForm : public baseform {
    Q_OBJECT
public:
    ~ListWindowForm() override;

    QLabel *lblListSpis;
    QLabel *lblListPer;
    QLabel *lblListSum;
    QLabel *lblPerSum;
    smart_grid *grdListSpis;
    smart_grid *grdListPer;
    smart_grid *grdListSum;
    smart_grid *grdPerSum;
    cmdselrecord *cmdSelSpis;
    select_records SRec;
    split_v *Split_v1;

    TransferEnv &env() const { return *m_env; }

    bool Load() override;
    bool Init(int lnNumPad, const QString &lcPopUp) override;
    void Destroy() override;
    void Activate() override;
    void RefreshForm() override;
    void ReLoad() override;
    NavCode First() override;
    NavCode Last() override;
    NavCode Next() override;
    NavCode Prior() override;
    bool KeyPress(QKeyEvent *event) override;

    // The marking modes of the lists grid, then the marked totals.
    void mark(int mode);

    // The shortcut menus of the two grids, built but not run; the caller owns them.
    QMenu *listsMenu();
    QMenu *transfersMenu();

    // The row colours of a marked list: the current row and the others.
    static QColor markedCurrentColor();
    static QColor markedColor();

protected:
    // A column of the lists grid: its source in ListSpis, caption, width and picture.
    struct Column {
        QString field;
        QString caption;
        int width = 0;
        QString mask;
    };

    // `name` is the window's object name, `caption` its caption, under which its place and its
    // splitter are kept; `listColumns` the columns of its lists grid.
    ListWindowForm(const UiContext &context, const FunctionRegistry *functions, const QString &name,
                   const QString &caption, const QList<Column> &listColumns);

    // The window's model, made by the window once the form stands; the form does not own it.
    void setModel(ListWindow *model) { m_model = model; }
    ListWindow &listModel() const { return *m_model; }
    ReportEngine &reportEngine() const { return *m_engine; }
    // Whether the window has opened and not yet closed: its cursors are loaded.
    bool loaded() const { return m_loaded; }
    QtReportOutput &reports() const { return *m_reports; }

    // The load step of the window's model after the session settings; false keeps it closed.
    virtual bool loadModel() = 0;
    // The window's rules: the command of a key, of a double click on a grid, the bars of a grid's
    // shortcut menu, and running a command of the window.
    virtual ListCommand keyCommand(ListKey key) = 0;
    virtual ListCommand doubleClick(ListGrid grid) = 0;
    virtual QList<ListMenuBar> menuBars(ListGrid grid) = 0;
    virtual ListOutcome run(const ListCommand &command) = 0;
    // The key a key press stands for.
    virtual ListKey listKeyOf(const QKeyEvent *event) const;
    // The background a transfer row has of its own; none by default.
    virtual QVariant transferBackground(qint64 recno) const;

    // A command of the window, by a key, a menu or a button, under the error handler named `name`.
    void runCommand(const QString &name, const ListCommand &command);
    // After a command: the pane and totals shown again, the focus where the command leaves it.
    void finish(const ListOutcome &outcome);
    void focusGrid(bool lists);
    // Shows the transfers pane and its totals again, then the window.
    void showPane();
    // The name of one of the window's events for the error handler: "frmPerev.KeyPress".
    QString eventName(const char *what) const;

    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildGrids(const QList<Column> &listColumns);
    // Reloads the pane when the lists grid's current row is another list than the one it shows.
    void followCurrentList();
    void layOutTotals();
    QMenu *menuOf(const QList<ListMenuBar> &bars);

    std::unique_ptr<SystemClock> m_clock;
    std::unique_ptr<Vars> m_ownVars;
    std::unique_ptr<ReferenceCache> m_cache;
    std::unique_ptr<TransferEnv> m_env;
    std::unique_ptr<ReportEngine> m_engine;
    std::unique_ptr<QtReportOutput> m_reports;
    const FunctionRegistry *m_functions;
    ListWindow *m_model = nullptr;
    double m_paneList = -1; // the list whose transfers the pane shows
    bool m_loaded = false;
};

} // namespace remit
