#pragma once

#include "platform/xbase/session/work_area.h"

#include <QString>

#include <functional>

namespace remit {

class DataSession;
class Vars;

// The record marker a window keeps as `SRec`: sets and clears a numeric mark field (1 = marked) in
// the rows of a cursor of the window's session.
class select_records {
public:
    enum Mode {
        Toggle = 1, // the current row
        MarkAll = 2,
        UnmarkAll = 3,
        InvertAll = 4,
        ToggleUp = 5,     // then one row back
        ToggleDown = 6,   // then one row on
        MarkToHere = 7,   // first row .. current row; ends on the first
        MarkFromHere = 8, // current row .. last row; ends on the last
    };

    select_records(DataSession *session = nullptr, std::function<void()> refresh = {})
        : m_session(session), m_refresh(std::move(refresh))
    {}
    void setSession(DataSession *session) { m_session = session; }
    void setRefresh(std::function<void()> refresh) { m_refresh = std::move(refresh); }
    // The variables a block given as expression text may read.
    void setVars(Vars *vars) { m_vars = vars; }

    // `lcKeyField`: the mark field; `lcAlias`: the cursor (the session's current one when empty);
    // `lcBlock`: which rows may change (all when not given). False when nothing could be done: no
    // field name, a cursor that is not open or stands at its end, a field that is not numeric.
    // Other modes than 1..8 change nothing. The selected cursor is the same afterwards.
    bool SelRec(const QString &lcKeyField, int lnMode = Toggle, const QString &lcAlias = {},
                const AreaCondition &lcBlock = {});
    // The same with the block as expression text, evaluated on each row; a text that does not give
    // a logical value on the current row (or cannot be evaluated) limits nothing.
    bool SelRec(const QString &lcKeyField, int lnMode, const QString &lcAlias, const QString &lcBlock);

private:
    DataSession *m_session;
    std::function<void()> m_refresh;
    Vars *m_vars = nullptr;
};

} // namespace remit
