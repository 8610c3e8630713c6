/*
 * Puts together lines of text from the settings, the session's cursors and the reference tables.
 * Each function builds its result afresh and keeps nothing between calls, and a missing row or an
 * empty field drops its piece of the line instead of raising an error. Rows are addressed by
 * record number, with 0 meaning not found, so each search is tested before the row is read. Both
 * the address line and the street type lookup fall back on the same search of the coded lists in
 * v11.
 */
#include "transfers/text_builders.h"

#include "core/app/config.h"
#include "core/app/csfw.h"
#include "core/lookups/lookup_table.h"
#include "platform/xbase/session/data_session.h"
#include "transfers/keyed_rows.h"
#include "transfers/transfer_env.h"
#include "transfers/transfer_fields.h"

namespace remit {

namespace {

// Values of v11__01 that pick one list out of v11, since the same element code may occur in
// several lists.
enum { ListCountries = 53, ListStreetTypes = 59 };

// An element of a coded list of v11: its value (v11__03) and character code (v11__04).
bool codedElement(TransferEnv &env, int list, double code, QString *value, QString *charCode)
{
    // The outputs are written only on success, so a caller's strings keep their old content when
    // false comes back; either pointer may be null when that column is not wanted.
    LookupTable v11(env.access(), QStringLiteral("v11"));
    const int l = v11.field(QStringLiteral("v11__01")), c = v11.field(QStringLiteral("v11__02"));
    // A null list number or code is ruled out before the comparison, so that an unfilled row
    // cannot match a code of 0.
    const qint64 row = v11.find([&](const Record &r) {
        return !r[l].isNull() && r[l].number() == list && !r[c].isNull() && r[c].number() == code;
    });
    if (row == 0)
        return false;
    const Record r = v11.read(row);
    if (value)
        *value = r[v11.field(QStringLiteral("v11__03"))].text();
    if (charCode)
        *charCode = r[v11.field(QStringLiteral("v11__04"))].text();
    return true;
}

} // namespace

QString form_npost(TransferEnv &env)
{
    const Configuration config = Configuration::load(env.paths.programDir());
    QString line = config.Office.NamePost.trimmed();
    // Client installations stop at NamePost. Elsewhere each set part brings its own leading blank,
    // so NamePost "A", Name "B" and Unn "1" give "A B УНП 1".
    if (env.oapp.ClientMode != 1) {
        if (!config.Office.Name.trimmed().isEmpty())
            line += u' ' + config.Office.Name.trimmed();
        if (!config.Office.Unn.trimmed().isEmpty())
            line += QStringLiteral(" УНП ") + config.Office.Unn.trimmed();
        if (!config.Office.NamePostAdr.trimmed().isEmpty())
            line += u' ' + config.Office.NamePostAdr;
    }
    return line;
}

QString form_adr(TransferEnv &env)
{
    WorkArea &lists = env.session.area(QStringLiteral("ListSpis"));
    if (lists.eof())
        return {};
    const double sender = lists.value(V20::Sender).number();
    LookupTable v07(env.access(), QStringLiteral("v07"));
    // The path runs from the list's sender to its v07 row, then through v07__05 to the address
    // row; a break at any step gives an empty line.
    const qint64 org = firstRowWithKey(v07.source(), QStringLiteral("v07__01"), sender);
    if (org == 0)
        return {};
    const double address = v07.read(org).at(v07.field(QStringLiteral("v07__05"))).number();
    LookupTable v24(env.access(), TransferTable::Addresses);
    const qint64 row = address > 0 ? firstRowWithKey(v24.source(), V24::Key, address) : 0;
    if (row == 0)
        return {};
    const Record a = v24.read(row);
    const auto field = [&](const QString &name) { return a.at(v24.field(name)); };

    QString line;
    const auto piece = [&](const QString &text) {
        if (!text.trimmed().isEmpty())
            line += text.trimmed() + u' ';
    };
    LookupTable v01(env.access(), QStringLiteral("v01"));
    const qint64 postal = firstRowWithKey(v01.source(), QStringLiteral("v01__01"), field(V24::PostalCode).number());
    if (postal != 0)
        piece(v01.read(postal).at(v01.field(QStringLiteral("v01__02"))).text());
    QString country;
    if (field(V24::Country).number() > 0
        && codedElement(env, ListCountries, field(V24::Country).number(), &country, nullptr))
        piece(country);
    // Region and locality are stored in the address row itself, yet they are printed only when the
    // postal code was found in v01.
    if (postal != 0) {
        piece(field(V24::Region).text());
        piece(field(V24::Locality).text());
    }
    QString shortForm;
    // The street needs both its text and a type known to the coded list; if either is missing, the
    // whole street piece is left out while the house and flat still follow.
    if (!field(V24::Street).text().trimmed().isEmpty() && field(V24::StreetType).number() > 0
        && codedElement(env, ListStreetTypes, field(V24::StreetType).number(), nullptr, &shortForm))
        line += shortForm.trimmed().toLower() + u' ' + field(V24::Street).text().trimmed() + u' ';
    // The labels are UTF-8 literals joined to the value without a blank: house 5 and flat 12 with
    // nothing else give "д.5 кв.12 ".
    const std::pair<const char *, QString> parts[] = {
        {"д.", V24::House}, {"корп.", V24::Building}, {"кв.", V24::Flat}, {"тел.", V24::Phone}};
    for (const auto &[label, name] : parts) {
        const QString text = field(name).text().trimmed();
        if (!text.isEmpty())
            line += QString::fromUtf8(label) + text + u' ';
    }
    return line;
}

QString find_tstr(TransferEnv &env, double code)
{
    if (code <= 0)
        return {};
    QString shortForm;
    // The window's street types when it has them; the coded list itself otherwise.
    if (WorkArea *streets = env.session.find(QStringLiteral("ListStreet"))) {
        // A cursor lacking either column is passed over and the coded list answers instead.
        const int id = streets->fieldIndex(QStringLiteral("uo_id")),
                  form = streets->fieldIndex(QStringLiteral("v11__04"));
        if (id >= 0 && form >= 0) {
            for (qint64 r = 1; r <= streets->recordCount(); ++r) {
                if (!streets->source().isDeleted(r) && streets->source().value(r, id).number() == code)
                    return u' ' + streets->source().value(r, form).text().trimmed().toLower();
            }
            // A cursor with both columns has the last word: a code it does not hold gives an empty
            // text, without a second try in v11.
            return {};
        }
    }
    if (!codedElement(env, ListStreetTypes, code, nullptr, &shortForm))
        return {};
    return u' ' + shortForm.trimmed().toLower();
}

} // namespace remit
