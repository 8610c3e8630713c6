#pragma once

#include "transfers/window/working_commands.h"
#include "ui/toolbar/select_records.h"
#include "ui/window/baseform.h"

#include <memory>

class QLabel;
class QMenu;

namespace remit {

class FunctionRegistry;
class QtReportOutput;
class ReferenceCache;
class ReportEngine;
class SystemClock;
class Vars;
class WorkingCommands;
class WorkingDialogs;
class WorkingWindow;
class cmdselrecord;
class smart_grid;
class split_v;
struct TransferEnv;

// "Подготовка переводов" (frmPerev): the operator's working lists on the left, the current list's
// transfers on the right, under each the totals of the marked lists and of the current list. The
// cursors, their loads, the rules of the keys, menus and toolbar and the commands are the headless
// WorkingWindow and WorkingCommands; this lays out the grids and hands them the events.
class spr_per : public baseform {
    Q_OBJECT
public:
    // `functions`: the program's procedures, which the stored tariffs and rules call.
    spr_per(const UiContext &context, const FunctionRegistry *functions);
    ~spr_per() override;

    // Opens the window as its menu row does; false when it did not open (no control digit).
    static bool open(const UiContext &context, const FunctionRegistry *functions, int bar = 0,
                     const QString &popup = {});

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

    WorkingWindow &model() const { return *m_window; }
    WorkingCommands &commands() const { return *m_commands; }
    TransferEnv &env() const { return *m_env; }

    bool Load() override;
    bool Init(int lnNumPad, const QString &lcPopUp) override;
    void Destroy() override;
    void Activate() override;
    void RefreshForm() override;
    void RefreshToolBars() override;
    void ReLoad() override;
    bool AddNew() override;
    void Edit() override;
    bool Delete() override;
    void NewCopy() override;
    void PReport() override;
    void Imprt() override;
    NavCode First() override;
    NavCode Last() override;
    NavCode Next() override;
    NavCode Prior() override;
    bool KeyPress(QKeyEvent *event) override;

    void AddPer();
    void EditPer(int lMode = 0);
    void DelPer();
    // The marking modes of the lists grid, then the marked totals.
    void mark(int mode);

    // The shortcut menus of the two grids, built but not run; the caller owns them.
    QMenu *listsMenu();
    QMenu *transfersMenu();

    // The row colours: a marked list (current and other rows) and an incomplete transfer.
    static QColor markedCurrentColor();
    static QColor markedColor();
    static QColor incompleteColor();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildGrids();
    void runCommand(const QString &name, const WorkingCommand &command);
    void finish(const WorkingOutcome &outcome);
    void focusGrid(bool lists);
    // Reloads the pane when the lists grid's current row is another list than the one it shows.
    void followCurrentList();
    void showPane();
    void layOutTotals();
    QMenu *menuOf(const QList<WorkingMenuBar> &bars);

    std::unique_ptr<SystemClock> m_clock;
    std::unique_ptr<Vars> m_ownVars;
    std::unique_ptr<ReferenceCache> m_cache;
    std::unique_ptr<TransferEnv> m_env;
    std::unique_ptr<WorkingWindow> m_window;
    std::unique_ptr<WorkingDialogs> m_dialogs;
    std::unique_ptr<ReportEngine> m_engine;
    std::unique_ptr<QtReportOutput> m_reports;
    std::unique_ptr<WorkingCommands> m_commands;
    const FunctionRegistry *m_functions;
    double m_paneList = -1; // the list whose transfers the pane shows
    bool m_loaded = false;
};

} // namespace remit
