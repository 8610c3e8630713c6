/*
 * Packs and unpacks gzip data with zlib, from file to file and from bytes to bytes. The file
 * functions stream through buffers of kChunk bytes and write to a QSaveFile, so the target is
 * replaced only by the commit at the very end and each earlier return discards the new data. The
 * memory functions return their result whole, or an empty array or nullopt on failure. Both
 * unpackers accept several members in a row and carry input left over from one member into the
 * next.
 */
#include "core/archive/gzip_pack.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cstring>
#include <unistd.h>
#include <zlib.h>

namespace remit {

namespace {

constexpr int kChunk = 256 * 1024;

// The gzip file handle closed on every path.
class GzHandle {
public:
    explicit GzHandle(gzFile file) : m_file(file) {}
    ~GzHandle()
    {
        if (m_file)
            gzclose(m_file);
    }
    // Two copies would close the same gzFile twice.
    GzHandle(const GzHandle &) = delete;
    GzHandle &operator=(const GzHandle &) = delete;
    gzFile get() const { return m_file; }
    explicit operator bool() const { return m_file != nullptr; }
    // Closes now; false when the close reported an error (a write that did not reach the disk, a
    // stream that ended before its trailer).
    bool close()
    {
        const int rc = gzclose(m_file);
        // Cleared even when the close failed, since gzclose has freed the handle and the
        // destructor must not close it again.
        m_file = nullptr;
        return rc == Z_OK;
    }

private:
    gzFile m_file;
};

} // namespace

bool PackGZ(const QString &source, const QString &target, const char *mode, QString *why)
{
    const auto fail = [why](const QString &reason) {
        if (why)
            *why = reason;
        return false;
    };
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read %1: %2").arg(source, in.errorString()));
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return fail(QStringLiteral("cannot write %1: %2").arg(target, out.errorString()));
    // zlib writes through its own descriptor; the save file keeps its own and renames at commit.
    const int fd = ::dup(out.handle());
    // The duplicate is needed because gzclose closes the descriptor it was given, while the save
    // file still needs its own for the commit.
    if (fd < 0)
        return fail(QStringLiteral("cannot write %1: %2").arg(target, QString::fromLocal8Bit(strerror(errno))));
    GzHandle gz(gzdopen(fd, mode));
    // When gzdopen fails it has not taken over the descriptor, so it must be closed here; once it
    // succeeds, gz closes it.
    if (!gz) {
        ::close(fd);
        return fail(QStringLiteral("cannot write %1: zlib refuses the mode %2").arg(target, QLatin1String(mode)));
    }
    QByteArray chunk;
    // An empty source skips the loop, and closing gz still writes a complete gzip stream of no
    // data, which UnPackGZ accepts.
    while (!in.atEnd()) {
        chunk = in.read(kChunk);
        if (chunk.isEmpty() && in.error() != QFileDevice::NoError)
            return fail(QStringLiteral("cannot read %1: %2").arg(source, in.errorString()));
        // gzwrite returns the count of unpacked bytes it took, 0 on an error, so it is compared
        // with the chunk's size and not with what reached the file.
        if (!chunk.isEmpty() && gzwrite(gz.get(), chunk.constData(), unsigned(chunk.size())) != int(chunk.size()))
            return fail(QStringLiteral("cannot write %1").arg(target));
    }
    if (in.error() != QFileDevice::NoError)
        return fail(QStringLiteral("cannot read %1: %2").arg(source, in.errorString()));
    // The order matters: closing gz writes the last compressed data and the trailer, and only then
    // may the commit rename the file. If the close fails, the commit is not tried and the older
    // target stays.
    if (!gz.close() || !out.commit())
        return fail(QStringLiteral("cannot write %1: %2").arg(target, out.errorString()));
    return true;
}

bool UnPackGZ(const QString &source, const QString &target, QString *why)
{
    const auto fail = [why](const QString &reason) {
        if (why)
            *why = reason;
        return false;
    };
    if (!QDir().mkpath(QFileInfo(target).absolutePath()))
        return fail(QStringLiteral("cannot create the folder of %1").arg(target));
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read %1: %2").arg(source, in.errorString()));
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return fail(QStringLiteral("cannot write %1: %2").arg(target, out.errorString()));
    // Member after member, as gzip -d takes them; whatever follows a member must be another one,
    // so bytes appended to a packed file are refused instead of dropped unseen.
    z_stream z{};
    // Adding 16 to the window bits makes zlib accept only a gzip wrapper, so plain zlib or raw
    // deflate data is refused.
    if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK)
        return fail(QStringLiteral("zlib cannot start"));
    QByteArray inBuf(kChunk, Qt::Uninitialized);
    QByteArray outBuf(kChunk, Qt::Uninitialized);
    QString problem;
    bool inMember = false; // a member begun and not yet ended
    bool any = false;      // at least one member read whole
    for (;;) {
        // Reads only when all earlier input is used up. Bytes left after a member's end are the
        // start of the next one and must not be overwritten.
        if (z.avail_in == 0) {
            const qint64 n = in.read(inBuf.data(), kChunk);
            if (n < 0) {
                problem = QStringLiteral("cannot read %1: %2").arg(source, in.errorString());
                break;
            }
            if (n == 0) {
                // The end of the input is good only between members and after at least one. A file
                // of 0 bytes fails because `any` is still false, a file cut inside a member
                // because `inMember` is true.
                if (inMember || !any)
                    problem = QStringLiteral("%1 is cut short or is no gzip file").arg(source);
                break;
            }
            z.next_in = reinterpret_cast<Bytef *>(inBuf.data());
            z.avail_in = uInt(n);
        }
        // Runs once before each further member, and only when there is input for it. It leaves the
        // unread input in place and sets total_in back to 0, which the test on total_in below
        // relies on.
        if (!inMember && any && inflateReset(&z) != Z_OK) {
            problem = QStringLiteral("zlib cannot go on");
            break;
        }
        inMember = true;
        z.next_out = reinterpret_cast<Bytef *>(outBuf.data());
        z.avail_out = uInt(kChunk);
        const int rc = inflate(&z, Z_NO_FLUSH);
        // Z_BUF_ERROR only means that this call could make no progress; the next round brings
        // fresh output space and, if needed, more input.
        if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) {
            // zlib checks the two bytes that mark a gzip header first. If "abc" follows a whole
            // member, it stops with total_in at 2 and the first message is used; damage deeper
            // inside a later member has a larger count and gets the second.
            problem = any && rc == Z_DATA_ERROR && z.total_in <= 2
                ? QStringLiteral("%1 has bytes after its gzip data that are no gzip member").arg(source)
                : QStringLiteral("%1 is damaged: %2").arg(source, QLatin1String(z.msg ? z.msg : "no gzip data"));
            break;
        }
        const qint64 have = kChunk - qint64(z.avail_out);
        if (have > 0 && out.write(outBuf.constData(), have) != have) {
            problem = QStringLiteral("cannot write %1: %2").arg(target, out.errorString());
            break;
        }
        if (rc == Z_STREAM_END) {
            inMember = false;
            any = true;
        }
    }
    // Each break in the loop leads here, so the zlib state is freed on success and failure alike.
    // New exits from the loop should break, not return.
    inflateEnd(&z);
    if (!problem.isEmpty())
        return fail(problem);
    if (!out.commit())
        return fail(QStringLiteral("cannot write %1: %2").arg(target, out.errorString()));
    return true;
}

