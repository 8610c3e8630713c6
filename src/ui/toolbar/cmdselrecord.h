#pragma once

#include <QString>
#include <QWidget>

#include <array>

namespace remit {

class baseform;
class cmdformtoolbar;
class select_records;

// The marking strip: four picture buttons that mark or unmark the current row, mark all, unmark all
// and invert all, through the window's record marker on the cursor and field it names.
class cmdselrecord : public QWidget {
    Q_OBJECT
public:
    explicit cmdselrecord(baseform *form, QWidget *parent = nullptr);

    select_records *ClasSelLib = nullptr; // the window's SRec
    QString CursorForSel;
    QString FieldSel;

    enum Button { cmdSel, cmdSelAll, cmdUnSelAll, cmdRevAll };
    cmdformtoolbar *button(Button b) const { return m_buttons[b]; }
    // Enables the four buttons exactly while the marker, the field and an open cursor not at its
    // end are there.
    virtual void Refresh();

private:
    baseform *m_form;
    std::array<cmdformtoolbar *, 4> m_buttons{};
};

} // namespace remit
