// The cash-desk receipt: its text line by line, the rows it lists and leaves out, how it is
// numbered, stored (one gzip stream that gzip itself tests and unpacks) and shown, and what happens
// when its work file or its layout is missing.

#include "../lists/list_fixture.h"

#include "platform/xbase/table/code_page.h"
#include "transfers/lists/list_life_cycle.h"
#include "transfers/payment_orders.h"
#include "transfers/receipt/kvit.h"
#include "transfers/receipt/receipt_text.h"

#include <QProcess>
#include <QTest>

using namespace remit;
using namespace remit::test;

namespace {

const QStringList kHeading = {
    "УНП 191000107",
    "Минское отделение связи",
    "РУП \"Белпочта\"",
    "---------------------------------------------",
    "Чек № 42",
    "КВИТАНЦИЯ  15.03.2024 10:30:00",
    "Касса 02",
    "Оператор 5          Петрова А.И.",
    "ПАРТИЯ ПЕРЕВОДОВ",
    "Плат.поручением",
    "Организация в адрес населения",
};

ReceiptHeading heading(bool annulment)
{
    ReceiptHeading h;
    h.taxpayer = QStringLiteral("191000107");
    h.office = QStringLiteral("Минское отделение связи");
    h.postOffice = QStringLiteral("РУП \"Белпочта\"");
    h.desk = QStringLiteral("02");
    h.userCode = 5;
    h.userName = QStringLiteral("Петрова А.И.");
    h.number = 42;
    h.at = QDateTime(QDate(2024, 3, 15), QTime(10, 30));
    h.annulment = annulment;
    return h;
}

qint64 units(double amount)
{
    return Value::currencyFromDouble(amount).currencyUnits();
}

// Runs a program and gives its standard output; QVERIFY-style failure when it fails.
QByteArray runTool(const QString &program, const QStringList &args, int *exitCode)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(30000);
    *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return p.readAllStandardOutput();
}

} // namespace

class TestReceipt : public QObject {
    Q_OBJECT

    std::unique_ptr<TransferFixture> f;
    std::unique_ptr<RecordingOutput> output;

    LifeCycleResult confirmAll()
    {
        GetListSpis(f->env);
        WorkArea &lists = f->session.area(QStringLiteral("ListSpis"));
        for (qint64 r = 1; r <= lists.recordCount(); ++r)
            lists.source().setValue(r, lists.fieldIndex(V20::Marked), Value(1));
        ListServices services{*output, fimLinkOf(f->env)};
        return save_v20(f->env, services, LifeCycle::Confirm, 1);
    }
    // The stored memo of the receipt row `key` of v26.
    QByteArray storedMemo(double key)
    {
        auto v26 = f->openShared("v26");
        for (qint64 r = 1; r <= v26->recordCount(); ++r) {
            const Record row = v26->read(r);
            if (row.at(0).number() == key)
                return row.at(4).bytes();
        }
        return {};
    }

private slots:
    void init()
    {
        f = std::make_unique<TransferFixture>();
        seedLists(*f, QStringLiteral("Касса-1"));
        output = std::make_unique<RecordingOutput>(f->dir.path());
    }

    // The text as the cash desk prints it, every blank in place: no blank opens a line, the
    // percent follows its direction after one blank, nineteen blanks stand before "СПАСИБО".
    void textLineByLine_data()
    {
        QTest::addColumn<bool>("annulment");
        QTest::newRow("payment") << false;
        QTest::newRow("annulment") << true;
    }
    void textLineByLine()
    {
        QFETCH(bool, annulment);
        std::vector<ReceiptTransfer> transfers(2);
        transfers[0] = {3, 1, QStringLiteral("Обычный "), QStringLiteral("По республике"), {}};
        transfers[0].rows = {{0, {}, units(100), 0},
                             {1, QStringLiteral("Плата за пересылку перевода"), units(2), 2},
                             {99999, QStringLiteral("НДС"), units(0.4), 20}};
        transfers[1] = {3, 2, QStringLiteral("Пенсия"), QStringLiteral("Международный"), {}};
        transfers[1].rows = {{0, {}, units(250), 0},
                             {2, QStringLiteral("Доставка перевода на дом"), units(1.5), 0},
                             {99999, QStringLiteral("НДС"), units(0.3), 20}};
        QStringList lines = kHeading;
        if (annulment)
            lines[5] = QStringLiteral("КВИТАНЦИЯ АННУЛИРОВАНИЯ 15.03.2024 10:30:00");
        lines << "ПЕРЕВОД №3/1 ОБЫЧНЫЙ"
              << "ПО РЕСПУБЛИКЕ (2.00%)"
              << "Сумма перевода                      100.00"
              << "Плата по тарифу                       2.00"
              << "НДС                                   0.40"
              << "Итого с учетом НДС                  102.40"
              << "ПЕРЕВОД №3/2 ПЕНСИЯ"
              << "МЕЖДУНАРОДНЫЙ"
              << "Сумма перевода                      250.00"
              << "Плата по тарифу                       0.00"
              << "Доставка перевода на дом              1.50"
              << "НДС                                   0.30"
              << "Итого с учетом НДС                  251.80" << (annulment ? "АННУЛИРОВАНО" : "")
              << "Плата за партию                       3.50"
              << "Сумма партии                        350.00"
              << "Итого                               353.50"
              << "Ставка НДС                           20.00"
              << "Сумма НДС                             0.70"
              << "Итого с учетом НДС                  354.20"
              << "Количество переводов по партии 2"
              << "                   СПАСИБО";
        QCOMPARE(receiptText(heading(annulment), transfers), lines.join(QStringLiteral("\r\n")));
    }

