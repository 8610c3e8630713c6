#include "transfers/confirmed/confirmed_commands.h"

#include "core/app/csfw.h"
#include "core/app/prompter.h"
#include "platform/xbase/eval/vars.h"
#include "platform/xbase/session/data_session.h"
#include "transfers/confirmed/confirmed_dialogs.h"
#include "transfers/confirmed/confirmed_window.h"
#include "transfers/dialogs/dialog_setup.h"
#include "transfers/dialogs/list_header_dialog.h"
#include "transfers/lookup_rows.h"
#include "transfers/payment_orders.h"
#include "transfers/printout/prn_spis.h"
#include "transfers/transfer_context.h"
#include "transfers/transfer_env.h"
#include "transfers/transfer_fields.h"
#include "transfers/window/transfer_writes.h"

namespace remit {

namespace {

const QString kCaution = QStringLiteral("ВНИМАНИЕ!");
constexpr double Confirmed = 1;

} // namespace

ConfirmedCommands::ConfirmedCommands(ConfirmedWindow &window, ConfirmedDialogs &dialogs, ReportOutput &reports)
    : fimLink([](TransferEnv &env) { return fimLinkOf(env); }), m_window(window), m_dialogs(dialogs), m_reports(reports)
{}

ListOutcome ConfirmedCommands::run(const ListCommand &command)
{
    switch (command.kind) {
    case ListCommand::Edit: return Edit();
    case ListCommand::Delete: return Delete();
    case ListCommand::EditPer: return EditPer(command.mode);
    default: return {};
    }
}

ListOutcome ConfirmedCommands::Edit()
{
    if (!m_window.hasList())
        return {};
    TransferEnv &env = m_window.env();
    WorkArea &lists = m_window.lists();
    PrivateFrame variables(env.vars, listHeaderVariables());
    const ContextList list = ContextList::fromRow(lists.record(), lists.schema());
    setListHeaderVariables(env, &list, true);
    // A confirmed list is only shown: the dialog offers Cancel alone and nothing is written.
    m_dialogs.viewList();
    return {ListOutcome::Cancelled};
}

ListOutcome ConfirmedCommands::EditPer(int mode)
{
    if (!m_window.hasTransfer())
        return {};
    TransferEnv &env = m_window.env();
    WorkArea &lists = m_window.lists();
    WorkArea &transfers = m_window.transfers();
    LookupRows lookups(env.session);
    const ContextList list = ContextList::fromRow(lists.record(), lists.schema());
    const ContextTransfer transfer = ContextTransfer::fromRow(transfers.record(), transfers.schema());
    TransferContext context(env.vars);
    PrivateFrame returned(env.vars, {QStringLiteral("pr32_")});
    // As for viewing: the amount and the recipient stay as they were paid.
    setConfirmedContext(env, lookups, list, transfer);
    if (mode != ConfirmedEditPer::Copy) {
        m_dialogs.editTransfer(QStringLiteral("VIEW"));
        return {ListOutcome::Cancelled};
    }
    if (!m_dialogs.editTransfer(QStringLiteral("COPY")))
        return {ListOutcome::Cancelled};
    // The copy goes to a working list, which this window does not show: nothing here is re-read.
    m_lastCopy = copyTransfer(env, lookups, transfer);
    return {ListOutcome::Done, ListOutcome::Transfers};
}

ListOutcome ConfirmedCommands::Delete()
{
    if (!m_window.hasList())
        return {};
    TransferEnv &env = m_window.env();
    WorkArea &lists = m_window.lists();
    const double batch = lists.value(V20::Batch).number();
    // The lists of the batch the window shows, confirmed, sent or not; those it does not show are
    // neither counted nor annulled.
    int unsent = 0, sent = 0;
    RecordSource &rows = lists.source();
    const int batchField = lists.fieldIndex(V20::Batch), state = lists.fieldIndex(V20::State),
              stamp = lists.fieldIndex(V20::Stamp);
    for (qint64 r = 1; r <= rows.recordCount(); ++r) {
        if (rows.isDeleted(r) || rows.value(r, batchField).number() != batch
            || rows.value(r, state).number() != Confirmed)
            continue;
        if (rows.value(r, stamp).number() != 0)
            ++sent;
        else
            ++unsent;
    }
    int count = unsent + sent;
    // At a post office a list that went out to ЛАВИТ is no longer annulled.
    if (env.oapp.ClientMode == 0) {
        if (unsent == 0) {
            if (sent == 0)
                return {};
            env.errMessage(QStringLiteral("Партия переводов уже отгружена в ЛАВИТ!"));
            return {ListOutcome::Refused};
        }
        count = unsent;
    }
    if (!env.prompter.askYesNo(QStringLiteral("Удалить партию переводов из %1 списка(ов)?").arg(count), kCaution))
        return {ListOutcome::Cancelled};

    const double current = m_window.listKey();
    ListServices services{m_reports, fimLink(env)};
    m_annulment = save_v20(env, services, LifeCycle::Annul, batch);
    // The annulled lists stay in the window with their new state; the same list stays current.
    m_window.goToList(current);
    return {ListOutcome::Done, ListOutcome::Lists};
}

ListOutcome ConfirmedCommands::NewCopy()
{
    TransferEnv &env = m_window.env();
    if (!env.prompter.askYesNo(QStringLiteral("Создать новый список на основании текущего?"), kCaution))
        return {ListOutcome::Cancelled};
    if (!m_window.hasList())
        return {};
    // The copy is a working list, shown by the working lists window: nothing here is re-read.
    const std::optional<MovedList> copy = copy_v20(env, m_window.listKey());
    if (!copy)
        return {};
    m_lastCopy = copy->to;
    return {ListOutcome::Done, ListOutcome::Lists};
}

ListOutcome ConfirmedCommands::PReport()
{
    if (!m_window.hasTransfer())
        return {};
    TransferEnv &env = m_window.env();
    SelectGuard keep(env.session);
    env.session.select(m_window.transfers().alias());
    prn_spis(env, m_reports, 1);
    return {ListOutcome::Done};
}

} // namespace remit
