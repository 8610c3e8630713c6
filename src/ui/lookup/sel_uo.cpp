/*
 * Lets the user pick a row of a lookup cursor in a modal grid and gives back its key. The
 * constructor opens a second view of the cursor, filters and positions it, and only then binds the
 * grid. On the way out QueryUnload() stores the key while the view is still open, and done()
 * clears it unless the dialog was accepted, then detaches the grid and closes the view. pick()
 * runs that whole sequence and reads the stored number.
 */
#include "ui/lookup/sel_uo.h"

#include "core/lookups/lookup_search.h"
#include "platform/xbase/session/data_session.h"
#include "ui/controls/buttons.h"
#include "ui/grid/smart_grid.h"
#include "ui/window/key_codes.h"
#include "ui/window/pictures.h"

#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace remit {

namespace {

const QString kView = QStringLiteral("_SelSprav");

// A value that is not numeric gives 0, which the constructor treats as no wanted key.
int keyOf(const Value &v)
{
    return v.isNumeric() ? int(roundHalfAway(v.number(), 0)) : 0;
}

} // namespace

sel_uo::sel_uo(const UiContext &context, aform *caller, const Value &key, const QString &title, const QString &cursor,
               const QString &filter)
    : edit_form(context, caller ? caller->widget() : nullptr), grdListUO(new smart_grid)
{
    setObjectName(QStringLiteral("frmSelUO"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    Icon = QStringLiteral("bitmaps\\catalog.ico");
    Vimg1->setPixmap(picture(Icon));
    grdListUO->setObjectName(QStringLiteral("grdListUO"));
    auto *layout = new QVBoxLayout(body());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(grdListUO);
    resize(560, 380);

    Init(caller);
    setCaption(title.isEmpty() ? QStringLiteral("Выбор учетного объекта") : title);

    // Without a session or an open cursor the window stays up with an empty grid, and there is no
    // row to pick.
    DataSession *s = session();
    if (!s || !s->find(cursor))
        return;
    SelectGuard keepSelected(*s);
    // The view's alias is fixed, so one still open under it is closed before the cursor is opened
    // again.
    s->close(kView);
    WorkArea &view = s->useAgain(cursor, kView, false);
    if (!filter.trimmed().isEmpty()) {
        view.setFilter(lookupFilter(filter, s, context.vars));
    }
    const int wanted = keyOf(key);
    const int keyField = view.fieldIndex(QStringLiteral("UO_ID"));
    // The locate runs only for a positive key and an existing UO_ID column, and a match leaves the
    // view on that row. Otherwise, as with key 0 or a key the filter hides, the view starts on its
    // first row.
    if (wanted <= 0 || keyField < 0
        || !view.locate([keyField, wanted](const WorkArea &a) { return keyOf(a.value(keyField)) == wanted; }))
        view.goTop();

    grdListUO->IsNeedSaveSize = false;
    grdListUO->Filtr_mode = 1;
    grdListUO->Outer_Filter = filter;
    // Cursors whose name begins with ListSch, in either case, also show the v08__15 column and get
    // a wider first one.
    if (cursor.startsWith(QStringLiteral("ListSch"), Qt::CaseInsensitive)) {
        grdListUO->addColumn(kView + QStringLiteral(".UO_KOD"), QStringLiteral("Номер счета"), 150);
        grdListUO->addColumn(kView + QStringLiteral(".v08__15"), QStringLiteral("МФО"), 90);
        grdListUO->addColumn(kView + QStringLiteral(".Name"), QStringLiteral("Наименование"), 260);
    } else {
        grdListUO->addColumn(kView + QStringLiteral(".UO_KOD"), QStringLiteral("Код"), 90);
        grdListUO->addColumn(kView + QStringLiteral(".Name"), QStringLiteral("Наименование"), 360);
    }
    grdListUO->Init();
    // The grid gets its source last, when its columns are defined and the view stands on the
    // wanted row.
    grdListUO->RecordSource_Assign(kView);
    grdListUO->Refresh();
    grdListUO->setFocus(Qt::OtherFocusReason);
}

// Covers a dialog destroyed without passing through done(); after done() the call does nothing.
sel_uo::~sel_uo()
{
    detach();
}

int sel_uo::pick(aform *caller, const Value &key, const QString &title, const QString &cursor, const QString &filter)
{
    const UiContext context = caller ? caller->context() : UiContext{};
    sel_uo dialog(context, caller, key, title, cursor, filter);
    // The view is closed by the time run() returns, so the answer comes from the stored number and
    // not from the row.
    dialog.run();
    return dialog.result();
}

// Gives 0 when there is no session, no view, no current row or no UO_ID column.
int sel_uo::currentKey() const
{
    DataSession *s = session();
    WorkArea *view = s ? s->find(kView) : nullptr;
    if (!view || view->eof())
        return 0;
    const int keyField = view->fieldIndex(QStringLiteral("UO_ID"));
    return keyField >= 0 ? keyOf(view->value(keyField)) : 0;
}

bool sel_uo::KeyPress(QKeyEvent *event)
{
    // On the grid this key only moves the focus to OK. Returning true here keeps it from the base
    // class.
    if (isKey(event, KL_OPEN) && focusWidget() == grdListUO) {
        cmdOK->setFocus(Qt::OtherFocusReason);
        return true;
    }
    return edit_form::KeyPress(event);
}

// The key has to be read at this point, because done() closes the view it comes from.
bool sel_uo::QueryUnload()
{
    m_result = currentKey();
    return true;
}

void sel_uo::done(int r)
{
    // A key stored earlier by QueryUnload() must not survive a cancelled dialog.
    if (r != QDialog::Accepted)
        m_result = 0;
    detach();
    edit_form::done(r);
}

void sel_uo::detach()
{
    if (m_detached)
        return;
    // The flag is set before the work, so a repeated call returns at once. The grid lets go of the
    // view before the view is closed, so it is not left bound to a closed cursor.
    m_detached = true;
    grdListUO->Destroy();
    grdListUO->RecordSource_Assign(QString());
    if (DataSession *s = session())
        s->close(kView);
}

} // namespace remit
