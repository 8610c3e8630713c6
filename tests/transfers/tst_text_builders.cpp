/*
 * Checks three functions that build text for printouts from stored data. Each test prepares the
 * source, be it the config file, the address behind a list or the coded street types, and compares
 * the exact string, blanks included. form_adr works on the current row of ListSpis, so lists are
 * added before GetListSpis loads them, and the cursor is set before each call.
 */
#include "reference_rows.h"

#include "transfers/text_builders.h"
#include "transfers/working_lists.h"

#include "platform/xbase/table/code_page.h"

#include <QTest>

using namespace remit;
using namespace remit::test;

// The office line, the sender's address line and the street-type form of the printouts.

class TestTextBuilders : public QObject {
    Q_OBJECT

    std::unique_ptr<TransferFixture> f;

    // Writes the file in code page 1251 for the Cyrillic values. It is closed when the function
    // returns, so the text is on disk before form_npost is called.
    void writeConfig(const QString &office)
    {
        QFile file(f->path("CONFIG.INI"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(CodePage::forNumber(1251).encode(office));
    }

private slots:
    void init()
    {
        f = std::make_unique<TransferFixture>();
        seedReference(*f);
        openWorkingCursors(f->env);
    }

    void theOfficeLine_data()
    {
        QTest::addColumn<int>("clientMode");
        QTest::addColumn<QString>("office");
        QTest::addColumn<QString>("line");
        // The blanks after = and before line ends must not reach the output, where one blank
        // separates the pieces.
        const QString full =
            QStringLiteral("[Office]\r\nNamePost= РУП \"Белпочта\" \r\nName=Отделение связи Минск-30\r\n"
                           "Unn=191000107 \r\nNamePostAdr=220030, г.Минск, ул.Советская, 10\r\n");
        QTest::newRow("post office") << 0 << full
                                     << "РУП \"Белпочта\" Отделение связи Минск-30 УНП 191000107 220030, г.Минск, "
                                        "ул.Советская, 10";
        QTest::newRow("client installation") << 1 << full << "РУП \"Белпочта\"";
        // Missing pieces leave no double blank, and mode -1 gives the same form as mode 0.
        QTest::newRow("pieces not set") << -1 << "[Office]\r\nNamePost=РУП \"Белпочта\"\r\nUnn=191000107\r\n"
                                        << "РУП \"Белпочта\" УНП 191000107";
    }
    void theOfficeLine()
    {
        QFETCH(int, clientMode);
        QFETCH(QString, office);
        QFETCH(QString, line);
        writeConfig(office);
        f->oapp.ClientMode = clientMode;
        QCOMPARE(form_npost(f->env), line);
    }

    void theSendersAddress()
    {
        const double org = addList(*f, {});
        Q_UNUSED(org);
        f->add("v07", {{"v07__02", Value("190000059")}, {"v07__03", Value("Без адреса")}});
        ListRow noAddress;
        noAddress.number = 2;
        // Sender 3 is the organisation just added, which has no address, so the second list gives
        // an empty line.
        noAddress.sender = 3;
        addList(*f, noAddress);
        GetListSpis(f->env);
        WorkArea &lists = f->session.area("ListSpis");
        lists.goTop();
        QCOMPARE(form_adr(f->env), QStringLiteral("220030 БЕЛАРУСЬ МИНСК пр-т НЕЗАВИСИМОСТИ д.12 "));
        lists.skip();
        QCOMPARE(form_adr(f->env), QString());
        // A flat, a building and a telephone, a street type that is not there.
        auto v24 = f->openShared("v24");
        // The lists are not loaded again, so form_adr has to read v24 at each call. Type 7 is not
        // found, and the street's name is then left out along with its type.
        v24->setValue(1, 9, Value(7));
        v24->setValue(1, 12, Value("2"));
        v24->setValue(1, 13, Value("15"));
        v24->setValue(1, 14, Value("(017) 200-11-22"));
        lists.goTop();
        QCOMPARE(form_adr(f->env), QStringLiteral("220030 БЕЛАРУСЬ МИНСК д.12 корп.2 кв.15 тел.(017) 200-11-22 "));
    }

    void streetTypes_data()
    {
        QTest::addColumn<double>("code");
        QTest::addColumn<QString>("form");
        // The leading blank belongs to the result, so the form can be appended directly and a code
        // without one adds nothing.
        QTest::newRow("a street type") << 2.0 << " пр-т";
        QTest::newRow("lower case") << 1.0 << " ул.";
        QTest::newRow("none") << 0.0 << "";
        QTest::newRow("negative") << -1.0 << "";
        QTest::newRow("not in the list") << 44.0 << "";
    }
    void streetTypes()
    {
        QFETCH(double, code);
        QFETCH(QString, form);
        // Code 3 has its short form in capitals and is expected back as " пер."; it is looked up
        // only once ListStreet is closed.
        f->add("v11",
               {{"v11__01", Value(59)},
                {"v11__02", Value(3)},
                {"v11__03", Value("переулок")},
                {"v11__04", Value("ПЕР.")}});
        QCOMPARE(find_tstr(f->env, code), form);
        // Without the window's street types the coded list itself is read.
        f->session.close("ListStreet");
        QCOMPARE(find_tstr(f->env, code), form);
        QCOMPARE(find_tstr(f->env, 3), QStringLiteral(" пер."));
    }
};

QTEST_GUILESS_MAIN(TestTextBuilders)
#include "tst_text_builders.moc"
