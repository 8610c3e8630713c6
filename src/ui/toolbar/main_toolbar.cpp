/*
 * Turns toolbar clicks into calls on the window and keeps the buttons enabled to match its state.
 * The constructor makes the buttons from the shared specification table and ties each to clicked()
 * through its id. Refresh() gathers the window's permission flags and the position of its main
 * cursor, and toolbarEnabled() decides from these which buttons are on. The button array, the
 * table's ids and that result share the ToolButton numbering.
 */
#include "ui/toolbar/main_toolbar.h"

#include "platform/xbase/session/data_session.h"
#include "ui/controls/buttons.h"
#include "ui/toolbar/list_navigation.h"
#include "ui/window/anchoring.h"
#include "ui/window/baseform.h"

#include <QHBoxLayout>

namespace remit {

main_toolbar::main_toolbar(baseform *form, QWidget *parent) : QWidget(parent ? parent : form), m_form(form)
{
    setObjectName(QStringLiteral("ToolBar"));
    declareAnchoring(this);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    // Buttons appear in table order but are stored by id. The table has to cover every id, since
    // Refresh() goes through all slots without a null test.
    for (const ToolButtonSpec &button : toolButtonSpecs()) {
        auto *b = new cmdformtoolbar(this);
        b->setObjectName(button.name);
        b->setPicture(button.picture);
        b->setToolTip(button.toolTip);
        b->setStatusTip(button.statusText);
        layout->addWidget(b);
        m_buttons[button.id] = b;
        // The handler takes a copy of the id, as the loop variable is gone by the time of a click.
        const ToolButton id = button.id;
        connect(b, &QPushButton::clicked, this, [this, id] { clicked(id); });
    }
    layout->addStretch(1);
    // A right click on Reload sets the window's refresh interval.
    m_buttons[cmdReLoad]->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_buttons[cmdReLoad], &QWidget::customContextMenuRequested, this, [this] { m_form->SetTime(); });
}

// The four moves refresh the toolbar afterwards, because the new position decides which moves are
// still possible. The other commands do not refresh it from here.
void main_toolbar::clicked(ToolButton id)
{
    switch (id) {
    case cmdNew: m_form->AddNew(); break;
    case cmdNewCopy: m_form->NewCopy(); break;
    case cmdReLoad: m_form->ReLoad(); break;
    case CmdPrint: m_form->PReport(); break;
    case cmdFirst:
        m_form->First();
        Refresh();
        break;
    case cmdExport: m_form->Exprt(); break;
    case cmdEdit: m_form->Edit(); break;
    case cmdClose:
        // Closing asks the window's QueryUnload, once.
        m_form->ReleaseForm();
        // Nothing may follow the release here, since the window and this toolbar with it may be
        // going away.
        break;
    case cmdSave: m_form->Save(); break;
    case cmdImport: m_form->Imprt(); break;
    case cmdPrior:
        m_form->Prior();
        Refresh();
        break;
    case cmdNext:
        m_form->Next();
        Refresh();
        break;
    case cmdLast:
        m_form->Last();
        Refresh();
        break;
    case cmdDel: m_form->Delete(); break;
    // The count is not a button; its case does nothing.
    case ToolButtonCount: break;
    }
}

void main_toolbar::Refresh(const QString &)
{
    DataSession *session = m_form->session();
    WorkArea *main = nullptr;
    // With no source table named, or one that is not open, main stays null and cursorPlace()
    // reports no usable position.
    if (session && !m_form->SourceTable.isEmpty() && session->isUsed(m_form->SourceTable)) {
        session->select(m_form->SourceTable);
        main = session->find(m_form->SourceTable);
    }
    // The flags are copied into a plain struct, so the enabling rules need no window.
    ToolbarFlags flags;
    flags.lAllowNew = m_form->lAllowNew;
    flags.lAllowNewCopy = m_form->lAllowNewCopy;
    flags.lAllowReload = m_form->lAllowReload;
    flags.PrintEnabled = m_form->PrintEnabled;
    flags.lAllowExport = m_form->lAllowExport;
    flags.lAllowEd = m_form->lAllowEd;
    flags.Closable = m_form->Closable;
    flags.lAllowSave = m_form->lAllowSave;
    flags.lAllowImport = m_form->lAllowImport;
    flags.lAllowDelete = m_form->lAllowDelete;
    // The selected area is read after the select() above, so it is the main cursor whenever that
    // one is open.
    const ToolbarEnabled on = toolbarEnabled(flags, cursorPlace(main, session ? session->selected() : nullptr));
    for (int i = 0; i < ToolButtonCount; ++i)
        m_buttons[i]->setEnabled(on[i]);
}

} // namespace remit
