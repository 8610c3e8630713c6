#include "platform/os/single_instance.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace remit {

namespace {

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// A folder that is this user's alone to write in.
bool isOwnFolder(const QString &dir)
{
    struct stat st;
    return !dir.isEmpty() && ::stat(QFile::encodeName(dir).constData(), &st) == 0 && S_ISDIR(st.st_mode)
        && st.st_uid == ::getuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// The program's own folder under the user's home, made with mode 0700 when it is missing; empty
// with `error` set when it cannot be had.
QString homeFolder(QString &error)
{
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (state.isEmpty() || !QDir::isAbsolutePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    const QString dir = state + QStringLiteral("/remit");
    if (!QDir().mkpath(state)) {
        error = QStringLiteral("cannot create %1").arg(state);
        return {};
    }
    const QByteArray native = QFile::encodeName(dir);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
        error = QStringLiteral("cannot create %1: %2").arg(dir, systemError(errno));
        return {};
    }
    if (!isOwnFolder(dir)) {
        error = QStringLiteral("%1 is not a folder of this user's alone").arg(dir);
        return {};
    }
    return dir;
}

} // namespace

SingleInstance::SingleInstance(const QString &name, const QString &fallbackDir)
{
    QString dir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!isOwnFolder(dir))
        dir = fallbackDir.isEmpty() ? homeFolder(m_error) : fallbackDir;
    if (!dir.isEmpty())
        m_path = dir + u'/' + name + QStringLiteral(".lock");
}

SingleInstance::~SingleInstance()
{
    release();
}

bool SingleInstance::acquire()
{
    if (m_fd >= 0)
        return true;
    if (m_path.isEmpty())
        return false; // m_error says why there is no folder for the mark
    m_error.clear();
    const QByteArray path = QFile::encodeName(m_path);
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        m_error = QStringLiteral("cannot open %1: %2").arg(m_path, systemError(errno));
        return false;
    }
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 1;
    if (::fcntl(fd, F_OFD_SETLK, &lock) != 0) {
        const int error = errno;
        ::close(fd);
        // Only a lock that another open holds means another copy runs.
        if (error != EAGAIN && error != EACCES)
            m_error = QStringLiteral("cannot lock %1: %2").arg(m_path, systemError(error));
        return false;
    }
    m_fd = fd;
    return true;
}

void SingleInstance::release()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

} // namespace remit
