/*
 * Runs the box in which the user types a text to find or filter by in a grid. Init binds the box
 * to a grid and a column and starts the first pass; from then on an edit of Text1 goes through
 * InteractiveChange to Find or Filtr, which hand the text to the grid. FindText sends its keys and
 * its loss of focus back to the box, so that both can end in Exit, which hides the box and gives
 * the focus back to the grid. Showing the box switches the window's key preview off and hiding it
 * switches the preview on again.
 */
#include "ui/grid/grid_find_box.h"

#include "ui/grid/grid_pictures.h"
#include "ui/grid/rules/grid_column.h"
#include "ui/grid/smart_grid.h"
#include "ui/window/aform.h"
#include "ui/window/key_codes.h"
#include "ui/window/key_preview.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>

namespace remit {

namespace {

const QString kName = QStringLiteral("Ctl_FF");
constexpr int kMaxLength = 20;

// The box's text box: its keys and its leaving go to the box.
class FindText : public vtxt {
public:
    FindText(viewfiltrfind &box, QWidget *parent) : vtxt(parent), m_box(box) {}

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // KeyPress returns true for a key it has used up or ignores; what it returns false for
        // goes on to the line edit and changes the text.
        if (!m_box.KeyPress(event))
            vtxt::keyPressEvent(event);
    }
    void focusInEvent(QFocusEvent *event) override
    {
        vtxt::focusInEvent(event);
        if (aform *form = KeyPreviewFilter::formOf(this))
            form->setKeyPreview(false);
        // Behind the first character in find mode or after one character; at the end otherwise.
        // A date's text counts its typed digits, not the points and blanks of its mask.
        QString typed = displayText();
        if (!inputMask().isEmpty())
            typed.remove(u' ').remove(u'.');
        // In a date box holding the single digit 1 the display is "1 .  .    ", which shrinks to
        // "1" here, so the cursor goes behind that digit and the next key continues the date.
        if (!typed.isEmpty() && (m_box.Mode == 1 || typed.size() == 1))
            setCursorPosition(1);
        else
            setCursorPosition(int(inputMask().isEmpty() ? text().size() : displayText().trimmed().size()));
    }
    void focusOutEvent(QFocusEvent *event) override
    {
        vtxt::focusOutEvent(event);
        // A popup, such as the line edit's context menu, takes the focus for a moment only and
        // must not close the box.
        if (event->reason() != Qt::PopupFocusReason && m_box.isVisible())
            m_box.Exit();
    }

private:
    viewfiltrfind &m_box;
};

bool isEditingKey(int key)
{
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Insert:
    case Qt::Key_Delete:
    case Qt::Key_Backspace: return true;
    default: return false;
    }
}

