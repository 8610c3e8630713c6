// The recipient pages of the transfer dialog: the look-ups of the person's and the organisation's
// page, the address block they share, and the dialog's rules that set them.

#include "dialog_fixture.h"

#include "core/lookups/lookup_cursors.h"
#include "transfers/dialogs/transfer_dialog.h"

#include <QTest>

using namespace remit;
using namespace remit::test;

namespace {

QString textOf(DialogFixture &f, const char *name)
{
    return f.vars.value(QString::fromLatin1(name)).text();
}

double numberOf(DialogFixture &f, const char *name)
{
    return f.vars.value(QString::fromLatin1(name)).number();
}

} // namespace

class TestRecipientPages : public QObject {
    Q_OBJECT

private slots:
    // A code of the directory fills the region and the country, and the locality while it is empty.
    void aKnownPostalCode()
    {
        DialogFixture f;
        f.addingTo(f.list);
        TransferDialogModel m(f.env, "ADD");
        QVERIFY(!m.isEnabled("SelCountry"));
        QCOMPARE(m.type("SelInd", "222310"), DialogModel::Typed::Done);
        QCOMPARE(numberOf(f, "pr21"), 2.0);
        QCOMPARE(textOf(f, "prname21"), QStringLiteral("222310"));
        QCOMPARE(textOf(f, "prname25"), QStringLiteral("МОЛОДЕЧНО"));
        QCOMPARE(textOf(f, "pr26"), QStringLiteral("МИНСКАЯ"));
        QCOMPARE(numberOf(f, "pr20"), 112.0);
        QCOMPARE(textOf(f, "pr_20"), QStringLiteral("BY"));
        QVERIFY(!m.isEnabled("SelCountry"));
        QVERIFY(!m.isEnabled("TxtObl"));
        QVERIFY(m.isEnabled("SelPunkt"));
        // A locality typed before stays when the same code is typed again.
        m.type("SelPunkt", "молодечно-2");
        QCOMPARE(textOf(f, "prname25"), QStringLiteral("МОЛОДЕЧНО-2"));
        m.type("SelInd", "222310");
        QCOMPARE(textOf(f, "prname25"), QStringLiteral("МОЛОДЕЧНО-2"));
        // A code out of the directory's live rows is not found.
        f.add("v01", {{"v01__02", Value("230005")}, {"v01__03", Value(112)}, {"v01__99", Value(1)}});
        reload_v01(f.env.access(), "ListInd");
        m.type("SelInd", "230005");
        QCOMPARE(numberOf(f, "pr21"), 0.0);
    }

    // A new code opens country and region on its own page; the home country is refused for it.
    void aNewPostalCode()
    {
        DialogFixture f;
        f.addingTo(f.list);
        f.aPerson();
        TransferDialogModel m(f.env, "ADD");
        QCOMPARE(numberOf(f, "pr20"), 112.0);
        m.type("SelInd", "220099");
        QCOMPARE(numberOf(f, "pr21"), 0.0);
        QCOMPARE(textOf(f, "prname21"), QStringLiteral("220099"));
        QVERIFY(m.isEnabled("page1.SelCountry"));
        QVERIFY(m.isEnabled("page1.TxtObl"));
        QVERIFY(!m.isEnabled("page2.SelCountry"));
        QCOMPARE(m.type("SelCountry", "беларусь"), DialogModel::Typed::Done);
        QCOMPARE(numberOf(f, "pr20"), 0.0);
        QCOMPARE(textOf(f, "pr_20"), QString());
        QCOMPARE(m.ok().message, QStringLiteral("Укажите страну получателя перевода!"));
        m.type("SelCountry", "643");
        QCOMPARE(numberOf(f, "pr20"), 643.0);
        QCOMPARE(textOf(f, "pr_20"), QStringLiteral("RU"));
        QCOMPARE(textOf(f, "prname20"), QStringLiteral("РОССИЯ"));
        m.type("SelCountry", "нет такой");
        QCOMPARE(numberOf(f, "pr20"), 0.0);
        // A known code closes them again.
        m.type("SelInd", "220030");
        QVERIFY(!m.isEnabled("SelCountry"));
        QCOMPARE(numberOf(f, "pr20"), 112.0);
    }

