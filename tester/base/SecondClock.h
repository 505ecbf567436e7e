#pragma once
// The attempt's once-a-second clocks (the countdown and the spent-time counters). The testing
// window takes them from here instead of making timers itself, so tests can run them on a
// clock of their own, second by second, without waiting for real time.

#include <QObject>

class SecondClock : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // As QTimer: start() on a running clock starts its second afresh; stop() loses the part of
    // the second already counted.
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;

Q_SIGNALS:
    // Once a second while running.
    void tick();
};

// Where the station's clocks come from.
class SecondClockSource
{
public:
    virtual ~SecondClockSource() = default;
    virtual SecondClock *newClock(QObject *parent) = 0;
};

namespace StationClock {
// A clock from the source set for tests, or one on a real timer.
SecondClock *NewSecondClock(QObject *parent);
// nullptr restores real timers. The source must outlive the clocks it made.
void SetSecondClockSourceForTests(SecondClockSource *source);
} // namespace StationClock
