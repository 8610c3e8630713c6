#pragma once

#include "transfers/forms/list_window_form.h"

#include <memory>

namespace remit {

class ConfirmedCommands;
class ConfirmedDialogs;
class ConfirmedWindow;
class FunctionRegistry;

// "Подтвержденные переводы" (frmPack): the confirmed and annulled lists of a period asked before
// the window opens, the current list's transfers beside them, laid out as every list window of the
// transfers (ListWindowForm). It only views, prints, annuls and copies; the cursors, the rules of
// its keys, menus and toolbar and its commands are the headless ConfirmedWindow and
// ConfirmedCommands.
class spr_pack : public ListWindowForm {
    Q_OBJECT
public:
    // `functions`: the program's procedures, which the stored tariffs and rules call.
    spr_pack(const UiContext &context, const FunctionRegistry *functions);
    ~spr_pack() override;

    // Opens the window as its menu row does; false when it did not open (the period cancelled).
    static bool open(const UiContext &context, const FunctionRegistry *functions, int bar = 0,
                     const QString &popup = {});

    ConfirmedWindow &model() const { return *m_window; }
    ConfirmedCommands &commands() const { return *m_commands; }

    bool Init(int lnNumPad, const QString &lcPopUp) override;
    void Destroy() override;
    void RefreshToolBars() override;
    bool AddNew() override;
    void Edit() override;
    bool Delete() override;
    void NewCopy() override;
    void PReport() override;

    void EditPer(int lMode = 0);

protected:
    bool loadModel() override;
    ListCommand keyCommand(ListKey key) override;
    ListCommand doubleClick(ListGrid grid) override;
    QList<ListMenuBar> menuBars(ListGrid grid) override;
    ListOutcome run(const ListCommand &command) override;

private:
    std::unique_ptr<ConfirmedWindow> m_window;
    std::unique_ptr<ConfirmedDialogs> m_dialogs;
    std::unique_ptr<ConfirmedCommands> m_commands;
};

} // namespace remit
