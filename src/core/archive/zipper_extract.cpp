// Extracting: every member is checked against its record (CRC and size) and lands whole or not at
// all; stored names that would leave the target folder are refused.
#include "core/archive/zipper.h"

#include "core/app/prompter.h"
#include "core/archive/zipper_bytes.h"
#include "platform/os/no_follow_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <zlib.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace remit {

using namespace zipbytes;

namespace {

QString withSlash(const QString &folder)
{
    QString f = folder.isEmpty() ? QDir::currentPath() : folder;
    return f.endsWith(u'/') ? f : f + u'/';
}

// Puts members in place while the next ones are written: each file handed over whole is synced
// and then named by one of a few helper threads. A sync waits for a journal commit and a cache
// flush of the disk, and syncs that wait at the same time share them, where one after another
// each waited for its own; replacing an older file frees its blocks, which waits on the disk too.
// Which file is named first does not matter, as every name that appears holds a whole member. The
// files and bytes waiting are bounded, so open files and unwritten data stay few.
class Placer {
public:
    ~Placer() { finish(); }

    // Hands a whole file over; waits while too much waits for the disk. False once a file handed
    // over earlier could not be placed.
    bool add(std::unique_ptr<NoFollowFile> file, qint64 bytes)
    {
        file->startSync();
        std::unique_lock lock(m_mutex);
        // A later member of the same name replaces the earlier one, as it would extracted one by
        // one: one not yet taken up is dropped, one being placed is waited for.
        for (auto it = m_queue.begin(); it != m_queue.end();) {
            if (sameName(*it->file, *file)) {
                m_waitingBytes -= it->bytes;
                it = m_queue.erase(it);
            } else {
                ++it;
            }
        }
        m_room.wait(lock, [&] {
            const bool busy = std::any_of(m_placing.begin(), m_placing.end(),
                                          [&](const NoFollowFile *f) { return sameName(*f, *file); });
            return !busy && m_queue.size() + m_placing.size() < MaxFiles && m_waitingBytes < MaxBytes;
        });
        m_queue.push_back({std::move(file), bytes});
        m_waitingBytes += bytes;
        if (m_threads.size() < MaxThreads && m_threads.size() < m_queue.size() + m_placing.size()) {
            try {
                m_threads.emplace_back([this] { work(); });
            } catch (const std::system_error &) {
                // No thread to be had: with none at all, this one places the file itself.
                if (m_threads.empty())
                    placeNext(lock);
            }
        }
        m_work.notify_one();
        return m_failures.isEmpty();
    }

    // Waits until every file handed over is placed or has failed; the reasons of the failures.
    QStringList finish()
    {
        {
            std::lock_guard lock(m_mutex);
            m_finishing = true;
        }
        m_work.notify_all();
        for (std::thread &t : m_threads)
            t.join();
        m_threads.clear();
        m_finishing = false;
        return std::exchange(m_failures, {});
    }

private:
    static constexpr size_t MaxThreads = 8;
    static constexpr size_t MaxFiles = 64;
    static constexpr qint64 MaxBytes = qint64(64) << 20;

    struct Waiting {
        std::unique_ptr<NoFollowFile> file;
        qint64 bytes;
    };

    static bool sameName(const NoFollowFile &a, const NoFollowFile &b)
    {
        return a.root() == b.root() && a.relative() == b.relative();
    }

    void work()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_work.wait(lock, [&] { return !m_queue.empty() || m_finishing; });
            if (m_queue.empty())
                return;
            placeNext(lock);
        }
    }

    // Places the first file waiting, the lock released meanwhile.
    void placeNext(std::unique_lock<std::mutex> &lock)
    {
        Waiting item = std::move(m_queue.front());
        m_queue.pop_front();
        m_placing.push_back(item.file.get());
        lock.unlock();
        const bool placed = item.file->commit();
        lock.lock();
        m_placing.erase(std::find(m_placing.begin(), m_placing.end(), item.file.get()));
        m_waitingBytes -= item.bytes;
        if (!placed)
            m_failures << item.file->errorString();
        item.file.reset();
        m_room.notify_all();
    }

    std::mutex m_mutex;
    std::condition_variable m_work; // a file to place, or the end
    std::condition_variable m_room; // a file placed
    std::deque<Waiting> m_queue;
    std::vector<const NoFollowFile *> m_placing;
    qint64 m_waitingBytes = 0;
    bool m_finishing = false;
    QStringList m_failures;
    std::vector<std::thread> m_threads;
};

} // namespace

