#pragma once

#include "ui/window/form_context.h"

#include <QColor>
#include <QDateTime>
#include <QPoint>
#include <QRect>
#include <QString>

class QKeyEvent;
class QMenu;
class QWidget;

namespace remit {

class DataSession;

// The root of every window and dialog, mixed into the Qt class each of them is (a workspace window,
// a modal dialog). It gives the window its background menu (date and time, colour, centring,
// standard size), hands the application's yield switch over while the window is active, works out
// the twips per pixel, and receives the keys of its controls first while its key preview is on.
class aform {
public:
    aform(QWidget *self, const UiContext &context);
    virtual ~aform();
    aform(const aform &) = delete;
    aform &operator=(const aform &) = delete;

    QWidget *widget() const { return m_self; }
    const UiContext &context() const { return m_context; }
    // The data session the window works in.
    virtual DataSession *session() const = 0;

    QString Caption() const;
    void setCaption(const QString &caption);
    QColor BackColor() const;
    void setBackColor(const QColor &color);
    bool KeyPreview() const { return m_keyPreview; }
    void setKeyPreview(bool on) { m_keyPreview = on; }
    // The window's place on the screen (a workspace window's frame, a dialog itself).
    QRect globalGeometry() const;
    // Whether the user may size the window with its border.
    virtual bool isSizable() const { return true; }

    QString Icon = QStringLiteral("bitmaps\\catalog.ico");
    bool AutoYield = true;
    bool Old_AutoYield = false;
    int StWidth = -1;
    int StHeight = -1;
    int MinWidth = -1;
    int MinHeight = -1;
    int nTwipX = 0;
    int nTwipY = 0;
    int fmesto = 0;
    bool ThisGridAutoFind = true;
    int HelpContextID = 0;

    // Closes the window when QueryUnload() agrees.
    virtual void ReleaseForm();
    void ShowDate();
    void ChangeColor();
    // Re-reads every bound control of the window.
    virtual void RefreshForm();
    void ChangeSize();
    virtual void Activate();
    virtual void Destroy();
    virtual void Deactivate();
    // The background menu, run at `globalPos`.
    void RightClick(const QPoint &globalPos);
    // The same menu, built but not run; the caller owns it.
    QMenu *backgroundMenu();
    virtual bool QueryUnload() { return true; }
    // The window's key handler: true when it handled the key and it goes no further.
    virtual bool KeyPress(QKeyEvent *event);

    // The text ShowDate shows for a moment.
    static QString dateText(const QDateTime &now);

protected:
    // The steps of the base initialisation: yield switch, help topic, twips per pixel.
    void initForm();
    // The widget whose geometry is the window's place (a workspace window's frame, a dialog itself).
    virtual QWidget *frame() const { return m_self; }
    // Closes the window without asking.
    virtual void closeWindow();
    // Moves the window into the middle of the main window.
    virtual void centre();

private:
    QWidget *m_self;
    UiContext m_context;
    bool m_keyPreview = true;
};

} // namespace remit
