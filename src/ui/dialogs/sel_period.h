#pragma once

#include "platform/xbase/value.h"
#include "ui/window/formdialiog.h"

#include <functional>

class QFormLayout;
class QPushButton;

namespace remit {

class basecheckbox;
class txtbase;

// The period dialog: the working period, the public dates mdatain and mdataout, edited in two
// date boxes bound to them. Its title is the caller's WinTitle when that is a visible text
// variable. OK stores the boxes and answers true; nothing is compared or checked, the callers do
// that. Cancel answers false and puts back what the dialog's variables held when it opened.
class sel_period : public formdialiog {
    Q_OBJECT
public:
    explicit sel_period(const UiContext &context, QWidget *parent = nullptr);

    txtbase *txtDataIn;
    txtbase *txtDataOut;

    // Shows the variables and the title. The dialog neither joins the caller's session nor sits
    // over the caller: it stands in the middle of the main window.
    bool Init(aform *loForm = nullptr) override;
    void done(int result) override;

protected:
    QFormLayout *rows() const { return m_rows; }
    // The variables the dialog edits, remembered at Init for Cancel.
    virtual QStringList editedVariables() const;

private:
    QFormLayout *m_rows;
    QList<std::pair<QString, Value>> m_opened;
};

// The period and a folder, the caller's prName_File; "..." picks the folder.
class sel_perioddir : public sel_period {
    Q_OBJECT
public:
    explicit sel_perioddir(const UiContext &context, QWidget *parent = nullptr);

    txtbase *txtNameFile;
    QPushButton *cmdGetFile;

    // The folder picker: the title and the starting folder in, the chosen folder out (empty when
    // cancelled). The system's folder dialog unless a test puts its own.
    using FolderPicker = std::function<QString(QWidget *parent, const QString &title, const QString &start)>;
    FolderPicker pickFolder;
    void cmdGetFileClick();

    // The folder part of a folder-and-file text (up to its last separator) and the rest.
    static QString folderPart(const QString &text);
    static QString namePart(const QString &text);

protected:
    QStringList editedVariables() const override;
};

// The period, a folder and the "дискета" box (the caller's pchkDisk), shown only when the caller's
// mOnlyDir is "Y"; OK sets mOnlyDir to "Y" for a ticked box, else "N".
class sel_periodshm : public sel_perioddir {
    Q_OBJECT
public:
    explicit sel_periodshm(const UiContext &context, QWidget *parent = nullptr);

    basecheckbox *chkDisk;

    bool Init(aform *loForm = nullptr) override;
    bool QueryUnload() override;

protected:
    QStringList editedVariables() const override;
};

} // namespace remit
