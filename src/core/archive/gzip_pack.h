#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace remit {

// Single gzip streams (RFC 1952), as the error log keeps its listings and the archive classes pack
// single files. Whatever name the packed file gets (the error log calls it ".zip"), its content is
// one gzip stream that any gzip reader unpacks.

// Packs the file `source` into `target` with zlib's gzopen mode `mode` ("wb9": write, level 9).
// The target appears whole or not at all: a failure leaves an older target as it was. False when
// the source cannot be read or the target cannot be written; `why` then receives the reason.
bool PackGZ(const QString &source, const QString &target, const char *mode = "wb9", QString *why = nullptr);
// Unpacks the gzip file `source` into `target`, replacing it and creating the folders of its path.
// A stream that is damaged or cut short writes nothing and gives false. Several gzip members one
// after another unpack as one text, as gzip -d does; any other bytes after a member are refused.
bool UnPackGZ(const QString &source, const QString &target, QString *why = nullptr);

// The same for bytes held in memory (a memo): one gzip stream at `level`.
QByteArray packGzBytes(const QByteArray &data, int level = 9);
// The unpacked bytes, or nothing when `packed` is not a sound gzip stream.
std::optional<QByteArray> unpackGzBytes(const QByteArray &packed);

} // namespace remit
