#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace remit::test {

// Answers the next modal dialog of class T: exec() runs its own event loop, so the answer is
// scheduled before the click that opens the dialog. A timer polls the active modal widget and hands
// it to `act` once it is a T. When none comes within the timeout, `failed()` turns true and whatever
// modal widget is up is rejected, so a test never hangs.
class ModalAnswerer : public QObject {
public:
    template<typename T> static ModalAnswerer *answer(std::function<void(T *)> act, int timeoutMs = 5000)
    {
        auto *answerer = new ModalAnswerer(timeoutMs);
        answerer->m_try = [act](QWidget *w) {
            if (auto *typed = qobject_cast<T *>(w)) {
                act(typed);
                return true;
            }
            return false;
        };
        return answerer;
    }

    // Answers the next dialog of class T: makes it the active window (under a real X server focus
    // follows it), runs `act`, and rejects the dialog if `act` left it open, so a failed check never
    // leaves the test waiting.
    template<typename T> static ModalAnswerer *answerDialog(std::function<void(T *)> act)
    {
        return answer<T>([act](T *d) {
            d->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(d));
            act(d);
            if (d->isVisible())
                QMetaObject::invokeMethod(d, "reject", Qt::QueuedConnection);
        });
    }

    bool done() const { return m_done; }
    bool failed() const { return m_failed; }

private:
    explicit ModalAnswerer(int timeoutMs) : m_timeoutMs(timeoutMs)
    {
        m_clock.start();
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { poll(); });
        m_timer.start();
    }

    void poll()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (modal && m_try(modal)) {
            m_done = true;
            m_timer.stop();
            return;
        }
        if (m_clock.elapsed() > m_timeoutMs) {
            m_failed = true;
            m_timer.stop();
            if (modal)
                QMetaObject::invokeMethod(modal, "reject", Qt::QueuedConnection);
        }
    }

    std::function<bool(QWidget *)> m_try;
    QTimer m_timer;
    QElapsedTimer m_clock;
    int m_timeoutMs;
    bool m_done = false;
    bool m_failed = false;
};

} // namespace remit::test
