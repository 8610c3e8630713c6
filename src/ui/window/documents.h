#pragma once

#include "platform/xbase/value.h"
#include "ui/window/form_context.h"

#include <QObject>
#include <QPointer>
#include <QString>

namespace remit {

class DocumentRegistry;
class obj_docum;

// The holder of a document window: it opens the window its MainForm names (a window built on
// obj_docum), shows it again when asked, and closes it when the holder goes.
class documents : public QObject {
    Q_OBJECT
public:
    explicit documents(const UiContext &context, DocumentRegistry *registry, QObject *parent = nullptr);
    ~documents() override;

    // The object's name, as the registry counts copies by it: its class name unless set.
    QString Name = QStringLiteral("documents");
    QString MainForm;
    QPointer<obj_docum> Document;
    int IDObject = 0;
    int DK_ID = -1;
    bool ModeCreated = false;

    // Opens the window (or shows the open one again) with the copy number `lnNumber`. False when
    // there is no window to show: an empty MainForm, or one the program does not know.
    bool Show(int lnNumber = 0);
    // Closes the window when it agrees to close.
    void Destroy();
    // With the document's identifier, the holder shows that document.
    void Init(const QList<Value> &args);

    const UiContext &context() const { return m_context; }
    DocumentRegistry *registry() const { return m_registry; }

private:
    UiContext m_context;
    DocumentRegistry *m_registry;
};

// The holder the library "doc" holds; its window is not part of the program.
class mydoc1 : public documents {
    Q_OBJECT
public:
    mydoc1(const UiContext &context, DocumentRegistry *registry, QObject *parent = nullptr);
};

} // namespace remit
