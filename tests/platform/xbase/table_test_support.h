#pragma once

// Helpers of the table tests: independent readers and writers (python3-dbf, python3-dbfread) and
// the worker program that plays another workstation.

#include "platform/xbase/xbase_error.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <functional>

namespace remit::test {

// Runs a Python snippet with the system's interpreter (where python3-dbf lives); QFAILs on error.
inline QByteArray python(const QString &script, const QStringList &args = {})
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), script} + args);
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        qWarning("python did not finish");
        return QByteArray("<python timed out>");
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        qWarning("python failed: %s", p.readAllStandardError().constData());
        return QByteArray("<python failed>");
    }
    return p.readAllStandardOutput();
}

inline QString workerPath()
{
    const QString dir = qEnvironmentVariable("REMIT_BIN_DIR", QCoreApplication::applicationDirPath());
    return dir + QStringLiteral("/table_worker");
}

inline int errorOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const XbaseError &e) {
        return e.number();
    }
    return 0;
}

} // namespace remit::test
