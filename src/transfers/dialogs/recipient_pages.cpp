// The recipient pages of the transfer dialog: a person at a postal address (page1) and an
// organisation's bank account (page2), each with the same address block over the same variables,
// and the rules of their look-ups.

#include "core/lookups/coded_list_checks.h"
#include "platform/xbase/session/data_session.h"
#include "transfers/addresses.h"
#include "transfers/dialogs/transfer_dialog.h"
#include "transfers/lookup_rows.h"
#include "transfers/transfer_env.h"

namespace remit {

namespace {

// The page prefix keeps control names apart while variables are shared: "page1." and "TxtDom" give
// page1.TxtDom, and page2.TxtDom edits the same pr29.
DialogControl pageBox(const QString &page, const char *name, const char *variable, const QString &label, int maxLength)
{
    DialogControl c;
    c.name = page + QString::fromLatin1(name);
    c.kind = ControlKind::Text;
    c.variable = QString::fromLatin1(variable);
    c.label = label;
    c.maxLength = maxLength;
    c.upper = true;
    return c;
}

// Made without a filter and without keepsTyped, so by default the text must match a row of the
// cursor. The two helpers below add those settings where a page needs them.
DialogControl pageLookup(const QString &page, const char *name, const char *cursor, const char *key, const char *shown,
                         const QString &label, const QString &pickerCaption, LookupRule rule = LookupRule::CodeOrName)
{
    DialogControl c;
    c.name = page + QString::fromLatin1(name);
    c.kind = ControlKind::Lookup;
    c.variable = QString::fromLatin1(key);
    c.nameVariable = QString::fromLatin1(shown);
    c.label = label;
    c.lookup.cursor = QString::fromLatin1(cursor);
    c.lookup.rule = rule;
    c.lookup.pickerCaption = pickerCaption;
    return c;
}

// Works on a copy and returns it, so it can be wrapped around filtered(). It sets `upper` every
// time, so a control that needs capitals has to ask for them here.
DialogControl keepsTyped(DialogControl c, int maxLength, bool upper = false)
{
    c.lookup.keepsTyped = true;
    c.maxLength = maxLength;
    c.upper = upper;
    return c;
}

DialogControl filtered(DialogControl c, const char *filter)
{
    c.lookup.filter = QString::fromLatin1(filter);
    return c;
}

QString trimmed(const Value &v)
{
    return v.text().trimmed();
}

} // namespace

// The address block after the branch is added for either page and bound to the same variables, so
// an address entered on one page is there on the other. Only the person or organisation fields
// differ.
void TransferDialogModel::addPageControls(int page)
{
    const QString p = QStringLiteral("page%1.").arg(page);
    if (page == 1) {
        addControl(pageBox(p, "TxtFam", "pr22", QStringLiteral("Фамилия"), 30));
        addControl(pageBox(p, "TxtName", "pr23", QStringLiteral("Имя"), 30));
        addControl(pageBox(p, "TxtName1", "pr24", QStringLiteral("Отчество"), 30));
        addControl(pageLookup(p, "SelPol", "ListSex", "pr19", "prname19", QStringLiteral("Пол"),
                              QStringLiteral("Выбор пола получателя")));
    } else {
        DialogControl name = pageBox(p, "Txtbase5", "pr37", QStringLiteral("Наименование организации"), 100);
        // pageBox turns capitals on; an organisation's name keeps the case it is typed in.
        name.upper = false;
        addControl(name);
        addControl(keepsTyped(filtered(pageLookup(p, "SelUnn", "ListUNN", "pr35", "prname35", QStringLiteral("УНП"),
                                                  QStringLiteral("Выбор УНП получателя")),
                                       "v07__99=0"),
                              9));
        DialogControl bank = filtered(pageLookup(p, "SelBank", "ListBank", "pr34", "prname34", QStringLiteral("БИК"),
                                                 QStringLiteral("Выбор банка получателя"), LookupRule::WholeKey),
                                      "v03__99=0");
        // The length is set directly instead of through keepsTyped(), which would also let an
        // unlisted bank code stay in the field.
        bank.maxLength = 20;
        addControl(bank);
        addControl(keepsTyped(pageLookup(p, "SelSch", "ListSchV", "pr33", "prname33", QStringLiteral("Счет"),
                                         QStringLiteral("Выбор счета получателя"), LookupRule::WholeKey),
                              28));
        addControl(keepsTyped(pageLookup(p, "SelPlat", "ListPlat", "pr38", "prname38", QStringLiteral("Код платежа"),
                                         QStringLiteral("Выбор кода платежа в бюджет"), LookupRule::TextCode),
                              5, true));
    }
    // A postal code outside the directory is allowed: its text stays, and postalCodeLeft opens the
    // address fields for it.
    addControl(
        keepsTyped(filtered(pageLookup(p, "SelInd", "ListInd", "pr21", "prname21", QStringLiteral("Почтовый код"),
                                       QStringLiteral("Выбор почтового кода"), LookupRule::WholeKey),
                            "v01__99=0"),
                   9));
    addControl(pageLookup(p, "SelCountry", "ListCountry", "pr20", "prname20", QStringLiteral("Страна"),
                          QStringLiteral("Выбор страны получателя")));
    addControl(keepsTyped(
        pageLookup(p, "SelPunkt", "ListPunkt", "pr25", "prname25", QStringLiteral("Пункт назначения"), QString()), 40,
        true));
    addControl(pageBox(p, "TxtObl", "pr26", QStringLiteral("Область,район"), 63));
    addControl(
        pageLookup(p, "SelStreet", "ListStreet", "pr27", "prname27", QString(), QStringLiteral("Выбор типа улицы")));
    DialogControl street =
        keepsTyped(pageLookup(p, "SelStr", "ListStr", "pr28", "prname28", QString(), QString()), 50, true);
    // Street names are matched against ListStr while typing is free, but no pick list is offered,
    // which is why the caption is empty.
    street.lookup.picker = false;
    addControl(street);
    addControl(pageBox(p, "TxtDom", "pr29", QStringLiteral("Дом"), 10));
    addControl(pageBox(p, "TxtKor", "pr30", QStringLiteral("Корп."), 10));
    addControl(pageBox(p, "TxtKv", "pr31", QStringLiteral("Квар."), 10));
    addControl(pageBox(p, "Txttel", "pr32", QStringLiteral("Телефон"), 20));
}

// Judges the number shown in the field, not the key pr33, so an account that is not registered yet
// is recognised too. A blank number is answered without calling is_budget.
bool TransferDialogModel::isBudgetAccount() const
{
    const QString account = text(QStringLiteral("prname33")).trimmed();
    return !account.isEmpty() && is_budget(env.access(), account);
}

void TransferDialogModel::lookupLeft(const QString &name, int key, int keyOnEntry)
{
    const DialogControl *c = control(name);
    if (!c)
        return;
    // Page prefix and case are dropped, so one branch serves the same look-up on both pages. The
    // page number is kept because the postal code treats persons and organisations differently.
    const QString s = shortOf(c->name).toUpper();
    const int page = pageOf(c->name);
    if (s == u"SELNAPR")
        codedLeft(QStringLiteral("ListNapr"), QStringLiteral("pr09"), QStringLiteral("prname09"), key);
    else if (s == u"SELKAT")
        codedLeft(QStringLiteral("ListKateg"), QStringLiteral("pr10"), QStringLiteral("prname10"), key);
    else if (s == u"SELUVED")
        codedLeft(QStringLiteral("ListUved"), QStringLiteral("pr11"), QStringLiteral("prname11"), key);
    else if (s == u"SELPOL")
        codedLeft(QStringLiteral("ListSex"), QStringLiteral("pr19"), QStringLiteral("prname19"), key);
    else if (s == u"SELIND")
        postalCodeLeft(page, key);
    else if (s == u"SELCOUNTRY")
        countryLeft(key);
    else if (s == u"SELSTREET")
        streetTypeLeft(key);
    else if (s == u"SELSTR")
        streetLeft(key);
    else if (s == u"SELUNN")
        taxpayerLeft(key);
    else if (s == u"SELBANK")
        bankLeft(key);
    else if (s == u"SELSCH")
        accountLeft(key, keyOnEntry);
    else if (s == u"SELPLAT")
        paymentCodeLeft(key);
    // The locality is free text: nothing follows from it but the refresh.
    refresh();
}

// Serves look-ups that accept listed rows only: without a row both key and name are cleared, so no
// typed remainder stays beside a zero key.
void TransferDialogModel::codedLeft(const QString &cursor, const QString &keyVar, const QString &nameVar, int key)
{
    const auto row = rowOf(cursor, key);
    setNumber(keyVar, row ? key : 0);
    setText(nameVar, row ? trimmed((*row)[QStringLiteral("name")]) : QString());
}

void TransferDialogModel::postalCodeLeft(int page, int key)
{
    const auto row = rowOf(QStringLiteral("ListInd"), key);
    if (!row) {
        // A code not in the directory: the operator gives its country, locality and region.
        setNumber(QStringLiteral("pr21"), 0);
        // Pages count from 1 and the array from 0, so page2 uses element 1. The guard keeps a
        // control outside the pages from indexing before the start.
        if (page > 0)
            m_addressOpen[page - 1] = true;
        return;
    }
    if (page > 0)
        m_addressOpen[page - 1] = false;
    // Must be read before pr21 is written at the end. With the assignment moved up, the code would
    // never look changed and an organisation's locality would stop following it.
    const bool otherCode = number(QStringLiteral("pr21")) != key;
    // An empty locality is filled whichever page it is on and whether or not the code changed.
    const bool noLocality = text(QStringLiteral("prname25")).trimmed().isEmpty();
    // A locked person keeps the locality typed for it; an organisation's follows the new code.
    const bool takeLocality = noLocality || (otherCode && (page == 2 || flag(QStringLiteral("pFlagUpdate"))));
    // For example, on page 1 with pFlagUpdate off, a typed locality survives a new code; on page 2
    // the same change replaces it. Leaving the field with the old code keeps a filled locality in
    // both cases.
    if (takeLocality)
        setText(QStringLiteral("prname25"), trimmed((*row)[QStringLiteral("name")]));
    const QString region = trimmed((*row)[QStringLiteral("v01__04")]);
    const QString district = trimmed((*row)[QStringLiteral("v01__05")]);
    // Region and district share one field. Without a region the district stands alone, and
    // trimming removes the space left by an empty district. Unlike the locality, this is rewritten
    // whenever the code is found.
    setText(QStringLiteral("pr26"), region.isEmpty() ? district : (region + u' ' + district).trimmed());
    const double country = (*row)[QStringLiteral("v01__03")].number();
    // The country's number and both its texts change together, and only when the code belongs to
    // another country than the one already set.
    if (country != number(QStringLiteral("pr20"))) {
        const auto c = rowOf(QStringLiteral("ListCountry"), country);
        setNumber(QStringLiteral("pr20"), country);
        setText(QStringLiteral("pr_20"), c ? trimmed((*c)[QStringLiteral("v11__04")]) : QString());
        setText(QStringLiteral("prname20"), c ? trimmed((*c)[QStringLiteral("name")]) : QString());
    }
    setNumber(QStringLiteral("pr21"), key);
    setText(QStringLiteral("prname21"), trimmed((*row)[QStringLiteral("uo_kod")]));
}

void TransferDialogModel::countryLeft(int key)
{
    // Key 112 is accepted only while pr21 holds a listed postal code. With pr21 at 0 it is treated
    // like an unknown country and all three variables are emptied.
    const auto row = rowOf(QStringLiteral("ListCountry"), key);
    // A new postal code of the home country would bypass the directory: the country is cleared.
    if (!row || (number(QStringLiteral("pr21")) == 0 && key == 112)) {
        setNumber(QStringLiteral("pr20"), 0);
        setText(QStringLiteral("pr_20"), QString());
        setText(QStringLiteral("prname20"), QString());
        return;
    }
    setNumber(QStringLiteral("pr20"), key);
    setText(QStringLiteral("pr_20"), trimmed((*row)[QStringLiteral("v11__04")]));
    setText(QStringLiteral("prname20"), trimmed((*row)[QStringLiteral("name")]));
}

void TransferDialogModel::streetTypeLeft(int key)
{
    codedLeft(QStringLiteral("ListStreet"), QStringLiteral("pr27"), QStringLiteral("prname27"), key);
    const QString name = text(QStringLiteral("prname27"));
    // The chosen type becomes the caption of the street field; with no type chosen the caption
    // falls back to the general word.
    m_streetLabel = name.isEmpty() ? QStringLiteral("Улица") : name;
}

void TransferDialogModel::streetLeft(int key)
{
    const auto row = rowOf(QStringLiteral("ListStr"), key);
    // A zero key beside a filled prname28 marks a street that was typed and is not in the list.
    setNumber(QStringLiteral("pr28"), row ? key : 0);
    // A listed street takes its whole name; an unlisted one stays as typed.
    if (row)
        setText(QStringLiteral("prname28"), trimmed((*row)[QStringLiteral("name")]));
}

// Goes from the organisation's row to its address through v07__05, which inf_v24 takes as the
// address key. An organisation missing from ListUNN leaves the current address as it is.
void TransferDialogModel::ownerAddress(double organisation)
{
    const auto org = rowOf(QStringLiteral("ListUNN"), organisation);
    if (!org)
        return;
    LookupRows lookups(env.session);
    inf_v24(env, lookups, (*org)[QStringLiteral("v07__05")].number());
}

void TransferDialogModel::taxpayerLeft(int key)
{
    const auto row = rowOf(QStringLiteral("ListUNN"), key);
    // Only the key is reset here. The typed number in prname35 and the name in pr37 are kept, as
    // registration depends on them.
    if (!row) {
        // A new organisation: its name is typed beside, and OK registers it with its account.
        setNumber(QStringLiteral("pr35"), 0);
        return;
    }
    setNumber(QStringLiteral("pr35"), key);
    setText(QStringLiteral("prname35"), trimmed((*row)[QStringLiteral("v07__02")]));
    setText(QStringLiteral("pr37"), trimmed((*row)[QStringLiteral("name")]));
    // No key on entry is compared here, so leaving the field on a listed organisation loads its
    // address again even when the organisation has not changed.
    ownerAddress(key);
}

void TransferDialogModel::bankLeft(int key)
{
    const auto row = rowOf(QStringLiteral("ListBank"), key);
    // A bank must be in the directory; it is never registered from here.
    setNumber(QStringLiteral("pr34"), row ? key : 0);
    // Code and name are emptied along with the key, so a mistyped bank cannot remain on screen as
    // if it were chosen.
    setText(QStringLiteral("prname34"), row ? trimmed((*row)[QStringLiteral("uo_kod")]) : QString());
    setText(QStringLiteral("pr36"), row ? (*row)[QStringLiteral("name")].text() : QString());
}

void TransferDialogModel::accountLeft(int key, int keyOnEntry)
{
    const auto row = rowOf(QStringLiteral("ListSchV"), key);
    setNumber(QStringLiteral("pr33"), row ? key : 0);
    // The listed number has to be in prname33 before the budget test below, because
    // isBudgetAccount reads that variable.
    if (row)
        setText(QStringLiteral("prname33"), trimmed((*row)[QStringLiteral("uo_kod")]));
    // Decided for the typed number too, before it is in the directory.
    m_budget = editing() && isBudgetAccount();
    // Leaving the field on the same account keeps a bank, owner or address changed since. An
    // unlisted account has no row to take them from, so they also stay.
    if (!row || key == keyOnEntry)
        return;
    // Another account of the directory brings its bank, its owner and the owner's address.
    const double bank = (*row)[QStringLiteral("v08__05")].number();
    const auto b = rowOf(QStringLiteral("ListBank"), bank);
    // An account whose bank is not in ListBank clears the bank fields instead of keeping those of
    // the previous account.
    setNumber(QStringLiteral("pr34"), b ? bank : 0);
    setText(QStringLiteral("prname34"), b ? trimmed((*b)[QStringLiteral("uo_kod")]) : QString());
    setText(QStringLiteral("pr36"), b ? (*b)[QStringLiteral("name")].text() : QString());
    const double owner = (*row)[QStringLiteral("v08__02")].number();
    setNumber(QStringLiteral("pr35"), owner);
    // The owner's number and name come from the account row itself, so they are filled without a
    // search in ListUNN. Only the address below needs the organisation's own row.
    setText(QStringLiteral("prname35"), trimmed((*row)[QStringLiteral("v08__11")]));
    setText(QStringLiteral("pr37"), trimmed((*row)[QStringLiteral("name")]));
    ownerAddress(owner);
}

void TransferDialogModel::paymentCodeLeft(int key)
{
    const auto row = rowOf(QStringLiteral("ListPlat"), key);
    // As with streets, a zero key does not mean an empty field: prname38 may hold a code typed by
    // hand, so code that needs the payment code must read the text.
    setNumber(QStringLiteral("pr38"), row ? key : 0);
    // A code not in the list stays as typed and reaches the caller as the code.
    if (row)
        setText(QStringLiteral("prname38"), trimmed((*row)[QStringLiteral("uo_kod")]));
}

} // namespace remit
