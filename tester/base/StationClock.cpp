/*
 * Gives the local date and time from the system, or from a replacement function called on every
 * reading.
 */
#include "StationClock.h"

namespace StationClock {

namespace {
std::function<QDateTime()> &source()
{
    static std::function<QDateTime()> now;
    return now;
}
} // namespace

QDateTime Now()
{
    return source() ? source()() : QDateTime::currentDateTime();
}

void SetNowForTests(std::function<QDateTime()> now)
{
    source() = std::move(now);
}

} // namespace StationClock
