#pragma once

#include <QDate>
#include <QDateTime>

namespace remit {

// Today and now. Many decisions depend on the date, so code takes a Clock and tests fix it.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
    QDate today() const { return now().date(); }
};

class SystemClock final : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};

// A clock that stands where it is set, and moves only when told.
class FixedClock final : public Clock {
public:
    explicit FixedClock(const QDateTime &at) : m_at(at) {}
    explicit FixedClock(const QDate &day) : m_at(day.startOfDay()) {}
    QDateTime now() const override { return m_at; }
    void set(const QDateTime &at) { m_at = at; }
    void advance(qint64 msecs) { m_at = m_at.addMSecs(msecs); }

private:
    QDateTime m_at;
};

} // namespace remit
