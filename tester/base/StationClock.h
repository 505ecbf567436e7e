#pragma once
// The station's wall clock. Tests set a fixed "now" to check active periods.

#include <QDateTime>
#include <functional>

namespace StationClock {
QDateTime Now();
// An empty function restores the real clock.
void SetNowForTests(std::function<QDateTime()> now);
} // namespace StationClock
