#pragma once

#include "core/lookups/lookup_table.h"
#include "core/money/parameter_value.h"

#include <QString>

#include <memory>
#include <optional>

namespace remit {

class Prompter;

// The named parameters and counters of `v12`, shared by every workstation of the base directory.
// The table is opened shared for each call in an area of its own and closed again; the caller's
// selected area is restored. Rows are found by their name, trimmed and in lower case, compared in
// full.
struct ParamsAccess {
    TableAccess tables;
    Prompter *prompter = nullptr; // shows the notice about a missing parameter
    ExpressionEvaluator evaluate; // reads the value of a logical parameter
    // v12 as a caller that takes many numbers keeps it open (HeldParams); SetVar and SetVarInc
    // then use it instead of opening the table for each call. Null: opened for each call.
    RecordSource *held = nullptr;
};

// v12 opened shared in an area of its own for the time of a run that takes many numbers (a
// confirmation numbers every transfer), so that each number does not open and close the table.
// Each number is still taken under its row's lock, and the row is read again under it.
class HeldParams {
public:
    explicit HeldParams(const TableAccess &tables);
    ~HeldParams();
    HeldParams(const HeldParams &) = delete;
    HeldParams &operator=(const HeldParams &) = delete;

    // The access of `base` with this table held.
    ParamsAccess access(ParamsAccess base) const;

private:
    DataSession &m_session;
    QString m_alias;
    RecordSource *m_source = nullptr;
};

struct CounterBounds {
    double min;
    double max;
};

// The value of a parameter converted by its type letter (DeTrans). A missing parameter shows
// "Переменная <name> не определена в системе", waits for the user, and gives the empty text.
Value GetVar(const ParamsAccess &access, const QString &name);

// Writes a value under the row's record lock, formatted with the row's picture (a number without
// surrounding blanks); a missing name gets a new row. Returns true. When the lock is not granted
// within the lock retry time it throws XbaseError RecordInUseByAnother and writes nothing.
bool SetVar(const ParamsAccess &access, const QString &name, const Value &value);

// Advances a counter by `step` under its row's record lock and returns the number now stored. With
// bounds, a result above the upper or below the lower bound restarts at the lower bound. A missing
// name gets a new row holding the step. A lock that is not granted throws XbaseError
// (RecordInUseByAnother, or FileInUseByAnother while adding the row) and leaves the counter as it was.
double SetVarInc(const ParamsAccess &access, const QString &name, double step,
                 std::optional<CounterBounds> bounds = {});

// One counter taken many times in a row under one hold of its row's lock, as a confirmation numbers
// the transfers of a list: each number is read again and stored as it is taken, and other
// workstations wait for the hold's end to take theirs. v12 is opened for the hold alone, so its
// lock is apart from any other the caller holds; the lock and the table go with the object. The
// numbers follow SetVarInc's rule; a missing row is added by the first of them. A lock not granted
// throws XbaseError and leaves the counter as it was.
class CounterHold {
public:
    CounterHold(const ParamsAccess &access, const QString &name, std::optional<CounterBounds> bounds = {});
    ~CounterHold();
    CounterHold(const CounterHold &) = delete;
    CounterHold &operator=(const CounterHold &) = delete;

    double next(double step = 1);

private:
    struct Held;
    std::unique_ptr<Held> m_held;
};

} // namespace remit
