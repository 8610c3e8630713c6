#pragma once

// The stand-in server as the tests run it: a fim-stub process on a free loopback port with a script
// of its answers, and the frames it logged.

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace remit::test {

struct StubFrame {
    int connection = 0;
    QString action;
    int length = -1; // what the frame's two bytes say
    int bytes = 0;   // what arrived
    QByteArray raw;
    QString text;
};

class StubProcess {
public:
    StubProcess() = default;
    ~StubProcess() { stop(); }
    StubProcess(const StubProcess &) = delete;
    StubProcess &operator=(const StubProcess &) = delete;

    // Starts the stub with this script; false (with a warning) when it did not come up.
    bool start(const QString &script)
    {
        QFile f(m_dir.filePath(QStringLiteral("script.txt")));
        if (!f.open(QIODevice::WriteOnly))
            return false;
        f.write(script.toUtf8());
        f.close();
        const QString bin = qEnvironmentVariable("REMIT_BIN_DIR", QCoreApplication::applicationDirPath());
        m_process.start(bin + QStringLiteral("/fim-stub"),
                        {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--script"), f.fileName(),
                         QStringLiteral("--log"), logPath()});
        if (!m_process.waitForStarted(10000) || !m_process.waitForReadyRead(10000)) {
            qWarning("fim-stub did not start: %s", m_process.readAllStandardError().constData());
            return false;
        }
        m_port = m_process.readLine().trimmed().toInt();
        return m_port > 0;
    }

    void stop()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    int port() const { return m_port; }
    QString logPath() const { return m_dir.filePath(QStringLiteral("stub.log")); }

    QList<StubFrame> frames() const
    {
        QList<StubFrame> out;
        QFile f(logPath());
        if (!f.open(QIODevice::ReadOnly))
            return out;
        for (const QString &line : QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts)) {
            const QStringList c = line.split(u'\t');
            if (c.size() < 6)
                continue;
            out << StubFrame{
                c[0].toInt(),        c[1], c[2].toInt(), c[3].toInt(), QByteArray::fromHex(c[4].toLatin1()),
                c.mid(5).join(u'\t')};
        }
        return out;
    }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    int m_port = 0;
};

} // namespace remit::test
