/*
 * Turns the variables a transfer dialog leaves behind into rows of the working tables. The order
 * of a write is fixed by the keys: the recipient's address row comes first because its key is a
 * field of the transfer, then the transfer row is claimed, and the amount rows follow under the
 * key that row turned out to have. The functions that read the dialog's variables must run while
 * those are still declared; a variable that is missing or of another type reads as 0, empty text
 * or false.
 */
#include "transfers/window/transfer_writes.h"

#include "core/lookups/lookup_table.h"
#include "core/money/transfer_message.h"
#include "platform/xbase/eval/vars.h"
#include "platform/xbase/record_source.h"
#include "transfers/addresses.h"
#include "transfers/amount_rows.h"
#include "transfers/free_row_claim.h"
#include "transfers/keyed_rows.h"
#include "transfers/lookup_rows.h"
#include "transfers/transfer_context.h"
#include "transfers/transfer_env.h"
#include "transfers/transfer_fields.h"

#include <QMap>

#include <algorithm>

namespace remit {

namespace {

// The variables the dialogs leave, read safely.
Value variable(const Vars &vars, const char *name)
{
    const Variable *v = vars.find(QString::fromLatin1(name));
    return v ? v->value : Value();
}
double numberOf(const Vars &vars, const char *name)
{
    const Value v = variable(vars, name);
    return v.isNumeric() ? v.number() : 0;
}
QString textOf(const Vars &vars, const char *name)
{
    const Value v = variable(vars, name);
    return v.isText() ? v.text() : QString();
}
bool flagOf(const Vars &vars, const char *name)
{
    const Value v = variable(vars, name);
    return v.type() == Value::Type::Logical && v.logical();
}

// The flag string v21__07: contract tariff, home delivery, pension, alimony, at the person's expense.
QString flagString(const Vars &vars)
{
    // The place of a digit tells which flag it is, so the order of the names must not change: with
    // only pr13 set the result is 01000.
    QString s;
    for (const char *name : {"pr12", "pr13", "pr14", "pr15", "pr50"})
        s += flagOf(vars, name) ? u'1' : u'0';
    return s;
}

QString composedMessage(const Vars &vars)
{
    // The code and the text are joined with nothing between them; the note goes in as a separate
    // argument.
    return mess_write(textOf(vars, "prname38") + textOf(vars, "pr17"), textOf(vars, "pr17_"));
}

} // namespace

qint64 claimWorkingRow(RecordSource &source, const QString &stateField, const std::function<bool(double)> &isFree,
                       const Record &values)
{
    const int state = source.schema().indexOf(stateField);
    qint64 recno = 0;
    // The position is kept between calls, so a row that could not be claimed is not offered again.
    // With row 1 in use, 2 deleted and 3 free, the first call gives 3 and the next starts at 4.
    // Returns 0 when the rows run out; the record count is read afresh at each step, so rows added
    // meanwhile are looked at too.
    const auto next = [&]() -> qint64 {
        while (++recno <= source.recordCount()) {
            if (!source.isDeleted(recno) && isFree(source.value(recno, state).number()))
                return recno;
        }
        return 0;
    };
    // The state is tested again on the record handed to the second function, as the row may have
    // been taken since next() saw it.
    return claimFreeRow(
        source, next, [&](const Record &r) { return isFree(r.at(state).number()); }, values);
}

double recipientAddress(TransferEnv &env, double base)
{
    const Vars &v = env.vars;
    AddressValues a;
    a.country = numberOf(v, "pr20");
    a.postalCode = numberOf(v, "pr21");
    a.locality = textOf(v, "prname25");
    a.region = textOf(v, "pr26");
    a.streetType = numberOf(v, "pr27");
    a.street = textOf(v, "prname28");
    a.house = textOf(v, "pr29");
    a.building = textOf(v, "pr30");
    a.flat = textOf(v, "pr31");
    a.phone = textOf(v, "pr32");
    // pr16 chooses between an organisation and a person; `base` has no effect for a person.
    const double address = flagOf(v, "pr16")
        ? find_org(env, numberOf(v, "pr35"), base, textOf(v, "pr37"), a)
        : find_fizl(env, textOf(v, "pr22"), textOf(v, "pr23"), textOf(v, "pr24"), numberOf(v, "pr19"), a);
    env.vars.assign(QStringLiteral("pr32_"), Value(address, 0));
    return address;
}

double baseAddress(LookupRows &lookups, const ContextTransfer &transfer, double organisation)
{
    if (transfer.account <= 0 || organisation <= 0)
        return 0;
    // An account that ListSch does not hold has no known owner, so the search starts from 0.
    const Record *account = lookups.find(QStringLiteral("ListSch"), transfer.account);
    if (!account)
        return 0;
    const double owner = account->at(lookups.field(QStringLiteral("ListSch"), QStringLiteral("v08__02"))).number();
    // With an account owned by organisation 7 and address row 40, choosing 7 gives 40 and choosing
    // 9 gives 0.
    return owner == organisation ? transfer.address : 0;
}

QList<std::pair<QString, Value>> dialogFields(const Vars &vars, double number, double address)
{
    // For a recipient without an account the field is written as 0, so an edit also clears an
    // account stored before.
    const bool toAccount = flagOf(vars, "pr16");
    return {
        {V21::Number, Value(number, 0)},
        {V21::Account, Value(toAccount ? numberOf(vars, "pr33") : 0.0, 0)},
        {V21::Address, Value(address, 0)},
        {V21::Flags, Value(flagString(vars))},
        {V21::Direction, Value(numberOf(vars, "pr09"), 0)},
        {V21::Category, Value(numberOf(vars, "pr10"), 0)},
        {V21::Notice, Value(numberOf(vars, "pr11"), 0)},
        {V21::Message, Value(composedMessage(vars))},
        {V21::Words, Value(numberOf(vars, "pr18"), 0)},
    };
}

double copyTransfer(TransferEnv &env, LookupRows &lookups, const ContextTransfer &transfer)
{
    const Vars &v = env.vars;
    const double base = flagOf(v, "pr16") ? baseAddress(lookups, transfer, numberOf(v, "pr35")) : 0;
    const QDateTime entered = env.now();
    const double address = recipientAddress(env, base);
    LookupTable v21(env.access(), TransferTable::WorkingTransfers);
    RecordSource &source = v21.source();
    const Schema &schema = source.schema();
    // The receiving list's next number counts its free rows too.
    const double receiving = numberOf(v, "pr00");
    // Starts at 0, so that a list without rows gets number 1; with 12 as the highest number the
    // copy gets 13.
    double highest = 0;
    for (const qint64 r : rowsWithKey(source, V21::List, receiving))
        highest = std::max(highest, source.value(r, schema.indexOf(V21::Number)).number());
    QMap<QString, Value> fields = {{V21::List, Value(receiving, 0)},
                                   {V21::Entered, Value(entered)},
                                   {V21::DocState, Value(0)},
                                   {V21::State, Value(TransferState::Ready)}};
    for (const auto &[field, value] : dialogFields(v, highest + 1, address))
        fields.insert(field, value);
    // A transfer row is free once moved (2) or deleted (3).
    const qint64 recno = claimWorkingRow(
        source, V21::State, [](double state) { return state == 2 || state == 3; }, newRow(schema, fields));
    // The key is read back from the claimed row, because a reused row has its own key; the amount
    // rows are then written under it.
    const double key = source.value(recno, schema.indexOf(V21::Key)).number();
    write_v25(env, key);
    return key;
}

} // namespace remit
