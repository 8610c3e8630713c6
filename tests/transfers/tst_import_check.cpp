/*
 * Runs check_trf on staging tables built afresh for each case and judges it by three things: the
 * number it returns, the messages the prompter recorded, and the rows left in c25. A case stages
 * lists in c20, transfers in c21 and their amounts in c25, sets mcheck through setMode, then calls
 * the check. Transfers point to their list by v21__02, and amount rows to their transfer by
 * v25__01. The reference rows, the tariff and the working cursors have to be in place before the
 * staging tables are opened, which init sees to.
 */
#include "reference_rows.h"

#include "transfers/import_check.h"
#include "transfers/transfer_fields.h"
#include "transfers/working_lists.h"

#include "platform/xbase/xbase_error.h"

#include <QTest>

using namespace remit;
using namespace remit::test;

// The import check of staged lists: rules, charges against the tariffs, package and text list.

class TestImportCheck : public QObject {
    Q_OBJECT

    std::unique_ptr<TransferFixture> f;
    // Holds mcheck and mcheckfull for the check to read. It is built on f->vars, so it must be
    // released before f; cleanup keeps that order, and so does the order of these two fields.
    std::unique_ptr<PrivateFrame> import;

    QString staging(const QString &name) const
    {
        return f->path(QStringLiteral("TEMP/") + name + QStringLiteral(".dbf"));
    }

