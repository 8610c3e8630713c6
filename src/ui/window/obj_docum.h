#pragma once

#include "platform/xbase/value.h"
#include "ui/window/baseform.h"

#include <QDate>

namespace remit {

class DocumentRegistry;

// The document window a holder opens: a list window with its own data session, "catalog.ico" as
// its icon, keeping a copy of the working period (the public mdatain and mdataout) that it writes
// back when it closes. Copies after the first carry their number in caption and name, so each keeps
// a grid layout of its own.
class obj_docum : public baseform {
    Q_OBJECT
public:
    explicit obj_docum(const UiContext &context, QWidget *parent = nullptr);

    int IDObject = 0;
    bool UpdateDate = true;
    int DK_ID = -1;
    int STR_ID = -1;
    QDate DateStart;
    QDate DateEnd;
    // The registry whose row IDObject is; null for a window opened on its own.
    DocumentRegistry *registry = nullptr;

    // Opens the window as a holder does: the load step, then Init with these arguments, then the
    // workspace shows it. False (and the window deleted) when it refuses.
    static bool open(obj_docum *form, int lnIDObject, int lnNumber, int lnumpad, const QString &lpopup,
                     const Value &lnDK_ID, const Value &lnSTR_ID);

    bool Load() override;
    bool Init(int lnNumPad, const QString &lcPopUp) override;
    void Destroy() override;

private:
    int m_number = 0;
};

} // namespace remit
