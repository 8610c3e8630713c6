#pragma once

#include <QString>

namespace remit {

class LookupRows;
struct TransferEnv;

// The address part of a recipient row v24, as the transfer dialog collects it.
struct AddressValues {
    double country = 0;    // v24__05, coded list 53
    double postalCode = 0; // v24__17, the v01 row
    QString locality;      // v24__07
    QString region;        // v24__08
    double streetType = 0; // v24__10, coded list 59
    QString street;        // v24__11
    QString house;         // v24__12
    QString building;      // v24__13
    QString flat;          // v24__14
    QString phone;         // v24__15
};

// inf_v24: fills the recipient values of the transfer context (pr19 ... pr32 and their names) from
// the v24 row `address`, names found in the window's cursors ListSex, ListCountry, ListInd and
// ListStreet (a code not in its list gives 0 and an empty name). A row that is not there empties
// them; key 0 leaves them as they are.
void inf_v24(TransferEnv &env, LookupRows &lookups, double address);

// find_fizl: the key of the live v24 row of this person at this address, every part equal (texts
// exactly, apart from trailing blanks, as the fields hold them); a new row when there is none.
// Rows are never changed, so transfers to the same person at the same address share one.
double find_fizl(TransferEnv &env, const QString &surname, const QString &firstName, const QString &patronymic,
                 double sex, const AddressValues &address);

// find_org: the key of the v24 row of organisation `organisation` at this address, starting from
// the row `address` (0: the organisation's current address v07__05). That row is kept when its
// address is the same (the name is not compared), overwritten in place when it differs and no
// confirmed transfer refers to it, and a new row is added otherwise. When the organisation's
// current address was the row the call started from and the result is another row, the
// organisation (in v07 and in the cursor ListUNN) moves to the result. 0 when the organisation
// does not exist; nothing is written then.
double find_org(TransferEnv &env, double organisation, double address, const QString &name,
                const AddressValues &values);

} // namespace remit
