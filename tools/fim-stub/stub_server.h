#pragma once

#include "tools/fim-stub/stub_script.h"

#include <QList>
#include <QTextStream>

class QTcpServer;

namespace remit::stub {

// Serves connections one after the other on 127.0.0.1, answering each as the script says, and
// writes one log line per connection:
//   N <TAB> ACTION <TAB> LENGTH <TAB> BYTES <TAB> HEX <TAB> TEXT
// N counts connections from 1; LENGTH is what the frame's two bytes say (-1 when fewer came);
// BYTES how many bytes arrived; HEX all of them; TEXT the frame's text decoded from code page 1251.
class StubServer {
public:
    StubServer(QList<StubAction> script, QTextStream &log) : m_script(std::move(script)), m_log(log) {}

    // Listens on 127.0.0.1 at `port` (0: a free one); false when it cannot.
    bool listen(int port);
    int port() const { return m_port; }
    // Serves until the process is stopped.
    [[noreturn]] void run();

private:
    QList<StubAction> m_script;
    QTextStream &m_log;
    int m_port = 0;
    QTcpServer *m_server = nullptr;
};

} // namespace remit::stub
