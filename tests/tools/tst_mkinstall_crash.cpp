// The installer killed at each of its steps in turn, as kill -9 would, and run again: the second
// run must finish the installation as one uninterrupted run makes it, every table whole with its
// seed rows and tags, and no work files left behind.

#include "platform/xbase/table/table.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace remit;

namespace {

// The exit code, or -1 when the process was killed.
int mkinstall(const QString &target, int stopAt = 0)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (stopAt > 0)
        env.insert(QStringLiteral("REMIT_MKINSTALL_STOP_AT_STEP"), QString::number(stopAt));
    p.setProcessEnvironment(env);
    p.start(qEnvironmentVariable("REMIT_BIN_DIR") + QStringLiteral("/mkinstall"),
            {target, QStringLiteral("--admin-password"), QStringLiteral("first one")});
    p.waitForFinished(120000);
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// A table as text: layout, rows, tags, the state of the index and the next automatic numbers.
// Moments are cut to their day, since two runs are seconds apart; of v09 only the users' logins
// and roles count (the verifiers are salted anew).
QString tableText(const QString &path)
{
    TableOptions shared;
    shared.mode = OpenMode::Shared;
    std::unique_ptr<Table> t;
    try {
        t = Table::open(path, shared);
    } catch (const std::exception &e) {
        return QStringLiteral("does not open: %1").arg(QString::fromStdString(e.what()));
    }
    const bool users = QFileInfo(path).completeBaseName() == QLatin1String("v09");
    QStringList out;
    QStringList fields;
    for (const Field &f : t->schema())
        fields << QStringLiteral("%1 %2(%3,%4)").arg(f.name, QChar::fromLatin1(f.type)).arg(f.width).arg(f.decimals);
    out << fields.join(u' ');
    for (qint64 r = 1; r <= t->recordCount(); ++r) {
        QStringList cells;
        for (int f = 0; f < t->schema().count(); ++f) {
            const Value v = t->value(r, f);
            if (users && f != t->schema().indexOf(QStringLiteral("v09__03"))
                && f != t->schema().indexOf(QStringLiteral("v09__07")))
                continue;
            cells << (v.type() == Value::Type::DateTime ? v.dateTime().date().toString(Qt::ISODate) : v.debugString());
        }
        out << cells.join(u'|');
    }
    out << QStringLiteral("tags %1; index %2").arg(t->tagNames().join(u' '), t->checkIndex());
    for (int f = 0; f < t->schema().count(); ++f) {
        if (t->schema().at(f).isAutoinc())
            out << QStringLiteral("next %1 = %2").arg(t->schema().at(f).name).arg(t->nextAutoinc(f));
    }
    return out.join(u'\n');
}

// Every file and folder of the installation with its mode; tables by their content, other files
// by their bytes (index and memo files are compared through their tables).
QString snapshot(const QString &root)
{
    QStringList lines;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo fi(it.next());
        struct stat st;
        stat(QFile::encodeName(fi.filePath()).constData(), &st);
        QString line =
            QStringLiteral("%1 %2").arg(QDir(root).relativeFilePath(fi.filePath())).arg(st.st_mode & 07777, 0, 8);
        const QString ext = fi.suffix().toLower();
        if (ext == QLatin1String("dbf")) {
            line += u'\n' + tableText(fi.filePath());
        } else if (fi.isFile() && ext != QLatin1String("cdx") && ext != QLatin1String("fpt")) {
            QFile f(fi.filePath());
            f.open(QIODevice::ReadOnly);
            line += u' ' + QString::fromLatin1(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1).toHex());
        }
        lines << line;
    }
    lines.sort();
    return lines.join(u'\n');
}

} // namespace

class TestMkinstallCrash : public QObject {
    Q_OBJECT
private slots:
    void everyStepInterruptedIsFinishedByTheNextRun()
    {
        QTemporaryDir dir;
        const QString reference = dir.filePath(QStringLiteral("reference"));
        QCOMPARE(mkinstall(reference), 0);
        const QString expected = snapshot(reference);
        QVERIFY(expected.contains(QStringLiteral("BASE/v16.dbf 660")));

        int steps = 0;
        for (int step = 1;; ++step) {
            const QString target = dir.filePath(QStringLiteral("at%1").arg(step));
            const int killed = mkinstall(target, step);
            if (killed == 0)
                break; // the installation has fewer steps: every one was tried
            QCOMPARE(killed, -1);
            QCOMPARE(mkinstall(target), 0);
            const QString made = snapshot(target);
            if (made != expected) {
                // The first line that differs says what the second run left undone.
                const QStringList a = made.split(u'\n'), b = expected.split(u'\n');
                qsizetype i = 0;
                while (i < a.size() && i < b.size() && a[i] == b[i])
                    ++i;
                QFAIL(qPrintable(QStringLiteral("killed at step %1: \"%2\" where one run gives \"%3\"")
                                     .arg(step)
                                     .arg(i < a.size() ? a[i] : QString(), i < b.size() ? b[i] : QString())));
            }
            QVERIFY(QDir(target).removeRecursively());
            steps = step;
        }
        // Folders, files and tables each are steps of their own.
        QVERIFY2(steps > 60, qPrintable(QString::number(steps)));
    }
};

QTEST_GUILESS_MAIN(TestMkinstallCrash)
#include "tst_mkinstall_crash.moc"