    // Without VAT rows the rate reads "Без НДС"; a transfer without an amount row shows 0.00; a
    // name longer than its column is cut to 30 characters.
    void withoutVatAndAmount()
    {
        std::vector<ReceiptTransfer> transfers(1);
        transfers[0] = {0, 9, QStringLiteral("Обычный"), QStringLiteral("По республике"), {}};
        transfers[0].rows = {{0, {}, 0, 0}, {7, QStringLiteral("Услуга с очень длинным названием вида"), units(5), 0}};
        const QStringList lines = receiptText(heading(false), transfers).split(QStringLiteral("\r\n"));
        QCOMPARE(
            lines.mid(11, 6),
            (QStringList{"ПЕРЕВОД №0/9 ОБЫЧНЫЙ", "ПО РЕСПУБЛИКЕ", "Сумма перевода                        0.00",
                         "Плата по тарифу                       0.00", "Услуга с очень длинным названи        5.00",
                         "Итого с учетом НДС                    5.00"}));
        QCOMPARE(lines.at(lines.size() - 5), QStringLiteral("Ставка НДС                         Без НДС"));
        QCOMPARE(lines.at(lines.size() - 4), QStringLiteral("Сумма НДС                             0.00"));
    }

    // A confirmation's receipt: numbered from newkvit, stored as a kind-3 row of the user whose
    // memo is one gzip stream of the text in code page 1251, shown through rep06w with the office's
    // name on the printer CONFIG.INI names.
    void storedAndShown()
    {
        const double list = addList(*f, ListRow(1));
        addTransfer(*f, list, TransferRow(1, 100, 2, 0, 0.4));
        const LifeCycleResult result = confirmAll();
        QVERIFY(result.receipt);
        QCOMPARE(result.receipt->number, 42.0);
        QCOMPARE(stored(*f, "newkvit"), QStringLiteral("42"));
        QVERIFY(result.receipt->text.startsWith(QStringLiteral("УНП 191000107\r\n")));
        QVERIFY(result.receipt->text.contains(QStringLiteral("\r\nЧек № 42\r\n")));
        QVERIFY(!result.receipt->text.endsWith(QStringLiteral("\r\n")));

        auto v26 = f->openShared("v26");
        QCOMPARE(v26->recordCount(), qint64(1));
        const Record row = v26->read(1);
        QCOMPARE(row.at(0).number(), result.receipt->key);
        QCOMPARE(row.at(1).dateTime(), QDateTime(QDate(2024, 3, 15), QTime(10, 30)));
        QCOMPARE(row.at(2).number(), 1.0);
        QCOMPARE(row.at(3).number(), 3.0);
        QCOMPARE(row.at(5).text().trimmed(), QString());
        const QString packed = f->path("packed.gz");
        {
            QFile out(packed);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(storedMemo(result.receipt->key));
        }
        int code = -1;
        runTool(QStringLiteral("gzip"), {QStringLiteral("-t"), packed}, &code);
        QCOMPARE(code, 0);
        const QByteArray unpacked = runTool(QStringLiteral("gzip"), {QStringLiteral("-dc"), packed}, &code);
        QCOMPARE(code, 0);
        QCOMPARE(unpacked, CodePage::forNumber(1251).encode(result.receipt->text));

        QCOMPARE(output->previews.size(), 1);
        QCOMPARE(output->previews[0].layout, QStringLiteral("rep06w"));
        QCOMPARE(output->previews[0].rows, 1);
        QCOMPARE(output->previews[0].text, result.receipt->text);
        QCOMPARE(output->previews[0].nameOffice, QStringLiteral("РУП \"Белпочта\""));
        QCOMPARE(output->printer, QStringLiteral("Касса-1"));
        QVERIFY(!f->session.isUsed(QStringLiteral("ToPr")));
        QVERIFY(!f->session.isUsed(QStringLiteral("List_v25")));
        QCOMPARE(QDir(f->path("TEMP")).entryList(QDir::Files), QStringList());
    }

