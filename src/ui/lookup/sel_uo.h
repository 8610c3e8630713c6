#pragma once

#include "platform/xbase/value.h"
#include "ui/window/edit_form.h"

namespace remit {

class smart_grid;

// The selector of the lookup fields (frmSelUO): a read-only grid over a second view `_SelSprav` of
// a lookup cursor of the caller's data session, limited by a filter. OK hands back the key (UO_ID)
// of the current row, Cancel 0.
class sel_uo : public edit_form {
    Q_OBJECT
public:
    // `key`: the row to stand on (a non-number counts as 0); an empty title gives the default one.
    sel_uo(const UiContext &context, aform *caller, const Value &key, const QString &title, const QString &cursor,
           const QString &filter = {});
    ~sel_uo() override;

    // Opens the selector modally over `caller` and returns the picked key, 0 for none.
    static int pick(aform *caller, const Value &key, const QString &title, const QString &cursor,
                    const QString &filter = {});

    smart_grid *grdListUO;
    // The key OK handed back; 0 until then.
    int result() const { return m_result; }

    bool KeyPress(QKeyEvent *event) override;
    bool QueryUnload() override;
    void done(int r) override;

protected:
    bool hasCloseBox() const override { return false; }

private:
    int currentKey() const;
    void detach();

    int m_result = 0;
    bool m_detached = false;
};

} // namespace remit
