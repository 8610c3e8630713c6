/*
 * Shows confirmed lists and their transfers and routes keys, menus and toolbar events to a
 * headless model and its commands. The constructor joins the model over the window's environment,
 * the dialogs, and the commands over both. The key, double-click and menu hooks derive their
 * answers from the model's current state, and run hands a command to ConfirmedCommands. Init swaps
 * the plain caption for the period's after the load, and Destroy puts the plain one back before
 * the base class closes.
 */
#include "transfers/forms/spr_pack.h"

#include "core/errors/error_handler_boundary.h"
#include "platform/report/preview/report_preview.h"
#include "platform/xbase/eval/vars.h"
#include "transfers/confirmed/confirmed_commands.h"
#include "transfers/confirmed/confirmed_dialogs.h"
#include "transfers/confirmed/confirmed_window.h"
#include "transfers/forms/per_addedit.h"
#include "transfers/forms/spis_addedit.h"
#include "transfers/transfer_env.h"
#include "transfers/transfer_fields.h"
#include "ui/dialogs/sel_period.h"

namespace remit {

namespace {

const QString kAmountMask = QStringLiteral("9,999,999,999,999.99");
const QString kCountMask = QStringLiteral("9999999999");

// The dialogs of the window as widgets over their models.
class WindowDialogs final : public ConfirmedDialogs {
public:
    explicit WindowDialogs(spr_pack &window) : m_window(window) {}
    bool period() override
    {
        // The window is not up yet: the period dialog stands over the main window.
        UiContext c = dialogContext();
        // `title` lives until the return, so WinTitle holds the window's caption for the whole run
        // of the dialog. c.vars points at these same variables, which is how the dialog can read
        // it.
        PrivateFrame title(m_window.env().vars, {QStringLiteral("WinTitle")});
        title.set(QStringLiteral("WinTitle"), Value(ConfirmedWindow::Caption));
        sel_period dialog(c);
        dialog.Init();
        return dialog.run().logical();
    }
    // The dialog's answer is dropped: the interface gives viewing no result to report.
    void viewList() override { spis_addedit::edit(dialogContext(), &m_window, m_window.env(), QStringLiteral("EDIT")); }
    bool editTransfer(const QString &mode) override
    {
        return per_addedit::edit(dialogContext(), &m_window, m_window.env(), mode);
    }

private:
    UiContext dialogContext() const
    {
        // A copy, so the window's own context stays unchanged. Its variables and clock are
        // pointers into the window's environment, so the copy must not outlive the window.
        UiContext c = m_window.context();
        c.vars = &m_window.env().vars;
        c.mainSession = m_window.session();
        c.clock = &m_window.env().clock;
        return c;
    }
    spr_pack &m_window;
};

} // namespace

spr_pack::spr_pack(const UiContext &context, const FunctionRegistry *functions)
    : ListWindowForm(context, functions, QStringLiteral("frmPack"), ConfirmedWindow::Caption,
                     {
                         {V20::StateName, QStringLiteral("Состояние"), 80, {}},
                         {V20::Date, QStringLiteral("Дата "), 70, {}},
                         {V20::Number, QStringLiteral("Номер"), 50, {}},
                         {V20::Sent, QStringLiteral("Отправлен"), 115, {}},
                         {V20::Taxpayer, QStringLiteral("УНП"), 70, {}},
                         {V20::AccountNumber, QStringLiteral("Счет отправителя"), 190, {}},
                         {V20::Count, QStringLiteral("К-во"), 45, kCountMask},
                         {V20::SumAmounts, QStringLiteral("Сумма переводов"), 95, kAmountMask},
                         {V20::CurrencyCode, QStringLiteral("Код валюты"), 45, {}},
                         {V20::SumFees, QStringLiteral("Сумма платы"), 80, kAmountMask},
                         {V20::SumServices, QStringLiteral("Сумма доп.услуг"), 80, kAmountMask},
                         {V20::SumVat, QStringLiteral("Сумма НДС"), 70, kAmountMask},
                         {V20::FeeCurrencyCode, QStringLiteral("Код валюты"), 45, {}},
                     })
{
    lAllowNew = false;
    lAllowNewCopy = true;
    PrintEnabled = true;
    lAllowImport = false;
    lAllowExport = false;
    // The order matters: the commands take references to the model and the dialogs, so both must
    // exist first. Members are destroyed in reverse order of declaration, so the commands also go
    // first.
    m_window = std::make_unique<ConfirmedWindow>(env());
    setModel(m_window.get());
    m_dialogs = std::make_unique<WindowDialogs>(*this);
    m_commands = std::make_unique<ConfirmedCommands>(*m_window, *m_dialogs, reports());
}

// Defined here because the header just forward-declares the owned classes, and unique_ptr needs
// them complete to delete them.
spr_pack::~spr_pack() = default;

bool spr_pack::open(const UiContext &context, const FunctionRegistry *functions, int bar, const QString &popup)
{
    // Tested before the `new`, so a context without an application or prompter returns false with
    // no window built.
    if (!context.oapp || !context.prompter)
        return false;
    return baseform::open(new spr_pack(context, functions), bar, popup);
}

bool spr_pack::loadModel()
{
    // The dialogs go along so that the load can ask for the period through WindowDialogs::period.
    return m_window->Load(*m_dialogs);
}

bool spr_pack::Init(int lnNumPad, const QString &lcPopUp)
{
    // The place, the "Окно" entry and the splitter go by the plain caption; the period shows after.
    if (!ListWindowForm::Init(lnNumPad, lcPopUp))
        return false;
    // Comes after the base Init because the period belongs to the loaded model; when that Init
    // fails the plain caption stays.
    setCaption(m_window->periodCaption());
    return true;
}

void spr_pack::Destroy()
{
    // A repeated call must neither change the caption nor run the base clean-up again.
    if (isDestroyed())
        return;
    // Back to the plain caption first, so that the place and the splitter are kept under it.
    setCaption(ConfirmedWindow::Caption);
    ListWindowForm::Destroy();
}

void spr_pack::RefreshToolBars()
{
    // Before the load and after Destroy the flags stay as they are, and the model is not asked.
    if (isDestroyed() || !loaded())
        return;
    const ConfirmedFlags flags = m_window->RefreshToolBars();
    // New and save are off whatever the current list is; edit and delete follow the model's state.
    lAllowNew = false;
    lAllowSave = false;
    lAllowEd = flags.lAllowEd;
    lAllowDelete = flags.lAllowDelete;
}

ListCommand spr_pack::keyCommand(ListKey key)
{
    return confirmedKey(key, m_window->state());
}

ListCommand spr_pack::doubleClick(ListGrid grid)
{
    return confirmedDoubleClick(grid, m_window->state());
}

QList<ListMenuBar> spr_pack::menuBars(ListGrid grid)
{
    return grid == ListGrid::Lists ? confirmedListsMenu(m_window->state()) : confirmedTransfersMenu(m_window->state());
}

ListOutcome spr_pack::run(const ListCommand &command)
{
    return m_commands->run(command);
}

bool spr_pack::AddNew()
{
    // Nothing is entered in this window.
    return false;
}

void spr_pack::Edit()
{
    runCommand(eventName("Edit"), {ListCommand::Edit});
}

bool spr_pack::Delete()
{
    runCommand(eventName("Delete"), {ListCommand::Delete});
    // True says that the event was taken, not that a list was annulled.
    return true;
}

void spr_pack::EditPer(int lMode)
{
    // lMode travels inside the command, so this call takes the same path through runCommand as
    // Edit and Delete.
    runCommand(eventName("EditPer"), {ListCommand::EditPer, lMode});
}

void spr_pack::NewCopy()
{
    // finish stands inside the boundary with the copy, so an exception from the copy skips it.
    ErrorBoundary::run(eventName("NewCopy"), [this] { finish(m_commands->NewCopy()); });
}

void spr_pack::PReport()
{
    // Printing hands back no outcome, so there is no finish here.
    ErrorBoundary::run(eventName("PReport"), [this] { m_commands->PReport(); });
}

} // namespace remit