bool isTextKey(const QKeyEvent *event)
{
    const QString t = event->text();
    if (t.size() != 1 || (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return false;
    const QChar c = t[0];
    // Letters and digits of any alphabet pass the first test; the second adds the blank and the
    // punctuation of the Latin range.
    return c.isLetterOrNumber() || (c.unicode() >= 32 && c.unicode() <= 128);
}

} // namespace

viewfiltrfind::viewfiltrfind(QWidget *window) : vcnt(window), Text1(new FindText(*this, this)), Image1(new vimg(this))
{
    setObjectName(kName);
    setFrameShape(QFrame::Box);
    setAutoFillBackground(true);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setMaxLength(kMaxLength);
    Text1->setFrame(false);
    Image1->setObjectName(QStringLiteral("Image1"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(2);
    layout->addWidget(Text1, 1);
    layout->addWidget(Image1);
    // textEdited fires for the user's edits but not for setText or clear, so Init and KeyPress
    // call InteractiveChange themselves after changing the text.
    connect(Text1, &QLineEdit::textEdited, this, [this] { InteractiveChange(); });
    // The qualified call bypasses this class's override, so making a hidden box leaves the
    // window's key preview as it is.
    vcnt::setVisible(false);
    setEnabled(false);
}

viewfiltrfind *viewfiltrfind::of(QWidget *window, bool create)
{
    if (!window)
        return nullptr;
    // Direct children only, so a box that belongs to a nested widget is not taken for this
    // window's.
    auto *box = window->findChild<viewfiltrfind *>(kName, Qt::FindDirectChildrenOnly);
    if (!box && create)
        box = new viewfiltrfind(window);
    return box;
}

void viewfiltrfind::setVisible(bool visible)
{
    vcnt::setVisible(visible);
    // Keys typed into the box must not reach the window's own key handling.
    if (aform *form = KeyPreviewFilter::formOf(this))
        form->setKeyPreview(!visible);
}

void viewfiltrfind::Init(smart_grid &grid, SColumn &column, int mode, const QString &text)
{
    if (!column.hasSource() || !grid.area())
        return;
    m_grid = &grid;
    QStringList others;
    // Collects the conditions of the other columns; the column's own old one is left out, since
    // its new text is passed beside FilterFull. Conditions X and Y on two other columns give "X
    // AND Y".
    for (const auto &c : grid.columns()) {
        if (c->ColumnOrder != column.ColumnOrder && !c->Filtr_Value.isEmpty())
            others << c->Filtr_Value;
    }
    FilterFull = others.join(QStringLiteral(" AND "));
    Mode = mode == 2 ? 2 : 1;
    ParentColumn = &column;
    TypeColumn = QString(QChar::fromLatin1(grid.columnType(column)));
    const bool date = TypeColumn == u"D" || TypeColumn == u"T";
    Text1->setInputMask(date ? QStringLiteral("99.99.9999; ") : QString());
    // Taking a mask off resets the line edit's length limit, so the limit is set again after the
    // mask and before the text.
    Text1->setMaxLength(kMaxLength);
    Text1->setText(text);
    if (date)
        Text1->setCursorPosition(int(text.size()));
    Image1->setPixmap(
        gridPicture(Mode == 1 ? QStringLiteral("bitmaps\\find.bmp") : QStringLiteral("bitmaps\\filtr.bmp")));
    InteractiveChange();
}

QString viewfiltrfind::text() const
{
    // A date's text keeps its blanks, so the day, month and year stay in their places.
    return Text1->inputMask().isEmpty() ? Text1->text() : Text1->displayText();
}

void viewfiltrfind::InteractiveChange()
{
    if (Mode == 1)
        Find();
    else
        Filtr();
}

void viewfiltrfind::Find()
{
    if (m_grid && ParentColumn)
        m_grid->Find(*ParentColumn, TypeColumn.isEmpty() ? 'U' : TypeColumn[0].toLatin1(), text());
}

void viewfiltrfind::Filtr()
{
    if (m_grid && ParentColumn)
        m_grid->Filtr(*ParentColumn, TypeColumn.isEmpty() ? 'U' : TypeColumn[0].toLatin1(), text(), FilterFull);
}

bool viewfiltrfind::KeyPress(QKeyEvent *event)
{
    if (isKey(event, KL_ROLLBACK)) {
        // The empty text must reach the grid before the box closes, so that the find or filter is
        // run again without it.
        Text1->clear();
        InteractiveChange();
        Exit();
        return true;
    }
    if (isKey(event, KL_OPEN)) {
        Exit();
        return true;
    }
    if (isEditingKey(event->key()) || isTextKey(event))
        return false;
    return true; // every other key is ignored
}

void viewfiltrfind::Exit()
{
    // Hiding the box and moving the focus can raise another focus-out, which calls Exit again; the
    // flag makes that inner call return at once.
    if (m_exiting)
        return;
    m_exiting = true;
    setVisible(false);
    setEnabled(false);
    if (m_grid) {
        m_grid->ShowAllPictureHeader();
        m_grid->setFocus(Qt::OtherFocusReason);
    }
    m_exiting = false;
}

} // namespace remit
