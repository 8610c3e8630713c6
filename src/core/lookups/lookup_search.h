#pragma once

#include "platform/xbase/schema.h"
#include "platform/xbase/session/work_area.h"
#include "platform/xbase/value.h"

#include <QString>

namespace remit {

class DataSession;
class Vars;

// How a lookup field searches what the operator typed. The typed text is data: it is matched, never
// evaluated; "*" stands for any run of characters and "?" for any one character.
enum class LookupRule {
    // A typed integer is looked for inside the codes, anything else inside the names.
    CodeOrName,
    // Code typed exactly, else a code beginning with it, else a name beginning with it.
    TextCode,
    // Code typed exactly, else the whole name in any letter case.
    WholeKey,
};

// True when the typed text is an integer in its plain form: no leading blank, at most 10
// characters once trimmed, and written back as a whole number it gives the trimmed text (so 012,
// +5, 1.5 and 12a are not).
bool isPlainInteger(const QString &typed);

// A code as the name line shows it and as the searches read it: a number as a whole number without
// blanks, a text trimmed.
QString lookupCodeText(const Value &code);

// The code and name columns of the rows searched.
struct LookupColumns {
    int code = -1;
    int name = -1;
};

// Searches the rows of `rows` from the first one in its present order, among the rows its filter
// lets through, for the first row that matches `typed` by `rule`. Found: the area stands on that
// row and true is returned. Not found, or an empty text: the area is left at its end (no current
// row) and false is returned.
bool searchLookup(WorkArea &rows, LookupRule rule, const QString &typed, const LookupColumns &columns);

// The row condition of a lookup filter (`v03__99=0`): the expression evaluated on each row it is
// asked for, against the fields of that row, the variables and the program's shared procedures,
// so it follows later changes of the variables it names.
AreaCondition lookupFilter(const QString &expression, DataSession *session, Vars *vars);

// The columns of a lookup cursor by name: its key, its code and the name a field searches.
struct LookupFieldNames {
    QString key = QStringLiteral("uo_id");
    QString code = QStringLiteral("uo_kod");
    QString name = QStringLiteral("name");
};

// The row a lookup field over the session's cursor `cursor` finds for `typed`. The field searches a
// copy of that cursor in key order with its filter; this searches the cursor itself in the same
// order and with the same filter, so code without the field finds what the field would. The
// cursor's own pointer, order and filter stay as they were. Throws AliasNotFound without the cursor.
struct LookupHit {
    bool found = false;
    int key = 0;
    Record row; // the row found, in the cursor's layout
};
LookupHit findLookupRow(DataSession &session, Vars *vars, const QString &cursor, LookupRule rule, const QString &typed,
                        const QString &filter = {}, const LookupFieldNames &names = {});

} // namespace remit
