/*
 * Shows a list of items that can be marked. The marks live in m_model, and the widget's rows only
 * display them: Init() loads the model from a cursor and builds the rows from it, and later
 * changes go to the model first, after which showMarks() brings the rows up to date. Row i of the
 * widget must stay item i of the model, so a move has to be made on both sides. m_syncing is set
 * while the code itself rebuilds or moves rows.
 */
#include "ui/controls/listboxcheck.h"

#include "platform/xbase/eval/expression.h"
#include "platform/xbase/session/data_session.h"
#include "ui/window/aform.h"
#include "ui/window/key_codes.h"
#include "ui/window/key_preview.h"
#include "ui/window/pictures.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenu>

namespace remit {

namespace {

QString pictureName(ListBoxCheckModel::Picture picture)
{
    switch (picture) {
    case ListBoxCheckModel::Picture::Box: return QStringLiteral("bitmaps\\box.bmp");
    case ListBoxCheckModel::Picture::CheckBox: return QStringLiteral("bitmaps\\checkbx.bmp");
    case ListBoxCheckModel::Picture::BoxZ: return QStringLiteral("bitmaps\\BoxZ.bmp");
    }
    return {};
}

// Turns the result of the FieldReadOnly expression into yes or no whatever its type: null is no, a
// number counts when it is not 0, a logical as it is, and the rest when not empty.
bool nonZero(const Value &v)
{
    if (v.isNull())
        return false;
    if (v.isNumeric())
        return v.number() != 0;
    if (v.type() == Value::Type::Logical)
        return v.logical();
    return !v.isEmpty();
}

} // namespace

listboxcheck::listboxcheck(QWidget *parent) : vlst(parent)
{
    setMouseTracking(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Both mouse signals stay connected and the flag is tested at each click, so click_or_dblclick
    // can be changed at any time.
    connect(this, &QListWidget::itemClicked, this, [this] {
        if (!click_or_dblclick)
            toggleCurrent();
    });
    connect(this, &QListWidget::itemDoubleClicked, this, [this] {
        if (click_or_dblclick)
            toggleCurrent();
    });
    // Items moved with the mover bar take their marks along.
    connect(QListWidget::model(), &QAbstractItemModel::rowsMoved, this,
            [this](const QModelIndex &, int start, int, const QModelIndex &, int row) {
                if (m_syncing)
                    return;
                // Qt names the target as the row the item is put before, counted while the item is
                // still in its old place, so a downward move is one less. Row 1 dropped before row
                // 4 ends at 3, and the model is told position 2 (counted from 1) and a shift of 2.
                const int to = row > start ? row - 1 : row;
                m_model.OnMoveItem(0, 0, start + 1, to - start);
            });
}

// Rebuilds the list from scratch, so earlier items go even when nothing can be loaded. That is the
// case without a session, a cursor named by SrcAlias or a SrcField, and also when the cursor
// stands at its end on entry.
void listboxcheck::Init()
{
    m_model.clear();
    m_syncing = true;
    clear();
    m_syncing = false;
    aform *form = KeyPreviewFilter::formOf(this);
    DataSession *session = form ? form->session() : nullptr;
    WorkArea *area = session && !SrcAlias.isEmpty() ? session->find(SrcAlias) : nullptr;
    if (area && !SrcField.isEmpty() && !area->eof()) {
        SelectGuard keepSelected(*session);
        // The loop below leaves the cursor at its end; the saved state brings it back to its row,
        // which other controls of the window may be showing.
        const WorkArea::State saved = area->saveState();
        EvalContext eval(session, form->context().vars);
        // The expressions are evaluated against this cursor, whichever one is selected.
        eval.area = area;
        QList<ListBoxCheckModel::Item> items;
        for (area->goTop(); !area->eof(); area->skip(1)) {
            ListBoxCheckModel::Item item;
            item.text = evaluateExpression(SrcField, eval).text();
            if (!KeyF.isEmpty())
                item.key = evaluateExpression(KeyF, eval);
            // The test for an empty name comes first, so without FieldReadOnly nothing is
            // evaluated and the items can be changed.
            item.readOnly = !FieldReadOnly.isEmpty() && nonZero(evaluateExpression(FieldReadOnly, eval));
            items << item;
        }
        area->restoreState(saved);
        m_model.load(items);
    }
    m_syncing = true;
    for (int i = 0; i < m_model.NumLstItm(); ++i) {
        // Passing the list as parent appends the item and makes the list its owner.
        auto *item = new QListWidgetItem(m_model.text(i), this);
        item->setToolTip(m_model.text(i));
    }
    m_syncing = false;
    showMarks();
}

void listboxcheck::showMarks()
{
    // The loop ends at the shorter of the two, so neither the rows nor the model are read past
    // their end.
    for (int i = 0; i < count() && i < m_model.NumLstItm(); ++i) {
        QListWidgetItem *it = item(i);
        // The text is taken from the model again along with the picture, so the rows follow the
        // model's order after a move.
        it->setText(m_model.text(i));
        it->setIcon(pictureIcon(pictureName(m_model.picture(i))));
    }
}

void listboxcheck::SelAll()
{
    m_model.SelAll();
    showMarks();
}

void listboxcheck::ResAll()
{
    m_model.ResAll();
    showMarks();
}

void listboxcheck::ReversAll()
{
    m_model.ReversAll();
    showMarks();
}

void listboxcheck::SetItem(const Value &key)
{
    m_model.SetItem(key);
    showMarks();
}

void listboxcheck::OnMoveItem(int nSource, int nShift, int nCurrentIndex, int nMoveBy)
{
    // The model goes first and may refuse the move; the rows then stay where they are and both
    // sides still agree.
    if (!m_model.OnMoveItem(nSource, nShift, nCurrentIndex, nMoveBy))
        return;
    // Keep the shown items in the order of the marks.
    m_syncing = true;
    // Positions count from 1 here and from 0 in the widget: nCurrentIndex 2 with nMoveBy 2 takes
    // out row 1 and puts it back as row 3.
    const int from = nCurrentIndex - 1;
    QListWidgetItem *moved = takeItem(from);
    // takeItem() gave up the list's ownership and insertItem() returns it. The row is counted with
    // the item already out, so a downward move needs no correction, unlike in the rowsMoved
    // handler.
    insertItem(from + nMoveBy, moved);
    setCurrentRow(from + nMoveBy);
    m_syncing = false;
    showMarks();
}

void listboxcheck::toggleCurrent()
{
    if (m_model.toggle(currentRow()))
        showMarks();
}

void listboxcheck::keyPressEvent(QKeyEvent *event)
{
    const int row = currentRow();
    // KL_NEW toggles like KL_SEL and then steps one row down, stopping at the last row, so
    // repeated presses work through a run of items. Without a current row both keys do nothing,
    // yet they are still kept from the base class.
    if (isKey(event, KL_SEL) || isKey(event, KL_NEW)) {
        if (row >= 0 && row < m_model.NumLstItm()) {
            toggleCurrent();
            if (isKey(event, KL_NEW) && row + 1 < count())
                setCurrentRow(row + 1);
        }
        event->accept();
        return;
    }
    if (isKey(event, KL_SELALL)) {
        SelAll();
        event->accept();
        return;
    }
    if (isKey(event, KL_SELUN)) {
        ResAll();
        event->accept();
        return;
    }
    if (isKey(event, KL_SELREV)) {
        ReversAll();
        event->accept();
        return;
    }
    if (isKey(event, KL_OPEN)) {
        // Keys typed ahead go; the focus moves on.
        QCoreApplication::removePostedEvents(this, QEvent::KeyPress);
        focusNextChild();
        event->accept();
        return;
    }
    vlst::keyPressEvent(event);
}

QMenu *listboxcheck::shortcutMenu()
{
    // Built anew for each call with the list as parent; the caller deletes it when done, or it
    // stays until the list goes.
    auto *menu = new QMenu(this);
    QAction *all = menu->addAction(pictureIcon(QStringLiteral("Bitmaps\\Clip2.bmp")), QStringLiteral("Выделить все"),
                                   [this] { SelAll(); });
    all->setStatusTip(QStringLiteral("Выбрать все элементы списка"));
    QAction *none = menu->addAction(pictureIcon(QStringLiteral("Bitmaps\\Clip3.bmp")),
                                    QStringLiteral("Снять выделение"), [this] { ResAll(); });
    none->setStatusTip(QStringLiteral("Снять выделение со всех элементов списка"));
    QAction *invert = menu->addAction(pictureIcon(QStringLiteral("Bitmaps\\Clip4.bmp")),
                                      QStringLiteral("Обратить выделение"), [this] { ReversAll(); });
    invert->setStatusTip(QStringLiteral("Обратить выделение всех элементов списка"));
    return menu;
}

void listboxcheck::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = shortcutMenu();
    // exec() returns only after the menu has closed, so it can be deleted right away.
    menu->exec(event->globalPos());
    delete menu;
}

} // namespace remit
