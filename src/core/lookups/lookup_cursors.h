#pragma once

#include "core/lookups/lookup_table.h"

#include <QString>

namespace remit {

class Prompter;

// The lookup cursors through which windows and dialogs pick reference rows. Each builder fills the
// cursor of the name given in the access's session (names ignore case): an open cursor of that
// name is emptied and keeps its layout, otherwise one is created with the builder's layout. Rows
// marked deleted in the table are never read; the cursor has no index and is left selected.
// Tables that cannot be opened throw XbaseError for the global error handler.

// ListInd: every postal code of v01 by code.
void reload_v01(const TableAccess &access, const QString &cursor);
// ListBank: every bank of v03 by BIC.
void reload_v03(const TableAccess &access, const QString &cursor);
// ListVal: every currency of v04 by numeric code.
void reload_v04(const TableAccess &access, const QString &cursor);
// ListUNN / ListUrf: the organisations of v07 whose v07__99 is at most `limit` (999: all; 0: live
// only), by taxpayer number.
void reload_v07(const TableAccess &access, const QString &cursor, double limit = 999);
// ListSch: the live accounts of v08 whose owner, currency and bank have rows in the session's
// cursors ListUnn, ListVal and ListBank, by account number. Throws AliasNotFound when one of those
// cursors is missing. v08 is used where the session has it open and left open then.
void reload_v08(const TableAccess &access, const QString &cursor);
// ListSchV: the rows of ListSch in the currency of the current row of ListVal.
void reload_v08_(const TableAccess &access, const QString &cursor);
// ListOper: the live users of v09 in table order.
void reload_v09(const TableAccess &access, const QString &cursor);
// ListTrf: the live fee kinds of v13 in table order.
void reload_v13(const TableAccess &access, const QString &cursor);
// The coded-list cursors whose names occur as whole words of `names` (ListSex ListCountry ...),
// with the letter case written as the builders spell them.
void reload_v11(const TableAccess &access, const QString &names);

// The id of a live account of v08 with exactly this owner, number, currency and bank, made live
// again or added when there is none. With `orgId` 0 the organisation is first taken from v07 by its
// taxpayer number (compared in full, trimmed), or added, and `orgId` receives its key; a named
// organisations cursor then gets its row. A named accounts cursor is rebuilt with reload_v08.
// The caller's selected work area is restored.
int add_sch(const TableAccess &access, const QString &account, int &orgId, const QString &taxpayer,
            const QString &orgName, int currencyId, int bankId, const QString &accountsCursor = {},
            const QString &orgsCursor = {});
// The id of the live postal-code row of v01 with this code (compared in full, trimmed), added when
// there is none.
int add_index(const TableAccess &access, const QString &code, int country, const QString &region,
              const QString &locality);

// The questions the dialogs ask before they register a reference row; true on Yes.
enum class AccountQuestion { SenderTransfer, SenderTariff, Recipient };
bool askAddAccount(Prompter &prompter, AccountQuestion question);
bool askAddPostalCode(Prompter &prompter);

} // namespace remit
