#pragma once

namespace remit {

class DataSession;

// The settings every window applies to its own private data session when it loads: fixed formats,
// prefix comparison outside queries and padded comparison inside them, deleted rows hidden,
// exclusive opening by default, one record lock per table retried for 10 seconds, 6 decimals.
bool SetDSession(DataSession &session);

} // namespace remit