    // A locked person keeps the locality typed for it; an organisation's page follows the new code.
    void theLocalityOfALockedTransfer_data()
    {
        QTest::addColumn<bool>("toAccount");
        QTest::addColumn<QString>("locality");
        QTest::newRow("a person") << false << "МОЛОДЕЧНО";
        QTest::newRow("an organisation") << true << "МИНСК";
    }
    void theLocalityOfALockedTransfer()
    {
        QFETCH(bool, toAccount);
        QFETCH(QString, locality);
        DialogFixture f;
        f.editing(f.transfer, 1);
        QVERIFY(!f.vars.value("pFlagUpdate").logical());
        TransferDialogModel m(f.env, "EDIT");
        QCOMPARE(textOf(f, "prname25"), QStringLiteral("МОЛОДЕЧНО"));
        QCOMPARE(textOf(f, "pr26"), QStringLiteral("МИНСКАЯ МОЛОДЕЧНЕНСКИЙ"));
        if (toAccount)
            QCOMPARE(m.type("chkRash", "1"), DialogModel::Typed::Done);
        QCOMPARE(m.type("SelInd", "220030"), DialogModel::Typed::Done);
        QCOMPARE(textOf(f, "prname25"), locality);
        QCOMPARE(textOf(f, "pr26"), QString());
    }

    // The organisation by its УНП, with its current address.
    void theTaxpayerNumber()
    {
        DialogFixture f;
        f.addingTo(f.list);
        TransferDialogModel m(f.env, "ADD");
        QCOMPARE(m.type("SelUnn", "190000018"), DialogModel::Typed::Disabled); // page1 in front
        m.type("chkRash", "1");
        m.type("Txtbase5", "как набрано");
        QCOMPARE(m.type("SelUnn", "190000018"), DialogModel::Typed::Done);
        QCOMPARE(numberOf(f, "pr35"), 1.0);
        QCOMPARE(textOf(f, "prname35"), QStringLiteral("190000018"));
        QCOMPARE(textOf(f, "pr37"), QStringLiteral("ООО \"Торговый дом Северный\""));
        QCOMPARE(numberOf(f, "pr21"), 1.0);
        QCOMPARE(textOf(f, "prname25"), QStringLiteral("МИНСК"));
        QCOMPARE(numberOf(f, "pr27"), 2.0);
        QCOMPARE(textOf(f, "prname28").trimmed(), QStringLiteral("НЕЗАВИСИМОСТИ"));
        QCOMPARE(textOf(f, "pr29").trimmed(), QStringLiteral("12"));
        // A number not in the directory stays as typed, and so does the name.
        m.type("Txtbase5", "ООО \"Новая\"");
        m.type("SelUnn", "191111111");
        QCOMPARE(numberOf(f, "pr35"), 0.0);
        QCOMPARE(textOf(f, "prname35"), QStringLiteral("191111111"));
        QCOMPARE(textOf(f, "pr37"), QStringLiteral("ООО \"Новая\""));
    }

    // A bank must be in the directory.
    void theBank()
    {
        DialogFixture f;
        f.addingTo(f.list);
        TransferDialogModel m(f.env, "ADD");
        m.type("chkRash", "1");
        m.type("SelBank", "akrbby2x");
        QCOMPARE(numberOf(f, "pr34"), 2.0);
        QCOMPARE(textOf(f, "prname34"), QStringLiteral("AKRBBY2X"));
        QCOMPARE(textOf(f, "pr36").trimmed(), QStringLiteral("ОАО \"Аграрный кредитный банк\""));
        m.type("SelBank", "NOSUCHBY");
        QCOMPARE(numberOf(f, "pr34"), 0.0);
        QCOMPARE(textOf(f, "prname34"), QString());
    }

    // An account of the directory brings its bank, owner and the owner's address; a typed one that
    // fits a budget mask opens the payment code at once.
    void theAccount()
    {
        DialogFixture f;
        f.addingTo(f.list);
        TransferDialogModel m(f.env, "ADD");
        m.type("chkRash", "1");
        QVERIFY(!m.isEnabled("SelPlat"));
        m.type("SelSch", kIban3);
        QCOMPARE(numberOf(f, "pr33"), 3.0);
        QCOMPARE(numberOf(f, "pr34"), 2.0);
        QCOMPARE(textOf(f, "prname34"), QStringLiteral("AKRBBY2X"));
        QCOMPARE(numberOf(f, "pr35"), 2.0);
        QCOMPARE(textOf(f, "prname35"), QStringLiteral("010000035"));
        QCOMPARE(textOf(f, "pr37"), QStringLiteral("Инспекция по налогам и сборам"));
        QCOMPARE(textOf(f, "prname28").trimmed(), QStringLiteral("ЛЕНИНА"));
        QCOMPARE(textOf(f, "pr29").trimmed(), QStringLiteral("5"));
        QVERIFY(m.isEnabled("SelPlat"));
        // Only accounts in the list's currency are offered.
        m.type("SelSch", kIban2);
        QCOMPARE(numberOf(f, "pr33"), 0.0);
        QCOMPARE(textOf(f, "prname33"), kIban2);
        QVERIFY(!m.isEnabled("SelPlat"));
        m.type("SelSch", "BY11AKRB36020000000000099999");
        QCOMPARE(numberOf(f, "pr33"), 0.0);
        QVERIFY(m.isEnabled("SelPlat"));
        // The account held on entry brings nothing again: what was typed since stays.
        m.type("SelSch", kIban3);
        m.type("Txtbase5", "Инспекция, отдел 2");
        m.type("SelSch", kIban3);
        QCOMPARE(textOf(f, "pr37"), QStringLiteral("Инспекция, отдел 2"));
    }

