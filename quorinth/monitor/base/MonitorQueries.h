#pragma once
// The attempts in progress as the exam monitor sees them: every open, tracked attempt begun
// within the last day (by the shared clock), with its station, student, groups, progress, the
// limit that runs for it (the test group's, with the student's extra time and the minutes the
// monitor added) and the monitor's orders. A handful of statements for any number of attempts,
// so the page can read them every few seconds.

#include "AttemptTiming.h"
#include "core/AttemptActions.h"
#include "core/ExtraTime.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <optional>

namespace MonitorQueries {

// How far back an attempt still counts as today's: older open runs are left-overs of a
// station that died long ago, not someone sitting in the room.
inline constexpr qint64 WindowSeconds = 24 * 60 * 60;

struct Attempt {
    int attemptId = 0;
    int testGroupId = 0;
    QString testGroupName;
    int sid = -1;
    QString lastName, firstName;
    QString studentGroup; // result_group, as the station stored it
    QString station;
    qint64 startedAt = 0; // shared clock, seconds since the epoch
    qint64 beatAt = 0;
    int usedSeconds = 0;
    int resumes = 0;
    int answered = 0;
    int drawn = 0;
    int kept = 0; // answers the station keeps because it cannot reach the database, at its last heartbeat
    ExtraTime::Allowance extra;
    AttemptActions::Orders orders;
    TimeLimit limit; // with the extra time and the added minutes; None when the group is gone
};
bool operator==(const Attempt &a, const Attempt &b);

// The attempts in progress at `now` (shared clock), by attempt ID. Without the additions there
// is nothing tracked: empty, and true.
bool ReadInProgress(const QSqlDatabase &db, qint64 now, QList<Attempt> *attempts, QString *error);

enum class State { Silent = 0, Ended = 1, Resumed = 2, Running = 3 };

// Silent (no heartbeat for `staleAfter` seconds) wins: an ordered end a silent station cannot
// carry out, so the monitor must close it. Then an ordered end, then a resumed attempt.
State StateOf(const Attempt &attempt, qint64 now, int staleAfter);
// "running", "silent", "resumed", "ended by the monitor".
QString StateText(State state);
// The state of the attempt in words: a station that said at its last heartbeat that it keeps
// answers it could not send is "offline, N answers kept on the station".
QString StateText(const Attempt &attempt, qint64 now, int staleAfter);

// Seconds left of a whole-attempt limit at `now`: the limit minus the seconds the station
// counted minus those since its last heartbeat. Nothing for per-test limits and no limit.
std::optional<int> SecondsLeft(const Attempt &attempt, qint64 now);
// hh:mm:ss, "per test", or empty for no limit.
QString TimeLeftText(const Attempt &attempt, qint64 now);
// How long ago the station was last heard from: "now", "25 s ago", "3 min ago", "2 h ago".
QString LastHeardText(const Attempt &attempt, qint64 now);

} // namespace MonitorQueries