QByteArray packGzBytes(const QByteArray &data, int level)
{
    z_stream z{};
    // 16 + 15: a gzip wrapper around the largest window; memory level 8 as zlib's gzip writer uses
    // it, so a memo packed here holds the same bytes as the file PackGZ writes.
    if (deflateInit2(&z, level, Z_DEFLATED, 16 + 15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    // deflateBound is asked after deflateInit2 so that it counts the gzip wrapper too. The buffer
    // then holds the worst case and one deflate call with Z_FINISH can finish the stream.
    QByteArray out(int(deflateBound(&z, uLong(data.size()))), Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    const int rc = deflate(&z, Z_FINISH);
    const qsizetype written = qsizetype(z.total_out);
    deflateEnd(&z);
    // An empty array means failure without doubt, as even empty data packs to a header and a
    // trailer.
    if (rc != Z_STREAM_END)
        return {};
    out.resize(written);
    return out;
}

std::optional<QByteArray> unpackGzBytes(const QByteArray &packed)
{
    QByteArray result;
    const auto *next = reinterpret_cast<const Bytef *>(packed.constData());
    qsizetype left = packed.size();
    // No bytes at all is an error, while a packed empty text gives an empty array. Callers must
    // tell nullopt from an empty result.
    if (left == 0)
        return std::nullopt;
    QByteArray chunk(kChunk, Qt::Uninitialized);
    // One member after another until the input ends; each must end with its trailer.
    while (left > 0) {
        z_stream z{};
        if (inflateInit2(&z, 16 + 15) != Z_OK)
            return std::nullopt;
        z.next_in = const_cast<Bytef *>(next);
        z.avail_in = uInt(left);
        int rc = Z_OK;
        while (rc != Z_STREAM_END) {
            z.next_out = reinterpret_cast<Bytef *>(chunk.data());
            z.avail_out = uInt(chunk.size());
            rc = inflate(&z, Z_NO_FLUSH);
            // All input is present from the start, so unlike in UnPackGZ a Z_BUF_ERROR is final
            // here: no more bytes will come. An error in a later member also discards the text of
            // the earlier ones.
            if (rc != Z_OK && rc != Z_STREAM_END) {
                inflateEnd(&z);
                return std::nullopt;
            }
            result.append(chunk.constData(), chunk.size() - qsizetype(z.avail_out));
            // Input used up with output space to spare means the trailer never came. With the
            // output full, unpacked data may still be waiting inside zlib, so the loop goes round
            // again.
            if (rc == Z_OK && z.avail_in == 0 && z.avail_out != 0) {
                inflateEnd(&z);
                return std::nullopt; // cut short
            }
        }
        // What zlib left unread belongs to the next member: with 50 bytes left and avail_in at 20,
        // 30 were used, so `next` moves on by 30 and 20 remain.
        const qsizetype used = left - qsizetype(z.avail_in);
        inflateEnd(&z);
        next += used;
        left -= used;
    }
    return result;
}

} // namespace remit
