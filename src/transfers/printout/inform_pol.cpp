/*
 * Composes the two printed texts of the current ListPer row, the recipient and the account with
 * address, and writes them back into that row. The account part comes from ListSch, the address
 * part from v24 with its postal code from ListInd. The result tells whether the postal code can be
 * used, and the texts are written either way. The short overload makes its own LookupRows; the
 * long one shares the caller's, which also keeps the field positions found.
 */
#include "transfers/printout/inform_pol.h"

#include "core/lookups/lookup_table.h"
#include "platform/xbase/session/data_session.h"
#include "platform/xbase/xbase_error.h"
#include "transfers/keyed_rows.h"
#include "transfers/lookup_rows.h"
#include "transfers/text_builders.h"
#include "transfers/transfer_env.h"
#include "transfers/transfer_fields.h"

#include <QStringList>

namespace remit {

namespace {

constexpr int TextWidth = 150;

// Null becomes an empty string, so the address parts can be tested with isEmpty alone.
QString text(const Value &v)
{
    return v.isNull() ? QString() : v.text().trimmed();
}

// The fields read and written, found once per layout and look-up (a load runs this per transfer).
const QStringList &transferFields()
{
    // The order matters: inform_pol reads the account and address as pf[0] and pf[1] and writes
    // the two texts to pf[2] and pf[3].
    static const QStringList names = {V21::Account, V21::Address, QStringLiteral("v21__43"), QStringLiteral("v21__44")};
    return names;
}

const QStringList &addressFields()
{
    static const QStringList names = {V24::PostalCode, V24::Region,    V24::Locality,  V24::Street,
                                      V24::StreetType, V24::House,     V24::Building,  V24::Flat,
                                      V24::Surname,    V24::FirstName, V24::Patronymic};
    return names;
}

} // namespace

bool inform_pol(TransferEnv &env, LookupRows &lookups, int mode)
{
    Q_UNUSED(mode); // whoever has v24 open keeps it so; the look-up below uses it then
    WorkArea &per = env.session.area(QStringLiteral("ListPer"));
    const QList<int> &pf = lookups.fields(per.schema(), transferFields());
    // A missing field stops the call here, before the row is changed.
    for (const int i : pf) {
        if (i < 0)
            throw XbaseError(XbaseError::FieldNotFound, QStringLiteral("ListPer lacks a field of the transfer texts."));
    }
    const double account = per.value(pf[0]).number();
    const double address = per.value(pf[1]).number();
    QString recipient, accountAndAddress;
    if (account != 0) {
        // An account that ListSch does not hold leaves both texts empty at this point. The address
        // branch below still goes by account != 0, so the names of a person are not used instead.
        if (const Record *a = lookups.find(QStringLiteral("ListSch"), account)) {
            const auto at = [&](const char *name) {
                return text(a->at(lookups.field(QStringLiteral("ListSch"), QString::fromLatin1(name))));
            };
            recipient = at("name") + QStringLiteral(", УНП ") + at("v08__11");
            const Value currency = a->at(lookups.field(QStringLiteral("ListSch"), QStringLiteral("v08__13")));
            // The currency number is padded to three digits: 7 becomes "007".
            accountAndAddress = QStringLiteral("Р/счет ") + at("uo_kod") + u'/'
                + QString::number(qint64(currency.number())).rightJustified(3, u'0') + QStringLiteral(" МФО ")
                + at("v08__15");
        }
    }
    bool usable = true;
    if (address != 0) {
        LookupTable v24(env.access(), TransferTable::Addresses);
        // When v24 has no row with this key the address is skipped and usable stays true.
        if (const qint64 recno = rowOfKey(v24.source(), V24::Key, address)) {
            const Record a = v24.read(recno);
            const QList<int> &af = lookups.fields(v24.source().schema(), addressFields());
            const auto fieldOf = [&](const QString &name) {
                const int i = af[addressFields().indexOf(name)];
                return i >= 0 ? i : v24.field(name);
            };
            const auto at = [&](const QString &name) { return text(a.at(fieldOf(name))); };
            const double postal = a.at(fieldOf(V24::PostalCode)).number();
            // A postal code of 0 is not looked up. It leaves code null, which makes usable false,
            // while the rest of the address is still composed.
            const Record *code = postal != 0 ? lookups.find(QStringLiteral("ListInd"), postal) : nullptr;
            usable =
                code && code->at(lookups.field(QStringLiteral("ListInd"), QStringLiteral("v01__99"))).number() == 0;

            QString place;
            const auto part = [&](const QString &value) {
                if (!value.isEmpty())
                    place += value + u' ';
            };
            if (code)
                part(text(code->at(lookups.field(QStringLiteral("ListInd"), QStringLiteral("uo_kod")))));
            part(at(V24::Region));
            part(at(V24::Locality));
            // The street type is looked up only when there is a street. No blank follows the
            // street, because the labels below begin with one: house 5 adds " д.5".
            if (!at(V24::Street).isEmpty())
                place += find_tstr(env, a.at(fieldOf(V24::StreetType)).number()) + u' ' + at(V24::Street);
            const std::pair<const char *, QString> numbers[] = {
                {" д.", V24::House}, {" корп.", V24::Building}, {" кв.", V24::Flat}};
            for (const auto &[label, name] : numbers) {
                if (!at(name).isEmpty())
                    place += QString::fromUtf8(label) + at(name);
            }
            place = place.trimmed();
            // With an account the address follows the account text and the recipient stays the
            // organisation. Without one, both texts are replaced: the names become the recipient
            // and the address stands alone.
            if (account != 0) {
                accountAndAddress += u' ' + place;
            } else {
                QStringList names;
                for (const QString &name : {V24::Surname, V24::FirstName, V24::Patronymic}) {
                    if (!at(name).isEmpty())
                        names << at(name);
                }
                recipient = names.join(u' ');
                accountAndAddress = place;
            }
        }
    }
    // Each text is cut to TextWidth characters. Both fields are replaced even when they are empty,
    // so texts from an earlier call do not stay behind.
    per.replace(pf[2], Value(recipient.left(TextWidth)));
    per.replace(pf[3], Value(accountAndAddress.trimmed().left(TextWidth)));
    return usable;
}

bool inform_pol(TransferEnv &env, int mode)
{
    // These look-ups last for this call only; a loop over many transfers should pass its own
    // LookupRows to the other overload.
    LookupRows lookups(env.session);
    return inform_pol(env, lookups, mode);
}

} // namespace remit
