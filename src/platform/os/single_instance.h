#pragma once

#include <QString>

namespace remit {

// One running copy per user session: an open-file-description lock on a file named after the mark,
// under $XDG_RUNTIME_DIR (or the given fallback directory). The system drops the lock when the
// process ends however it ends, so a crashed copy never blocks the next start.
class SingleInstance {
public:
    explicit SingleInstance(const QString &name, const QString &fallbackDir = {});
    ~SingleInstance();
    SingleInstance(const SingleInstance &) = delete;
    SingleInstance &operator=(const SingleInstance &) = delete;

    // True when this object now holds the mark; false when another copy holds it.
    bool acquire();
    void release();
    bool held() const { return m_fd >= 0; }
    const QString &lockPath() const { return m_path; }

private:
    QString m_path;
    int m_fd = -1;
};

} // namespace remit
