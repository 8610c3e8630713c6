#pragma once

#include <QString>

namespace remit {

// The settings of one data session: how dates, numbers and texts show and compare, whether deleted
// rows are seen, how tables open and lock. Every window's private session starts from window(); the
// main session from mainSession(). Fixed values, never taken from the system's regional settings.
struct SessionSettings {
    // Formats. Dates are dd.MM.yyyy and text in that form converts back to a date.
    QString dateFormat = QStringLiteral("dd.MM.yyyy");
    QString timeFormat = QStringLiteral("HH:mm:ss"); // 24-hour clock
    QChar point = QLatin1Char('.');
    QChar separator = QLatin1Char('`');
    QString currencySymbol = QStringLiteral("р");
    bool currencySymbolAfter = true;
    // Places kept when a computed number is shown or turned into text without a format.
    int decimals = 6;
    int firstDayOfWeek = 1; // Monday
    bool firstWeekHoldsJanuaryFirst = true;

    // Text comparison. Outside queries "=" is a prefix test unless `exact`; "==" is always exact.
    bool exact = false;
    // Inside queries the shorter text is padded with blanks and the whole length compared.
    bool queryPadsTexts = true;

    bool deletedHidden = true;      // rows with the deletion mark are invisible to reads and walks
    bool exclusiveByDefault = true; // a table opened without naming a mode opens exclusively
    bool overwriteWithoutAsking = true;
    bool multipleLocks = false; // one record lock per table: a new one releases the previous
    int lockRetryMs = 10000;    // a lock attempt is retried this long before it fails
    bool unbuffered = true;     // every change is written at once
    bool nullsAccepted = true;  // run-time tables and cursors accept nulls
    QString nullDisplay = QStringLiteral(" ");
    bool nearestOnFailedSeek = false; // a failed seek leaves the pointer at the end
    int memoWidth = 80;               // width of texts split into lines
    int codePage = 1251;
    bool escapeInterrupts = false;
    bool assertions = false;

    // The settings a window applies to its private data session.
    static SessionSettings window() { return {}; }
    // The main data session: the same, with 2 decimals and 120-character lines.
    static SessionSettings mainSession()
    {
        SessionSettings s;
        s.decimals = 2;
        s.memoWidth = 120;
        return s;
    }
};

// "=" on two texts outside a query: with `exact` off, true when `left` begins with `right` (an empty
// right side matches everything); with it on, equal apart from trailing blanks.
bool textEquals(const QString &left, const QString &right, bool exact);
// Comparison inside a query: the shorter text padded with blanks, then the whole length compared.
bool textEqualsPadded(const QString &left, const QString &right);

} // namespace remit
