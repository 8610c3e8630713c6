/*
 * Lends the keyboard to the list while it has the focus: focusInEvent() notes the choice, saves
 * the window's key preview and switches it off, and focusOutEvent() puts it back. Enter and Esc
 * run Valid(), which compares the choice with the one noted.
 */
#include "ui/controls/basecombobox.h"

#include "ui/window/baseform.h"
#include "ui/window/key_codes.h"
#include "ui/window/key_preview.h"

#include <QApplication>
#include <QKeyEvent>
#include <QSignalBlocker>

namespace remit {

basecombobox::basecombobox(QWidget *parent) : vcbo(parent)
{
    setEditable(false);
    applyEnabledColours();
}

basecombobox::~basecombobox()
{
    // Let go of whatever fed the list before the list goes, without a word: whoever listens to the
    // list (its window, mostly) is already half torn down by now.
    const QSignalBlocker quiet(this);
    clear();
}

void basecombobox::Init()
{
    m_initialised = true;
    // The static_cast in focusInEvent() rests on this test, so the flag must not be true in a
    // window that is no baseform.
    ON_OFF_ESC = dynamic_cast<baseform *>(KeyPreviewFilter::formOf(this)) != nullptr;
}

void basecombobox::showEvent(QShowEvent *event)
{
    if (!m_initialised)
        Init();
    vcbo::showEvent(event);
}

void basecombobox::focusInEvent(QFocusEvent *event)
{
    if (!m_initialised)
        Init();
    IsChangedItem = false;
    // Counted from 1, with 0 for no choice: the third entry has index 2 and gives 3, an empty
    // choice has index -1 and gives 0.
    Old_Value = currentIndex() + 1;
    aform *form = KeyPreviewFilter::formOf(this);
    if (ON_OFF_ESC)
        static_cast<baseform *>(form)->ESC_Enabled = false;
    // When the drop-down closes, the focus returns with the preview still off. Saving it again
    // would record false as the old state, and the preview would stay off after the list is left.
    if (form && !m_previewPaused) {
        OldKeyPreview = form->KeyPreview();
        form->setKeyPreview(false);
        m_previewPaused = true;
    }
    vcbo::focusInEvent(event);
}

void basecombobox::focusOutEvent(QFocusEvent *event)
{
    // A focus that goes to the list's own drop-down is no leaving.
    if (event->reason() != Qt::PopupFocusReason) {
        if (aform *form = KeyPreviewFilter::formOf(this); form && m_previewPaused)
            form->setKeyPreview(OldKeyPreview);
        m_previewPaused = false;
    }
    vcbo::focusOutEvent(event);
}

void basecombobox::Valid()
{
    if (ON_OFF_ESC) {
        if (auto *form = dynamic_cast<baseform *>(KeyPreviewFilter::formOf(this)))
            form->ESC_Enabled = true;
    }
    IsChangedItem = currentIndex() + 1 != Old_Value;
}

void basecombobox::keyPressEvent(QKeyEvent *event)
{
    // Valid() comes before the base class handles the key, so the choice is compared as it stood
    // when the key was pressed.
    if (isKey(event, KL_OPEN) || isKey(event, KL_ROLLBACK))
        Valid();
    vcbo::keyPressEvent(event);
}

void basecombobox::applyEnabledColours()
{
    const QColor disabled = isEnabled() ? QApplication::palette().color(QPalette::Active, QPalette::Base)
                                        : QApplication::palette("QMenu").color(QPalette::Active, QPalette::Window);
    QPalette pal = palette();
    pal.setColor(QPalette::Disabled, QPalette::Base, disabled);
    pal.setColor(QPalette::Disabled, QPalette::Button, disabled);
    setPalette(pal);
}

void basecombobox::changeEvent(QEvent *event)
{
    // setPalette() sends a PaletteChange to this same method; answering EnabledChange alone keeps
    // that from starting another round.
    if (event->type() == QEvent::EnabledChange)
        applyEnabledColours();
    vcbo::changeEvent(event);
}

} // namespace remit
