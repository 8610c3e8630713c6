/*
 * Fills the named variables that describe one transfer and its list, which expressions and dialogs
 * then read by name. A row is first turned into a ContextList or ContextTransfer; one of the entry
 * functions then resets the variables and assigns them from these values, the lookup cursors or
 * the tables. The helper class Setter holds the steps the entry functions share, and one table of
 * names and types drives both the resets and the variable frame. Order matters: the reset comes
 * first because later steps skip what they cannot find, and the currency values must be set before
 * today's rate, which reads mTypeVal.
 */
#include "transfers/transfer_context.h"

#include "core/app/csfw.h"
#include "core/lookups/coded_list_checks.h"
#include "core/lookups/lookup_table.h"
#include "core/money/transfer_message.h"
#include "platform/xbase/session/data_session.h"
#include "transfers/addresses.h"
#include "transfers/exchange_rate.h"
#include "transfers/keyed_rows.h"
#include "transfers/lookup_rows.h"
#include "transfers/transfer_env.h"
#include "transfers/transfer_fields.h"

#include <QSet>

namespace remit {

namespace {

// Every name with the type of its empty value.
struct ContextName {
    // Spelled exactly as in the lists of kept, unset and false names below, which are compared
    // case-sensitively; a different spelling here would silently drop the name from those lists.
    const char *name;
    char type; // I N Y C D L
};

// The name as the variables keep it, upper case, made once per name: a variable is found by its
// upper-case name, and converting a name at every use costs more than the rest of the lookup.
const QString &upperName(const char *name)
{
    // The key is the pointer and not the text, so names must be string literals or other storage
    // that lives as long as the program. The same text at two addresses merely makes two entries.
    // The returned reference may be invalidated by a later insert, so use it at once.
    static QHash<const char *, QString> names;
    const auto it = names.constFind(name);
    if (it != names.cend())
        return *it;
    return *names.insert(name, QString::fromLatin1(name).toUpper());
}

// The single source for the variable names: a name added here enters the frame of TransferContext,
// the resets and the clearing between new transfers. Decide at the same time whether it also
// belongs in isListValue, alwaysStored or the kept names of nextNewTransfer.
const std::vector<ContextName> &contextNames()
{
    static const std::vector<ContextName> names = [] {
        std::vector<ContextName> n = {
            {"pr00", 'I'},
            {"pr01", 'C'},
            {"pr02", 'N'},
            {"pr03", 'D'},
            {"pr04", 'I'},
            {"pr05", 'Y'},
            {"pr06", 'Y'},
            {"pr07", 'Y'},
            {"pr08", 'Y'},
            {"pr09", 'I'},
            {"prname09", 'C'},
            {"pr10", 'I'},
            {"prname10", 'C'},
            {"pr11", 'I'},
            {"prname11", 'C'},
            {"pr12", 'L'},
            {"pr13", 'L'},
            {"pr14", 'L'},
            {"pr15", 'L'},
            {"pr50", 'L'},
            {"pr16", 'L'},
            {"pr17", 'C'},
            {"pr17_", 'C'},
            {"pr18", 'I'},
            {"pr19", 'I'},
            {"prname19", 'C'},
            {"pr20", 'I'},
            {"prname20", 'C'},
            {"pr_20", 'C'},
            {"pr21", 'I'},
            {"prname21", 'C'},
            {"pr22", 'C'},
            {"pr23", 'C'},
            {"pr24", 'C'},
            {"pr25", 'I'},
            {"prname25", 'C'},
            {"pr26", 'C'},
            {"pr27", 'I'},
            {"prname27", 'C'},
            {"pr28", 'I'},
            {"prname28", 'C'},
            {"pr29", 'C'},
            {"pr30", 'C'},
            {"pr31", 'C'},
            {"pr32", 'C'},
            {"pr33", 'I'},
            {"prname33", 'C'},
            {"pr34", 'I'},
            {"prname34", 'C'},
            {"pr35", 'I'},
            {"prname35", 'C'},
            {"pr36", 'C'},
            {"pr37", 'C'},
            {"pr38", 'I'},
            {"prname38", 'C'},
            // Set per list, apart from the transfer's own values.
            {"pr_10", 'C'},
            {"pr_12", 'C'},
            {"mNomin1", 'N'},
            {"mTochn1", 'N'},
            {"mNomin2", 'N'},
            {"mTochn2", 'N'},
            {"mTypeVal", 'N'},
            {"_curs", 'N'},
            {"pFlagUpdate", 'L'},
        };
        return n;
    }();
    return names;
}

// The values a setter fills per list rather than per transfer.
bool isListValue(const QString &name)
{
    // Expects the spelling of contextNames, not the upper-case form. Resets pass these names over,
    // so the currency data set for a list survives from one of its transfers to the next.
    static const QSet<QString> list = {"pr_10",   "pr_12",   "mNomin1",  "mTochn1",
                                       "mNomin2", "mTochn2", "mTypeVal", "_curs"};
    return list.contains(name);
}

// What filling from a stored transfer always assigns, whatever the transfer holds.
const QSet<QString> &alwaysStored()
{
    // Upper case, because reset compares it with the upper-case name. It must match what
    // storedTransfer assigns without condition: a name listed here but no longer assigned there
    // would carry the previous transfer's value into the next one.
    static const QSet<QString> names = {"PR04", "PR05",  "PR06", "PR07", "PR08",    "PR09", "PR10",
                                        "PR11", "PR12",  "PR13", "PR14", "PR15",    "PR50", "PR16",
                                        "PR17", "PR17_", "PR18", "PR38", "PRNAME38"};
    return names;
}

// The type of the empty value matters as much as the value, since an expression may compare or add
// it before anything else is assigned. C has no case of its own and, like an unknown letter, gives
// an empty text.
Value emptyOf(char type)
{
    switch (type) {
    case 'I': return Value(0);
    case 'N': return Value(0.0, 0);
    case 'Y': return Value::currency(0);
    case 'D': return Value(QDate());
    case 'L': return Value(false);
    default: return Value(QString());
    }
}

// The names a setter leaves unset (reading them fails) and those it sets to .F.
QStringList unsetBy(ContextSetter setter)
{
    // The recount and the import check go through setStoredContext, which assigns neither the list
    // header nor the names of direction, category and notice; hence the difference from the
    // setters that serve a window.
    switch (setter) {
    case ContextSetter::Adding: return {"pr00"};
    case ContextSetter::Editing:
    case ContextSetter::Confirmed: return {};
    case ContextSetter::Recount:
        return {"pr00", "pr01", "pr02", "pr03", "prname09", "prname10", "prname11", "pFlagUpdate"};
    case ContextSetter::ImportCheck: return {"pr00", "pFlagUpdate"};
    }
    return {};
}

QStringList falseBy(ContextSetter setter)
{
    // These names exist for the import check but hold a logical instead of their usual text,
    // number or date.
    if (setter == ContextSetter::ImportCheck)
        return {"pr01", "pr02", "pr03", "prname09", "prname10", "prname11"};
    return {};
}

// Short-lived helper made anew by each entry function. It holds references only, so the
// environment and the lookups must outlive it; all results go into the variables.
class Setter {
public:
    Setter(TransferEnv &env, LookupRows &lookups) : env(env), vars(env.vars), lookups(lookups) {}

