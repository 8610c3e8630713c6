// The recoding of the incoming copies of the journal v26 from code page 866 to 1251: once per copy,
// in the run that gives v20 its column v20__18, or later when the journal was busy then.

#include "core/upgrade/table_upgrade.h"

#include "core/archive/gzip_pack.h"
#include "platform/xbase/table/code_page.h"
#include "platform/xbase/table_test_support.h"
#include "tst_table_upgrade_fixture.h"

#include <QTemporaryFile>
#include <QTest>

using namespace remit;
using namespace remit::test;

namespace {

const QString kText = QStringLiteral("Перевод №1 получен");

QByteArray packed866(const QString &text)
{
    return packGzBytes(CodePage::forNumber(866).encode(text));
}
QByteArray packed1251(const QString &text)
{
    return packGzBytes(CodePage::forNumber(1251).encode(text));
}

QByteArray copyOf(const UpgradeBase &b, qint64 recno)
{
    return b.value(QStringLiteral("v26"), recno, QStringLiteral("v26__05")).bytes();
}

// The text of a stored copy as python's gzip module unpacks it, read in code page 1251.
QString unpackedElsewhere(const QByteArray &stream)
{
    QTemporaryFile file;
    if (!file.open())
        return {};
    file.write(stream);
    file.flush();
    return QString::fromUtf8(
        python(QStringLiteral("import gzip,sys\n"
                              "sys.stdout.buffer.write(gzip.open(sys.argv[1]).read().decode('cp1251').encode())\n"),
               {file.fileName()}));
}

// v20 of the older layout and a journal holding copies of several kinds.
void olderJournal(UpgradeBase &b)
{
    b.createWith(QStringLiteral("v20"), olderLayout(QStringLiteral("v20"), {"v20__17", "v20__18"}), {{{"v20__04", 1}}});
    std::unique_ptr<Table> v26 = b.create(QStringLiteral("v26"));
    const auto copy = [&](const char *name, const QByteArray &bytes) {
        UpgradeBase::add(*v26, {{"v26__06", name}, {"v26__05", Value::binary(bytes)}});
    };
    copy("I0001.TXT", packed866(kText));
    copy("O0002.TXT", packed866(kText)); // outgoing: stays
    copy("i0003.txt", packed866(QStringLiteral("Второй")));
    copy("I0004.TXT", QByteArray("not packed")); // no gzip stream: stays
    copy("I0005.TXT", packed866(kText));
    v26->setDeleted(5, true); // deleted: stays
}

} // namespace

class TestTableUpgradeRecode : public QObject {
    Q_OBJECT

private slots:
    void recodedOnceWhenTheColumnArrives();
    void busyJournalRecodedAtALaterLogin();
    void unreadableJournalHoldsBackTheColumn();
};

void TestTableUpgradeRecode::recodedOnceWhenTheColumnArrives()
{
    UpgradeBase b;
    olderJournal(b);
    const QByteArray outgoing = copyOf(b, 2), unpacked = copyOf(b, 4), deleted = copyOf(b, 5);

    QVERIFY(dbf_upg(b.context()));
    QVERIFY(b.layout(QStringLiteral("v20")).contains(QStringLiteral("v20__18")));
    QCOMPARE(unpackedElsewhere(copyOf(b, 1)), kText);
    QCOMPARE(unpackedElsewhere(copyOf(b, 3)), QStringLiteral("Второй"));
    QCOMPARE(copyOf(b, 2), outgoing);
    QCOMPARE(copyOf(b, 4), unpacked);
    QCOMPARE(copyOf(b, 5), deleted);
    QVERIFY(!b.exists(QStringLiteral("v26_866.lst")));
    QVERIFY(std::any_of(b.prompter.shown().begin(), b.prompter.shown().end(), [](const ScriptedPrompter::Shown &s) {
        return s.kind == u"notice" && s.text == u"Обновление журнала приема сообщений ЛАВИТ";
    }));

    const auto before = b.snapshot();
    QVERIFY(dbf_upg(b.context()));
    QCOMPARE(b.snapshot(), before);
}

void TestTableUpgradeRecode::busyJournalRecodedAtALaterLogin()
{
    UpgradeBase b;
    olderJournal(b);
    {
        // Another workstation works with the journal while this one logs in for the first time.
        std::unique_ptr<Table> other = b.open(QStringLiteral("v26"));
        QVERIFY(dbf_upg(b.context()));
        QVERIFY(b.layout(QStringLiteral("v20")).contains(QStringLiteral("v20__18")));
        QVERIFY(b.exists(QStringLiteral("v26_866.lst")));
        QCOMPARE(copyOf(b, 1), packed866(kText));
        // Meanwhile copies arrive in the new code page: one appended, one in a row used again.
        UpgradeBase::add(*other,
                         {{"v26__06", "I0006.TXT"}, {"v26__05", Value::binary(packed1251(QStringLiteral("Новый")))}});
        other->setValue(3, other->schema().indexOf(QStringLiteral("v26__05")),
                        Value::binary(packed1251(QStringLiteral("Заново"))));
    }
    QVERIFY(dbf_upg(b.context()));
    QVERIFY(!b.exists(QStringLiteral("v26_866.lst")));
    QCOMPARE(unpackedElsewhere(copyOf(b, 1)), kText);
    QCOMPARE(unpackedElsewhere(copyOf(b, 3)), QStringLiteral("Заново"));
    QCOMPARE(unpackedElsewhere(copyOf(b, 6)), QStringLiteral("Новый"));

    const auto before = b.snapshot();
    QVERIFY(dbf_upg(b.context()));
    QCOMPARE(b.snapshot(), before);
}

void TestTableUpgradeRecode::unreadableJournalHoldsBackTheColumn()
{
    UpgradeBase b;
    olderJournal(b);
    {
        std::unique_ptr<Table> packing = b.open(QStringLiteral("v26"), OpenMode::Exclusive);
        QVERIFY(dbf_upg(b.context()));
        const Schema v20 = b.layout(QStringLiteral("v20"));
        QVERIFY(v20.contains(QStringLiteral("v20__17")));
        QVERIFY(!v20.contains(QStringLiteral("v20__18")));
        QVERIFY(!b.exists(QStringLiteral("v26_866.lst")));
    }
    QVERIFY(dbf_upg(b.context()));
    QVERIFY(b.layout(QStringLiteral("v20")).contains(QStringLiteral("v20__18")));
    QCOMPARE(unpackedElsewhere(copyOf(b, 1)), kText);
}

QTEST_GUILESS_MAIN(TestTableUpgradeRecode)
#include "tst_table_upgrade_recode.moc"
