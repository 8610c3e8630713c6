// remitctl pay on a seeded installation that talks to the stand-in server: what it prints at each
// stop, how it ends, what a paid batch leaves in the tables, and a cancel that leaves them as they
// were.

#include "../exchange/central/fim_stub_process.h"
#include "installation.h"
#include "platform/os/ini_file.h"
#include "platform/os/local_addresses.h"

#include <QCryptographicHash>
#include <QDir>
#include <QTest>

using namespace remit;
using namespace remit::test;

namespace {

const QString kAccount = QStringLiteral("BY12PRBK30120000000000010933");

} // namespace

class TestPayCommand : public QObject {
    Q_OBJECT

    std::unique_ptr<Installation> inst;
    // Empty until a case calls serve, so frames() may be used only after that.
    std::unique_ptr<StubProcess> stub;
    // The keys of the seeded list and its transfer, set anew by init. The printed lines name the
    // records by these, next to the numbers they get once confirmed.
    double list = 0, transfer = 0;

    // The installation's workstation talks to the stand-in answering as `script` says.
    void serve(const QString &script)
    {
        stub = std::make_unique<StubProcess>();
        QVERIFY(stub->start(script));
        IniFile config(inst->base + QStringLiteral("/CONFIG.INI"));
        config.setValue(QStringLiteral("ServerPS"), QStringLiteral("IP"), localIPv4Addresses().first());
        config.setValue(QStringLiteral("ServerPS"), QStringLiteral("ServerPort"), QString::number(stub->port()));
        config.setValue(QStringLiteral("ServerPS"), QStringLiteral("CheckPayment"), QStringLiteral("Y"));
        QVERIFY(config.save());
    }
    // Counts the received frames whose text begins with the code. The cases use 401 for the check
    // of a payment order and 402 for the payment of a list.
    int frames(const QString &code) const
    {
        int n = 0;
        for (const StubFrame &f : stub->frames())
            n += f.text.startsWith(code) ? 1 : 0;
        return n;
    }
    QString day() const { return inst->today.toString(QStringLiteral("dd.MM.yyyy")); }
    // Fills in the first of the dialog's four orders, whose fields end in 1; the other three stay
    // incomplete. The sum is passed as typed text, and so is the number, which keeps the leading
    // zeros of "0042".
    QStringList order(const QString &number, const QString &sum) const
    {
        return {"--type", "txtNum1=" + number,   "--type", "TxtDate1=" + day(),
                "--type", "SelSch1=" + kAccount, "--type", "TxtSum1=" + sum};
    }
    // Every byte of the tables a payment writes, with their indexes and memos.
    QMap<QString, QByteArray> files() const
    {
        // Maps file names to hashes, so comparing two of these maps also notices a file that has
        // appeared or gone, not just changed contents.
        QMap<QString, QByteArray> out;
        const QDir base(inst->base + QStringLiteral("/BASE"));
        for (const QString &name : base.entryList(QDir::Files)) {
            // The name up to the first dot is compared without regard to case, so a table's
            // companion files are taken whatever their extension. Both v20_, the working lists,
            // and v20, the confirmed ones, are covered.
            if (!QStringList{"v20_", "v20", "v22", "v23"}.contains(name.section(u'.', 0, 0), Qt::CaseInsensitive))
                continue;
            QFile file(base.filePath(name));
            if (file.open(QIODevice::ReadOnly))
                out.insert(name, QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256));
        }
        return out;
    }
    // Keeps the state of the orders and of the OK button in the order printed, and drops the rest,
    // such as the recount before them and a refusal after them.
    QStringList orderLines(const Run &r) const
    {
        QStringList out;
        for (const QString &line : r.raw) {
            if (line.startsWith(QStringLiteral("{\"order\"")) || line.startsWith(QStringLiteral("{\"ok_enabled\"")))
                out << line;
        }
        return out;
    }

