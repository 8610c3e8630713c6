#include "platform/xbase/session/table_opener.h"

#include "platform/xbase/eval/expr_binding.h"

namespace remit {

TableOpener tableOpener(const Paths &paths, KeyBinder binder)
{
    return [paths, binder = std::move(binder)](const QString &path, bool exclusive, const SessionSettings &settings) {
        TableOptions options;
        options.mode = exclusive ? OpenMode::Exclusive : OpenMode::Shared;
        options.lockTimeoutMs = settings.lockRetryMs;
        // Stored tag keys are expression text (DELETED(), UPPER(...)); without the evaluator a tag
        // could not be kept in step and every write to its table would be refused.
        options.keyBinder = binder ? binder : KeyBinder(expressionKeyBinder);
        return std::shared_ptr<RecordSource>(Table::open(paths.native(path), options));
    };
}

} // namespace remit
