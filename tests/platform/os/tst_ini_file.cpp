/*
 * These tests run IniFile against real files in a temporary folder, since reading and writing go
 * through a path. A test lays down windows-1251 text with writeFile() or starts from a path that
 * does not exist, calls the static read() and write() or builds an IniFile on the path, and
 * compares a value, the decoded text or the raw bytes. The folder is shared by the whole run, but
 * the tests use different file names, so they do not depend on the order they run in.
 */
#include "platform/os/ini_file.h"

#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

using remit::IniFile;

class TestIniFile : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // Opening for writing only truncates, so a second call with the same name starts afresh. The
    // file is closed when f goes out of scope, which puts the text on disk before the caller hands
    // the path to IniFile. Without QIODevice::Text the line ends are stored just as the caller
    // spelled them.
    QString writeFile(const QString &name, const QString &text)
    {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        QStringEncoder enc("windows-1251");
        f.write(enc(text));
        return path;
    }
    // Opened without QIODevice::Text, so CRLF survives and a comparison also catches changed line
    // ends.
    QString readFile(const QString &path)
    {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        QStringDecoder dec("windows-1251");
        return dec(f.readAll());
    }

private slots:
    // The rows query the one text that reads() writes. A missing key, a missing section and an
    // empty value all expect an empty string, so read() alone does not tell them apart.
    void reads_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        // The value ends in a backslash right before the line end, so it must be taken neither as
        // an escape nor as a line continuation.
        QTest::newRow("plain") << "Connection"
                               << "Base"
                               << "BASE\\";
        QTest::newRow("section and key ignore case") << "CONNECTION"
                                                     << "base"
                                                     << "BASE\\";
        QTest::newRow("blanks around = and value") << "Options"
                                                   << "ClientMode"
                                                   << "1";
        // The file has Dup=first and then dup=second; as case is ignored, these are one key given
        // twice.
        QTest::newRow("first of duplicate keys wins") << "Options"
                                                      << "Dup"
                                                      << "first";
        // Late stands only under the second header, [options]; a search that gave up at the end of
        // the first [Options] would return nothing.
        QTest::newRow("key found in a repeated section") << "Options"
                                                         << "Late"
                                                         << "yes";
        QTest::newRow("quotes dropped") << "Station"
                                        << "Name"
                                        << "Окно 1";
        QTest::newRow("empty value") << "Station"
                                     << "Empty"
                                     << "";
        QTest::newRow("missing key") << "Station"
                                     << "Nope"
                                     << "";
        QTest::newRow("missing section") << "Nowhere"
                                         << "Base"
                                         << "";
        // Splitting the line ;Hidden=1 at its equals sign would give the key ";Hidden" with value
        // 1, so asking for that very name shows that comment lines are skipped.
        QTest::newRow("comment is no key") << "Station"
                                           << ";Hidden"
                                           << "";
        QTest::newRow("cyrillic key") << "Окна"
                                      << "Главное окно"
                                      << "10,20";
        QTest::newRow("cyrillic key other case") << "ОКНА"
                                                 << "главное ОКНО"
                                                 << "10,20";
        // Expr=a=b must split at the first equals sign; splitting at the last would leave a key
        // "Expr=a" with value "b".
        QTest::newRow("equals inside value") << "Station"
                                             << "Expr"
                                             << "a=b";
    }
    void reads()
    {
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        const QString path = writeFile(QStringLiteral("read.ini"),
                                       QStringLiteral("; station settings\r\n"
                                                      "[Connection]\r\n"
                                                      "Base=BASE\\\r\n"
                                                      "\r\n"
                                                      "[Options]\r\n"
                                                      "  ClientMode   =   1  \r\n"
                                                      "Dup=first\r\n"
                                                      "dup=second\r\n"
                                                      "[Station]\r\n"
                                                      "Name=\"Окно 1\"\r\n"
                                                      "Empty=\r\n"
                                                      ";Hidden=1\r\n"
                                                      "Expr=a=b\r\n"
                                                      "[Окна]\r\n"
                                                      "Главное окно=10,20\r\n"
                                                      "[options]\r\n"
                                                      "Late=yes\r\n"));
        QCOMPARE(IniFile::read(path, section, key), expected);
    }

    void missingFileReadsEmpty()
    {
        const QString path = m_dir.filePath(QStringLiteral("none.ini"));
        // QCOMPARE treats a null and an empty QString as equal, so this accepts either.
        QCOMPARE(IniFile::read(path, QStringLiteral("A"), QStringLiteral("B")), QString());
        IniFile ini(path);
        QVERIFY(!ini.hasSection(QStringLiteral("A")));
    }

    // The three writes build on one another in the same file: a replaced value, a new key in an
    // existing section, a new section. Comparing the whole text at the end shows that nothing else
    // moved.
    void writeKeepsCommentsAndOrder()
    {
        const QString path = writeFile(QStringLiteral("write.ini"),
                                       QStringLiteral("; top comment\r\n"
                                                      "[Options]\r\n"
                                                      "ClientMode = 0\r\n"
                                                      "; keep me\r\n"
                                                      "Other=x\r\n"
                                                      "\r\n"
                                                      "[Station]\r\n"
                                                      "Login=old\r\n"));
        // The names differ in case from the file, yet the existing line is changed and keeps its
        // spelling: "ClientMode = 0" becomes "ClientMode =1", with the blank before the equals
        // sign kept and the one after it gone.
        QVERIFY(IniFile::write(path, QStringLiteral("options"), QStringLiteral("CLIENTMODE"), QStringLiteral("1")));
        // The new key goes after Other=x, before the blank line that parts the section from
        // [Station].
        QVERIFY(IniFile::write(path, QStringLiteral("Options"), QStringLiteral("New"), QStringLiteral("n")));
        QVERIFY(IniFile::write(path, QStringLiteral("Printer"), QStringLiteral("Name"), QStringLiteral("Принтер")));
        QCOMPARE(readFile(path),
                 QStringLiteral("; top comment\r\n"
                                "[Options]\r\n"
                                "ClientMode =1\r\n"
                                "; keep me\r\n"
                                "Other=x\r\n"
                                "New=n\r\n"
                                "\r\n"
                                "[Station]\r\n"
                                "Login=old\r\n"
                                "[Printer]\r\n"
                                "Name=Принтер\r\n"));
        QCOMPARE(IniFile::read(path, QStringLiteral("OPTIONS"), QStringLiteral("clientmode")), QStringLiteral("1"));
    }

    void writeCreatesMissingFile()
    {
        const QString path = m_dir.filePath(QStringLiteral("fresh.ini"));
        QVERIFY(IniFile::write(path, QStringLiteral("Окна"), QStringLiteral("Ключ"), QStringLiteral("Значение")));
        // Read raw rather than through readFile(), so the encoding is checked without relying on a
        // decoder.
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        // 1251 bytes on disk, one byte per letter, CRLF line ends.
        QCOMPARE(bytes, QByteArray("[\xCE\xEA\xED\xE0]\r\n\xCA\xEB\xFE\xF7=\xC7\xED\xE0\xF7\xE5\xED\xE8\xE5\r\n"));
        QCOMPARE(IniFile::read(path, QStringLiteral("окна"), QStringLiteral("ключ")), QStringLiteral("Значение"));
    }

    void readsLfOnlyFiles()
    {
        const QString path = writeFile(QStringLiteral("lf.ini"), QStringLiteral("[A]\nk=v\n"));
        QCOMPARE(IniFile::read(path, QStringLiteral("A"), QStringLiteral("k")), QStringLiteral("v"));
        IniFile ini(path);
        // The section is found despite its case, while the key list holds no trace of the line
        // end.
        QCOMPARE(ini.keys(QStringLiteral("a")), QStringList{QStringLiteral("k")});
    }
};

QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_ini_file.moc"
