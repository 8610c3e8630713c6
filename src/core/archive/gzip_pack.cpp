#include "core/archive/gzip_pack.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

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
    GzHandle(const GzHandle &) = delete;
    GzHandle &operator=(const GzHandle &) = delete;
    gzFile get() const { return m_file; }
    explicit operator bool() const { return m_file != nullptr; }
    // Closes now; false when the close reported an error (a write that did not reach the disk, a
    // stream that ended before its trailer).
    bool close()
    {
        const int rc = gzclose(m_file);
        m_file = nullptr;
        return rc == Z_OK;
    }

private:
    gzFile m_file;
};

} // namespace

bool PackGZ(const QString &source, const QString &target, const char *mode)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    // zlib writes through its own descriptor; the save file keeps its own and renames at commit.
    const int fd = ::dup(out.handle());
    if (fd < 0)
        return false;
    GzHandle gz(gzdopen(fd, mode));
    if (!gz) {
        ::close(fd);
        return false;
    }
    QByteArray chunk;
    while (!in.atEnd()) {
        chunk = in.read(kChunk);
        if (chunk.isEmpty() && in.error() != QFileDevice::NoError)
            return false;
        if (!chunk.isEmpty() && gzwrite(gz.get(), chunk.constData(), unsigned(chunk.size())) != int(chunk.size()))
            return false;
    }
    if (in.error() != QFileDevice::NoError || !gz.close())
        return false;
    return out.commit();
}

bool UnPackGZ(const QString &source, const QString &target)
{
    if (!QDir().mkpath(QFileInfo(target).absolutePath()))
        return false;
    GzHandle gz(gzopen(QFile::encodeName(source).constData(), "rb"));
    if (!gz)
        return false;
    gzbuffer(gz.get(), kChunk);
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    QByteArray chunk(kChunk, Qt::Uninitialized);
    for (;;) {
        const int n = gzread(gz.get(), chunk.data(), unsigned(chunk.size()));
        if (n < 0)
            return false;
        // zlib passes a file that is no gzip stream through as it is; that is not a packed file.
        if (gzdirect(gz.get()))
            return false;
        if (n == 0)
            break;
        if (out.write(chunk.constData(), n) != n)
            return false;
    }
    if (!gz.close())
        return false;
    return out.commit();
}

QByteArray packGzBytes(const QByteArray &data, int level)
{
    z_stream z{};
    // 16 + 15: a gzip wrapper around the largest window; memory level 8 as zlib's gzip writer uses
    // it, so a memo packed here holds the same bytes as the file PackGZ writes.
    if (deflateInit2(&z, level, Z_DEFLATED, 16 + 15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    QByteArray out(int(deflateBound(&z, uLong(data.size()))), Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    const int rc = deflate(&z, Z_FINISH);
    const qsizetype written = qsizetype(z.total_out);
    deflateEnd(&z);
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
            if (rc != Z_OK && rc != Z_STREAM_END) {
                inflateEnd(&z);
                return std::nullopt;
            }
            result.append(chunk.constData(), chunk.size() - qsizetype(z.avail_out));
            if (rc == Z_OK && z.avail_in == 0 && z.avail_out != 0) {
                inflateEnd(&z);
                return std::nullopt; // cut short
            }
        }
        const qsizetype used = left - qsizetype(z.avail_in);
        inflateEnd(&z);
        next += used;
        left -= used;
    }
    return result;
}

} // namespace remit