private slots:
    void init()
    {
        // serve takes the first local address without checking that there is one, so the case is
        // skipped here before anything is built.
        if (localIPv4Addresses().isEmpty())
            QSKIP("this machine has no address besides the loopback");
        inst = std::make_unique<Installation>();
        QString error;
        QVERIFY2(inst->make(&error), qPrintable(error));
        const double person = inst->addPerson();
        // With the transfer below the list comes to 100 + 2 + 0.40 = 102.40, the sum an order must
        // reach to cover it.
        list = inst->addList(4);
        // Charged as the seeded tariff charges it: the recount finds nothing to change.
        transfer = inst->addTransfer(list, 1, "00000", 100, 2, 0, 0.4, person);
    }
    void cleanup()
    {
        stub.reset();
        inst.reset();
    }

    // Nothing to pay: the button is disabled.
    void aDisabledButton()
    {
        serve(QStringLiteral("confirm\n"));
        // The list is named in the command because the seeded one does have something to pay. This
        // one has no transfers, so the run ends with 4 after a single line.
        const double empty = inst->addList(5);
        const Run r = inst->remitctl({"pay", QString::number(empty)});
        QCOMPARE(r.code, 4);
        QCOMPARE(r.raw, QStringList{"{\"enabled\":false}"});
        // A call without a user and one with an unknown list end with 1, unlike the 4 of a payment
        // that was reached but cannot go on.
        QCOMPARE(inst->remitctl({"pay"}, false).code, 1);
        QCOMPARE(inst->remitctl({"pay", "999"}).code, 1);
    }

    // Cancel after a confirmed order: the lines up to OK, and not a byte changed.
    void cancelLeavesTheTablesAsTheyWere()
    {
        serve(QStringLiteral("confirm\n"));
        const QMap<QString, QByteArray> before = files();
        // Two empty maps would compare equal, so the comparison below proves something only if
        // files were found here.
        QVERIFY(!before.isEmpty());
        const Run r = inst->remitctl(QStringList{"pay", "--cancel"} + order("0042", "102.40"));
        QCOMPARE(r.code, 0);
        QCOMPARE(r.raw.first(), QStringLiteral("{\"recount\":\"0.0000\"}"));
        QCOMPARE(orderLines(r),
                 (QStringList{"{\"order\":1,\"complete\":true,\"confirmed\":true}",
                              "{\"order\":2,\"complete\":false,\"confirmed\":false}",
                              "{\"order\":3,\"complete\":false,\"confirmed\":false}",
                              "{\"order\":4,\"complete\":false,\"confirmed\":false}", "{\"ok_enabled\":true}"}));
        // The recount line and the five kept by orderLines make up the whole output: after a
        // cancel nothing is printed about a batch.
        QCOMPARE(r.raw.size(), 6);
        QCOMPARE(files(), before);
        // The order is checked with the server before OK, so cancelling does not spare its 401.
        // The three incomplete orders cause none.
        QCOMPARE(frames("401"), 1);
    }

    // A confirmed order pays the list: the batch, its order reserved by the list's 402, and the
    // confirmation's lines.
    void paysTheList()
    {
        serve(QStringLiteral("confirm\n"));
        const Run r = inst->remitctl(QStringList{"pay", QString::number(list)} + order("0042", "102.40"));
        QCOMPARE(r.code, 0);
        // What is printed before OK is the subject of the cancel case; here only the lines after
        // it count. A missing line gives -1 and fails the next check.
        const int at = r.raw.indexOf(QStringLiteral("{\"ok_enabled\":true}"));
        QVERIFY(at > 0);
        QCOMPARE(r.raw.mid(at + 1, 5),
                 (QStringList{"{\"v22__01\":1}",
                              QStringLiteral("{\"v23__02\":\"%1\",\"v23__03\":\"0042\",\"v23__05\":1,\"v23__06\":\"102."
                                             "4000\",\"v23__08\":1}")
                                  .arg(inst->today.toString(Qt::ISODate)),
                              QStringLiteral("{\"list\":%1,\"v20__01\":1,\"v20__04\":1}").arg(list),
                              QStringLiteral("{\"transfer\":%1,\"v21__01\":1,\"v21__04\":1}").arg(transfer),
                              "{\"kept\":[]}"}));
        // One filled order makes one 401, and one paid list makes one 402.
        QCOMPARE(frames("401"), 1);
        QCOMPARE(frames("402"), 1);
        auto v23 = inst->open(QStringLiteral("v23"));
        QCOMPARE(v23->recordCount(), qint64(1));
        // The whole 102.40 of the order is taken up by the list. Fields are looked up by name in
        // the table's own schema, so their positions do not matter.
        QCOMPARE(v23->read(1).at(v23->schema().indexOf("v23__09")).number(), 102.4);
        auto v20 = inst->open(QStringLiteral("v20"));
        QCOMPARE(v20->read(1).at(v20->schema().indexOf("v20__17")).number(), 1.0);
        QCOMPARE(v20->read(1).at(v20->schema().indexOf("v20__02")).number(), 1.0);
        auto v22 = inst->open(QStringLiteral("v22"));
        // A 0 here marks a live batch, where 1 would be a freed row.
        QCOMPARE(v22->read(1).at(v22->schema().indexOf("v22__99")).number(), 0.0);
    }

    // Where the dialog stops: a refused order keeps OK disabled; an uncovered batch is refused at
    // OK with its field. Nothing is written either way.
    void theDialogStops_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("sum");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("the server refuses the order")
            << "refuse 17 Платежное поручение не найдено\n"
            << "102.40"
            << QStringList{"{\"order\":1,\"complete\":true,\"confirmed\":false}",
                           "{\"order\":2,\"complete\":false,\"confirmed\":false}",
                           "{\"order\":3,\"complete\":false,\"confirmed\":false}",
                           "{\"order\":4,\"complete\":false,\"confirmed\":false}", "{\"ok_enabled\":false}"};
        // The server confirms this order, so OK is enabled although 50 does not cover 102.40.
        // Coverage is examined only when OK is pressed.
        QTest::newRow("not covered") << "confirm\n"
                                     << "50"
                                     << QStringList{"{\"order\":1,\"complete\":true,\"confirmed\":true}",
                                                    "{\"order\":2,\"complete\":false,\"confirmed\":false}",
                                                    "{\"order\":3,\"complete\":false,\"confirmed\":false}",
                                                    "{\"order\":4,\"complete\":false,\"confirmed\":false}",
                                                    "{\"ok_enabled\":true}"};
    }
    void theDialogStops()
    {
        QFETCH(QString, script);
        QFETCH(QString, sum);
        QFETCH(QStringList, lines);
        serve(script);
        const QMap<QString, QByteArray> before = files();
        const Run r = inst->remitctl(QStringList{"pay"} + order("0042", sum));
        QCOMPARE(r.code, 4);
        QCOMPARE(orderLines(r), lines);
        if (script.startsWith(u"refuse")) {
            QCOMPARE(r.lines[1].value("message").toString(), QStringLiteral("Платежное поручение не найдено"));
            QCOMPARE(r.raw.last(), QStringLiteral("{\"ok_enabled\":false}"));
        } else {
            QCOMPARE(r.raw.last(),
                     QStringLiteral("{\"refused\":\"Оплата партии должна быть полностью!\",\"focus\":\"TxtSum1\"}"));
        }
        QCOMPARE(files(), before);
        // In neither case did a payment of the list reach the server, which matches the unchanged
        // tables.
        QCOMPARE(frames("402"), 0);
    }
};

QTEST_GUILESS_MAIN(TestPayCommand)
#include "tst_pay_command.moc"
