/*
 * Replaces all of the session's settings with the window preset and answers true.
 */
#include "core/app/set_dsession.h"

#include "platform/xbase/session/data_session.h"

namespace remit {

bool SetDSession(DataSession &session)
{
    session.settings() = SessionSettings::window();
    return true;
}

} // namespace remit
