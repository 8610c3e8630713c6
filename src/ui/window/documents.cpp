/*
 * Ties one holder to at most one open window, which the registry builds from the MainForm name.
 * Document is a QPointer, so it turns null by itself when the window is deleted elsewhere, and the
 * next Show then builds a new one.
 */
#include "ui/window/documents.h"

#include "ui/window/document_registry.h"
#include "ui/window/obj_docum.h"

#include <QMdiSubWindow>

namespace remit {

documents::documents(const UiContext &context, DocumentRegistry *registry, QObject *parent)
    : QObject(parent), m_context(context), m_registry(registry)
{}

documents::~documents()
{
    Destroy();
    // A window that refused to close outlives its holder and no longer has a row to empty.
    if (Document)
        Document->registry = nullptr;
}

void documents::Init(const QList<Value> &args)
{
    // Only a single numeric argument counts; otherwise DK_ID keeps its -1.
    if (args.size() == 1 && args.first().isNumeric())
        DK_ID = int(args.first().number());
}

bool documents::Show(int lnNumber)
{
    if (MainForm.isEmpty())
        return false;
    if (Document) {
        // Inside an MDI area the frame around the window is what has to be raised and activated.
        QWidget *outer = Document->subWindow() ? static_cast<QWidget *>(Document->subWindow()) : Document.data();
        outer->show();
        outer->raise();
        outer->activateWindow();
        return true;
    }
    obj_docum *window = m_registry ? m_registry->makeWindow(MainForm) : nullptr;
    if (!window)
        return false;
    window->registry = m_registry;
    Document = window;
    if (!obj_docum::open(window, IDObject, lnNumber, -1, QString(), Value(DK_ID), Value(-1))) {
        Document = nullptr;
        return false;
    }
    return true;
}

void documents::Destroy()
{
    if (!Document)
        return;
    obj_docum *window = Document;
    if (window->QueryUnload()) {
        // Cleared before the release, because the destructor takes a Document that is still set
        // for a window that refused to close.
        Document = nullptr;
        window->Release();
    }
}

mydoc1::mydoc1(const UiContext &context, DocumentRegistry *registry, QObject *parent)
    : documents(context, registry, parent)
{
    Name = QStringLiteral("mydoc1");
    MainForm = QStringLiteral("frmDocument1");
}

} // namespace remit