    // The name is passed already in upper case, which is why assignments here go through upperName
    // instead of building a string each time.
    void set(const char *name, const Value &value) { vars.assign(upperName(name), value); }
    void setText(const char *name, const QString &text) { set(name, Value(text)); }
    void setCode(const char *name, double code) { set(name, Value(code, 0)); }

    // Every per-transfer value to its empty value, apart from those the setter leaves unset or
    // false, and those it is going to assign in any case.
    void reset(ContextSetter setter, const QSet<QString> &assignedAnyway = {})
    {
        // The names are stored in upper case with their empty values, so that a repeated reset is
        // a plain run of assignments.
        struct Plan {
            QList<std::pair<QString, Value>> values;
        };
        // The same for every transfer of a setter: worked out once.
        static QHash<int, Plan> plans;
        // The cache key tells only whether assignedAnyway is empty, not what it holds: setter
        // number 3 uses key 6 without a set and 7 with one. A setter must therefore pass the same
        // non-empty set each time, or it would get the plan made for the first one.
        const int id = int(setter) * 2 + (assignedAnyway.isEmpty() ? 0 : 1);
        auto it = plans.find(id);
        if (it == plans.end()) {
            Plan plan;
            const QStringList unset = unsetBy(setter), asFalse = falseBy(setter);
            for (const ContextName &n : contextNames()) {
                const QString name = QString::fromLatin1(n.name);
                const QString upper = name.toUpper();
                // A skipped name is not touched at all: it keeps its former value, or stays
                // unassigned if it had none.
                if (isListValue(name) || unset.contains(name) || assignedAnyway.contains(upper))
                    continue;
                plan.values.append({upper, asFalse.contains(name) ? Value(false) : emptyOf(n.type)});
            }
            it = plans.insert(id, plan);
        }
        for (const auto &[name, value] : it->values)
            vars.assign(name, value);
    }