QString Zipper::safeTarget(const PackElementInfo &entry, const QString &target) const
{
    // Packages come from outside organisations: a name that is absolute, holds a drive or a ".."
    // component, or ends up outside the target once cleaned, is not ours to write.
    const QString relative = QString(entry.PackElementPath + KindOfFileName(entry)).replace(u'\\', u'/');
    if (relative.isEmpty() || relative.startsWith(u'/') || relative.endsWith(u'/') || relative.contains(QChar(0)))
        return {};
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:"));
    if (drive.match(relative).hasMatch())
        return {};
    for (const QString &part : relative.split(u'/'))
        if (part == QLatin1String(".."))
            return {};
    const QString base = QDir::cleanPath(QDir(target).absolutePath());
    const QString path = QDir::cleanPath(base + u'/' + relative);
    return path.startsWith(base + u'/') ? path : QString();
}

bool Zipper::ExtractFiles(const QString &archive, const QString &targetFolder)
{
    if (!archive.isEmpty())
        cArcFileName = withZipExtension(archive);
    const QString target = withSlash(targetFolder);
    if (!OpenZip())
        return false;
    // Every name is checked before anything is written, so a crafted package leaves no trace.
    for (const PackElementInfo &e : aoPathes.entries)
        if (safeTarget(e, target).isEmpty()) {
            showError(QStringLiteral("Недопустимое имя файла в архиве: %1").arg(e.PackElementPath + KindOfFileName(e)));
            CloseZip();
            return false;
        }
    if (!readyToExtract(target)) {
        CloseZip();
        return false;
    }
    const QString caption = QStringLiteral("Извлечение данных ... ");
    std::unique_ptr<Progress> progress =
        m_prompter ? m_prompter->progress(caption, qMax<qint64>(aoPathes.nTotalUnCompSize, 1), true) : nullptr;
    Placer placer;
    qint64 done = 0;
    bool ok = true;
    for (int i = 1; ok && i <= aoPathes.nListALen(); ++i) {
        const PackElementInfo &e = aoPathes.PackListInfo(i);
        if (QCoreApplication::instance())
            QCoreApplication::processEvents();
        if (progress && progress->cancelled()) {
            ok = fail(QStringLiteral("extraction cancelled"));
            break;
        }
        if (progress) {
            progress->setValue(done);
            progress->setText(caption + e.PackElementName);
        }
        std::unique_ptr<NoFollowFile> file = stageFile(i, target);
        ok = file && placer.add(std::move(file), e.UncompSize);
        done += e.UncompSize;
        if (progress)
            progress->setValue(done);
    }
    // What was extracted whole before a failure or a cancel stays, as it would one by one.
    for (const QString &reason : placer.finish())
        ok = fail(reason);
    CloseZip();
    return ok;
}

bool Zipper::ExtractFile(const QString &fileName, int number, const QString &targetFolder)
{
    if (number == 0)
        number = aoPathes.FileExist(fileName);
    if (number < 1 || number > aoPathes.nListALen())
        return fail(QStringLiteral("%1 holds no member %2").arg(cArcFileName, fileName));
    std::unique_ptr<NoFollowFile> file = stageFile(number, targetFolder);
    if (!file)
        return false;
    Placer placer;
    bool ok = placer.add(std::move(file), 0);
    for (const QString &reason : placer.finish())
        ok = fail(reason);
    return ok;
}

std::unique_ptr<NoFollowFile> Zipper::stageFile(int number, const QString &targetFolder)
{
    if (!QFileInfo(cArcFileName).isFile()) {
        showError(QStringLiteral("Указанный архив (%1) не найден!").arg(QDir::toNativeSeparators(cArcFileName)));
        return nullptr;
    }
    if (!isOpen() && !OpenZip())
        return nullptr;
    const PackElementInfo &entry = aoPathes.PackListInfo(number);
    const QString path = safeTarget(entry, withSlash(targetFolder));
    if (path.isEmpty()) {
        showError(
            QStringLiteral("Недопустимое имя файла в архиве: %1").arg(entry.PackElementPath + KindOfFileName(entry)));
        return nullptr;
    }
    const QString root = QDir::cleanPath(QDir(withSlash(targetFolder)).absolutePath());
    if (!QDir().mkpath(root)) {
        fail(QStringLiteral("cannot create %1").arg(root));
        return nullptr;
    }
    return stageMember(entry, root, path.mid(root.size() + 1));
}

