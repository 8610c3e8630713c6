/*
 * Makes a function that opens tables with the session's lock wait and the given key binder; it
 * keeps its own copies of the paths and the binder.
 */
#include "platform/xbase/table_opener.h"

namespace remit {

TableOpener tableOpener(const Paths &paths, KeyBinder binder)
{
    return [paths, binder = std::move(binder)](const QString &path, bool exclusive, const SessionSettings &settings) {
        TableOptions options;
        options.mode = exclusive ? OpenMode::Exclusive : OpenMode::Shared;
        options.lockTimeoutMs = settings.lockRetryMs;
        options.keyBinder = binder;
        return std::shared_ptr<RecordSource>(Table::open(paths.native(path), options));
    };
}

} // namespace remit
