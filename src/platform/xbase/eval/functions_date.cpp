/*
 * Implements the built-in date and time functions and enters them in a FunctionRegistry under
 * their xBase names. A call arrives as an evaluated Args list, whose typed accessors refuse a
 * wrong type, and leaves as a Value. The current time comes from the context's effective clock,
 * and DOW can also read the session settings. An empty date or date-time is ordinary input: it
 * gives 0, blanks or another empty value rather than an error. Nulls are mostly answered before a
 * function runs, through the result type given at registration.
 */
#include "platform/os/clock.h"
#include "platform/xbase/eval/functions_common.h"
#include "platform/xbase/eval/value_text.h"

namespace remit {

namespace {

using namespace fn;
using Type = Value::Type;

QDateTime nowOf(const EvalContext &c)
{
    QDateTime now = c.effectiveClock().now();
    // Date-times of the platform count whole seconds.
    const QTime t = now.time();
    // Drops the milliseconds, so 10:15:30.750 becomes 10:15:30 and equals a date-time built from
    // whole seconds.
    now.setTime(QTime(t.hour(), t.minute(), t.second()));
    return now;
}

Value dateFn(EvalContext &c, const Args &a)
{
    if (a.size() == 0)
        return Value(c.effectiveClock().today());
    // The registered range of 0 to 3 arguments also lets one or two through, so they are refused
    // here.
    if (a.size() != 3)
        a.invalid();
    const QDate d(a.integer(0), a.integer(1), a.integer(2));
    // A day the calendar lacks, such as 30 February, is an error and does not become an empty
    // date.
    if (!d.isValid())
        a.invalid();
    return Value(d);
}

Value dateTimeFn(EvalContext &c, const Args &a)
{
    if (a.size() == 0)
        return Value(nowOf(c));
    if (a.size() < 3)
        a.invalid();
    const QDate d(a.integer(0), a.integer(1), a.integer(2));
    // Omitted time parts count as 0: DATETIME(2024, 2, 29, 8) is 08:00:00 on that day.
    const QTime t(a.integer(3, 0), a.integer(4, 0), a.integer(5, 0));
    if (!d.isValid() || !t.isValid())
        a.invalid();
    return Value(QDateTime(d, t));
}

// A date or date-time argument; an empty one makes the day, month or year 0.
QDate dateArg(const Args &a, int i)
{
    return a.date(i);
}

Value datePart(const Args &a, int (QDate::*part)() const)
{
    const QDate d = dateArg(a, 0);
    return whole(d.isValid() ? (d.*part)() : 0);
}

Value timePart(const Args &a, int (QTime::*part)() const)
{
    const Value &v = a.at(0);
    // Args::dateTime would also take a plain date, so the type is tested first: HOUR of a date is
    // an error, not 0.
    if (v.type() != Type::DateTime)
        a.invalid();
    const QDateTime t = v.dateTime();
    return whole(t.isValid() ? (t.time().*part)() : 0);
}

Value dowFn(const EvalContext &c, const Args &a)
{
    const QDate d = dateArg(a, 0);
    // Returns before the second argument is read, so an empty date gives 0 whatever first day is
    // asked for.
    if (!d.isValid())
        return whole(0);
    int first = a.integer(1, 1); // 1 = Sunday, the platform's default
    // An explicit 0 asks for the session's setting, where 1 means Monday; that is day 2 in the
    // Sunday-based count used here.
    if (first == 0)
        first = c.effectiveSettings().firstDayOfWeek == 1 ? 2 : 1;
    if (first < 1 || first > 7)
        a.invalid();
    const int sundayBased = d.dayOfWeek() % 7 + 1; // Sunday 1 ... Saturday 7
    // Adding 7 keeps the left side of % from going negative. With Monday first (2), a Sunday gives
    // (1 - 2 + 7) % 7 + 1 = 7 and a Monday gives 1.
    return whole((sundayBased - first + 7) % 7 + 1);
}

Value gomonthFn(const Args &a)
{
    const Value &v = a.at(0);
    const int months = a.integer(1);
    // The result keeps the argument's type: a date-time moves by months with its time of day
    // unchanged, and an empty one stays an empty date-time.
    if (v.type() == Type::DateTime) {
        const QDateTime t = v.dateTime();
        return t.isValid() ? Value(QDateTime(t.date().addMonths(months), t.time())) : Value(QDateTime());
    }
    const QDate d = dateArg(a, 0);
    // Qt keeps the day where the month has it and else takes the month's last day: 31.01 + 1 = 29.02.
    return d.isValid() ? Value(d.addMonths(months)) : Value(QDate());
}

Value ttocFn(const Args &a)
{
    const QDateTime t = a.dateTime(0);
    const int form = a.integer(1, 0);
    // Fourteen digits that sort in time order, such as 20240229080509; an empty value gives as
    // many blanks, so the width stays fixed in index keys.
    if (form == 1)
        return Value(t.isValid() ? t.toString(QStringLiteral("yyyyMMddHHmmss")) : QString(14, u' '));
    if (form == 2)
        return Value(t.isValid() ? t.toString(QStringLiteral("HH:mm:ss")) : QStringLiteral("  :  :  "));
    return Value(dateTimeText(t));
}

Value dtocFn(const Args &a)
{
    const QDate d = dateArg(a, 0);
    if (a.has(1) && a.integer(1) == 1)
        return Value(dateKeyText(d));
    return Value(dateText(d));
}

} // namespace

// The trailing letter is the type of null returned when an argument is null. Entries without one
// receive the null themselves.
void registerDateFunctions(FunctionRegistry &r)
{
    r.addBuiltin("DATE", 0, 3, dateFn);
    r.addBuiltin("DATETIME", 0, 6, dateTimeFn);
    r.addBuiltin("TIME", 0, 1, [](EvalContext &c, const Args &) {
        return Value(nowOf(c).time().toString(QStringLiteral("HH:mm:ss")));
    });
    // Reads the clock directly because nowOf would lose the milliseconds: 00:01:30.250 gives
    // 90.250.
    r.addBuiltin("SECONDS", 0, 0, [](EvalContext &c, const Args &) {
        const QTime t = c.effectiveClock().now().time();
        return Value(t.msecsSinceStartOfDay() / 1000.0, 3);
    });
    r.addBuiltin(
        "DAY", 1, 1, [](EvalContext &, const Args &a) { return datePart(a, &QDate::day); }, 'N');
    r.addBuiltin(
        "MONTH", 1, 1, [](EvalContext &, const Args &a) { return datePart(a, &QDate::month); }, 'N');
    r.addBuiltin(
        "YEAR", 1, 1, [](EvalContext &, const Args &a) { return datePart(a, &QDate::year); }, 'N');
    r.addBuiltin(
        "QUARTER", 1, 1,
        [](EvalContext &, const Args &a) {
            const QDate d = dateArg(a, 0);
            // Integer division groups the months by three: March gives 5 / 3 = 1, April 6 / 3 = 2,
            // December 14 / 3 = 4.
            return whole(d.isValid() ? (d.month() + 2) / 3 : 0);
        },
        'N');
    r.addBuiltin(
        "DOW", 1, 2, [](EvalContext &c, const Args &a) { return dowFn(c, a); }, 'N');
    r.addBuiltin(
        "HOUR", 1, 1, [](EvalContext &, const Args &a) { return timePart(a, &QTime::hour); }, 'N');
    r.addBuiltin(
        "MINUTE", 1, 1, [](EvalContext &, const Args &a) { return timePart(a, &QTime::minute); }, 'N');
    r.addBuiltin(
        "SEC", 1, 1, [](EvalContext &, const Args &a) { return timePart(a, &QTime::second); }, 'N');
    r.addBuiltin(
        "DTOC", 1, 2, [](EvalContext &, const Args &a) { return dtocFn(a); }, 'C');
    r.addBuiltin(
        "DTOS", 1, 1, [](EvalContext &, const Args &a) { return Value(dateKeyText(dateArg(a, 0))); }, 'C');
    r.addBuiltin(
        "TTOC", 1, 2, [](EvalContext &, const Args &a) { return ttocFn(a); }, 'C');
    r.addBuiltin(
        "CTOD", 1, 1, [](EvalContext &, const Args &a) { return Value(parseDate(a.text(0))); }, 'D');
    r.addBuiltin(
        "CTOT", 1, 1, [](EvalContext &, const Args &a) { return Value(parseDateTime(a.text(0))); }, 'T');
    r.addBuiltin(
        "TTOD", 1, 1, [](EvalContext &, const Args &a) { return Value(a.dateTime(0).date()); }, 'D');
    r.addBuiltin(
        "DTOT", 1, 1, [](EvalContext &, const Args &a) { return Value(a.dateTime(0)); }, 'T');
    r.addBuiltin(
        "GOMONTH", 2, 2, [](EvalContext &, const Args &a) { return gomonthFn(a); }, 'D');
}

} // namespace remit
