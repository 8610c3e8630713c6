#pragma once

#include "platform/os/paths.h"
#include "platform/xbase/session/data_session.h"
#include "platform/xbase/table/table.h"

namespace remit {

// The opener a session uses for table files: the path as the program writes it (`BASE\v03.dbf`,
// relative to the program directory, any case on disk) opened through the table engine with the
// session's lock retry. Tags bind their stored key expressions through `binder` (the evaluator's),
// or the evaluator's built-in functions alone when it is null.
TableOpener tableOpener(const Paths &paths, KeyBinder binder = {});

} // namespace remit
