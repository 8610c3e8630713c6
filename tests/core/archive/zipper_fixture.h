#pragma once

// Helpers of the archive tests: files on disk, the system's python zipfile and gzip as readers
// nobody here wrote, and a small parser of the archive records used to check the bytes.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>
#include <QtEndian>

namespace remit::test {

inline QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void writeAll(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

// Table-like bytes: repeated records with varying numbers, and a random tail, so that deflate has
// both matches and literals to work on.
inline QByteArray sampleBytes(int size, quint32 seed = 7)
{
    QByteArray b;
    b.reserve(size);
    QRandomGenerator gen(seed);
    while (b.size() < size) {
        if (gen.bounded(4) == 0)
            b += char(gen.bounded(256));
        else
            b += QByteArray("\x20\xc8\xe2\xe0\xed\xee\xe2 ") + QByteArray::number(gen.bounded(100000));
    }
    b.truncate(size);
    return b;
}

struct Run {
    int code = -1;
    QByteArray out;
    QByteArray err;
};

inline Run run(const QString &program, const QStringList &args, const QByteArray &input = {})
{
    QProcess p;
    p.start(program, args);
    p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(120000);
    Run r;
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

// Runs a python script with the given arguments (sys.argv[1:]).
inline Run python(const QByteArray &script, const QStringList &args = {})
{
    return run(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), QString::fromUtf8(script)} + args);
}

inline quint16 le16(const QByteArray &b, qsizetype at)
{
    return qFromLittleEndian<quint16>(b.constData() + at);
}
inline quint32 le32(const QByteArray &b, qsizetype at)
{
    return qFromLittleEndian<quint32>(b.constData() + at);
}

// The records of an archive, read straight from its bytes without the program's own reader.
struct RawMember {
    qint64 offset = 0;
    QByteArray local;   // the 30 fixed bytes
    QByteArray name;    // as stored
    QByteArray data;    // the member data
    QByteArray central; // the 46 fixed bytes of its central record
};

inline QList<RawMember> rawMembers(const QByteArray &zip, QByteArray *endRecord = nullptr)
{
    QList<RawMember> members;
    const qsizetype end = zip.lastIndexOf("PK\x05\x06");
    if (end < 0)
        return members;
    if (endRecord)
        *endRecord = zip.mid(end);
    qsizetype at = le32(zip, end + 16);
    for (int i = 0; i < le16(zip, end + 10); ++i) {
        RawMember m;
        m.central = zip.mid(at, 46);
        m.offset = le32(m.central, 42);
        m.local = zip.mid(m.offset, 30);
        m.name = zip.mid(m.offset + 30, le16(m.local, 26));
        m.data = zip.mid(m.offset + 30 + le16(m.local, 26) + le16(m.local, 28), le32(m.local, 18));
        members << m;
        at += 46 + le16(m.central, 28) + le16(m.central, 30) + le16(m.central, 32);
    }
    return members;
}

// Every member as python's zipfile reads it: "hex of the stored name<TAB>size<TAB>hex of the
// SHA-1 of the data", after its own CRC test of every member.
inline const QByteArray kPythonListing = R"(
import sys, zipfile, hashlib
z = zipfile.ZipFile(sys.argv[1])
bad = z.testzip()
if bad is not None:
    print('BAD', bad); sys.exit(3)
for i in z.infolist():
    raw = i.filename.encode('utf-8' if i.flag_bits & 0x800 else 'cp437')
    print(raw.hex() + '\t' + str(i.file_size) + '\t' + hashlib.sha1(z.read(i)).hexdigest())
)";

} // namespace remit::test