    // A name from a coded-list cursor, trimmed or as the cursor holds it.
    QString nameIn(const QString &cursor, double code, bool trim)
    {
        // A caller asks for the untrimmed form where the variable is to hold the name exactly as
        // the cursor does, trailing blanks included.
        const QString n = lookups.value(cursor, code, QStringLiteral("name")).text();
        return trim ? n.trimmed() : n;
    }

    // Not used for the recount and the import check, where these three values are unset or false.
    void listHeader(const ContextList &list)
    {
        setText("pr01", nameIn(QStringLiteral("ListUNN"), list.sender, true));
        set("pr02", Value(list.number, 0));
        set("pr03", Value(list.date));
    }

    void totals(const ContextTransfer &t)
    {
        set("pr05", Value::currency(t.totals.units[0]));
        set("pr06", Value::currency(t.totals.units[1]));
        set("pr07", Value::currency(t.totals.units[2]));
        set("pr08", Value::currency(t.totals.units[3]));
    }

    // A null transfer sets all four to false, which is how a new transfer without a predecessor
    // starts.
    void flags(const ContextTransfer *t)
    {
        set("pr13", Value(t && t->flag(2)));
        set("pr14", Value(t && t->flag(3)));
        set("pr15", Value(t && t->flag(4)));
        set("pr50", Value(t && t->flag(5)));
    }

    // Steps 2 to 4 of filling from a stored transfer: its codes, flags, message and word count.
    void storedTransfer(const ContextList &list, const ContextTransfer &t, bool countWords)
    {
        // Every assignment in this method is unconditional, and setStoredContext relies on that by
        // leaving these names out of its reset. Putting one under a condition means taking its
        // name out of alwaysStored.
        setCode("pr04", t.number);
        totals(t);
        setCode("pr09", t.direction);
        setCode("pr10", t.category);
        setCode("pr11", t.notice);
        set("pr12", Value(list.contract));
        flags(&t);
        // An account key of 0 or less means a transfer without a recipient account, so pr16
        // becomes false and the text is not searched for a payment code.
        const bool toAccount = t.account > 0;
        set("pr16", Value(toAccount));
        // The stored message is split into the text and a separate note; only the text is searched
        // for a code and counted.
        const MessageParts parts = mess_read(t.message);
        QString text = parts.text;
        QString code;
        // Only an account transfer carries a budget payment code before its text.
        if (toAccount && find_kp(env.access(), text.left(5))) {
            // With a known code "12345", the text "12345Pay for June" becomes code "12345" and
            // text "Pay for June". An unknown code stays part of the text and prname38 is empty.
            code = text.left(5);
            text = text.mid(5);
        }
        setText("pr17", text);
        setText("pr17_", parts.note);
        setText("prname38", code);
        setCode("pr38", 0);
        // The count is taken after the code was cut off, so the code is not counted as a word:
        // "Pay for June" gives 3. Without counting, the number stored with the transfer is used.
        setCode("pr18", countWords ? double(wordCount(text)) : t.words);
    }

