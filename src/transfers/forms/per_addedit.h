#pragma once

#include "ui/window/edit_form.h"

class QGroupBox;
class QGridLayout;

namespace remit {

class DialogView;
class TransferDialogModel;
class new_pageframe;
struct TransferEnv;

// The transfer dialog (frmEditNewPer) over its model: the list and transfer frames with the fees,
// the look-ups and flags, the recipient frame with its two pages shown without tabs, the message
// and the note. The model holds every rule; this lays the widgets out and shows the page in front.
class per_addedit : public edit_form {
    Q_OBJECT
public:
    per_addedit(const UiContext &context, aform *caller, TransferDialogModel &model);

    // Opens the dialog modally over `caller` on the context of `env` in `mode`; true after OK.
    static bool edit(const UiContext &context, aform *caller, TransferEnv &env, const QString &mode);

    DialogView *view() const { return m_view; }
    new_pageframe *Frames() const { return m_frames; }

protected:
    bool QueryUnload() override;

private:
    QWidget *commonArea();
    QWidget *recipientPage(int page);
    void addressBlock(QGridLayout *grid, int row, const QString &page);

    TransferDialogModel &m_model;
    DialogView *m_view;
    new_pageframe *m_frames;
};

} // namespace remit
