#include "AttemptTiming.h"

#include "StationTypes.h"
#include "core/TestGroupDefaults.h"

#include <limits>

namespace {
QString twoDigits(qint64 n)
{
    return QString::number(n).rightJustified(2, QLatin1Char('0'));
}

// A positive whole number from a text option, or `fallback`; capped so that converting it
// to seconds cannot overflow.
int positiveNumber(const QString &text, int fallback, int cap)
{
    bool ok = false;
    const qint64 n = text.trimmed().toLongLong(&ok);
    if (!ok || n <= 0)
        return fallback;
    return int(qMin<qint64>(n, cap));
}
} // namespace

QString FormatSeconds(int seconds)
{
    const qint64 s = qMax(0, seconds);
    const qint64 hours = s / 3600;
    const qint64 minutes = s / 60 - hours * 60;
    return twoDigits(hours) + QLatin1Char(':') + twoDigits(minutes) + QLatin1Char(':') + twoDigits(s % 60);
}

int WholeAttemptLimitSeconds(const TestGroupRow &group)
{
    return positiveNumber(group.groupTimeLimitValue, TestGroupDefaults::WholeAttemptMinutes, std::numeric_limits<int>::max() / 60) * 60;
}

int PerTestLimitSeconds(const TestGroupRow &group)
{
    return positiveNumber(group.testTimeLimitValue, TestGroupDefaults::PerTestSeconds, std::numeric_limits<int>::max());
}

TimeLimit SetupTimeLimit(const TestGroupRow &group)
{
    if (group.timeLimit && group.groupTimeLimit)
        return {TimeMode::WholeAttempt, WholeAttemptLimitSeconds(group)};
    if (group.timeLimit && group.testTimeLimit)
        return {TimeMode::PerTest, PerTestLimitSeconds(group)};
    return {};
}

bool CountdownTick(int &secondsLeft)
{
    if (secondsLeft <= 0)
        return false;
    --secondsLeft;
    return true;
}

int ShownSpentSeconds(int attemptSeconds, TimeMode mode, int wholeAttemptLimitSeconds)
{
    const int spent = qMax(0, attemptSeconds);
    if (mode == TimeMode::WholeAttempt && spent > wholeAttemptLimitSeconds)
        return wholeAttemptLimitSeconds;
    return spent;
}
