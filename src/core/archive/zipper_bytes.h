#pragma once

#include "platform/xbase/table/code_page.h"

#include <QByteArray>
#include <QString>
#include <QtEndian>

// Little-endian fields of the archive records, shared by the writer and the reader.
namespace remit::zipbytes {

inline constexpr char kLocalSig[] = "PK\x03\x04";
inline constexpr char kCentralSig[] = "PK\x01\x02";
inline constexpr char kEndSig[] = "PK\x05\x06";
inline constexpr int kLocalSize = 30;
inline constexpr int kCentralSize = 46;
inline constexpr int kEndSize = 22;
inline constexpr qint64 kMax32 = 0xFFFFFFFFLL;
inline constexpr qint64 kMax16 = 0xFFFF;
// Blocks of the streamed copies and of deflate/inflate.
inline constexpr int kBlock = 64 * 1024;

inline void put16(QByteArray &out, qint64 v)
{
    char b[2];
    qToLittleEndian(quint16(v), b);
    out.append(b, 2);
}

inline void put32(QByteArray &out, qint64 v)
{
    char b[4];
    qToLittleEndian(quint32(v), b);
    out.append(b, 4);
}

inline quint16 get16(const QByteArray &in, int at)
{
    return qFromLittleEndian<quint16>(in.constData() + at);
}
inline quint32 get32(const QByteArray &in, int at)
{
    return qFromLittleEndian<quint32>(in.constData() + at);
}

// Names, comments and extra fields are stored in code page 1251. Null when the text holds a
// character the code page lacks: such a name could not be read back as it was written.
inline QByteArray encode1251(const QString &text)
{
    const CodePage &cp = CodePage::forNumber(1251);
    QByteArray bytes = cp.encode(text);
    if (cp.decode(bytes) != text)
        return QByteArray();
    return bytes.isNull() ? QByteArray("") : bytes;
}

inline QString decodeName(const QByteArray &bytes, quint16 flags)
{
    // Bit 11 marks UTF-8 names, as other archivers write non-ASCII names.
    return (flags & 0x800) ? QString::fromUtf8(bytes) : CodePage::forNumber(1251).decode(bytes);
}

} // namespace remit::zipbytes