    void thePaymentCode_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("code");
        QTest::addColumn<QString>("kept");
        QTest::newRow("a code of the list") << "01001" << 1.0 << "01001";
        QTest::newRow("the beginning of a code") << "010" << 1.0 << "01001";
        QTest::newRow("the beginning of a name") << "подох" << 1.0 << "01001";
        QTest::newRow("a code not in the list stays") << "99999" << 0.0 << "99999";
    }
    void thePaymentCode()
    {
        QFETCH(QString, typed);
        QFETCH(double, code);
        QFETCH(QString, kept);
        DialogFixture f;
        f.addingTo(f.list);
        TransferDialogModel m(f.env, "ADD");
        m.type("chkRash", "1");
        m.type("SelSch", kIban3);
        QCOMPARE(m.type("SelPlat", typed), DialogModel::Typed::Done);
        QCOMPARE(numberOf(f, "pr38"), code);
        QCOMPARE(textOf(f, "prname38"), kept);
    }

    void theStreet_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("code");
        QTest::addColumn<QString>("street");
        QTest::newRow("a part of a listed name") << "гагар" << 3.0 << "ГАГАРИНА";
        QTest::newRow("an unlisted name") << "новая" << 0.0 << "НОВАЯ";
    }
    void theStreet()
    {
        QFETCH(QString, typed);
        QFETCH(double, code);
        QFETCH(QString, street);
        DialogFixture f;
        f.addingTo(f.list);
        TransferDialogModel m(f.env, "ADD");
        m.type("SelStr", typed);
        QCOMPARE(numberOf(f, "pr28"), code);
        QCOMPARE(textOf(f, "prname28"), street);
    }

    // The street's label reads "улица" until the street type is left, then the type or "Улица".
    void theStreetLabel()
    {
        DialogFixture f;
        f.addingTo(f.list);
        TransferDialogModel m(f.env, "ADD");
        QCOMPARE(m.labelText("Labelbase11"), QStringLiteral("улица"));
        QCOMPARE(m.labelText("LabelBase6"), QStringLiteral("BYN"));
        m.type("SelStreet", "просп");
        QCOMPARE(m.labelText("Labelbase11"), QStringLiteral("проспект"));
        QCOMPARE(numberOf(f, "pr27"), 2.0);
        m.type("SelStreet", "");
        QCOMPARE(m.labelText("Labelbase11"), QStringLiteral("Улица"));
        QCOMPARE(numberOf(f, "pr27"), 0.0);
    }

    // The dialog's own rules on the recipient: the recipient kind, alimony and the word count.
    void theRecipientKindAlimonyAndWords()
    {
        DialogFixture f;
        f.addingTo(f.list);
        TransferDialogModel m(f.env, "ADD");
        m.type("TxtFam", "петров");
        QCOMPARE(textOf(f, "pr22"), QStringLiteral("ПЕТРОВ"));
        m.type("chkRash", "1");
        QCOMPARE(m.page(), 2);
        QVERIFY(!m.isVisible("TxtFam"));
        QCOMPARE(m.type("TxtFam", "иванов"), DialogModel::Typed::Disabled);
        QCOMPARE(m.type("TxtNothing", "иванов"), DialogModel::Typed::NoSuchControl);
        QCOMPARE(m.type("page1.TxtFam", "иванов"), DialogModel::Typed::Disabled);
        m.type("chkRash", "0");
        QCOMPARE(m.page(), 1);
        QCOMPARE(textOf(f, "pr22"), QStringLiteral("ПЕТРОВ"));

        QCOMPARE(numberOf(f, "pr19"), 1.0);
        m.type("chkAlim", "1");
        QCOMPARE(numberOf(f, "pr19"), 2.0);
        QCOMPARE(textOf(f, "prname19"), QStringLiteral("женский"));
        m.type("chkAlim", "0");
        QCOMPARE(numberOf(f, "pr19"), 2.0);
        m.type("SelPol", "муж");
        QCOMPARE(numberOf(f, "pr19"), 1.0);

        m.type("Txtbase1", "раз  два три");
        QCOMPARE(numberOf(f, "pr18"), 3.0);
        m.type("Txtbase4", "отметка из многих слов");
        QCOMPARE(numberOf(f, "pr18"), 3.0);
    }
};

QTEST_GUILESS_MAIN(TestRecipientPages)
#include "tst_recipient_pages.moc"
