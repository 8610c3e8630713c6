#pragma once

#include <QString>

#include <memory>

namespace remit::sheet {

struct OfficeConnection;

// The one office process this program drives. It starts on first use (a headless LibreOffice in
// its own process group, with its own HOME and profile, listening on a pipe of its own) and is
// always stopped: by stop(), at exit, on a fatal signal, and, should this process be killed
// outright, by a watchdog that notices its parent is gone.
//
// When the environment names a running office (REMIT_SHEET_OFFICE, the state file written by
// startDetached), this process uses that office and leaves it running: that is how the tests
// share one office.
class Office {
public:
    static Office &instance();

    // Starts the office (or connects to the shared one) unless that is done; throws SheetError.
    void ensureRunning();
    bool isRunning() const;
    // Stops an office this process started; a shared office is only let go.
    void stop();

    // The office's process group while one runs (0 otherwise).
    int processGroup() const;

    // The connection for the object model's own use.
    OfficeConnection &connection();

    // A detached office for other processes: starts it, waits until it answers and writes its
    // state file in `dir` (pipe name, process group, profile). stopDetached ends the office the
    // state file names, first politely, then by killing its group, and removes the profile.
    static void startDetached(const QString &dir);
    static void stopDetached(const QString &dir);
    static QString stateFileName();

    Office(const Office &) = delete;
    Office &operator=(const Office &) = delete;

private:
    Office();
    ~Office();
    std::unique_ptr<OfficeConnection> m_connection;
};

} // namespace remit::sheet
