// Reference rows added on the fly from the transfer and list dialogs: an account with its owner,
// a postal code.

#include "core/lookups/lookup_cursors.h"

#include "core/app/config.h"
#include "core/app/prompter.h"
#include "core/lookups/lookup_cursors_fill.h"
#include "platform/xbase/session/field_value.h"
#include "platform/xbase/xbase_error.h"

namespace remit {

namespace {

const QString kCaption = QStringLiteral("ВНИМАНИЕ!");

// An insert into a table the caller may have open: its work area's place is kept.
qint64 insertKeeping(WorkArea &area, const QStringList &names, const Record &values)
{
    // The insert moves the area to the new row, so the state is saved before and put back after.
    // Callers reach the new row through the returned record number, not through the current
    // position.
    const WorkArea::State state = area.saveState();
    const qint64 recno = area.insert(names, values);
    area.restoreState(state);
    return recno;
}

// Reads the key back from the stored row. The inserts here do not list the key field among their
// values, so this is how a new row's key becomes known.
int keyOf(const LookupTable &table, qint64 recno, const QString &keyField)
{
    return int(table.source().value(recno, table.field(keyField)).number());
}

} // namespace

// Works in three steps that depend on each other: settle the owner's key, find or create the
// account under that key, then rebuild the accounts cursor. With a non-zero orgId the first step
// is skipped entirely, and orgsCursor is left untouched.
int add_sch(const TableAccess &access, const QString &account, int &orgId, const QString &taxpayer,
            const QString &orgName, int currencyId, int bankId, const QString &accountsCursor,
            const QString &orgsCursor)
{
    // Restores the selection on every way out, including a throw. It is needed because reload_v08
    // at the end leaves the rebuilt cursor selected.
    const SelectGuard keepSelection(access.session);
    if (orgId == 0) {
        LookupTable v07(access, QStringLiteral("v07"));
        const int number = v07.field(QStringLiteral("v07__02")), state = v07.field(QStringLiteral("v07__99"));
        // Only rows with v07__99 at 0 count. An organisation whose number exists just on a
        // soft-deleted row is added anew, unlike accounts below, which are revived.
        qint64 recno =
            v07.find([&](const Record &r) { return r.at(state).number() == 0 && sameText(r.at(number), taxpayer); });
        if (!recno)
            recno = insertKeeping(v07.area(),
                                  {QStringLiteral("v07__02"), QStringLiteral("v07__03"), QStringLiteral("v07__04"),
                                   QStringLiteral("v07__05"), QStringLiteral("v07__99")},
                                  {Value(taxpayer), Value(orgName), Value(1), Value(0), Value(0)});
        orgId = keyOf(v07, recno, QStringLiteral("v07__01"));
        if (!orgsCursor.isEmpty()) {
            // The organisation joins the window's lookup, unless it is there already.
            RecordSource &orgs = access.session.area(orgsCursor).source();
            // This has to happen before the accounts cursor is rebuilt: reload_v08 drops accounts
            // whose owner is not in ListUnn, so without the new row there the account just added
            // would not show.
            const int id = orgs.schema().indexOf(QStringLiteral("uo_id"));
            bool listed = false;
            // Record numbers start at 1, and the scan stops at the first live row with this id. A
            // cursor without a uo_id column never counts as listing it.
            for (qint64 r = 1; r <= orgs.recordCount() && !listed; ++r)
                listed = !orgs.isDeleted(r) && id >= 0 && orgs.value(r, id).number() == orgId;
            if (!listed) {
                const int selected = access.session.selectedNumber();
                Record row;
                for (const Field &f : orgs.schema()) {
                    // The row follows whatever layout the cursor has: each column starts blank,
                    // and the known names are filled in, compared in lower case. Unknown columns
                    // stay blank.
                    Value v = blankOf(f);
                    const QString n = f.name.toLower();
                    if (n == u"uo_id")
                        v = Value(orgId);
                    else if (n == u"uo_kod")
                        v = Value(leadingNumber(taxpayer), 0);
                    else if (n == u"name")
                        v = Value(orgName);
                    else if (n == u"v07__02")
                        v = Value(taxpayer);
                    else if (n == u"v07__04")
                        v = Value(1);
                    else if (n == u"v07__05" || n == u"v07__99")
                        v = Value(0);
                    row << v;
                }
                orgs.append(row);
                access.session.select(selected);
            }
        }
    }

    LookupTable v08(access, QStringLiteral("v08"));
    const int owner = v08.field(QStringLiteral("v08__02")), number = v08.field(QStringLiteral("v08__03")),
              currency = v08.field(QStringLiteral("v08__04")), bank = v08.field(QStringLiteral("v08__05")),
              state = v08.field(QStringLiteral("v08__99"));
    // Live and soft-deleted accounts alike: a deleted one is made live again under its old key.
    qint64 recno = v08.find([&](const Record &r) {
        // All four parts must agree. The same account number with the same owner and bank but
        // currency 4 instead of 3 is a different account and gets a row of its own.
        return r.at(owner).number() == orgId && sameText(r.at(number), account) && r.at(currency).number() == currencyId
            && r.at(bank).number() == bankId;
    });
    if (!recno) {
        recno = insertKeeping(v08.area(),
                              {QStringLiteral("v08__02"), QStringLiteral("v08__03"), QStringLiteral("v08__04"),
                               QStringLiteral("v08__05"), QStringLiteral("v08__99")},
                              {Value(orgId), Value(account), Value(currencyId), Value(bankId), Value(0)});
    } else if (v08.source().value(recno, state).number() != 0) {
        // Reviving changes one field of the existing row, so ids already stored elsewhere still
        // lead to it. The area's position is saved first because go moves it.
        WorkArea &area = v08.area();
        const WorkArea::State place = area.saveState();
        area.go(recno);
        // The record must be locked before replace. If the lock is refused, the position is
        // restored before the throw, so the caller's open table is not left on another row.
        if (!area.lockRecord()) {
            area.restoreState(place);
            throw XbaseError(XbaseError::RecordInUseByAnother, QStringLiteral("Record is in use by another user."));
        }
        area.replace(state, Value(0));
        area.unlock();
        area.restoreState(place);
    }
    // Taken while recno is at hand, ahead of the rebuild, which needs ListUnn, ListVal and
    // ListBank in the session.
    const int result = keyOf(v08, recno, QStringLiteral("v08__01"));
    if (!accountsCursor.isEmpty())
        reload_v08(access, accountsCursor);
    return result;
}

// Country, region and locality matter only when a row is added; a live row with the code is
// returned as it is, even if they differ. A code found just on a soft-deleted row leads to a new
// row.
int add_index(const TableAccess &access, const QString &code, int country, const QString &region,
              const QString &locality)
{
    LookupTable v01(access, QStringLiteral("v01"));
    const int number = v01.field(QStringLiteral("v01__02")), state = v01.field(QStringLiteral("v01__99"));
    qint64 recno = v01.find([&](const Record &r) { return r.at(state).number() == 0 && sameText(r.at(number), code); });
    if (!recno)
        recno = insertKeeping(
            v01.area(),
            {QStringLiteral("v01__02"), QStringLiteral("v01__03"), QStringLiteral("v01__04"), QStringLiteral("v01__05"),
             QStringLiteral("v01__06"), QStringLiteral("v01__99")},
            {Value(code.trimmed()), Value(country), Value(region), Value(QString()), Value(locality), Value(0)});
    return keyOf(v01, recno, QStringLiteral("v01__01"));
}

// Picks the question text for the account's role; the two sender cases differ only in the word in
// brackets. A new AccountQuestion value needs a case here, otherwise the prompt would be empty.
bool askAddAccount(Prompter &prompter, AccountQuestion question)
{
    QString text;
    switch (question) {
    case AccountQuestion::SenderTransfer:
        text = QStringLiteral("Занести счет отправителя(перевод) в справочник?");
        break;
    case AccountQuestion::SenderTariff: text = QStringLiteral("Занести счет отправителя(тариф) в справочник?"); break;
    case AccountQuestion::Recipient: text = QStringLiteral("Занести счет получателя в справочник?"); break;
    }
    return prompter.askYesNo(text, kCaption);
}

bool askAddPostalCode(Prompter &prompter)
{
    return prompter.askYesNo(QStringLiteral("Занести почтовый код в справочник?"), kCaption);
}

} // namespace remit
