#pragma once
// Clock arithmetic of a running attempt: which limit runs, how a countdown ticks, how
// seconds are shown. No timers here; the testing window owns those and calls in.

#include "core/ExtraTime.h"

#include <QString>

class QLocale;
struct TestGroupRow;

enum class TimeMode { None = 0, WholeAttempt = 1, PerTest = 2 };

// hh:mm:ss with at least two digits each, joined by the time separator of the default
// locale (or of `locale`). Negative input shows 00:00:00 (a clock never shows a negative
// time); hours are not wrapped at 24.
QString FormatSeconds(int seconds);
QString FormatSeconds(int seconds, const QLocale &locale);

// The separator a locale writes between hours and minutes, taken from its short time format:
// the first run of non-letter, non-space characters between the hour and the minute field
// that is not part of a word (quoted text counts as written). ":" when there is none, as in
// "HH 'h' mm".
QString TimeSeparator(const QLocale &locale);
// The same for a time format string in QLocale's notation.
QString TimeSeparatorOfFormat(const QString &format);

// Whole-attempt limit in seconds (test_group_time_limit_value holds minutes) and per-test
// limit in seconds (test_time_limit_value). A value that is not a positive whole number
// (empty, text, zero, negative) reads as the administrator program's defaults, 120 minutes
// and 40 seconds, so a damaged option never ends an attempt at its first second.
int WholeAttemptLimitSeconds(const TestGroupRow &group);
int PerTestLimitSeconds(const TestGroupRow &group);

struct TimeLimit {
    TimeMode mode = TimeMode::None;
    int seconds = 0; // countdown start value; 0 with TimeMode::None
};

// The whole-attempt limit wins when both kinds are set.
TimeLimit SetupTimeLimit(const TestGroupRow &group);

// What one attempt gets beyond the test group's limits: the student's extra time and the
// minutes the exam monitor added. Extra time extends both kinds of limit (fixed minutes: the
// whole attempt gets them all, each test its share over the tests drawn); the monitor's
// minutes extend the whole-attempt limit (with per-test limits the station adds them to the
// test on screen when they arrive).
struct AttemptAllowance {
    ExtraTime::Allowance extra;
    int addedMinutes = 0;
    int testsDrawn = 1;
};
int WholeAttemptLimitSeconds(const TestGroupRow &group, const AttemptAllowance &allowance);
int PerTestLimitSeconds(const TestGroupRow &group, const AttemptAllowance &allowance);
TimeLimit SetupTimeLimit(const TestGroupRow &group, const AttemptAllowance &allowance);

// A limit in words: "1 h 30 min", "45 min", "2 h", "40 s", "1 min 30 s" (parts that are 0 are
// left out; 0 or less reads "0 s").
QString FormatLimit(int seconds);
// The header line of an attempt: "Time limit: 1 h 30 min", "Time limit: 40 s per test", and
// " (with extra time)" after it when the student's extra time lengthens it. Empty without a limit.
QString TimeLimitText(TimeMode mode, int seconds, bool withExtraTime);

// One tick of a countdown: false when time has run out (secondsLeft already 0 or less),
// otherwise counts one second down and returns true. A limit of 30 thus runs out on the
// 31st tick.
bool CountdownTick(int &secondsLeft);

// The spent time shown at the end: never more than the whole-attempt limit.
int ShownSpentSeconds(int attemptSeconds, TimeMode mode, int wholeAttemptLimitSeconds);