    // The receipt lists the class-0 rows of fee kinds; a kind deleted since the payment still
    // names its rows (a live kind of that code before a deleted one), so the totals are what was
    // paid; rows of another class, and of a code no kind has, are left out.
    void rowsOfDeletedKindsStay_data()
    {
        QTest::addColumn<bool>("liveKindToo");
        QTest::addColumn<QString>("name");
        QTest::newRow("only the deleted kind") << false << "Доставка перевода на дом";
        QTest::newRow("a live kind of that code too") << true << "Доставка на дом";
    }
    void rowsOfDeletedKindsStay()
    {
        QFETCH(bool, liveKindToo);
        QFETCH(QString, name);
        const double list = addList(*f, ListRow(1));
        const double t = addTransfer(*f, list, TransferRow(1, 100, 0, 1.5));
        f->add("v25_", {{"v25__01", Value(t)}, {"v25__02", Value(77)}, {"v25__04", Value::currencyFromDouble(5)}});
        f->add("v25_",
               {{"v25__01", Value(t)},
                {"v25__02", Value(1)},
                {"v25__03", Value(1)},
                {"v25__04", Value::currencyFromDouble(3)}});
        {
            auto v13 = f->openShared("v13");
            v13->setValue(2, v13->schema().indexOf(QStringLiteral("v13__99")), Value(1));
        }
        if (liveKindToo)
            f->add("v13", {{"v13__02", Value(2)}, {"v13__03", Value("Доставка на дом")}, {"v13__99", Value(0)}});
        const LifeCycleResult result = confirmAll();
        const QStringList lines = result.receipt->text.split(QStringLiteral("\r\n"));
        QCOMPARE(
            lines.mid(13, 4),
            (QStringList{"Сумма перевода                      100.00", "Плата по тарифу                       0.00",
                         name.leftJustified(30) + "        1.50", "Итого с учетом НДС                  101.50"}));
        QVERIFY(lines.contains(QStringLiteral("Плата за партию                       1.50")));
    }

    // Without its work file the receipt is stored all the same and the preview says so; a layout
    // that is missing shows its error; a client installation makes no receipt and takes no number.
    void whenTheFileOrTheLayoutIsMissing_data()
    {
        QTest::addColumn<QString>("missing");
        QTest::addColumn<QString>("message");
        QTest::newRow("the work folder") << "TEMP"
                                         << "Файл %1/TEMP/*.$$$ не найден!";
        QTest::newRow("the layout") << "REPORTS/rep06w.json"
                                    << "File 'REPORTS\\rep06w.json' does not exist.";
        QTest::newRow("a client installation") << ""
                                               << "";
    }
    void whenTheFileOrTheLayoutIsMissing()
    {
        QFETCH(QString, missing);
        QFETCH(QString, message);
        const double list = addList(*f, ListRow(1));
        addTransfer(*f, list, TransferRow(1, 100, 2));
        if (missing.isEmpty())
            f->oapp.ClientMode = 1;
        else if (missing == u"TEMP")
            QDir(f->path("TEMP")).removeRecursively();
        else
            QFile::remove(f->path(missing));
        const LifeCycleResult result = confirmAll();
        QCOMPARE(result.lists.size(), size_t(1));
        if (missing.isEmpty()) {
            QVERIFY(!result.receipt);
            QCOMPARE(stored(*f, "newkvit"), QStringLiteral("41"));
            QCOMPARE(f->openShared("v26")->recordCount(), qint64(0));
            QCOMPARE(f->prompter.messages(), QStringList());
            return;
        }
        QVERIFY(result.receipt);
        QCOMPARE(stored(*f, "newkvit"), QStringLiteral("42"));
        QCOMPARE(f->openShared("v26")->recordCount(), qint64(1));
        QCOMPARE(output->previews.size(), 0);
        const QStringList shown = f->prompter.messages();
        QCOMPARE(shown.size(), 1);
        const QStringList around =
            (message.contains(QStringLiteral("%1")) ? message.arg(f->dir.path()) : message).split(u'*');
        QVERIFY2(shown[0].startsWith(around.first()) && shown[0].endsWith(around.last()), qPrintable(shown[0]));
    }
};

QTEST_MAIN(TestReceipt)
#include "tst_receipt.moc"