    // Creates the three tables on disk without opening them. Only c25 can be given another schema,
    // which lets a case take a field away from it.
    void createStaging(const Schema &c25 = SchemaCatalog::schema("c25"))
    {
        for (const QString &name : {QStringLiteral("c20"), QStringLiteral("c21")})
            Table::create(staging(name), SchemaCatalog::schema(name));
        Table::create(staging("c25"), c25);
    }
    Record addStaged(const QString &name, const QMap<QString, Value> &values)
    {
        WorkArea &area = f->session.area(name);
        Record r;
        for (const Field &field : area.schema())
            r << Value::empty(field.valueType());
        // The record starts with an empty value of the right type in each field, and the named
        // ones are then laid over it. A name the table lacks is passed over without an error, so a
        // misspelt field simply stays empty.
        for (auto it = values.begin(); it != values.end(); ++it) {
            if (area.fieldIndex(it.key()) >= 0)
                r[area.fieldIndex(it.key())] = it.value();
        }
        area.append(r);
        return r;
    }
    void openStaging()
    {
        // The alias equals the table name, and addStaged and the readers below find the work area
        // by it. The path is given here in the DOS form for the same files that staging() names.
        for (const QString &name : {QStringLiteral("c20"), QStringLiteral("c21"), QStringLiteral("c25")})
            f->session.use(QStringLiteral("TEMP\\") + name + QStringLiteral(".dbf"), name, UseMode::Exclusive, false);
        EvalContext context = f->env.evalContext();
        indexOn(context, f->session.area("c21"), "v21__02", "v21__02");
        // A c25 built without its key field can still be opened; it then has no index.
        if (f->session.area("c25").fieldIndex("v25__01") >= 0)
            indexOn(context, f->session.area("c25"), "v25__01", "v25__01");
    }
    void stageList(double key, int currency = 1)
    {
        addStaged("c20",
                  {{"v20__01", Value(key)},
                   {"v20__09", Value(1)},
                   {"v20__10", Value(currency)},
                   {"v20__11", Value(1)},
                   {"v20__12", Value(1)},
                   {"v20__13", Value(1)},
                   {"v20__16", Value("0")}});
    }
    // Stages one transfer with its three amount rows. The address 0 makes the rule check refuse
    // the transfer, while the default 3 passes; feeClass reaches only the row of code 1.
    void stageTransfer(double list, double key, int number, double fee, double vat, int address = 3, int feeClass = 0)
    {
        addStaged("c21",
                  {{"v21__01", Value(key)},
                   {"v21__02", Value(list)},
                   {"v21__04", Value(number)},
                   {"v21__06", Value(address)},
                   {"v21__07", Value("00000")},
                   {"v21__99", Value(1)}});
        // Code 0 carries the sum of the transfer, 1 the fee and 99999 the VAT. With a fee of 3 and
        // VAT of 0.6 the check sees charges of 3.60 on 100.00.
        const std::pair<int, double> rows[] = {{0, 100}, {1, fee}, {99999, vat}};
        for (const auto &[code, amount] : rows) {
            addStaged("c25",
                      {{"v25__01", Value(key)},
                       {"v25__02", Value(code)},
                       {"v25__03", Value(code == 1 ? feeClass : 0)},
                       {"v25__04", Value::currencyFromDouble(amount)},
                       {"v25__05", Value::currencyFromDouble(amount)}});
        }
    }
    // The staged rows of a transfer: "code amount", deleted ones marked "x".
    QStringList stagedRows(double transfer)
    {
        QStringList rows;
        // Reading the source by record number shows deleted rows too, in the order they were
        // written. The expected lists rely on both: replaced rows come first with their "x", the
        // new ones after them.
        RecordSource &c25 = f->session.area("c25").source();
        for (qint64 r = 1; r <= c25.recordCount(); ++r) {
            const Record v = c25.read(r);
            if (v.at(0).number() == transfer)
                rows << QStringLiteral("%1%2 %3")
                            .arg(c25.isDeleted(r) ? "x" : "")
                            .arg(v.at(1).number())
                            .arg(v.at(3).number(), 0, 'f', 2);
        }
        return rows;
    }
    int stagedState(double transfer)
    {
        RecordSource &c21 = f->session.area("c21").source();
        for (qint64 r = 1; r <= c21.recordCount(); ++r) {
            // Fields are taken by position, 0 for the transfer's key and 13 for its state. A
            // change in the field order of c21 has to be followed here.
            if (c21.read(r).at(0).number() == transfer)
                return int(c21.read(r).at(13).number());
        }
        return -1;
    }
    // With mcheck 1 the lists are checked as a package, with 0 as a text list. Call it before
    // check_trf; mcheckfull starts false, as the ordinary check expects.
    void setMode(int mcheck)
    {
        import = std::make_unique<PrivateFrame>(f->vars);
        import->set("mcheck", Value(mcheck));
        import->set("mcheckfull", Value(false));
    }

private slots:
    // Runs before every test function and every data row, so keys such as 7 and 11 can be used
    // again without meeting rows of an earlier case.
    void init()
    {
        f = std::make_unique<TransferFixture>();
        seedReference(*f);
        addTariff(*f);
        openWorkingCursors(f->env);
        createStaging();
        openStaging();
    }
    void cleanup()
    {
        import.reset();
        f.reset();
    }

