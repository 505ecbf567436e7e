#pragma once
// The station's once-a-second clocks on a clock the test moves by hand: advance(ms) fires every
// tick due by then, in time order, as real timers would over that much time. A clock keeps its
// phase while it runs; start() on a running clock and start() after stop() begin a full second
// from now, as QTimer does. Install it before the testing window is made (declare it first).

#include "SecondClock.h"

#include <QList>
#include <QPointer>


class ManualClocks : public SecondClockSource
{
public:
    ManualClocks() { StationClock::SetSecondClockSourceForTests(this); }
    ~ManualClocks() override { StationClock::SetSecondClockSourceForTests(nullptr); }
    ManualClocks(const ManualClocks &) = delete;
    ManualClocks &operator=(const ManualClocks &) = delete;

    SecondClock *newClock(QObject *parent) override
    {
        auto *clock = new Clock(parent, this);
        m_clocks << clock;
        return clock;
    }

    qint64 now() const { return m_now; }

    // Moves time on by `ms`, firing each tick at its own moment; a tick may start or stop
    // clocks, which counts from that moment.
    void advance(qint64 ms)
    {
        const qint64 until = m_now + ms;
        for (;;) {
            Clock *next = nullptr;
            for (const QPointer<Clock> &c : std::as_const(m_clocks)) {
                if (c && c->running && c->due <= until && (!next || c->due < next->due ||
                                                            (c->due == next->due && c->order < next->order)))
                    next = c;
            }
            if (!next)
                break;
            m_now = next->due;
            next->due += 1000;
            Q_EMIT next->tick();
        }
        m_now = until;
    }

private:
    struct Clock : SecondClock {
        Clock(QObject *parent, ManualClocks *owner) : SecondClock(parent), owner(owner) {}
        void start() override
        {
            running = true;
            due = owner->m_now + 1000;
            order = ++owner->m_starts; // of two ticks due together, the clock started first fires first
        }
        void stop() override { running = false; }
        bool isActive() const override { return running; }

        ManualClocks *owner;
        bool running = false;
        qint64 due = 0;
        qint64 order = 0;
    };

    QList<QPointer<Clock>> m_clocks;
    qint64 m_now = 0;
    qint64 m_starts = 0;
};