std::unique_ptr<NoFollowFile> Zipper::stageMember(const PackElementInfo &entry, const QString &root,
                                                  const QString &relative)
{
    const QString member = entry.PackElementPath + entry.PackElementName;
    // Deflated (our own members) or stored (other archivers store small files so); encrypted
    // members cannot be read.
    if ((entry.CompMethod != 8 && entry.CompMethod != 0) || (entry.BitFlags & 1)) {
        fail(QStringLiteral("%1: packed in a way this program does not read").arg(member));
        return nullptr;
    }
    const qint64 data = dataOffset(entry);
    if (data < 0 || !m_file.seek(data)) {
        fail(QStringLiteral("%1: its header in the archive is damaged").arg(member));
        return nullptr;
    }
    // Written beside the target and put in place only once CRC and size agree with the record
    // (Placer): a damaged member leaves no partial file behind. No link below the target folder
    // is followed on the way.
    auto out = std::make_unique<NoFollowFile>(root, relative);
    if (!out->open()) {
        fail(out->errorString());
        return nullptr;
    }
    const bool ok = entry.CompMethod == 8 ? inflateMember(entry, out->device()) : copyMember(entry, out->device());
    if (!ok) {
        const QString why = out->device().error() != QFileDevice::NoError
            ? QStringLiteral("cannot write %1/%2: %3").arg(root, relative, out->device().errorString())
            : QStringLiteral("%1 is damaged: its data do not agree with its record").arg(member);
        out->cancelWriting();
        fail(why);
        return nullptr;
    }
    return out;
}

bool Zipper::copyMember(const PackElementInfo &entry, QFileDevice &out)
{
    QByteArray buf(kBlock, Qt::Uninitialized);
    uLong crc = crc32(0, nullptr, 0);
    for (qint64 left = entry.CompSize; left > 0;) {
        const qint64 n = m_file.read(buf.data(), qMin<qint64>(left, kBlock));
        if (n <= 0 || out.write(buf.constData(), n) != n)
            return false;
        crc = crc32(crc, reinterpret_cast<const Bytef *>(buf.constData()), uInt(n));
        left -= n;
    }
    return entry.CompSize == entry.UncompSize && quint32(crc) == entry.CRC;
}

bool Zipper::inflateMember(const PackElementInfo &entry, QFileDevice &out)
{
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
        return false;
    QByteArray inBuf(kBlock, Qt::Uninitialized);
    QByteArray outBuf(kBlock, Qt::Uninitialized);
    uLong crc = crc32(0, nullptr, 0);
    qint64 left = entry.CompSize;
    qint64 produced = 0;
    bool ok = false;
    for (;;) {
        if (z.avail_in == 0 && left > 0) {
            const qint64 n = m_file.read(inBuf.data(), qMin<qint64>(left, kBlock));
            if (n <= 0)
                break;
            left -= n;
            z.next_in = reinterpret_cast<Bytef *>(inBuf.data());
            z.avail_in = uInt(n);
        }
        z.next_out = reinterpret_cast<Bytef *>(outBuf.data());
        z.avail_out = uInt(kBlock);
        const int rc = inflate(&z, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END)
            break; // damaged data, or a stream cut short (no input left to go on)
        const qint64 have = kBlock - qint64(z.avail_out);
        // A member that inflates past its recorded size is refused at once: a few kilobytes of
        // package would otherwise fill the disk before the size check at the end.
        if (produced + have > entry.UncompSize)
            break;
        if (have > 0 && out.write(outBuf.constData(), have) != have)
            break;
        crc = crc32(crc, reinterpret_cast<const Bytef *>(outBuf.constData()), uInt(have));
        produced += have;
        if (rc == Z_STREAM_END) {
            // The stream must fill the member exactly, as the record's size says.
            ok = left == 0 && z.avail_in == 0;
            break;
        }
    }
    inflateEnd(&z);
    return ok && produced == entry.UncompSize && quint32(crc) == entry.CRC;
}

} // namespace remit
