#pragma once

#include "transfers/forms/list_window_form.h"
#include "transfers/window/working_commands.h"

#include <memory>

namespace remit {

class FunctionRegistry;
class WorkingCommands;
class WorkingDialogs;
class WorkingWindow;

// "Подготовка переводов" (frmPerev): the operator's working lists on the left, the current list's
// transfers on the right, under each the totals of the marked lists and of the current list, laid
// out as every list window of the transfers (ListWindowForm). The cursors, their loads, the rules
// of the keys, menus and toolbar and the commands are the headless WorkingWindow and
// WorkingCommands; this hands them the events.
class spr_per : public ListWindowForm {
    Q_OBJECT
public:
    // `functions`: the program's procedures, which the stored tariffs and rules call.
    spr_per(const UiContext &context, const FunctionRegistry *functions);
    ~spr_per() override;

    // Opens the window as its menu row does; false when it did not open (no control digit).
    static bool open(const UiContext &context, const FunctionRegistry *functions, int bar = 0,
                     const QString &popup = {});

    WorkingWindow &model() const { return *m_window; }
    WorkingCommands &commands() const { return *m_commands; }

    void RefreshToolBars() override;
    bool AddNew() override;
    void Edit() override;
    bool Delete() override;
    void NewCopy() override;
    void PReport() override;
    void Imprt() override;
    // "Оплатить": the marked lists paid as one batch through the payment dialog.
    bool Save() override;

    void AddPer();
    void EditPer(int lMode = 0);
    void DelPer();

    // The row colour of an incomplete transfer.
    static QColor incompleteColor();

protected:
    bool loadModel() override;
    ListCommand keyCommand(ListKey key) override;
    ListCommand doubleClick(ListGrid grid) override;
    QList<ListMenuBar> menuBars(ListGrid grid) override;
    ListOutcome run(const ListCommand &command) override;
    QVariant transferBackground(qint64 recno) const override;

private:
    std::unique_ptr<WorkingWindow> m_window;
    std::unique_ptr<WorkingDialogs> m_dialogs;
    std::unique_ptr<WorkingCommands> m_commands;
};

} // namespace remit
