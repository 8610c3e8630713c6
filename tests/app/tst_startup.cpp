/*
 * Starts real copies of the program as separate processes and judges them by exit code, error text
 * and whether they keep running. One test puts the program under a path with a blank and expects a
 * refusal; the other runs copies side by side and one after another to check the single-instance
 * mark. installProgram makes the copy and prepare sets up the process before start(). The
 * processes share one private runtime directory, which is what lets them notice each other.
 */
#include "platform/os/single_instance.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The program copied into `dir`, as an installation holds it.
QString installProgram(const QString &dir)
{
    const QString source = qEnvironmentVariable("REMIT_BIN_DIR") + QStringLiteral("/remit");
    const QString target = dir + QStringLiteral("/remit");
    // mkpath also creates missing parent folders. An empty result tells the caller that there is
    // no program to start.
    if (!QDir().mkpath(dir) || !QFile::copy(source, target))
        return {};
    QFile::setPermissions(target, QFile::permissions(source));
    return target;
}

} // namespace

class TestStartup : public QObject {
    Q_OBJECT

    QTemporaryDir m_runtime;

    void prepare(QProcess &p, const QString &program)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The offscreen platform lets the program run on a machine without a display.
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("REMIT_NO_GUI_BOXES", "1");
        env.insert("XDG_RUNTIME_DIR", m_runtime.path());
        p.setProcessEnvironment(env);
        p.setProgram(program);
        // Started from elsewhere: the program finds its own directory.
        p.setWorkingDirectory(QDir::tempPath());
    }

private slots:
    void blankInThePathRefusesTheStart_data()
    {
        QTest::addColumn<QString>("subPath");
        // One row has the blank in the last folder, the other higher up, so a check of the folder
        // name alone would not pass.
        QTest::newRow("in the program's folder") << "my remit";
        QTest::newRow("in a parent folder") << "post office/remit";
    }
    void blankInThePathRefusesTheStart()
    {
        QFETCH(QString, subPath);
        QTemporaryDir root;
        const QString program = installProgram(root.filePath(subPath));
        QVERIFY(!program.isEmpty());
        QProcess p;
        prepare(p, program);
        p.start();
        // The program has to end by itself; a copy that went on running would time out here.
        QVERIFY(p.waitForFinished(20000));
        QCOMPARE(p.exitCode(), 1);
        const QString err = QString::fromUtf8(p.readAllStandardError());
        QVERIFY2(err.contains(QStringLiteral(
                     "Внимание!: В имени каталога программы имеются пробелы!\nЗапуск программы запрещен!")),
                 qPrintable(err));
        // Nothing else happened: no folders beside the program.
        QCOMPARE(QDir(QFileInfo(program).path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList());
    }

    void secondCopyIsRefusedAndTheFirstRunsOn()
    {
        QTemporaryDir root;
        const QString program = installProgram(root.filePath("remit"));
        QVERIFY(!program.isEmpty());
        QProcess first;
        prepare(first, program);
        first.start();
        QVERIFY(first.waitForStarted());

        // Wait until the first copy holds the mark.
        qputenv("XDG_RUNTIME_DIR", m_runtime.path().toLocal8Bit());
        // The test tries to take the mark itself, for which it needs the same runtime directory in
        // its own environment. A failing acquire() means that another process holds it.
        QTRY_VERIFY_WITH_TIMEOUT(!remit::SingleInstance(QStringLiteral("KORVAND")).acquire(), 20000);

        QProcess second;
        prepare(second, program);
        second.start();
        QVERIFY(second.waitForFinished(20000));
        QCOMPARE(second.exitCode(), 1);
        const QString err = QString::fromUtf8(second.readAllStandardError());
        QVERIFY2(
            err.contains(QStringLiteral("ВНИМАНИЕ!: Извините, но Вы можете запустить только одну копию программы!")),
            qPrintable(err));

        // The refused start must leave the running copy undisturbed.
        QCOMPARE(first.state(), QProcess::Running);
        // kill() gives the program no chance to tidy up, so the third start also covers a crash of
        // the holder.
        first.kill();
        first.waitForFinished();

        // The mark dies with its holder: the next start is the only copy again.
        QProcess third;
        prepare(third, program);
        third.start();
        QVERIFY(third.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(!remit::SingleInstance(QStringLiteral("KORVAND")).acquire(), 20000);
        QCOMPARE(third.state(), QProcess::Running);
        third.kill();
        third.waitForFinished();
    }
};

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
