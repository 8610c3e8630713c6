/*
 * Fills a test database in dependency order. seedReference creates the tables and writes the rows
 * that others point at, addTariff adds fee kinds with their grids and two rules, addList writes a
 * list and returns its key, and addTransfer takes that key and writes one transfer with its amount
 * rows. Rows refer to one another by plain numbers that follow insertion order, so a row inserted
 * in the middle of a table shifts the keys that later literals rely on. The helpers check no
 * reference themselves.
 */
#pragma once

// The reference rows the transfer tests share: two currencies (the national one and USD with a
// rate of the fixture's day), banks, two organisations with accounts, the coded lists the setters
// name, postal codes and recipient rows. Keys are those the rows are written with, in order.

#include "transfer_fixture.h"

namespace remit::test {

// The text agrees with the rows of seedReference: characters 5 to 8 open the bank's v03__05 (PRBK,
// AKRB) and the last three digits are the currency's v04__02 (933 or 840). Change an account, its
// bank and its currency together.
inline const QString kIban1 = QStringLiteral("BY12PRBK30120000000000010933"); // account 1, organisation 1, BYN
inline const QString kIban2 = QStringLiteral("BY49PRBK30120000000000020840"); // account 2, organisation 1, USD
inline const QString kIban3 = QStringLiteral("BY63AKRB36020000000000040933"); // account 3, organisation 2 (budget)
// Thirteen digits without country or bank letters, so nothing in the text tells its bank; its v08
// row does.
inline const QString kShortAccount = QStringLiteral("3012000001234");         // account 4, organisation 1

// An entry is known by list and code together: code 1 stands in lists 3, 51, 52 and others with
// different meanings.
inline void addCoded(TransferFixture &f, int list, int code, const QString &name, const QString &charCode = {})
{
    f.add("v11",
          {{"v11__01", Value(list)}, {"v11__02", Value(code)}, {"v11__03", Value(name)}, {"v11__04", Value(charCode)}});
}

inline void seedReference(TransferFixture &f)
{
    // Comes before the first add. The tariff tables v13, v14 and v29 stay empty until addTariff,
    // and the list, transfer and amount tables until addList and addTransfer.
    f.create(QStringList{"v01", "v03", "v04", "v05", "v07", "v08", "v11", "v13", "v14", "v29", "v24", "v20", "v20_",
                         "v21", "v21_", "v25", "v25_"});
    f.add("v04",
          {{"v04__02", Value(933)},
           {"v04__03", Value("BYN")},
           {"v04__04", Value("Белорусский рубль")},
           {"v04__05", Value(1)},
           {"v04__14", Value(0.01, 2)},
           {"v04__15", Value(0.01, 2)}});
    f.add("v04",
          {{"v04__02", Value(840)},
           {"v04__03", Value("USD")},
           {"v04__04", Value("Доллар США")},
           {"v04__05", Value(2)},
           {"v04__14", Value(0.01, 2)},
           {"v04__15", Value(0.01, 2)}});
    // Belongs to currency key 2 and is dated by the fixture's clock, so it stays the current day's
    // rate when the clock is changed. At 3.275, 100 USD make 327.50 BYN.
    f.add("v05",
          {{"v05__02", Value(2)},
           {"v05__03", Value(f.clock.today())},
           {"v05__04", Value(1)},
           {"v05__05", Value(3.275, 4)}});
    f.add("v03",
          {{"v03__02", Value("153001001")},
           {"v03__03", Value("ОАО \"Первый расчетный банк\"")},
           {"v03__05", Value("PRBKBY2X")}});
    f.add("v03",
          {{"v03__02", Value("153001004")},
           {"v03__03", Value("ОАО \"Аграрный кредитный банк\"")},
           {"v03__05", Value("AKRBBY2X")}});
    f.add("v07",
          {{"v07__02", Value("190000018")},
           {"v07__03", Value("ООО \"Торговый дом Северный\"")},
           {"v07__04", Value(1)},
           {"v07__05", Value(1)}});
    f.add("v07",
          {{"v07__02", Value("010000035")},
           {"v07__03", Value("Инспекция по налогам и сборам")},
           {"v07__04", Value(1)},
           {"v07__05", Value(2)}});
    // Organisation key, account text, currency key, bank key: the second row (1, kIban2, 2, 1) is
    // the USD account of organisation 1 at the first bank.
    f.add("v08", {{"v08__02", Value(1)}, {"v08__03", Value(kIban1)}, {"v08__04", Value(1)}, {"v08__05", Value(1)}});
    f.add("v08", {{"v08__02", Value(1)}, {"v08__03", Value(kIban2)}, {"v08__04", Value(2)}, {"v08__05", Value(1)}});
    f.add("v08", {{"v08__02", Value(2)}, {"v08__03", Value(kIban3)}, {"v08__04", Value(1)}, {"v08__05", Value(2)}});
    f.add("v08",
          {{"v08__02", Value(1)}, {"v08__03", Value(kShortAccount)}, {"v08__04", Value(1)}, {"v08__05", Value(1)}});
    addCoded(f, 3, 1, "мужской");
    addCoded(f, 3, 2, "женский");
    addCoded(f, 51, 1, "По республике");
    addCoded(f, 51, 2, "Международный");
    addCoded(f, 52, 1, "Обычный");
    addCoded(f, 52, 7, "Пенсия");
    // Code 112 is what v01__03 and v24__05 hold below. In the same way v24__10 holds a code of
    // list 59: 2 gives "пр-т" for НЕЗАВИСИМОСТИ, 1 gives "ул." for ЛЕНИНА.
    addCoded(f, 53, 112, "БЕЛАРУСЬ", "BY");
    addCoded(f, 53, 643, "РОССИЯ", "RU");
    addCoded(f, 54, 0, "Рабочий");
    addCoded(f, 55, 0, "Не завершен");
    addCoded(f, 55, 1, "Принят");
    addCoded(f, 56, 0, "Введен оператором");
    addCoded(f, 57, 1, "Уведомление о выплате");
    addCoded(f, 59, 1, "улица", "ул.");
    addCoded(f, 59, 2, "проспект", "пр-т");
    addCoded(f, 61, 1, "Подоходный налог", "01001");
    f.add("v01", {{"v01__02", Value("220030")}, {"v01__03", Value(112)}, {"v01__06", Value("МИНСК")}});
    // Has a region in v01__04, which the Minsk row leaves unset, so both forms of a postal code
    // are present.
    f.add("v01",
          {{"v01__02", Value("222310")},
           {"v01__03", Value(112)},
           {"v01__04", Value("МИНСКАЯ")},
           {"v01__06", Value("МОЛОДЕЧНО")}});
    // 1, 2: the organisations' addresses; 3: a person.
    f.add("v24",
          {{"v24__02", Value("ООО \"Торговый дом Северный\"")},
           {"v24__05", Value(112)},
           {"v24__07", Value("МИНСК")},
           {"v24__10", Value(2)},
           {"v24__11", Value("НЕЗАВИСИМОСТИ")},
           {"v24__12", Value("12")},
           {"v24__17", Value(1)}});
    f.add("v24",
          {{"v24__02", Value("Инспекция по налогам и сборам")},
           {"v24__05", Value(112)},
           {"v24__07", Value("МИНСК")},
           {"v24__10", Value(1)},
           {"v24__11", Value("ЛЕНИНА")},
           {"v24__12", Value("5")},
           {"v24__17", Value(1)}});
    // Must stay the third row, because TransferRow takes address 3 by default. The surname is
    // passed with a trailing blank, and v24__08 carries region and district in one string.
    f.add("v24",
          {{"v24__02", Value("ИВАНОВА ")},
           {"v24__03", Value("МАРИЯ")},
           {"v24__04", Value("ПЕТРОВНА")},
           {"v24__05", Value(112)},
           {"v24__06", Value(0)},
           {"v24__07", Value("МОЛОДЕЧНО")},
           {"v24__08", Value("МИНСКАЯ МОЛОДЕЧНЕНСКИЙ")},
           {"v24__10", Value(1)},
           {"v24__11", Value("ГАГАРИНА")},
           {"v24__12", Value("40")},
           {"v24__14", Value("7")},
           {"v24__15", Value("80291234567")},
           {"v24__16", Value(2)},
           {"v24__17", Value(2)}});
}

// A working list of user 1 in state 0; its key.
struct ListRow {
    ListRow(int number = 1) : number(number) {}
    int number;
    // Keys from seedReference; the defaults are organisation 1 paying amount and fee from kIban1
    // in BYN. For a USD list set currency and account to 2 together, since addList does not match
    // them.
    int sender = 1, currency = 1, account = 1, feeCurrency = 1, feeAccount = 1;
    bool contract = false;
    int owner = 1, state = 0;
};

// The date is fixed and does not follow the fixture's clock.
inline double addList(TransferFixture &f, const ListRow &l)
{
    return f
        .add("v20_",
             {{"v20__03", Value(QDate(2024, 3, 14))},
              {"v20__04", Value(l.number)},
              {"v20__05", Value(l.owner)},
              {"v20__09", Value(l.sender)},
              {"v20__10", Value(l.currency)},
              {"v20__11", Value(l.account)},
              {"v20__12", Value(l.feeCurrency)},
              {"v20__13", Value(l.feeAccount)},
              {"v20__14", Value("3")},
              {"v20__16", Value(l.contract ? "1" : "0")},
              {"v20__99", Value(l.state)}})
        .at(0)
        .number();
}

// A working transfer of a list with its amount rows (transfer amount, fee, extra services, VAT;
// rows of 0 left out, apart from the amount); its key.
struct TransferRow {
    // The default state is 1, whereas a ListRow starts at 0.
    TransferRow(int number, double amount, double fee = 0, double services = 0, double vat = 0, int state = 1,
                int address = 3, int account = 0, const QString &flags = QStringLiteral("00000"),
                const QString &message = {})
        : number(number), amount(amount), fee(fee), services(services), vat(vat), state(state), address(address),
          account(account), flags(flags), message(message)
    {}
    int number;
    double amount, fee, services, vat;
    int state, address, account;
    QString flags;
    QString message;
};

// The amounts table also picks the transfer's table: "v25_" goes with "v21_", and "v25" with
// "v21", so a transfer and its amounts stay in the same pair.
inline double addTransfer(TransferFixture &f, double list, const TransferRow &t, const QString &amounts = "v25_")
{
    const double key = f.add(amounts == u"v25_" ? "v21_" : "v21",
                             {{"v21__02", Value(list)},
                              {"v21__03", Value(QDateTime(QDate(2024, 3, 14), QTime(9, 0)))},
                              {"v21__04", Value(t.number)},
                              {"v21__05", Value(t.account)},
                              {"v21__06", Value(t.address)},
                              {"v21__07", Value(t.flags)},
                              {"v21__08", Value(1)},
                              {"v21__09", Value(1)},
                              {"v21__11", Value(t.message)},
                              {"v21__99", Value(t.state)}})
                           .at(0)
                           .number();
    // Codes 1, 2 and 99999 are the v13__02 codes of addTariff; 0 is the transfer amount and has no
    // kind there.
    const std::pair<int, double> rows[] = {{0, t.amount}, {1, t.fee}, {2, t.services}, {99999, t.vat}};
    for (const auto &[code, value] : rows) {
        // TransferRow(1, 100, 2, 0, 0.4) writes codes 0, 1 and 99999 and no row for services. An
        // amount of 0 still gets its row.
        if (code != 0 && value == 0)
            continue;
        f.add(amounts,
              {{"v25__01", Value(key)},
               {"v25__02", Value(code)},
               {"v25__04", Value::currencyFromDouble(value)},
               {"v25__05", Value::currencyFromDouble(value)}});
    }
    return key;
}

// The demonstration tariff: a fee of 2 % (at least 0.50), home delivery 1.50 as an extra service,
// VAT 20 % of both; and two rules.
inline void addTariff(TransferFixture &f)
{
    // Needs an empty v13: the grids below refer to these rows by keys 1, 2 and 3.
    f.add("v13",
          {{"v13__02", Value(1)},
           {"v13__03", Value("Плата за пересылку перевода")},
           {"v13__05", Value("pr05*_curs")},
           {"v13__06", Value("pr06")},
           {"v13__09", Value(1)}});
    f.add("v13",
          {{"v13__02", Value(2)},
           {"v13__03", Value("Доставка перевода на дом")},
           {"v13__04", Value("pr13")},
           {"v13__05", Value("pr05*_curs")},
           {"v13__06", Value("pr07")},
           {"v13__09", Value(2)}});
    // Adds pr06 and pr07, the names in v13__06 of the two rows above, and v13__09 places it after
    // them. With a fee of 2.00 and delivery of 1.50 the base is 3.50 and VAT 0.70.
    f.add("v13",
          {{"v13__02", Value(99999)},
           {"v13__03", Value("НДС")},
           {"v13__05", Value("pr06+pr07")},
           {"v13__06", Value("pr08")},
           {"v13__09", Value(3)}});
    // kind is the v13 key, not the code in v13__02, which is why VAT is 3 here and not 99999.
    const auto grid = [&](int kind, double percent, double minimum, double from) {
        f.add("v14",
              {{"v14__02", Value(kind)},
               {"v14__04", Value(1)},
               {"v14__05", Value::currencyFromDouble(from)},
               {"v14__06", Value::currencyFromDouble(999999999.99)},
               {"v14__07", Value(percent, 4)},
               {"v14__09", Value::currencyFromDouble(minimum)},
               {"v14__12", Value::currencyFromDouble(0.01)}});
    };
    // The minimum decides below 25.00: 2 % of 10.00 is 0.20, so the fee is 0.50, while 100.00
    // gives 2.00.
    grid(1, 2, 0.5, 0.01);
    // With 0 percent the minimum alone makes the flat 1.50.
    grid(2, 0, 1.5, 0.01);
    // Starts at 0 rather than 0.01, so a base of zero, with neither fee nor delivery, still falls
    // within the grid.
    grid(3, 20, 0, 0);
    // The condition describes the faulty transfer, so it is true when the message applies. The
    // message keeps its own single quotes inside the C++ string, as an xBase text literal.
    f.add("v29", {{"v29__02", Value("pr05<=0")}, {"v29__03", Value("'Сумма перевода должна быть больше нуля!'")}});
    f.add("v29",
          {{"v29__02", Value("!pr16 .AND. EMPTY(pr22)")}, {"v29__03", Value("'Не указана фамилия получателя!'")}});
}

} // namespace remit::test
