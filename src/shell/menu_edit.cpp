/*
 * Fills a popup with editing commands for whichever text input has the focus at the moment of use.
 * A bar and its shortcut both call run, which asks allows again before it acts. The same allows
 * serves as the bar's enabling condition, so what is shown and what is done follow one rule. Line
 * edits, including those inside spin and combo boxes, have their own branch; the two multi-line
 * editors share templates.
 */
#include "shell/menu_edit.h"

#include "shell/menu_host.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QTextEdit>

namespace remit {

namespace {

enum class Edit { Undo, Redo, Cut, Copy, Paste, SelectAll };

// The line edit behind the focused widget: the input itself, or the text part of a spin box or an
// editable combo box.
QLineEdit *lineEditOf(QWidget *w)
{
    // A null widget is fine here: each qobject_cast gives null and the function ends with null.
    if (auto *line = qobject_cast<QLineEdit *>(w))
        return line;
    // A spin box keeps its lineEdit accessor protected, so the input is found as a child widget.
    if (auto *spin = qobject_cast<QAbstractSpinBox *>(w))
        return spin->findChild<QLineEdit *>();
    // Null for a combo box that is not editable, which makes every edit unavailable there.
    if (auto *combo = qobject_cast<QComboBox *>(w))
        return combo->lineEdit();
    return nullptr;
}

// An image alone on the clipboard has no text, so it does not enable pasting into a line edit.
bool clipboardHasText()
{
    return !QApplication::clipboard()->text().isEmpty();
}

// A template because QTextEdit and QPlainTextEdit offer the same calls but have no common base
// declaring them. Copy and select all stay available in a read-only text; the edits that change it
// do not.
template<typename TextEdit> bool allowsText(TextEdit *e, Edit edit)
{
    const bool selected = e->textCursor().hasSelection();
    switch (edit) {
    case Edit::Undo: return !e->isReadOnly() && e->document()->isUndoAvailable();
    case Edit::Redo: return !e->isReadOnly() && e->document()->isRedoAvailable();
    case Edit::Cut: return !e->isReadOnly() && selected;
    case Edit::Copy: return selected;
    case Edit::Paste: return !e->isReadOnly() && e->canPaste();
    case Edit::SelectAll: return !e->document()->isEmpty();
    }
    return false;
}

// Makes no check of its own: run has already asked allows.
template<typename TextEdit> void runText(TextEdit *e, Edit edit)
{
    switch (edit) {
    case Edit::Undo: e->undo(); break;
    case Edit::Redo: e->redo(); break;
    case Edit::Cut: e->cut(); break;
    case Edit::Copy: e->copy(); break;
    case Edit::Paste: e->paste(); break;
    case Edit::SelectAll: e->selectAll(); break;
    }
}

// Looks up the focus afresh at each call. In a read-only line edit with selected text, for
// example, Copy gives true and Cut gives false; without a text input in focus the answer is false
// for every edit.
bool allows(Edit edit)
{
    QWidget *focus = QApplication::focusWidget();
    if (QLineEdit *line = lineEditOf(focus)) {
        const bool writable = !line->isReadOnly() && line->isEnabled();
        switch (edit) {
        case Edit::Undo: return writable && line->isUndoAvailable();
        case Edit::Redo: return writable && line->isRedoAvailable();
        // Text shown masked must not reach the clipboard, so in a password box Cut and Copy are
        // refused even with a selection, while Paste and SelectAll still work.
        case Edit::Cut: return writable && line->hasSelectedText() && line->echoMode() == QLineEdit::Normal;
        case Edit::Copy: return line->hasSelectedText() && line->echoMode() == QLineEdit::Normal;
        case Edit::Paste: return writable && clipboardHasText();
        case Edit::SelectAll: return !line->text().isEmpty();
        }
    }
    if (auto *text = qobject_cast<QTextEdit *>(focus))
        return allowsText(text, edit);
    if (auto *plain = qobject_cast<QPlainTextEdit *>(focus))
        return allowsText(plain, edit);
    return false;
}

void run(Edit edit)
{
    // Needed because a shortcut can fire without the popup having been opened, and because focus
    // or selection may have changed since the bar was last enabled.
    if (!allows(edit))
        return;
    QWidget *focus = QApplication::focusWidget();
    if (QLineEdit *line = lineEditOf(focus)) {
        switch (edit) {
        case Edit::Undo: line->undo(); break;
        case Edit::Redo: line->redo(); break;
        case Edit::Cut: line->cut(); break;
        case Edit::Copy: line->copy(); break;
        case Edit::Paste: line->paste(); break;
        case Edit::SelectAll: line->selectAll(); break;
        }
    } else if (auto *text = qobject_cast<QTextEdit *>(focus)) {
        runText(text, edit);
    } else if (auto *plain = qobject_cast<QPlainTextEdit *>(focus)) {
        runText(plain, edit);
    }
}

} // namespace

void addEditBars(MainMenuHost &host, QMenu *popup)
{
    struct Bar {
        const char *prompt;
        const char *key;
        Edit edit;
    };
    // A null prompt marks a separator, and its Edit value is not used. The text after the tab only
    // displays the key; the working key is the QShortcut made from the second field.
    const Bar bars[] = {
        {"&Отказ\tCtrl+Z", "Ctrl+Z", Edit::Undo},
        {"&Повтор\tCtrl+R", "Ctrl+R", Edit::Redo},
        {nullptr, nullptr, Edit::Undo},
        {"&Вырезать\tCtrl+X", "Ctrl+X", Edit::Cut},
        {"&Скопировать\tCtrl+C", "Ctrl+C", Edit::Copy},
        {"Вс&тавить\tCtrl+V", "Ctrl+V", Edit::Paste},
        {nullptr, nullptr, Edit::Undo},
        {"Вы&делить все\tCtrl+A", "Ctrl+A", Edit::SelectAll},
    };
    for (const Bar &bar : bars) {
        if (!bar.prompt) {
            popup->addSeparator();
            continue;
        }
        QAction *action = popup->addAction(QString::fromUtf8(bar.prompt));
        // Copied out because the handlers outlive the local table that bar refers to.
        const Edit edit = bar.edit;
        QObject::connect(action, &QAction::triggered, action, [edit] { run(edit); });
        host.enableWhile(action, [edit] { return allows(edit); });
        // The key works whenever the input allows the edit, not only as the popup last found it.
        // An input that handles the key itself (Ctrl+C in a text box) takes it first.
        auto *key = new QShortcut(QKeySequence(QString::fromLatin1(bar.key)), host.mainWindow());
        // The shortcut belongs to the main window and would survive the popup. After a rebuild two
        // shortcuts would then share one key, which Qt reports as ambiguous instead of activating
        // either.
        QObject::connect(popup, &QObject::destroyed, key, &QObject::deleteLater);
        QObject::connect(key, &QShortcut::activated, key, [edit] { run(edit); });
    }
}

} // namespace remit