    // The recipient account with its bank and owner, as the windows' cursors give them.
    void accountFromCursors(double account)
    {
        // Without an account, the variables keep the empty values given by the reset.
        if (account <= 0)
            return;
        // Assigned before the search, so the account key is kept even when the cursor has no such
        // row; the number, bank and owner then stay empty.
        setCode("pr33", account);
        const Record *row = lookups.find(QStringLiteral("ListSch"), account);
        if (!row)
            return;
        const auto at = [&](const char *f) {
            return row->at(lookups.field(QStringLiteral("ListSch"), QString::fromLatin1(f)));
        };
        setText("prname33", at("uo_kod").text().trimmed());
        const double bank = at("v08__05").number(), owner = at("v08__02").number();
        setCode("pr34", bank);
        setText("prname34", lookups.value(QStringLiteral("ListBank"), bank, QStringLiteral("bic")).text().trimmed());
        setText("pr36", lookups.value(QStringLiteral("ListBank"), bank, QStringLiteral("name")).text());
        setCode("pr35", owner);
        const Record *org = lookups.find(QStringLiteral("ListUNN"), owner);
        // The owner's code is a number in this cursor and is written out as a whole number; an
        // owner that is not found gives an empty text, not "0".
        setText("prname35",
                org ? QString::number(
                    wholeNumber(org->at(lookups.field(QStringLiteral("ListUNN"), QStringLiteral("uo_kod"))).number()))
                    : QString());
        setText("pr37",
                org ? org->at(lookups.field(QStringLiteral("ListUNN"), QStringLiteral("name"))).text().trimmed()
                    : QString());
    }

    // The same from the live rows of the tables, as the recount and the import check read them.
    void accountFromTables(double account)
    {
        // Needs a reset beforehand, as each search below leaves its variables alone when it finds
        // nothing.
        if (account <= 0)
            return;
        setCode("pr33", account);
        const TableAccess access = env.access();
        LookupTable v08(access, QStringLiteral("v08"));
        const int key08 = v08.field(QStringLiteral("v08__01")), live08 = v08.field(QStringLiteral("v08__99"));
        // Only a row whose v08__99 is 0 counts as live, so an account with no live row leaves just
        // its key in pr33.
        const qint64 acc =
            v08.find([&](const Record &r) { return r[key08].number() == account && r[live08].number() == 0; });
        if (acc == 0)
            return;
        const Record a = v08.read(acc);
        setText("prname33", a[v08.field(QStringLiteral("v08__03"))].text().trimmed());
        const double bank = a[v08.field(QStringLiteral("v08__05"))].number();
        const double owner = a[v08.field(QStringLiteral("v08__02"))].number();
        // The bank and owner codes are set before their own rows are looked for, so they remain,
        // without names, when those rows are not live.
        setCode("pr34", bank);
        setCode("pr35", owner);
        LookupTable v03(access, QStringLiteral("v03"));
        const int key03 = v03.field(QStringLiteral("v03__01")), live03 = v03.field(QStringLiteral("v03__99"));
        if (const qint64 b =
                v03.find([&](const Record &r) { return r[key03].number() == bank && r[live03].number() == 0; })) {
            const Record r = v03.read(b);
            setText("prname34", r[v03.field(QStringLiteral("v03__02"))].text().trimmed());
            setText("pr36", r[v03.field(QStringLiteral("v03__03"))].text().trimmed());
        }
        LookupTable v07(access, QStringLiteral("v07"));
        const int key07 = v07.field(QStringLiteral("v07__01")), live07 = v07.field(QStringLiteral("v07__99"));
        if (const qint64 o =
                v07.find([&](const Record &r) { return r[key07].number() == owner && r[live07].number() == 0; })) {
            const Record r = v07.read(o);
            setText("prname35", r[v07.field(QStringLiteral("v07__02"))].text().trimmed());
            setText("pr37", r[v07.field(QStringLiteral("v07__03"))].text().trimmed());
        }
    }

