#pragma once

namespace remit {

class CSFW;
class DataSession;
class FunctionRegistry;

// Plugs the table upgrade and the index test into the application object's login step: both run on
// every OK of the login dialog, with the base directory the configuration has just named, the
// object's boxes and clock, and `session` (the program's main session) for its open tables.
void installLoginUpgrade(CSFW &oapp, DataSession &session, const FunctionRegistry *functions = nullptr);

} // namespace remit
