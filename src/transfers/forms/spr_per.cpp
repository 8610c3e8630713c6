/*
 * Shows the working lists and their transfers and hands the window's events to a headless model
 * and its commands. Most toolbar methods wrap a WorkingCommand in runCommand, while copying,
 * printing, import and payment call their objects directly inside an error boundary. The commands
 * reach the screen in two ways: through WindowDialogs, which opens modal dialogs over this window,
 * and through the refresh callback set in the constructor. Save builds its own ListsPayment over
 * the same model, then has the window show the result.
 */
#include "transfers/forms/spr_per.h"

#include "core/errors/error_handler_boundary.h"
#include "platform/report/preview/report_preview.h"
#include "platform/xbase/session/data_session.h"
#include "transfers/forms/opl_addedit.h"
#include "transfers/forms/per_addedit.h"
#include "transfers/forms/spis_add.h"
#include "transfers/forms/spis_addedit.h"
#include "transfers/payment/lists_payment.h"
#include "transfers/payment_orders.h"
#include "transfers/transfer_env.h"
#include "transfers/transfer_fields.h"
#include "transfers/window/working_dialogs.h"
#include "transfers/window/working_window.h"

namespace remit {

namespace {

const QString kAmountMask = QStringLiteral("9,999,999,999,999.99");
const QString kCountMask = QStringLiteral("9999999999");
const QString kListPer = QStringLiteral("ListPer");

// The dialogs run in the window's data session, over its variables and its clock.
UiContext dialogContextOf(spr_per &window)
{
    // A free function because Save needs the same context outside WindowDialogs. The copy points
    // into the window's environment, so it is good for as long as the window lives.
    UiContext c = window.context();
    c.vars = &window.env().vars;
    c.mainSession = window.session();
    c.clock = &window.env().clock;
    return c;
}

// The dialogs of the window's commands as widgets over their models.
class WindowDialogs final : public WorkingDialogs {
public:
    explicit WindowDialogs(spr_per &window) : m_window(window) {}
    bool editList(const QString &mode) override
    {
        return spis_addedit::edit(dialogContext(), &m_window, m_window.env(), mode);
    }
    bool editTransfer(const QString &mode) override
    {
        return per_addedit::edit(dialogContext(), &m_window, m_window.env(), mode);
    }
    // The key of the list found, or 0 when the dialog was cancelled.
    double copyList() override { return spis_add::find(dialogContext(), &m_window, m_window.env()); }

private:
    UiContext dialogContext() const { return dialogContextOf(m_window); }
    spr_per &m_window;
};

} // namespace

spr_per::spr_per(const UiContext &context, const FunctionRegistry *functions)
    : ListWindowForm(context, functions, QStringLiteral("frmPerev"), WorkingWindow::Caption,
                     {
                         {V20::StateName, QStringLiteral("Состояние"), 80, {}},
                         {V20::Date, QStringLiteral("Дата "), 70, {}},
                         {V20::Number, QStringLiteral("Номер"), 50, {}},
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
    // These four are set once here; RefreshToolBars changes just the new, edit, delete and save
    // flags.
    lAllowImport = true;
    lAllowNewCopy = true;
    PrintEnabled = true;
    lAllowExport = false;
    // The model comes first, then the dialogs, then the commands, which take references to both.
    // The members are declared in the same order, so destruction runs the other way and the
    // commands go before what they refer to.
    m_window = std::make_unique<WorkingWindow>(env());
    setModel(m_window.get());
    m_dialogs = std::make_unique<WindowDialogs>(*this);
    m_commands = std::make_unique<WorkingCommands>(*m_window, *m_dialogs, reports());
    // The callback holds `this`; the window owns the commands, so it is still there whenever they
    // call back.
    m_commands->refresh = [this] { showPane(); };
}

// Stands here and not in the header, where the owned classes are incomplete and unique_ptr could
// not delete them.
spr_per::~spr_per() = default;

bool spr_per::open(const UiContext &context, const FunctionRegistry *functions, int bar, const QString &popup)
{
    // Refused before the window is constructed, so nothing has to be undone.
    if (!context.oapp || !context.prompter)
        return false;
    return baseform::open(new spr_per(context, functions), bar, popup);
}

QColor spr_per::incompleteColor()
{
    return QColor(255, 190, 190);
}

bool spr_per::loadModel()
{
    return m_window->Load();
}

QVariant spr_per::transferBackground(qint64 recno) const
{
    // An incomplete transfer on a background of its own.
    const WorkArea *a = session()->find(kListPer);
    // The state is read by record number straight from the source, so painting a row does not
    // depend on the current record or move it. When the ListPer area is not open the result is an
    // empty QVariant, as for a complete transfer.
    if (a && a->source().value(recno, a->fieldIndex(V21::State)).number() == TransferState::Incomplete)
        return QBrush(incompleteColor());
    return {};
}

void spr_per::RefreshToolBars()
{
    // Leaves the flags alone while there is no loaded model to take them from, and once the window
    // is destroyed.
    if (isDestroyed() || !loaded())
        return;
    const WorkingFlags flags = m_window->RefreshToolBars();
    lAllowNew = flags.lAllowNew;
    lAllowEd = flags.lAllowEd;
    lAllowDelete = flags.lAllowDelete;
    lAllowSave = flags.lAllowSave;
}

ListCommand spr_per::keyCommand(ListKey key)
{
    return workingKey(key, m_window->state());
}

ListCommand spr_per::doubleClick(ListGrid grid)
{
    return workingDoubleClick(grid, m_window->state());
}

QList<ListMenuBar> spr_per::menuBars(ListGrid grid)
{
    // The remit:: prefix picks the namespace functions and keeps class members of the same name
    // out of the lookup.
    return grid == ListGrid::Lists ? remit::listsMenu(m_window->state()) : remit::transfersMenu(m_window->state());
}

ListOutcome spr_per::run(const ListCommand &command)
{
    return m_commands->run(command);
}

bool spr_per::AddNew()
{
    runCommand(eventName("AddNew"), {WorkingCommand::AddNew});
    // True whatever came of the command: its outcome is dealt with under runCommand and does not
    // reach the caller. Delete does the same.
    return true;
}

void spr_per::Edit()
{
    runCommand(eventName("Edit"), {WorkingCommand::Edit});
}

bool spr_per::Delete()
{
    runCommand(eventName("Delete"), {WorkingCommand::Delete});
    return true;
}

void spr_per::AddPer()
{
    runCommand(eventName("AddPer"), {WorkingCommand::AddPer});
}

void spr_per::EditPer(int lMode)
{
    // The mode is carried in the command, next to its code.
    runCommand(eventName("EditPer"), {WorkingCommand::EditPer, lMode});
}

void spr_per::DelPer()
{
    runCommand(eventName("DelPer"), {WorkingCommand::DelPer});
}

void spr_per::NewCopy()
{
    // The outcome goes to finish within the boundary; an exception from the copy leaves finish
    // uncalled.
    ErrorBoundary::run(eventName("NewCopy"), [this] { finish(m_commands->NewCopy()); });
}

bool spr_per::Save()
{
    // False is returned just for a window not loaded or already destroyed.
    if (!loaded() || isDestroyed())
        return false;
    ErrorBoundary::run(eventName("Save"), [this] {
        // Declared before the payment that is built on it, so it is destroyed after it.
        ListServices services{reports(), fimLinkOf(env())};
        ListsPayment payment(*m_window, services);
        // Set before payment.Save(), which has no other way here to reach opl_addedit. The dialog
        // gets the same window context as those of WindowDialogs.
        payment.dialog = [this](PaymentDialogModel &model) {
            return opl_addedit::edit(dialogContextOf(*this), this, model);
        };
        payment.Save();
    });
    // Whatever the payment wrote or left, the window shows it with the lists grid in front.
    finish({ListOutcome::Done, ListOutcome::Lists});
    // Means that a payment was attempted, not that it went through.
    return true;
}

void spr_per::PReport()
{
    ErrorBoundary::run(eventName("PReport"), [this] { m_commands->PReport(); });
}

void spr_per::Imprt()
{
    ErrorBoundary::run(eventName("Imprt"), [this] {
        // With an end other than Done the cursors and grids are left as they were. After a
        // finished import ReLoad must precede finish, so that the window shows the rows just read
        // in.
        if (m_commands->Imprt().end == WorkingOutcome::Done) {
            m_window->ReLoad();
            finish({WorkingOutcome::Done, WorkingOutcome::Lists});
        }
    });
}

} // namespace remit
