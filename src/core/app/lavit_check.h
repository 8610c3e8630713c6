#pragma once

#include <QString>

namespace remit {

class DataSession;
class RecordSource;

// The confirmed lists (v20) still waiting for an exchange file: live rows in state 1 (v20__99)
// whose stamp v20__15 is 0, whatever their date. Annulled lists (state 2) do not count.
qint64 countListsNotPassed(const RecordSource &v20, bool deletedHidden = true);

// The ЛАВИТ check of the exit routine: true when no confirmed list waits. Uses the session's open
// v20 when there is one, otherwise opens BASE\v20 shared for the call and closes it again; the
// selected area and the open table's record pointer stay as they were. Reads only.
bool lavit_check(DataSession &session, const QString &basePath);

// The first of the exit tests: it tests nothing.
inline bool lavit_chk()
{
    return true;
}

} // namespace remit
