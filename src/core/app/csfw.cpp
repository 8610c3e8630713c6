/*
 * Runs the application object through start-up, login and exit: Init, then Do, then Destroy. Init
 * has to come first, since it sets the main caption under which Do restores the desktop state and
 * Destroy saves it. Init and Do both answer false when the program must not go on. The outside
 * world is reached through m_services, where a missing entry is either skipped or replaced: the
 * system clock stands in for the clock, the error stream for the prompter.
 */
#include "core/app/csfw.h"

#include "core/app/build_constants.h"
#include "core/app/csfw_object.h"
#include "core/app/desktop_state.h"
#include "core/app/desktop_view.h"
#include "core/app/ini_access.h"
#include "core/app/program_globals.h"
#include "core/app/prompter.h"
#include "platform/os/clock.h"
#include "platform/xbase/eval/vars.h"

#include <QTextStream>

namespace remit {

namespace {

// Without a prompter (a headless tool), messages go to the error stream and take the default button.
class StderrPrompter final : public Prompter {
public:
    MsgResult message(const MessageSpec &request) override
    {
        QTextStream(stderr) << request.caption << ": " << request.text << Qt::endl;
        switch (request.buttons) {
        case MsgButtons::Ok: return MsgResult::Ok;
        // defaultButton counts from zero, so 1 is the second button: an OkCancel box with 1
        // answers Cancel and with 0 answers Ok.
        case MsgButtons::OkCancel: return request.defaultButton == 1 ? MsgResult::Cancel : MsgResult::Ok;
        case MsgButtons::YesNo:
        case MsgButtons::YesNoCancel: return request.defaultButton == 1 ? MsgResult::No : MsgResult::Yes;
        // The two boxes that offer Retry ignore defaultButton and never answer Retry, so a caller
        // that repeats its work on Retry comes to an end without an operator.
        case MsgButtons::AbortRetryIgnore: return MsgResult::Abort;
        case MsgButtons::RetryCancel: return MsgResult::Cancel;
        }
        // Reached only by a value outside the listed cases; the switch has no default branch.
        return MsgResult::Ok;
    }
    void waitNotice(const QString &text) override { QTextStream(stderr) << text << Qt::endl; }
    void showNotice(const QString &) override {}
    void clearNotice() override {}
    // Callers must be ready for a null progress object when no prompter is plugged in.
    std::unique_ptr<Progress> progress(const QString &, qint64, bool) override { return nullptr; }
};

const QString kAttention = QStringLiteral("ВНИМАНИЕ!");

} // namespace

CSFW::CSFW(const QString &programDir, CsfwServices services) : m_programDir(programDir), m_services(std::move(services))
{}

CSFW::~CSFW() = default;

Prompter &CSFW::prompter() const
{
    // One fallback serves the whole process and is built on the first call, so the returned
    // reference stays valid after the call.
    static StderrPrompter fallback;
    return m_services.prompter ? *m_services.prompter : fallback;
}

QDate CSFW::today() const
{
    return m_services.clock ? m_services.clock->today() : QDate::currentDate();
}

bool CSFW::AppAlreadyRunning()
{
    // The mark is kept in a member so that it lives as long as the application object and Init can
    // ask it for its error. A true result means only that the mark was not acquired.
    m_instance = std::make_unique<SingleInstance>(QStringLiteral("KORVAND"), m_services.instanceDir);
    return !m_instance->acquire();
}

bool CSFW::Init()
{
    cMainWindCaption = NAME_MAIN_WINDOW;
    if (m_services.applyEnvironment)
        m_services.applyEnvironment();
    // The separator is added only when missing: "/opt/app" becomes "/opt/app/", and "/opt/app/"
    // stays as it is.
    LocalPath = m_programDir.endsWith(u'/') ? m_programDir : m_programDir + u'/';
    ShowCaption();
    if (m_services.desktop)
        m_services.desktop->setWindowMode(2);
    if (AppAlreadyRunning()) {
        // A mark that could not be tried is no proof that another copy runs: say what stopped it.
        const QString cause = m_instance->errorString();
        ErrMessage(cause.isEmpty()
                       ? QStringLiteral("Извините, но Вы можете запустить только одну копию программы!")
                       : QStringLiteral("Не удалось проверить, не запущена ли уже копия программы: %1").arg(cause));
        return false;
    }
    // A grid-layout table that cannot be had leaves grids without saved layouts; start-up goes on.
    if (m_services.openAllTables)
        m_services.openAllTables();
    return true;
}

bool CSFW::Do()
{
    ShowCaption();
    if (m_services.desktop)
        m_services.desktop->setWindowMode(2);
    // Without a login dialog the program stays at this point: no user, no menus.
    if (!m_services.loginDialog)
        return true;
    // A dialog that reports success but leaves User_Login empty counts as no login.
    if (!m_services.loginDialog() || User_Login.isEmpty())
        return false;
    // The keyboard layout belongs to the desktop session on this system; the program leaves it be.
    Session_ID = 1;
    // The saved state replaces the window mode set above, and this happens only after a good
    // login.
    RestoreDeskTop();
    if (m_services.buildMenus)
        m_services.buildMenus();
    ShowCaption();
    return true;
}

void CSFW::Destroy()
{
    SaveDeskTop();
    SQL_Quit();
}

void CSFW::ErrMessage(const QString &text)
{
    QString caption = m_services.desktop ? m_services.desktop->activeWindowCaption() : QString();
    ErrMessage(text, caption.isEmpty() ? kAttention : caption);
}

void CSFW::ErrMessage(const QString &text, const QString &caption)
{
    MessageSpec request;
    request.text = text;
    request.caption = caption;
    request.icon = MsgIcon::Exclamation;
    request.buttons = MsgButtons::Ok;
    prompter().message(request);
}

QString CSFW::caption() const
{
    QString result = cMainWindCaption;
    if (!User_Name.isEmpty())
        result += QStringLiteral(" | Пользователь: ") + User_Name.trimmed().toUpper();
    return result;
}

void CSFW::ShowCaption()
{
    if (m_services.desktop)
        m_services.desktop->setCaption(caption());
}

void CSFW::SaveDeskTop()
{
    // The key is the bare main caption and not caption(), which changes with the user's name; so
    // the desktop state is shared by all users, and saving and restoring must use the same key.
    if (m_services.desktop)
        saveDesktop(*m_services.desktop, m_programDir, cMainWindCaption);
}

void CSFW::RestoreDeskTop()
{
    if (m_services.desktop)
        restoreDesktop(*m_services.desktop, m_programDir, cMainWindCaption);
}

QString CSFW::infoText() const
{
    const QDateTime now = m_services.clock ? m_services.clock->now() : QDateTime::currentDateTime();
    const QDate day = now.date();
    // The month's name as the public mes_text holds it.
    QString month = genitiveMonthNames().at(day.month() - 1);
    // The built-in list counts months from 0 and mes_text from 1: March is at(2) in the first and
    // element 3 in the second.
    if (m_services.vars && m_services.vars->isArray(QStringLiteral("mes_text")))
        month = m_services.vars->element(QStringLiteral("mes_text"), day.month()).text();
    return QStringLiteral("Сегодня ") + QString::number(day.day()) + u' ' + month + u' ' + QString::number(day.year())
        + QStringLiteral(" года\nСейчас ") + now.time().toString(QStringLiteral("HH:mm:ss"))
        + QStringLiteral("\n\nСервер: ") + SQLServer + QStringLiteral("\nБаза данных: ") + SQLDatabase;
}

void CSFW::ShowInfo()
{
    MessageSpec request;
    request.text = infoText();
    request.caption = QStringLiteral("Информацмя");
    request.icon = MsgIcon::Information;
    request.buttons = MsgButtons::Ok;
    prompter().message(request);
}

std::shared_ptr<XObject> CSFW::asObject()
{
    // Made on first use and then shared. The object holds a plain reference to this CSFW, so a
    // copy of the pointer must not be used after the CSFW is gone.
    if (!m_object)
        m_object = std::make_shared<CsfwObject>(*this);
    return m_object;
}

void CSFW::setOperator(int userKod)
{
    SPS_Operator = lastFour(QString::number(userKod));
}

} // namespace remit