    // The tariffs give 2.00 and 0.40 on 100.00.
    void chargesAgainstTheTariffs_data()
    {
        QTest::addColumn<int>("mcheck");
        QTest::addColumn<double>("fee");
        QTest::addColumn<double>("vat");
        QTest::addColumn<double>("result");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("rows");
        const QStringList kept = {"0 100.00", "1 2.00", "99999 0.40"};
        QTest::newRow("package, as the tariffs") << 1 << 2.0 << 0.4 << 0.0 << QStringList{} << kept;
        // A package keeps what it was charged: 3.00 + 0.60 = 3.60 against 2.40 brings only a
        // warning, the result stays 0 and the rows are untouched.
        QTest::newRow("package, charged more")
            << 1 << 3.0 << 0.6 << 0.0
            << QStringList{"ВНИМАНИЕ! По переводу 11 начислена лишняя комиссия!\rСумма 100.00 комиссия 2.40 (3.60)!"}
            << QStringList{"0 100.00", "1 3.00", "99999 0.60"};
        // Here 1.00 + 0.20 = 1.20 falls short of 2.40, and the result is the shortage, 2.40 - 1.20
        // = 1.20.
        QTest::newRow("package, charged less")
            << 1 << 1.0 << 0.2 << 1.2 << QStringList{"Перевод 11 не принят!\rСумма 100.00 комиссия 2.40 (1.20)!!"}
            << QStringList{"0 100.00", "1 1.00", "99999 0.20"};
        // A text list takes on the computed charges instead: the three staged rows are marked
        // deleted and new ones appended, with the sum of the transfer last.
        QTest::newRow("text list, charged more")
            << 0 << 3.0 << 0.6 << 0.0 << QStringList{}
            << QStringList{"x0 100.00", "x1 3.00", "x99999 0.60", "1 2.00", "99999 0.40", "0 100.00"};
        // The rows are replaced even when the charges already agree, so equal amounts do not mean
        // untouched records.
        QTest::newRow("text list, as the tariffs")
            << 0 << 2.0 << 0.4 << 0.0 << QStringList{}
            << QStringList{"x0 100.00", "x1 2.00", "x99999 0.40", "1 2.00", "99999 0.40", "0 100.00"};
        // A refusal comes before any replacing, so the staged rows stay as they were. The message
        // differs from the package's only in its third exclamation mark.
        QTest::newRow("text list, charged less")
            << 0 << 1.0 << 0.2 << 1.2 << QStringList{"Перевод 11 не принят!\rСумма 100.00 комиссия 2.40 (1.20)!!!"}
            << QStringList{"0 100.00", "1 1.00", "99999 0.20"};
    }
    void chargesAgainstTheTariffs()
    {
        QFETCH(int, mcheck);
        QFETCH(double, fee);
        QFETCH(double, vat);
        QFETCH(double, result);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, rows);
        stageList(7);
        stageTransfer(7, 11, 1, fee, vat);
        setMode(mcheck);
        // QCOMPARE compares doubles with a tolerance, so a shortage such as 1.2 need not be exact
        // to the last bit.
        QCOMPARE(check_trf(f->env), result);
        QCOMPARE(f->prompter.messages(), shown);
        for (const auto &box : f->prompter.shown()) {
            if (box.kind == u"message")
                QCOMPARE(box.caption, QStringLiteral("Информация"));
        }
        QCOMPARE(stagedRows(11), rows);
        // A transfer refused for its charges leaves the computed rows for inspection, in the older
        // dBASE variant.
        const bool refused = result > 0;
        QCOMPARE(QFileInfo::exists(staging("test25")), refused);
        if (refused) {
            QFile file(staging("test25"));
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(quint8(file.read(1).at(0)), quint8(0x03));
            const QJsonArray kept = f->readBack("TEMP/test25.dbf");
            // Two rows, the fee of 2.00 and the VAT: these are the tariff's charges, not the
            // staged 1.00 and 0.20, and the sum of the transfer is not among them.
            QCOMPARE(kept.size(), 2);
            QCOMPARE(kept[0].toObject()["V25__02"].toInt(), 1);
            QCOMPARE(kept[0].toObject()["V25__04"].toDouble(), 2.0);
            QCOMPARE(kept[1].toObject()["V25__02"].toInt(), 99999);
        }
    }

    // Rows of every class count in the import check.
    void stagedRowsOfEveryClassCount()
    {
        stageList(7);
        // The fee row gets class 1. Were it left out, only 0.40 would stand against 2.40 and the
        // transfer would be refused.
        stageTransfer(7, 11, 1, 2, 0.4, 3, 1);
        setMode(1);
        QCOMPARE(check_trf(f->env), 0.0);
        QVERIFY(f->prompter.messages().isEmpty());
    }

    // A rule refusal: the message, the rest of that list skipped, the next list examined, and the
    // result stays the refusal's.
    void aRuleRefusesTheList()
    {
        stageList(7);
        stageTransfer(7, 11, 1, 2, 0.4, 0);
        // Overcharged, so an examined transfer 12 would have its rows replaced. Their staying
        // unmarked shows that it was skipped.
        stageTransfer(7, 12, 2, 3, 0.6);
        stageList(8);
        // A shortage, unlike a rule refusal, does not end the list: transfer 14 after it is still
        // recomputed. Nor does its 1.20 displace kRuleRefused as the result.
        stageTransfer(8, 13, 1, 1, 0.2);
        stageTransfer(8, 14, 2, 3, 0.6);
        setMode(0);
        QCOMPARE(check_trf(f->env), kRuleRefused);
        QCOMPARE(f->prompter.messages(),
                 (QStringList{"Не указана фамилия получателя!", "Перевод 11 не принят!\rСумма 100.00 комиссия 2.40",
                              "Перевод 13 не принят!\rСумма 100.00 комиссия 2.40 (1.20)!!!"}));
        QCOMPARE(stagedRows(12), (QStringList{"0 100.00", "1 3.00", "99999 0.60"}));
        QCOMPARE(stagedRows(14).first(), QStringLiteral("x0 100.00"));
    }

    // The normal check sees mcheckfull false; the silent full check after it may still make the
    // transfer incomplete, which is then imported so.
    void theFullCheckMakesATransferIncomplete()
    {
        // The rule can hold only while mcheckfull is true and for number 2, so transfer 12 drops
        // to state 0 while transfer 11 keeps the staged 1.
        f->add("v29", {{"v29__02", Value("mcheckfull .AND. pr04 = 2")}, {"v29__03", Value("'полная'")}});
        stageList(7);
        stageTransfer(7, 11, 1, 2, 0.4);
        stageTransfer(7, 12, 2, 2, 0.4);
        setMode(1);
        QCOMPARE(check_trf(f->env), 0.0);
        QVERIFY(f->prompter.messages().isEmpty());
        QCOMPARE(stagedState(11), 1);
        QCOMPARE(stagedState(12), 0);
    }

    void aMissingRateStopsTheCheck()
    {
        // On the next day list 7 in currency 1 is still checked, but list 8 in currency 2 ends the
        // whole run. The -1 then replaces the shortage of 1.20 already found.
        f->clock.set(f->clock.now().addDays(1));
        stageList(7);
        stageTransfer(7, 11, 1, 1, 0.2);
        stageList(8, 2);
        stageTransfer(8, 12, 1, 1, 0.2);
        stageList(9);
        stageTransfer(9, 13, 1, 1, 0.2);
        setMode(0);
        QCOMPARE(check_trf(f->env), -1.0);
        // Transfer 13 is as short as transfer 11, so going on to list 9 would have added another
        // refusal to these two messages.
        QCOMPARE(
            f->prompter.messages(),
            (QStringList{"Перевод 11 не принят!\rСумма 100.00 комиссия 2.40 (1.20)!!!", "Установите курсы валют!"}));
        QCOMPARE(stagedRows(13), (QStringList{"0 100.00", "1 1.00", "99999 0.20"}));
    }

    // Staging tables that lack what the check reads stop it before it writes anything.
    void missingStagingStopsBeforeWriting()
    {
        stageList(7);
        stageTransfer(7, 11, 1, 3, 0.6);
        f->session.close("c25");
        setMode(0);
        QVERIFY_THROWS_EXCEPTION(XbaseError, check_trf(f->env));
        Schema noState = SchemaCatalog::schema("c25");
        noState.remove(noState.indexOf("v25__99"));
        // The tables are open exclusively, so they are closed before being created again. The new
        // ones are empty, which is why list 7 is staged a second time.
        f->session.closeAll();
        createStaging(noState);
        openStaging();
        stageList(7);
        stageTransfer(7, 11, 1, 3, 0.6);
        try {
            check_trf(f->env);
            QFAIL("no error");
        } catch (const XbaseError &e) {
            QVERIFY2(e.message().contains("V25__99"), qPrintable(e.message()));
        }
        // An overcharged text list would normally have these rows marked deleted and replaced, so
        // finding them unchanged shows that the check stopped before writing.
        QCOMPARE(stagedRows(11), (QStringList{"0 100.00", "1 3.00", "99999 0.60"}));
        QVERIFY(f->prompter.messages().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestImportCheck)
#include "tst_import_check.moc"
