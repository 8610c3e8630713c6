#pragma once

#include <QString>

namespace remit {

// One running copy per user session: an open-file-description lock on a file named after the mark,
// in a folder of the user's own: $XDG_RUNTIME_DIR when it is there and the user's, else the given
// fallback folder, else a folder the program makes for itself, mode 0700, under the user's home
// ($XDG_STATE_HOME/remit, ~/.local/state/remit by default). Never the shared temporary folder,
// where anyone could take the name first. The system drops the lock when the process ends however
// it ends, so a crashed copy never blocks the next start.
class SingleInstance {
public:
    explicit SingleInstance(const QString &name, const QString &fallbackDir = {});
    ~SingleInstance();
    SingleInstance(const SingleInstance &) = delete;
    SingleInstance &operator=(const SingleInstance &) = delete;

    // True when this object now holds the mark. False when another copy holds it, or when the mark
    // could not be tried at all; errorString() then says why.
    bool acquire();
    void release();
    bool held() const { return m_fd >= 0; }
    const QString &lockPath() const { return m_path; }
    // Empty when the last acquire() succeeded or another copy holds the mark; otherwise the cause,
    // with the file or folder it concerns.
    const QString &errorString() const { return m_error; }

private:
    QString m_path;
    QString m_error;
    int m_fd = -1;
};

} // namespace remit
