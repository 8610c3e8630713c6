#pragma once

// The reference rows the transfer tests share: two currencies (the national one and USD with a
// rate of the fixture's day), banks, two organisations with accounts, the coded lists the setters
// name, postal codes and recipient rows. Keys are those the rows are written with, in order.

#include "transfer_fixture.h"

namespace remit::test {

inline const QString kIban1 = QStringLiteral("BY12PRBK30120000000000010933"); // account 1, organisation 1, BYN
inline const QString kIban2 = QStringLiteral("BY49PRBK30120000000000020840"); // account 2, organisation 1, USD
inline const QString kIban3 = QStringLiteral("BY63AKRB36020000000000040933"); // account 3, organisation 2 (budget)
inline const QString kShortAccount = QStringLiteral("3012000001234");         // account 4, organisation 1

inline void addCoded(TransferFixture &f, int list, int code, const QString &name, const QString &charCode = {})
{
    f.add("v11",
          {{"v11__01", Value(list)}, {"v11__02", Value(code)}, {"v11__03", Value(name)}, {"v11__04", Value(charCode)}});
}

inline void seedReference(TransferFixture &f)
{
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

} // namespace remit::test
