/*
 * Prepares what the list dialogs read before they open: the cursor rows and the pr variables their
 * controls are bound to. showListToDialogs puts a given list row into ListSpis and points ListVal
 * at its currency. setListHeaderVariables fills the header variables from a list or from defaults,
 * looking up the names that go with each key, so the lookup cursors have to be open beforehand.
 */
#include "transfers/dialogs/dialog_setup.h"

#include "core/schema/schema_catalog.h"
#include "platform/xbase/eval/vars.h"
#include "platform/xbase/session/data_session.h"
#include "platform/xbase/session/field_value.h"
#include "transfers/fee_calculation.h"
#include "transfers/lookup_rows.h"
#include "transfers/transfer_context.h"
#include "transfers/transfer_env.h"
#include "transfers/transfer_fields.h"

#include <cmath>

namespace remit {

void showListToDialogs(TransferEnv &env, const Record &row, const Schema &schema)
{
    SelectGuard keepSelection(env.session);
    const QString alias = QStringLiteral("ListSpis");
    WorkArea *found = env.session.find(alias);
    // An existing ListSpis is used as it is, without being emptied; the row is added to it.
    WorkArea &lists = found ? *found : env.session.createCursor(alias, SchemaCatalog::schema(alias), false);
    Record values;
    for (const Field &f : lists.schema()) {
        // Fields are matched by name, so the two layouts may differ in order. A field the source
        // row lacks is stored blank, and fields known only to the source are left out.
        const int at = schema.indexOf(f.name);
        values << (at >= 0 ? fitToField(f, row.at(at)) : blankOf(f));
    }
    // Makes the added row current, which is the one the dialogs are to read.
    lists.go(lists.append(values));
    WorkArea &currencies = env.session.area(QStringLiteral("ListVal"));
    // The row's schema must contain the currency field, as there is no blank to fall back on here.
    const double currency = row.at(schema.indexOf(V20::Currency)).number();
    const int key = currencies.fieldIndex(QStringLiteral("uo_id"));
    currencies.locate([&](const WorkArea &a) { return a.value(key).number() == currency; });
}

void setListHeaderVariables(TransferEnv &env, const ContextList *from, bool editing)
{
    Vars &vars = env.vars;
    LookupRows lookups(env.session);
    const auto code = [](double v) { return Value(v, 0); };
    const auto text = [&](const char *cursor, double key, const char *field) {
        return lookups.value(QString::fromLatin1(cursor), key, QString::fromLatin1(field)).text().trimmed();
    };
    // Number, date and contract are taken over only when editing. A new list made from an existing
    // one starts with number 0 and an empty date but keeps its sender, accounts and currencies.
    vars.assign(QStringLiteral("pr01"), code(editing && from ? from->number : 0));
    vars.assign(QStringLiteral("pr02"), Value(editing && from ? from->date : QDate()));
    vars.assign(QStringLiteral("pr03"), code(0));
    vars.assign(QStringLiteral("pr_04"), Value(editing && from && from->contract));

    const double sender = from ? from->sender : 0;
    vars.assign(QStringLiteral("pr04"), code(sender));
    const double taxpayer = lookups.value(QStringLiteral("ListUNN"), sender, QStringLiteral("uo_kod")).number();
    // Padded with zeros to nine digits, so 12345 is shown as "000012345". With no sender the text
    // is empty instead of nine zeros.
    vars.assign(QStringLiteral("prname04"),
                Value(sender != 0 ? QStringLiteral("%1").arg(qint64(taxpayer), 9, 10, QChar(u'0')) : QString()));
    vars.assign(QStringLiteral("pr05"), Value(text("ListUNN", sender, "name")));

    double currency = from ? from->currency : 0, feeCurrency = from ? from->feeCurrency : 0;
    if (!from) {
        // No list to start from: both currencies are the national one with the lowest code.
        const WorkArea &val = env.session.area(QStringLiteral("ListVal"));
        const RecordSource &rows = val.source();
        const int id = rows.schema().indexOf(QStringLiteral("uo_id")),
                  kod = rows.schema().indexOf(QStringLiteral("uo_kod")),
                  type = rows.schema().indexOf(QStringLiteral("v04__05"));
        double lowest = 0;
        for (qint64 r = 1; r <= rows.recordCount(); ++r) {
            if (rows.isDeleted(r) || rows.value(r, type).number() != 1)
                continue;
            // A currency of 0 means nothing is chosen yet, so the first national row is taken
            // whatever its code. With codes 900, 500 and 700 the choice goes to 900, then 500, and
            // stays there; equal codes keep the earlier row.
            if (currency == 0 || rows.value(r, kod).number() < lowest) {
                currency = rows.value(r, id).number();
                lowest = rows.value(r, kod).number();
            }
        }
        feeCurrency = currency;
    }
    // Both account blocks of the header have the same shape: pr06 to pr09 serve the transfer
    // account and pr10 to pr13 the fee account. A change in the loop below therefore affects both.
    const struct {
        const char *account, *accountName, *currency, *currencyName, *bank, *bankName, *bankTitle;
        double accountKey, currencyKey;
    } groups[] = {
        {"pr06", "prname06", "pr07", "prname07", "pr08", "prname08", "pr09", from ? from->account : 0, currency},
        {"pr10", "prname10", "pr11", "prname11", "pr12", "prname12", "pr13", from ? from->feeAccount : 0, feeCurrency}};
    for (const auto &g : groups) {
        // The bank is not held by the list; it follows from the account, so the account key
        // decides all three bank variables.
        const double bank = lookups.value(QStringLiteral("ListSch"), g.accountKey, QStringLiteral("v08__05")).number();
        vars.assign(QString::fromLatin1(g.account), code(g.accountKey));
        vars.assign(QString::fromLatin1(g.accountName), Value(text("ListSch", g.accountKey, "uo_kod")));
        vars.assign(QString::fromLatin1(g.currency), code(g.currencyKey));
        vars.assign(QString::fromLatin1(g.currencyName), Value(find_iso(env, g.currencyKey)));
        vars.assign(QString::fromLatin1(g.bank), code(bank));
        vars.assign(QString::fromLatin1(g.bankName), Value(text("ListBank", bank, "uo_kod")));
        vars.assign(QString::fromLatin1(g.bankTitle), Value(text("ListBank", bank, "name")));
    }
    // Without a list the type is 1 with no lookup, the same value the search above demands of a
    // row. With a list it comes from the transfer currency, not the fee currency.
    const double type =
        from ? lookups.value(QStringLiteral("ListVal"), currency, QStringLiteral("v04__05")).number() : 1;
    vars.assign(QStringLiteral("pr07_"), code(type));
}

} // namespace remit
