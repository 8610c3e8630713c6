#pragma once

// Reads workbooks back with python3-xlrd and python3-openpyxl, which nobody here wrote: a script
// prints JSON, the test compares it.

#include <QJsonDocument>
#include <QJsonValue>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QtTest>

namespace remit::test {

inline QJsonValue runPython(const QString &script, const QStringList &args = {})
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), script} + args);
    if (!python.waitForFinished(120000) || python.exitCode() != 0) {
        qWarning().noquote() << "python failed:" << python.readAllStandardError();
        return QJsonValue(QJsonValue::Undefined);
    }
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(python.readAllStandardOutput(), &error);
    if (error.error != QJsonParseError::NoError)
        return QJsonValue(QJsonValue::Undefined);
    return doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
}

} // namespace remit::test
