#pragma once

#include "core/lookups/lookup_search.h"
#include "platform/xbase/value.h"
#include "ui/controls/txtbase.h"

#include <QFrame>

#include <functional>

class QLabel;
class QPushButton;

namespace remit {

class DataSession;
class WorkArea;
class aform;
class in_uo;

// The box of a lookup field: a text box whose entry, leaving, double click and F2 belong to its field.
class uo_textbox : public txtbase {
    Q_OBJECT
public:
    explicit uo_textbox(in_uo *field, QWidget *parent = nullptr);

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    in_uo *m_field;
};

// The lookup field: the operator types a code or some letters of a name into one box and the row of a
// lookup cursor found so far shows under it; F2, a double click or the book button open the
// selector over the same cursor. The field keeps the chosen row's key in UO_ID (0: none) and the
// window's hooks GetUO and UpdateData move it into the window's variables.
//
// At its first entry the field copies the rows of the window's cursor (CursorUO) into a cursor of
// its own, in key order, so two fields over one cursor search and filter independently. The copy is
// released when the window closes.
class in_uo : public QFrame {
    Q_OBJECT
public:
    explicit in_uo(QWidget *parent = nullptr);
    ~in_uo() override;

    int UO_ID = 0;
    QString CursorUO = QStringLiteral("CursorUO");
    QString UO_ID_TABLE;
    QString UO_ID_FIELD;
    int OldValue = 0;
    QString CursorOrg;
    bool IsFirstGotFocus = true;
    int Lock_Pos = 0;
    int Lock_Size = 0;
    QString FIELD_DIGITAL = QStringLiteral("UO_KOD");
    QString FIELD_STRING = QStringLiteral("UO_NAME");
    bool IsNeedCloseCursor = true;
    QString FIELD_KEY = QStringLiteral("UO_ID");
    QString Tabl_Name;
    QString CaptionSel = QStringLiteral("Выбор из справочника");
    bool IsClearValue = true;
    QString Filter_Str;
    bool IsFind = false;

    txtbase *txtName;
    QPushButton *cmdSelUO;
    QLabel *lblF2S;
    uo_textbox *txtUO;
    QLabel *lblName;

    // The label's text; an empty caption keeps the label's own text.
    QString Caption() const;
    void setCaption(const QString &caption);
    // Enables or disables the field, its box and its button alike.
    void Enabled_Assign(bool enabled);

    // The window's hooks. GetUO leaves the cursor CursorUO open, current and on its first row;
    // UpdateData stores the key and the current row in the window's variables (it may run twice).
    std::function<void(in_uo &)> GetUO;
    std::function<void(in_uo &)> UpdateData;

    // Searches the box's text and shows the result.
    void ViewUO();
    // The selector over Tabl_Name, as F2, the double click and the button open it.
    void openSelector();

    // --- for the hooks
    // The field's rows (its copy, or the cursor GetUO provided); null before the first entry.
    WorkArea *rows() const;
    // The field's rows stand on a row.
    bool hasRow() const;
    // A column of the current row; null when there is none.
    Value rowValue(const QString &field) const;
    // The key of the current row, 0 when there is none.
    int rowKey() const;
    // The common UpdateData: with UO_ID 0 the key variable becomes 0 and the name variable empty;
    // on the row of UO_ID they take its key and trimmed name. A key that is not among the rows (a
    // row the window holds but the lookup cursor lacks) is kept, and so is the name beside it.
    // The window is refreshed after.
    void storeKeyAndName(const QString &keyVariable, const QString &nameVariable);

    // The window that holds the field, and its data session.
    aform *form() const;
    DataSession *session() const;

protected:
    virtual LookupRule rule() const { return LookupRule::CodeOrName; }
    void hideEvent(QHideEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    friend class uo_textbox;
    void boxEntered(Qt::FocusReason reason);
    void boxLeft(Qt::FocusReason reason);
    void boxEdited();
    // At the first entry: a copy of the window's cursor, else what GetUO provides. Afresh: a new
    // copy of CursorOrg, else GetUO again.
    void takeRows(bool afresh = false);
    void retakeRows();
    void copyRows(WorkArea &source);
    void applyFilter();
    void releaseRows();
    // Puts the rows on `key` in key order; false (and the first row) when it is not among them.
    bool positionOn(int key);
    int readKey(const QString &tableHint) const;
    void showNameLine(bool shown);
    void callUpdateData();
    void layOut();

    DataSession *m_session = nullptr; // where the rows were taken
    bool m_ownsCopy = false;
    bool m_nameLineShown = false;
    bool m_inside = false; // entered and not left since
};

} // namespace remit
