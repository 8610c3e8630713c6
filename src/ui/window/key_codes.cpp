/*
 * Translates between Qt key events and the program's KeyCode values. isKey holds the matching
 * rules, and keyCodeOf finds a code by trying isKey on each in turn, so the two cannot disagree.
 * keySequenceOf is a separate table for the opposite direction and has to be changed together with
 * isKey.
 */
#include "ui/window/key_codes.h"

#include <QKeyEvent>

namespace remit {

namespace {

// The keypad is the same key as the main block; only these modifiers tell keys apart.
Qt::KeyboardModifiers relevantModifiers(const QKeyEvent *event)
{
    return event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
}

bool isEnter(const QKeyEvent *event)
{
    // Qt gives the main and keypad Enter keys different codes, so both are tested.
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

bool plainKey(const QKeyEvent *event, int key)
{
    return event->key() == key && relevantModifiers(event) == Qt::NoModifier;
}

bool keyWith(const QKeyEvent *event, int key, Qt::KeyboardModifiers mods)
{
    // The modifiers must match exactly: Ctrl+Shift+Home is neither KL_SELHOME nor KL_LIST_HOME.
    return event->key() == key && relevantModifiers(event) == mods;
}

// "+", "-", "*" and "=" are characters: Shift is part of typing them on many layouts.
bool typedChar(const QKeyEvent *event, QChar ch, int key)
{
    // Shift is forgiven, but Ctrl, Alt or Meta makes the key a shortcut instead of a character.
    const Qt::KeyboardModifiers mods = relevantModifiers(event) & ~Qt::ShiftModifier;
    if (mods != Qt::NoModifier)
        return false;
    // The typed text decides, and the key code counts only when the event carries no text. Where
    // Shift with the "=" key types "+", the text is "+", so the event is KL_SELALL and not
    // KL_GRID_SUM.
    return event->text() == QString(ch) || (event->text().isEmpty() && event->key() == key);
}

} // namespace

bool isKey(const QKeyEvent *event, KeyCode code)
{
    // There is no default branch; a value that is none of these codes drops through to false.
    switch (code) {
    case KL_NONE: return false;
    case KL_OPEN: return isEnter(event) && relevantModifiers(event) == Qt::NoModifier;
    case KL_CTRL_OPEN: return isEnter(event) && relevantModifiers(event) == Qt::ControlModifier;
    case KL_ROLLBACK: return plainKey(event, Qt::Key_Escape);
    case KL_NEW: return plainKey(event, Qt::Key_Insert);
    case KL_DEL: return plainKey(event, Qt::Key_Delete);
    case KL_EDIT: return plainKey(event, Qt::Key_F4);
    case KL_FIND: return plainKey(event, Qt::Key_F2);
    case KL_SEL: return plainKey(event, Qt::Key_Space);
    case KL_SELALL: return typedChar(event, u'+', Qt::Key_Plus);
    case KL_SELUN: return typedChar(event, u'-', Qt::Key_Minus);
    case KL_SELREV: return typedChar(event, u'*', Qt::Key_Asterisk);
    case KL_SELUP: return keyWith(event, Qt::Key_Up, Qt::ShiftModifier);
    case KL_SELDOWN: return keyWith(event, Qt::Key_Down, Qt::ShiftModifier);
    case KL_SELHOME: return keyWith(event, Qt::Key_Home, Qt::ShiftModifier);
    case KL_SELEND: return keyWith(event, Qt::Key_End, Qt::ShiftModifier);
    case KL_LIST_HOME: return keyWith(event, Qt::Key_Home, Qt::ControlModifier);
    case KL_LIST_END: return keyWith(event, Qt::Key_End, Qt::ControlModifier);
    case KL_PREV_DOC: return keyWith(event, Qt::Key_PageUp, Qt::ControlModifier);
    case KL_NEXT_DOC: return keyWith(event, Qt::Key_PageDown, Qt::ControlModifier);
    case KL_NEXT_OBJ: return plainKey(event, Qt::Key_F6);
    case KL_GRID_SUM: return typedChar(event, u'=', Qt::Key_Equal);
    // Shift+Tab does not match: the modifier rules it out, and Qt normally reports it as
    // Key_Backtab.
    case KL_TAB: return plainKey(event, Qt::Key_Tab);
    }
    return false;
}

KeyCode keyCodeOf(const QKeyEvent *event)
{
    // The scan relies on KL_OPEN and KL_TAB being the lowest and highest codes to recognise; one
    // numbered outside them would never be returned. If two codes matched the same event, the
    // lower would win.
    for (int c = KL_OPEN; c <= KL_TAB; ++c) {
        if (isKey(event, KeyCode(c)))
            return KeyCode(c);
    }
    return KL_NONE;
}

QKeySequence keySequenceOf(KeyCode code)
{
    switch (code) {
    case KL_NONE: return {};
    // A sequence made from one key names the main Enter only, whereas isKey accepts the keypad one
    // as well.
    case KL_OPEN: return QKeySequence(Qt::Key_Return);
    case KL_CTRL_OPEN: return QKeySequence(Qt::CTRL | Qt::Key_Return);
    case KL_ROLLBACK: return QKeySequence(Qt::Key_Escape);
    case KL_NEW: return QKeySequence(Qt::Key_Insert);
    case KL_DEL: return QKeySequence(Qt::Key_Delete);
    case KL_EDIT: return QKeySequence(Qt::Key_F4);
    case KL_FIND: return QKeySequence(Qt::Key_F2);
    case KL_SEL: return QKeySequence(Qt::Key_Space);
    // The character keys are given without Shift, although isKey also accepts them with it.
    case KL_SELALL: return QKeySequence(Qt::Key_Plus);
    case KL_SELUN: return QKeySequence(Qt::Key_Minus);
    case KL_SELREV: return QKeySequence(Qt::Key_Asterisk);
    case KL_SELUP: return QKeySequence(Qt::SHIFT | Qt::Key_Up);
    case KL_SELDOWN: return QKeySequence(Qt::SHIFT | Qt::Key_Down);
    case KL_SELHOME: return QKeySequence(Qt::SHIFT | Qt::Key_Home);
    case KL_SELEND: return QKeySequence(Qt::SHIFT | Qt::Key_End);
    case KL_LIST_HOME: return QKeySequence(Qt::CTRL | Qt::Key_Home);
    case KL_LIST_END: return QKeySequence(Qt::CTRL | Qt::Key_End);
    case KL_PREV_DOC: return QKeySequence(Qt::CTRL | Qt::Key_PageUp);
    case KL_NEXT_DOC: return QKeySequence(Qt::CTRL | Qt::Key_PageDown);
    case KL_NEXT_OBJ: return QKeySequence(Qt::Key_F6);
    case KL_GRID_SUM: return QKeySequence(Qt::Key_Equal);
    case KL_TAB: return QKeySequence(Qt::Key_Tab);
    }
    return {};
}

bool isCtrlLetter(const QKeyEvent *event, char letter)
{
    // Qt numbers the letter keys consecutively from Key_A, so 'c' gives 'C' - 'A' = 2 and hence
    // Key_C. The letter may be in either case but must be within A to Z, as anything else lands on
    // an unrelated key code.
    const int key = Qt::Key_A + (QChar::toUpper(char16_t(letter)) - u'A');
    return keyWith(event, key, Qt::ControlModifier);
}

} // namespace remit
