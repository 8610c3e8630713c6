/*
 * Builds the system menu bar. DoMenu empties the host, adds the pads from one table, then looks up
 * four of the popups by name and fills them. Bars pass through two helpers: addBar makes the
 * action and files it in the host's rows, onTrigger ties its work to the click or key. That work
 * is either a call on the window active at the moment or a function the caller supplied. The pads
 * have to come first, because the bars go into their popups.
 */
#include "shell/menu_system.h"

#include "shell/menu_edit.h"
#include "shell/menu_host.h"
#include "ui/window/baseform.h"
#include "ui/window/pictures.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QStyle>

namespace remit {

namespace {

struct Pad {
    const char *prompt;
    const char *popup;
    const char *key;
};

// Table order is the order on the bar. DoMenu looks popups up by these names, so a name changed
// here must change there too.
const Pad kPads[] = {
    {"\\<Файл", "p_file", "Alt+F"},     {"\\<Правка", "p_Edit", "Alt+E"},       {"\\<Переводы", "p_Docum", "Alt+D"},
    {"\\<Отчеты", "p_Report", "Alt+R"}, {"\\<Справочники", "p_Sprav", "Alt+S"}, {"\\<Сервис", "p_Tools", "Alt+Y"},
    {"\\<Помощь", "p_help", "Alt+F1"},
};

// A numbered bar of a system popup, registered under its popup and number.
QAction *addBar(MainMenuHost &host, QMenu *popup, int number, const QString &prompt, const QString &label = {},
                const QString &key = {}, const QString &pictureName = {})
{
    // Qt shows what follows the tab in the shortcut column. This is text alone; the working key
    // comes from `key` below.
    QAction *action = popup->addAction(menuText(prompt) + (label.isEmpty() ? QString() : u'\t' + label));
    if (!key.isEmpty())
        action->setShortcut(QKeySequence(key));
    if (!pictureName.isEmpty())
        action->setIcon(pictureIcon(pictureName));
    // Number 0 leaves a bar out of the host's rows, as with "Сохранить" and "Формат страницы".
    if (number > 0)
        host.rows().add(popup->objectName(), number, action);
    return action;
}

// The action is also the connection's context, so the connection ends with it. Boundary and work
// are copied into the handler, so `actions` itself need not outlive the call.
void onTrigger(QAction *action, const SystemMenuActions &actions, const QString &routine, std::function<void()> work)
{
    QObject::connect(action, &QAction::triggered, action, [boundary = actions.boundary, routine, work] {
        if (!work)
            return;
        if (boundary)
            boundary(routine, work);
        else
            work();
    });
}

// Handlers and conditions keep a reference to `host`, which must therefore outlive these actions.
void fileBars(MainMenuHost &host, QMenu *p, const SystemMenuActions &a)
{
    QAction *close = addBar(host, p, 1, QStringLiteral("\\<Закрыть форму"), QStringLiteral("Ctrl+F4"),
                            QStringLiteral("Ctrl+F4"), QStringLiteral("bitmaps\\close.bmp"));
    // Released at once: a question the window asks at its own close box is not asked here.
    onTrigger(close, a, QStringLiteral("CloseForm"), [&host] {
        // The window is looked up again at the click, since it can have changed or closed after
        // the bar was last enabled.
        if (baseform *form = host.activeForm(); form && form->Closable)
            form->Release();
    });
    host.enableWhile(close, [&host] { return host.activeForm() && host.activeForm()->Closable; });
    p->addSeparator();
    // Nothing in the program is a document the toolkit could save; the two bars stay disabled.
    QAction *save = addBar(host, p, 0, QStringLiteral("\\<Сохранить"));
    save->setIcon(QApplication::style()->standardIcon(QStyle::SP_DialogSaveButton));
    save->setEnabled(false);
    addBar(host, p, 0, QStringLiteral("\\<Сохранить как..."))->setEnabled(false);
    p->addSeparator();
    onTrigger(addBar(host, p, 6, QStringLiteral("\\<Настройка принтера"), {}, {},
                     QStringLiteral("bitmaps\\print_calcul.bmp")),
              a, QStringLiteral("SetUp_Printer"), a.printerSetup);
    onTrigger(addBar(host, p, 0, QStringLiteral("\\<Формат страницы")), a, QStringLiteral("PageSetup"), a.pageSetup);
    QAction *print = addBar(host, p, 8, QStringLiteral("\\<Печать"), {}, {}, QStringLiteral("bitmaps\\print.bmp"));
    onTrigger(print, a, QStringLiteral("PReport"), [&host] {
        if (baseform *form = host.activeForm(); form && form->PrintEnabled)
            form->PReport();
    });
    host.enableWhile(print, [&host] { return host.activeForm() && host.activeForm()->PrintEnabled; });
    p->addSeparator();
    onTrigger(
        addBar(host, p, 10, QStringLiteral("Заве\\<ршить работу"), QStringLiteral("Alt+F4"), QStringLiteral("Alt+F4")),
        a, QStringLiteral("OnShutdown"), a.shutdown);
}

void toolBars(MainMenuHost &host, QMenu *p, const QString &role, const SystemMenuActions &a)
{
    onTrigger(addBar(host, p, 20, QStringLiteral("\\<Смена пароля"), {}, {}, QStringLiteral("bitmaps\\key.bmp")), a,
              QStringLiteral("ChangePassword"), a.changePassword);
    if (role != QLatin1String("A"))
        return;
    p->addSeparator();
    QAction *settings =
        addBar(host, p, 22, QStringLiteral("\\<Настройка"), {}, {}, QStringLiteral("bitmaps\\tools.bmp"));
    const QString popup = p->objectName();
    // The settings function wants a bar number and a popup name, so a wrapper supplies 22 and the
    // name. The wrapper itself is not empty, so onTrigger's test for missing work cannot notice an
    // empty `open`; it is tested here.
    onTrigger(settings, a, QStringLiteral("Admin_Main"), [open = a.settings, popup] {
        if (open)
            open(22, popup);
    });
}

void helpBars(MainMenuHost &host, QMenu *p, const SystemMenuActions &a)
{
    onTrigger(addBar(host, p, 1, QStringLiteral("\\<Справка"), QStringLiteral("F1"), QStringLiteral("F1"),
                     QStringLiteral("bitmaps\\helptxt.bmp")),
              a, QStringLiteral("Show_Help"), a.help);
    p->addSeparator();
    onTrigger(addBar(host, p, 3, QStringLiteral("\\<О программе"), {}, {}, QStringLiteral("bitmaps\\help.bmp")), a,
              QStringLiteral("About"), a.about);
}

} // namespace

QString menuText(const QString &prompt)
{
    QString text = prompt;
    // Doubled before the access mark is translated; the other way round, the new & would be
    // doubled as well. "A&B \<C" becomes "A&&B &C".
    text.replace(u'&', QStringLiteral("&&"));
    text.replace(QStringLiteral("\\<"), QStringLiteral("&"));
    return text;
}

void DoMenu(MainMenuHost &host, const QString &userRole, const SystemMenuActions &actions)
{
    host.clear();
    for (const Pad &pad : kPads)
        host.addPad(menuText(QString::fromUtf8(pad.prompt)), QString::fromLatin1(pad.popup),
                    QKeySequence(QString::fromLatin1(pad.key)));
    fileBars(host, host.popup(QStringLiteral("p_file")), actions);
    addEditBars(host, host.popup(QStringLiteral("p_Edit")));
    toolBars(host, host.popup(QStringLiteral("p_Tools")), userRole, actions);
    helpBars(host, host.popup(QStringLiteral("p_help")), actions);
}

} // namespace remit
