#pragma once

#include "platform/xbase/table/table.h"
#include "platform/xbase/value.h"

#include <QString>

#include <functional>

namespace remit {

class Clock;
class DataSession;
class Prompter;

// What the login's table upgrade works with.
struct UpgradeContext {
    QString programDir;                          // CONFIG.INI lies here
    QString basePath = QStringLiteral("BASE\\"); // mbasepath as configured: the tables and the drop-in files
    Prompter *prompter = nullptr;                // the notices while a step works; none when null
    const Clock *clock = nullptr;                // today for the currency steps; the system clock when null
    // The application's warning box without a caption (it then carries the active window's).
    // Without it the prompter shows the warning; without either nothing is shown.
    std::function<void(const QString &)> errMessage;
    KeyBinder keyBinder;            // keys of stored tags; the evaluator's when null
    DataSession *session = nullptr; // the program's session: an open v07 is let go for the move

    QDate today() const;
    // The native path of a file of the base directory, found whatever the case of its name.
    QString basePathOf(const QString &fileName) const;
    TableOptions tableOptions(bool exclusive) const;
    void warn(const QString &text) const;
};

// Brings the shared tables to the current layout, merges the drop-in files and writes the
// order-number range. False only when the organisations need their addresses moved and v07 cannot
// be had for exclusive use (after its message); the login attempt then fails. Every step tests
// first whether it still has work, so a second run changes nothing.
bool dbf_upg(const UpgradeContext &context);

// The steps, each callable alone. They skip silently what they cannot get and leave the drop-in
// file for the next login.
void upg_v11(const UpgradeContext &context);                // banks.dbf into v03
void upg_v01(const UpgradeContext &context);                // NewIndex.dbf into v01
void upg_v04(const UpgradeContext &context);                // post_adr.dbf becomes v32
void upg_v02(const UpgradeContext &context, int &mbaseval); // layouts of v21, v21_, v08; currencies
void upg_v03(const UpgradeContext &context, int mbaseval);  // n13.dbf and n14.dbf into v13 and v14
void upd_cp_v26(const UpgradeContext &context);             // stored incoming copies from 866 to 1251

// The look-alike correction: Latin letters that look like Cyrillic ones become those, Ё becomes Е.
// A null gives "НЕТ".
QString StrMyCorr(const Value &text);

} // namespace remit