    // The recipient as the recount and the import check take it: the stored codes, no names.
    void addressAsStored(double address)
    {
        // No address leaves the recipient variables as the reset made them.
        if (address <= 0)
            return;
        LookupTable v24(env.access(), TransferTable::Addresses);
        const qint64 recno = rowOfKey(v24.source(), V24::Key, address);
        if (recno == 0)
            return;
        // The order is fixed: field(0) to field(14) below address these names by position. Add a
        // new name at the end, or renumber the calls.
        static const QStringList names = {V24::State,    V24::Sex,        V24::Country,    V24::PostalCode,
                                          V24::Surname,  V24::FirstName,  V24::Patronymic, V24::Locality,
                                          V24::Region,   V24::StreetType, V24::Street,     V24::House,
                                          V24::Building, V24::Flat,       V24::Phone};
        const QList<int> &at = lookups.fields(v24.source().schema(), names);
        const Record row = v24.read(recno);
        // A column missing from the table gives an empty value instead of an access outside the
        // record.
        const auto field = [&](int i) { return at[i] >= 0 ? row.at(at[i]) : Value(); };
        // An address whose state is not 0 is treated like a missing one: nothing is assigned.
        if (field(0).number() != 0)
            return;
        setCode("pr19", field(1).number());
        const double country = field(2).number();
        setCode("pr20", country);
        // The country's character code is an exception to taking stored codes only: it is looked
        // up in the country cursor, untrimmed.
        setText("pr_20", lookups.value(QStringLiteral("ListCountry"), country, QStringLiteral("v11__04")).text());
        const double postal = field(3).number();
        setCode("pr21", postal);
        // A postal code of 0 means none, and prname21 stays empty without a lookup.
        if (postal != 0)
            setText("prname21",
                    lookups.value(QStringLiteral("ListInd"), postal, QStringLiteral("uo_kod")).text().trimmed());
        setText("pr22", field(4).text().trimmed());
        setText("pr23", field(5).text().trimmed());
        setText("pr24", field(6).text().trimmed());
        // Locality and street go into the name variables prname25 and prname28 because the address
        // stores them as text; pr25 and pr28 keep their empty values.
        setText("prname25", field(7).text().trimmed());
        setText("pr26", field(8).text().trimmed());
        setCode("pr27", field(9).number());
        setText("prname28", field(10).text());
        setText("pr29", field(11).text());
        setText("pr30", field(12).text());
        setText("pr31", field(13).text());
        setText("pr32", field(14).text());
    }

    // The sender account for the transfer amounts must be an IBAN of 28 characters.
    bool accountIsIban(const ContextList &list)
    {
        // The number comes from the window's account cursor and is measured after trimming, so
        // padding blanks do not count. A failure shows the message and returns false, which the
        // calling setter passes on.
        const QString number = lookups.value(QStringLiteral("ListSch"), list.account, QStringLiteral("uo_kod")).text();
        if (number.trimmed().size() == 28)
            return true;
        env.errMessage(QStringLiteral("Счет отправителя не соответствует IBAN!"));
        return false;
    }

    bool rateOfToday(const ContextList &list)
    {
        // A negative rate means that none was found for today. It has by then been assigned to
        // _curs, so the caller must heed the false result before calculating.
        if (setTodaysRate(env, list.currency) >= 0)
            return true;
        env.errMessage(QStringLiteral("Установите курсы валют!"));
        return false;
    }

