/*
 * Runs the exit dialogue and, once the user agrees, clears the temporary work files. OnShutdown
 * hides the windows, lets confirmShutdown make the tests and ask, then either deletes the files
 * and answers true or brings the windows back. The tests come in as functions, so this code does
 * not know how they reach their answers.
 */
#include "core/app/shutdown.h"

#include "core/app/csfw.h"
#include "core/app/desktop_view.h"
#include "core/app/prompter.h"
#include "platform/os/paths.h"

#include <QDir>
#include <QFile>

namespace remit {

namespace {

const QString kAttention = QStringLiteral("ВНИМАНИЕ!");

// A test that was not supplied counts as passed.
bool passes(const std::function<bool()> &check)
{
    return !check || check();
}

} // namespace

bool confirmShutdown(int clientMode, const PendingChecks &checks, Prompter &prompter)
{
    bool warned = false;
    if (clientMode != 1) {
        // The answer is not used: no warning depends on this test.
        passes(checks.lavit_chk);
        if (!passes(checks.lavit_check)) {
            warned = true;
            if (!prompter.askYesNo(QStringLiteral("Не передана информация в ЛАВИТ. Завершить работу?"), kAttention,
                                   true))
                return false;
        }
        if (!passes(checks.shm_check)) {
            warned = true;
            if (!prompter.askYesNo(QStringLiteral("Не передана информация для ШМО. Завершить работу?"), kAttention,
                                   true))
                return false;
        }
    }
    // Agreeing to a warning already confirmed the exit, so the general question is not asked as
    // well.
    if (warned)
        return true;
    return prompter.askYesNo(QStringLiteral("Завершить работу?"), kAttention, false);
}

void deleteWorkFiles(const QString &tempDir)
{
    // QDir takes an empty path as the current directory, so without this return the files there
    // would be deleted.
    if (tempDir.isEmpty())
        return;
    QDir dir(tempDir);
    const QStringList files = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : files) {
        const QString lower = name.toLower();
        if (lower.endsWith(u".cdx") || lower.endsWith(u".bak") || lower.endsWith(u".tmp"))
            QFile::remove(dir.filePath(name));
    }
}

bool OnShutdown(CSFW *app, const PendingChecks &checks)
{
    if (!app)
        return true;
    DesktopView *desktop = app->services().desktop;
    if (desktop)
        desktop->hideAllWindows();
    bool quit = false;
    try {
        quit = confirmShutdown(app->ClientMode, checks, app->prompter());
    } catch (...) {
        // A test that fails abandons the exit; the user keeps the windows.
        if (desktop)
            desktop->showAllWindows();
        throw;
    }
    if (quit) {
        deleteWorkFiles(
            Paths(app->LocalPath.isEmpty() ? app->programDir() : app->LocalPath).findExisting(QStringLiteral("TEMP")));
        // The windows stay hidden here, since the caller now quits.
        return true;
    }
    if (desktop)
        desktop->showAllWindows();
    return false;
}

} // namespace remit
