#pragma once

#include "ui/window/aform.h"
#include "ui/window/nav_codes.h"
#include "ui/window/resizable.h"

#include <QWidget>

#include <memory>

class QMdiArea;
class QMdiSubWindow;

namespace remit {

class export_to_excel;

class DataSession;
class WorkArea;
class main_toolbar;
class refresh_timer;

// The list window: a window of the workspace with its own data session, opened once from its menu
// row (the row stays disabled while it lives), listed in the "Окно" pad, keeping its place, size and
// colour in USER.INI, moving through its main cursor with a save check, and driving its toolbar.
//
// A concrete window fills Load (its cursors), Init (base Init, then ReLoad), Activate (SourceTable),
// RefreshToolBars, ReLoad, AddNew/Edit/Delete, its keys and Destroy, and opens with baseform::open.
class baseform : public QWidget, public aform {
    Q_OBJECT
public:
    explicit baseform(const UiContext &context, QWidget *parent = nullptr);
    ~baseform() override;

    // Opens `form` as a menu row does: the load step, Init with the row's bar number and popup
    // name, then the window shows in the workspace and is activated. When the load step or Init
    // refuses, the form is deleted (a refusing Init has run Destroy itself) and false is returned.
    static bool open(baseform *form, int lnNumPad = 0, const QString &lcPopUp = {});

    DataSession *session() const override { return m_session.get(); }
    // Closes every list window of the workspace without asking, as the program does when it quits.
    static void releaseAll(QMdiArea *workspace);

    // The workspace window that holds this one; null for a window shown on its own.
    QMdiSubWindow *subWindow() const;
    bool isSizable() const override { return m_sizable; }
    void setSizable(bool sizable);

    QString SourceTable;
    int NumPad = 0;
    QString MainMenu;
    int PadOfWindow = 0;
    bool lAllowEdits = true;
    bool lAllowNew = true;
    bool lAllowEd = false;
    bool lAllowDelete = false;
    bool lAllowSave = false;
    bool lAllowNewCopy = false;
    bool lAllowReload = true;
    bool lAllowImport = false;
    bool lAllowExport = false;
    bool lAllowFind = false;
    bool PrintEnabled = false;
    bool IsNeedActivate = true;
    bool ESC_Enabled = true;
    bool IsNeedEditMenu = true;
    int IndToolBar = 0;
    int SoliDar = -1;
    int UO_KOD = 0;
    bool Closable = true;
    // The cursor the window's data environment selects first; empty for none.
    QString InitialSelectedAlias;

    main_toolbar *ToolBar = nullptr; // the concrete list window creates it
    refresh_timer *RTimer;
    // Re-lays out the controls that no Qt layout places when the window's size changes.
    resizable Resizable1;

    // The load step: the session settings of a private session. False keeps the window from opening.
    virtual bool Load();
    virtual bool Init(int lnNumPad, const QString &lcPopUp);

    bool AddToMenu();
    void RemoveFromMenu();
    void RestoreWindowPos(const QString &tcEntry = {});
    void SaveWindowPos(const QString &tcEntry = {});
    virtual NavCode First();
    virtual NavCode Last();
    virtual NavCode Next();
    virtual NavCode Prior();
    virtual bool AddNew();
    virtual bool Delete();
    bool DataChanged() const { return !lAllowEdits; }
    // 6 (Yes), 7 (No) or 2 (cancel, or a Yes whose save failed).
    int AskToSave();
    bool IsNewAndEmpty() const { return !lAllowNew && lAllowEdits; }
    virtual bool Save() { return true; }
    void SetTime();
    void RefreshForm() override;
    void Resize();
    void Activate() override;
    void Deactivate() override;
    void Destroy() override;
    bool KeyPress(QKeyEvent *event) override;
    bool QueryUnload() override;
    // The main menu's "Закрыть форму": closes the window at once, without QueryUnload.
    void Release();
    // The close box and the toolbar's Close: closes when QueryUnload() agrees (asked once).
    void ReleaseForm() override;

    // Hooks the framework calls and concrete windows fill.
    virtual void RefreshToolBars() {}
    virtual void ReLoad() {}
    virtual void Edit() {}
    virtual void PReport() {}
    virtual void NewCopy() {}
    virtual void Exprt() {}
    virtual void Imprt() {}
    virtual void Undo() {}
    virtual void FindRec() {}

    // The window's spreadsheet export of its grid or cursor, made on first use; null without a
    // prompter to ask the user through. Nothing in the program calls it yet.
    export_to_excel *ToExcel();

    // The window's main cursor made current (SourceTable when set and open), else the session's
    // current one; null when there is none.
    WorkArea *mainArea() const;
    // The save check that runs before a move, a new record and a close: false when cancelled.
    bool saveCheck();
    bool isDestroyed() const { return m_destroyed; }

protected:
    QWidget *frame() const override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void changeEvent(QEvent *event) override;
    void closeWindow() override;

private:
    void watchActivation(QMdiSubWindow *sub);
    void setMenuRowEnabled(bool enabled);
    QSize frameExtra() const;

    std::unique_ptr<DataSession> m_session;
    std::unique_ptr<export_to_excel> m_toExcel;
    bool m_sizable = true;
    bool m_destroyed = false;
    bool m_releasing = false;
    bool m_active = false;
    bool m_resizerReady = false;
};

} // namespace remit