    TransferEnv &env;
    Vars &vars;
    LookupRows &lookups;
};

// A missing column and a null both read as 0, so rows of a narrower layout can be used as well.
double numberOf(const Record &row, const Schema &schema, const QString &name)
{
    const int i = schema.indexOf(name);
    return i < 0 || row.at(i).isNull() ? 0.0 : row.at(i).number();
}

QString textOf(const Record &row, const Schema &schema, const QString &name)
{
    const int i = schema.indexOf(name);
    return i < 0 ? QString() : row.at(i).text();
}

} // namespace

const QStringList &transferContextNames()
{
    static const QStringList names = [] {
        QStringList n;
        for (const ContextName &c : contextNames())
            n << QString::fromLatin1(c.name);
        return n;
    }();
    return names;
}

// The frame receives the complete name list, including the values set per list. Make the context
// before calling a setter, so that the setters assign into this frame.
TransferContext::TransferContext(Vars &vars) : m_frame(vars, transferContextNames()) {}

// Takes a row of any layout: columns are found by name, and a missing one gives 0, an empty date
// or false.
ContextList ContextList::fromRow(const Record &row, const Schema &schema)
{
    ContextList l;
    l.key = numberOf(row, schema, V20::Key);
    l.number = numberOf(row, schema, V20::Number);
    const int date = schema.indexOf(V20::Date);
    l.date = date < 0 ? QDate() : row.at(date).date();
    l.sender = numberOf(row, schema, V20::Sender);
    l.currency = numberOf(row, schema, V20::Currency);
    l.account = numberOf(row, schema, V20::Account);
    l.feeCurrency = numberOf(row, schema, V20::FeeCurrency);
    l.feeAccount = numberOf(row, schema, V20::FeeAccount);
    // Only the text "1", blanks around it aside, marks a contract; an empty or other text gives
    // false.
    l.contract = textOf(row, schema, V20::Contract).trimmed() == u"1";
    return l;
}

ContextTransfer ContextTransfer::fromRow(const Record &row, const Schema &schema)
{
    // Where the fields stand, found once per layout: the recount reads a row per transfer.
    static const QStringList names = {V21::Key,      V21::List,      V21::Number,   V21::Account, V21::Address,
                                      V21::Flags,    V21::Direction, V21::Category, V21::Notice,  V21::Message,
                                      V21::Words,    V21::DocState,  V21::State,    V21::Amount,  V21::Fee,
                                      V21::Services, V21::Vat};
    // Remembers the column positions of the last layout used, with enough about it to notice a
    // change.
    struct Layout {
        const Schema *schema = nullptr;
        int count = -1;
        const QChar *first = nullptr, *last = nullptr;
        QList<int> at;
    };
    static Layout layout;
    const QChar *first = schema.count() ? schema.at(0).name.constData() : nullptr;
    const QChar *last = schema.count() ? schema.at(schema.count() - 1).name.constData() : nullptr;
    // The address of a schema alone is not enough, because a new schema may later stand at the
    // same place; the column count and the data pointers of the first and last names are compared
    // too. Rows of alternating layouts give the right positions but repeat the search each time.
    if (layout.schema != &schema || layout.count != schema.count() || layout.first != first || layout.last != last) {
        layout.schema = &schema;
        layout.count = schema.count();
        layout.first = first;
        layout.last = last;
        layout.at.clear();
        for (const QString &name : names)
            layout.at << schema.indexOf(name);
    }
    // The argument is a position in the list of names above, not a column of the row.
    const auto number = [&](int i) {
        const int at = layout.at[i];
        return at < 0 || row.at(at).isNull() ? 0.0 : row.at(at).number();
    };
    const auto text = [&](int i) { return layout.at[i] < 0 ? QString() : row.at(layout.at[i]).text(); };
    ContextTransfer t;
    t.key = number(0);
    t.list = number(1);
    t.number = number(2);
    t.account = number(3);
    t.address = number(4);
    t.flags = text(5);
    t.direction = number(6);
    t.category = number(7);
    t.notice = number(8);
    t.message = text(9);
    t.words = number(10);
    t.docState = number(11);
    t.state = number(12);
    // The last four names, positions 13 to 16, are amount, fee, services and VAT, and they fill
    // units 0 to 3 in that order. totals() passes them on as pr05 to pr08, so all three orders
    // must stay in step.
    for (int i = 0; i < 4; ++i) {
        const int at = layout.at[13 + i];
        if (at < 0 || row.at(at).isNull())
            continue;
        const Value &v = row.at(at);
        // A money value is taken over in its exact units; a plain number is first converted to
        // money.
        t.totals.units[i] = v.type() == Value::Type::Currency ? v.currencyUnits()
                                                              : Value::currencyFromDouble(v.number()).currencyUnits();
    }
    return t;
}

// Names ending in 1 and pr_10 belong to the currency of the transfers, those ending in 2 and pr_12
// to the fee currency; mTypeVal is taken from the transfer currency alone. The currencies belong
// to the list, so one call serves all its transfers.
void setCurrencyValues(TransferEnv &env, LookupRows &lookups, double currency, double feeCurrency)
{
    const QString val = QStringLiteral("ListVal");
    const auto number = [&](double key, const char *field) {
        return Value(lookups.value(val, key, QString::fromLatin1(field)).number(), 2);
    };
    env.vars.assign(QStringLiteral("pr_12"), Value(lookups.value(val, feeCurrency, QStringLiteral("v04__03")).text()));
    env.vars.assign(QStringLiteral("mNomin2"), number(feeCurrency, "v04__14"));
    env.vars.assign(QStringLiteral("mTochn2"), number(feeCurrency, "v04__15"));
    env.vars.assign(QStringLiteral("pr_10"), Value(lookups.value(val, currency, QStringLiteral("v04__03")).text()));
    env.vars.assign(QStringLiteral("mNomin1"), number(currency, "v04__14"));
    env.vars.assign(QStringLiteral("mTochn1"), number(currency, "v04__15"));
    env.vars.assign(QStringLiteral("mTypeVal"),
                    Value(lookups.value(val, currency, QStringLiteral("v04__05")).number(), 0));
}

double setTodaysRate(TransferEnv &env, double currency)
{
    // A currency of type 1 has the rate 1 without a search. A missing mTypeVal leads to the
    // search, while one left from another list would decide wrongly, so call setCurrencyValues for
    // this list first.
    const Variable *type = env.vars.find(QStringLiteral("mTypeVal"));
    const double rate = type && type->value.number() == 1 ? 1.0 : find_curs(env.access(), currency, env.today());
    // Assigned whatever the outcome, so _curs can hold the negative value that reports a missing
    // rate.
    env.vars.assign(QStringLiteral("_curs"), Value(rate));
    return rate;
}

// Serves the first transfer of a series. On false the variables are already filled, but the
// transfer must not go ahead; a wrong account number ends the function before the rate is looked
// up.
bool setAddingContext(TransferEnv &env, LookupRows &lookups, const ContextList &list, const ContextTransfer *current)
{
    Setter s(env, lookups);
    s.reset(ContextSetter::Adding);
    s.listHeader(list);
    setCurrencyValues(env, lookups, list.currency, list.feeCurrency);
    s.set("pr12", Value(list.contract));
    s.set("pFlagUpdate", Value(true));
    // The current transfer lends its direction, category and flags to the new one; its amounts,
    // recipient and message are not taken over.
    if (current) {
        s.setCode("pr09", current->direction);
        s.setText("prname09", s.nameIn(QStringLiteral("ListNapr"), current->direction, false));
        s.setCode("pr10", current->category);
        s.setText("prname10", s.nameIn(QStringLiteral("ListKateg"), current->category, false));
    }
    s.flags(current);
    // Has to follow flags(), because the defaults for the recipient depend on pr15.
    nextNewTransfer(env, lookups);
    if (!s.accountIsIban(list))
        return false;
    return s.rateOfToday(list);
}

// Also meant to be called between two new transfers without a full reset, so the list header and
// the currency values must already be set.
void nextNewTransfer(TransferEnv &env, LookupRows &lookups)
{
    Setter s(env, lookups);
    // What the dialog left of the previous transfer stays: amount, direction, category, flags.
    static const QSet<QString> kept = {"pr00",     "pr01", "pr02", "pr03", "pr05", "pr09", "prname09",   "pr10",
                                       "prname10", "pr12", "pr13", "pr14", "pr15", "pr50", "pFlagUpdate"};
    for (const ContextName &n : contextNames()) {
        const QString name = QString::fromLatin1(n.name);
        // A name with no variable is passed over, so this step does not create names that the
        // setter left unset.
        if (kept.contains(name) || isListValue(name) || !env.vars.exists(name))
            continue;
        env.vars.assign(name, emptyOf(n.type));
    }
    const bool alimony = env.vars.value(QStringLiteral("pr15")).logical();
    // With pr15 true the sex code starts as 2, otherwise as 1. It is only a starting value, and
    // its name is fetched to match.
    const double sex = alimony ? 2 : 1;
    s.setCode("pr19", sex);
    s.setText("prname19", s.nameIn(QStringLiteral("ListSex"), sex, false));
    // The default country is assigned three times, as code, name and character code; change the
    // three together, or the variables will disagree.
    s.setCode("pr20", 112);
    s.setText("prname20", s.nameIn(QStringLiteral("ListCountry"), 112, false));
    s.setText("pr_20", lookups.value(QStringLiteral("ListCountry"), 112, QStringLiteral("v11__04")).text().trimmed());
    s.setCode("pr27", 1);
    s.setText("prname27", s.nameIn(QStringLiteral("ListStreet"), 1, true));
}

bool setEditingContext(TransferEnv &env, LookupRows &lookups, const ContextList &list, const ContextTransfer &transfer)
{
    // The reset comes before the account and address steps, which may assign nothing: without it,
    // a transfer with no account would show that of the transfer opened before.
    Setter s(env, lookups);
    s.reset(ContextSetter::Editing);
    s.setCode("pr00", list.key);
    s.listHeader(list);
    setCurrencyValues(env, lookups, list.currency, list.feeCurrency);
    s.storedTransfer(list, transfer, true);
    s.setText("prname09", s.nameIn(QStringLiteral("ListNapr"), transfer.direction, false));
    s.setText("prname10", s.nameIn(QStringLiteral("ListKateg"), transfer.category, false));
    s.setText("prname11", s.nameIn(QStringLiteral("ListUved"), transfer.notice, false));
    s.accountFromCursors(transfer.account);
    inf_v24(env, lookups, transfer.address);
    // A transfer can be changed while its document state is 0; in client mode 1 it can be changed
    // in any state.
    s.set("pFlagUpdate", Value(transfer.docState == 0 || env.oapp.ClientMode == 1));
    if (!s.accountIsIban(list))
        return false;
    return s.rateOfToday(list);
}

// Follows the editing setter but makes no checks and returns nothing: the transfer is only shown.
// Hence pFlagUpdate is false, the stored word count is used without a new count, and a missing
// rate does not stop it.
void setConfirmedContext(TransferEnv &env, LookupRows &lookups, const ContextList &list,
                         const ContextTransfer &transfer)
{
    Setter s(env, lookups);
    s.reset(ContextSetter::Confirmed);
    s.setCode("pr00", list.key);
    s.listHeader(list);
    setCurrencyValues(env, lookups, list.currency, list.feeCurrency);
    s.storedTransfer(list, transfer, false);
    s.setText("prname09", s.nameIn(QStringLiteral("ListNapr"), transfer.direction, false));
    s.setText("prname10", s.nameIn(QStringLiteral("ListKateg"), transfer.category, false));
    s.setText("prname11", s.nameIn(QStringLiteral("ListUved"), transfer.notice, false));
    s.accountFromCursors(transfer.account);
    inf_v24(env, lookups, transfer.address);
    s.set("pFlagUpdate", Value(false));
    // The result is ignored on purpose, as no message is wanted here; _curs still receives the
    // rate.
    setTodaysRate(env, list.currency);
}

// Made for going through many transfers: it sets neither the currency values nor the rate, so the
// caller must have set them for the list if its expressions use them.
void setStoredContext(TransferEnv &env, LookupRows &lookups, ContextSetter setter, const ContextList &list,
                      const ContextTransfer &transfer)
{
    Setter s(env, lookups);
    // Leaves out what the next call assigns in any case, which saves a double assignment per
    // transfer. Account and address values are not left out, since they are assigned only when
    // found.
    s.reset(setter, alwaysStored());
    s.storedTransfer(list, transfer, true);
    s.accountFromTables(transfer.account);
    s.addressAsStored(transfer.address);
}

// A word begins where a character other than a blank, tab or line end follows a delimiter or the
// start. Runs of delimiters count once: " a  b" gives 2, and an empty text gives 0. Punctuation
// standing alone counts as a word, so "a - b" gives 3.
int wordCount(const QString &text)
{
    int words = 0;
    bool inWord = false;
    for (const QChar c : text) {
        const bool delimiter = c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
        if (!delimiter && !inWord)
            ++words;
        inWord = !delimiter;
    }
    return words;
}

} // namespace remit
