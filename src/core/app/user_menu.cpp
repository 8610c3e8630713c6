/*
 * Turns the rows of v02 into the bars of the user menu. Admin_GetUserMenu copies the rows in menu
 * order into a cursor, and userMenuBars walks that cursor, keeps the rows whose condition holds
 * and parses their clauses. Both address columns by their position in kColumns, so changing its
 * order means changing the indexes in sortsBefore and in the walk.
 */
#include "core/app/user_menu.h"

#include "core/money/stored_expressions.h"
#include "platform/xbase/eval/eval_context.h"
#include "platform/xbase/session/cursor.h"
#include "platform/xbase/session/data_session.h"
#include "platform/xbase/xbase_error.h"

#include <algorithm>

namespace remit {

namespace {

const QString kCursor = QStringLiteral("_UserMenu");

// The cursor's columns and the v02 fields they come from, in this order.
const char *const kColumns[][2] = {
    {"menu_id", "v02__01"},    {"typeit", "v02__02"}, {"name", "v02__03"}, {"pad_number", "v02__04"},
    {"popup_name", "v02__05"}, {"form", "v02__06"},   {"dop", "v02__07"},  {"usl", "v02__08"},
};

// A null or non-numeric kind becomes 0, which makes the bar open a sub-popup.
int kindOf(const Value &value)
{
    return value.isNumeric() && !value.isNull() ? int(value.number()) : 0;
}

// Compares typeit, then pad_number, then name: typeit 1 with pad 9 comes before typeit 2 with pad
// 1. Null and non-numeric values sort as 0.
bool sortsBefore(const Record &a, const Record &b)
{
    const auto number = [](const Value &v) { return v.isNumeric() && !v.isNull() ? v.number() : 0.0; };
    if (number(a.at(1)) != number(b.at(1)))
        return number(a.at(1)) < number(b.at(1));
    if (number(a.at(3)) != number(b.at(3)))
        return number(a.at(3)) < number(b.at(3));
    return a.at(2).text() < b.at(2).text();
}

} // namespace

void Admin_GetUserMenu(DataSession &session, const QString &basePath, const QString &cursorName, int /*userId*/)
{
    const QString alias = QStringLiteral("v02");
    WorkArea *open = session.find(alias);
    const bool openedHere = open == nullptr;
    WorkArea &v02 =
        openedHere ? session.use(basePath + QStringLiteral("v02.dbf"), alias, UseMode::Shared, false) : *open;
    // Closes v02 only when this call opened it; a table found open stays open.
    const auto closeV02 = [&] {
        if (openedHere)
            session.close(alias);
    };
    try {
        Schema schema;
        QList<int> sources;
        for (const auto &column : kColumns) {
            const int i = v02.fieldIndex(QString::fromLatin1(column[1]));
            if (i < 0)
                throw XbaseError(
                    XbaseError::FieldNotFound,
                    QStringLiteral("Variable '%1' is not found.").arg(QString::fromLatin1(column[1]).toUpper()));
            // The column keeps the type of its source field, but not its auto-increment, because
            // the rows bring their own numbers from v02.
            Field f = v02.schema().at(i);
            f.name = QString::fromLatin1(column[0]);
            f.autoincNext = 0;
            f.autoincStep = 0;
            schema.append(f);
            sources << i;
        }
        QList<Record> rows;
        const RecordSource &table = v02.source();
        const qint64 count = table.recordCount();
        for (qint64 recno = 1; recno <= count; ++recno) {
            // Deleted rows are skipped by hand, since reading by record number does not go through
            // the area's own filtering.
            if (v02.deletedHidden() && table.isDeleted(recno))
                continue;
            Record row;
            for (int i : sources)
                row << table.value(recno, i);
            rows << row;
        }
        // Rows equal in all three keys keep their record order, so the menu comes out the same
        // each time.
        std::stable_sort(rows.begin(), rows.end(), sortsBefore);
        auto cursor = Cursor::create(cursorName, schema);
        for (const Record &row : rows)
            cursor->append(row);
        closeV02();
        session.openCursor(cursor, cursorName, true);
    } catch (...) {
        closeV02();
        throw;
    }
}

QList<UserMenuBar> userMenuBars(EvalContext &context, const QString &basePath, int userId, const MenuRowError &onError)
{
    DataSession &session = *context.session;
    // Restores the caller's selected area on leaving, also when an exception passes through.
    SelectGuard keepSelection(session);
    Admin_GetUserMenu(session, basePath, kCursor, userId);
    WorkArea &menu = session.area(kCursor);
    QList<UserMenuBar> bars;
    try {
        for (menu.goTop(); !menu.eof(); menu.skip()) {
            // Selected again for each row, because the condition is evaluated against the current
            // table and evaluating one may select another.
            session.select(kCursor);
            if (!check_usl(context, menu.value(7).text()))
                continue;
            UserMenuBar bar;
            bar.kind = kindOf(menu.value(1));
            bar.prompt = menu.value(2).text().trimmed();
            bar.bar = int(menu.value(3).number());
            bar.popup = menu.value(4).text().trimmed();
            bar.form = menu.value(5).text().trimmed();
            // A clause that cannot be parsed costs only its own bar: it is reported if a handler
            // was given, and the walk goes on. Other exceptions end the walk.
            try {
                bar.clauses = parseBarClauses(menu.value(6).text().trimmed());
            } catch (const std::exception &error) {
                if (onError)
                    onError(bar.prompt, error);
                continue;
            }
            // For a bar that opens a popup, form is the popup's name, so CR_ROUNDING in it does
            // not count.
            bar.roundingSwitch =
                !bar.opensPopup() && bar.form.contains(QLatin1String("CR_ROUNDING"), Qt::CaseInsensitive);
            bars << bar;
        }
    } catch (...) {
        session.close(kCursor);
        throw;
    }
    session.close(kCursor);
    return bars;
}

} // namespace remit
