/*
 * Makes clocks that tick once a second. NewSecondClock asks the source set for tests when there is
 * one, and otherwise builds a clock that passes a repeating QTimer's timeout on as tick.
 */
#include "SecondClock.h"

#include <QTimer>

namespace {
class TimerClock : public SecondClock
{
public:
    explicit TimerClock(QObject *parent) : SecondClock(parent), m_timer(this)
    {
        m_timer.setInterval(1000);
        connect(&m_timer, &QTimer::timeout, this, &SecondClock::tick);
    }
    void start() override { m_timer.start(); }
    void stop() override { m_timer.stop(); }
    bool isActive() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
};

SecondClockSource *&testSource()
{
    static SecondClockSource *source = nullptr;
    return source;
}
} // namespace

namespace StationClock {

SecondClock *NewSecondClock(QObject *parent)
{
    // Looked up on each call, so setting a source affects only clocks made afterwards.
    if (SecondClockSource *source = testSource())
        return source->newClock(parent);
    return new TimerClock(parent);
}

void SetSecondClockSourceForTests(SecondClockSource *source)
{
    testSource() = source;
}

} // namespace StationClock
