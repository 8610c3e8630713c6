#pragma once

#include <QObject>
#include <QPointer>

class QKeyEvent;
class QWidget;

namespace remit {

// Adapts the report preview window: once a preview is assigned it follows the showing of that
// window's toolbar, refreshes the toolbar and gives it the window's caption. Every key keeps its
// usual meaning in the preview.
class ExtensionHandler : public QObject {
    Q_OBJECT
public:
    explicit ExtensionHandler(QObject *parent = nullptr) : QObject(parent) {}

    QWidget *previewform() const { return m_previewform; }
    // Sets the preview window; an empty one leaves the handler unattached.
    void PreviewForm_Assign(QWidget *previewform);
    void STB_Handler();
    void AddBarsToMenu() {}
    void SHOW() {}
    void PAINT() {}
    bool HandledKeyPress(QKeyEvent *) { return false; }
    bool RELEASE() { return true; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_previewform;
    QPointer<QWidget> m_toolbar;
};

} // namespace remit
