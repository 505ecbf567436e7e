/*
 * Reads the open attempts in one query, then fetches their test groups, extra time and monitor
 * actions for the whole list and merges them in memory into each Attempt. The remaining functions
 * read no database: they derive the state, the seconds left and the texts from an Attempt and the
 * time passed in. That lets the grid call them again with a later time between two readings.
 */
#include "MonitorQueries.h"

#include "StationTypes.h"
#include "core/SchemaAdditions.h"
#include "core/SqlAccess.h"

#include <QCoreApplication>
#include <QHash>
#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>

namespace MonitorQueries {

namespace {
// Progress from the draw by correlated counts: each a look-up in the draw's primary key, so the
// cost follows the attempts in progress, never the history.
const QString InProgressSql = QStringLiteral(
    "select s.ID, s.test_group_ID, s.result_test_group_name, s.SID, s.result_last_name, s.result_first_name,"
    " s.result_group, r.run_station, r.run_started_at, r.run_beat_at, r.run_used_seconds, r.run_resumes,"
    " (select count(*) from attempt_draws d where d.draw_result_id=s.ID),"
    " (select count(*) from attempt_draws d where d.draw_result_id=s.ID and d.draw_answered<>0),"
    " (select k.kept_count from attempt_kept k where k.kept_result_id=s.ID)"
    " from attempt_runs r join results_students s on s.ID=r.run_result_id"
    " where r.run_closed=0 and s.result_finish_time is null and r.run_started_at>=?"
    " order by s.ID");

QString tr(const char *text)
{
    return QCoreApplication::translate("MonitorQueries", text);
}
} // namespace

bool ReadInProgress(const QSqlDatabase &db, qint64 now, QList<Attempt> *attempts, QString *error)
{
    attempts->clear();
    QString why;
    if (!SchemaAdditions::Available(db, &why))
        return true; // the page says why; nothing is tracked without them
    QList<int> ids;
    // A set, so attempts that share a test group ask for it only once.
    QSet<int> groupIds;
    // Read by column number as the rows come (no record made per row).
    const auto take = [&](const QSqlQuery &q) {
        // The numbers follow the select list of InProgressSql; a column added or moved there must
        // be matched here.
        Attempt a;
        a.attemptId = q.value(0).toInt();
        a.testGroupId = q.value(1).toInt();
        a.testGroupName = q.value(2).toString();
        // A null SID becomes -1, and the merge below looks up extra time only for a SID above 0.
        a.sid = q.value(3).isNull() ? -1 : q.value(3).toInt();
        a.lastName = q.value(4).toString();
        a.firstName = q.value(5).toString();
        a.studentGroup = q.value(6).toString();
        a.station = q.value(7).toString();
        a.startedAt = q.value(8).toLongLong();
        a.beatAt = q.value(9).toLongLong();
        a.usedSeconds = q.value(10).toInt();
        a.resumes = q.value(11).toInt();
        a.drawn = q.value(12).toInt();
        a.answered = q.value(13).toInt();
        // The subquery gives null when the attempt has no attempt_kept row, which toInt turns into
        // 0.
        a.kept = q.value(14).toInt();
        ids << a.attemptId;
        groupIds.insert(a.testGroupId);
        attempts->append(a);
    };
    // The bound is inclusive: with now 1000000, runs started at 913600 or later are read.
    if (!Sql::ReadEach(db, InProgressSql, {now - WindowSeconds}, take, error)) {
        attempts->clear();
        return false;
    }
    // Leaving here also avoids building an empty in () list for the test groups.
    if (attempts->isEmpty())
        return true;

    QHash<int, TestGroupRow> groups;
    QVariantList groupValues;
    for (int id : std::as_const(groupIds))
        groupValues << id;
    QList<QSqlRecord> groupRows;
    if (!Sql::ReadRows(db,
                       QStringLiteral("select * from test_groups where ID in (%1)").arg(Sql::Placeholders(groupValues.size())),
                       groupValues, &groupRows, error))
        return false;
    for (const QSqlRecord &r : std::as_const(groupRows)) {
        const TestGroupRow g = TestGroupRow::FromRecord(r);
        groups.insert(g.id, g);
    }

    QHash<int, ExtraTime::Allowance> extra;
    QHash<int, QList<AttemptActions::Action>> actions;
    // The additions were checked above: one statement each.
    if (!ExtraTime::ReadAllHeld(db, &extra, error) || !AttemptActions::ReadManyHeld(db, ids, &actions, error))
        return false;

    for (Attempt &a : *attempts) {
        if (a.sid > 0)
            a.extra = extra.value(a.sid);
        // An attempt without logged actions gets an empty list. The orders and the extra time must
        // both be set before the limit, which is computed from them.
        a.orders = AttemptActions::OrdersOf(actions.value(a.attemptId));
        const auto group = groups.constFind(a.testGroupId);
        // The limit keeps its default, so SecondsLeft gives nothing, and the name stored with the
        // attempt stays.
        if (group == groups.cend())
            continue; // deleted meanwhile: its limit is no longer known
        if (a.testGroupName.isEmpty())
            a.testGroupName = group->name;
        // An attempt with nothing drawn yet passes 1, so the count handed over is never 0.
        a.limit = SetupTimeLimit(*group, {a.extra, a.orders.addedMinutes, qMax(1, a.drawn)});
    }
    return true;
}

// MonitorModel::Refresh replaces a row only when this says it differs. A field added to Attempt
// must be compared here too, or a change in that field alone never reaches the grid.
bool operator==(const Attempt &a, const Attempt &b)
{
    return a.attemptId == b.attemptId && a.testGroupId == b.testGroupId && a.testGroupName == b.testGroupName &&
           a.sid == b.sid && a.lastName == b.lastName && a.firstName == b.firstName && a.studentGroup == b.studentGroup &&
           a.station == b.station && a.startedAt == b.startedAt && a.beatAt == b.beatAt &&
           a.usedSeconds == b.usedSeconds && a.resumes == b.resumes && a.answered == b.answered && a.drawn == b.drawn &&
           a.kept == b.kept &&
           a.extra == b.extra && a.orders == b.orders && a.limit.mode == b.limit.mode && a.limit.seconds == b.limit.seconds;
}

State StateOf(const Attempt &attempt, qint64 now, int staleAfter)
{
    // Tested first, so an attempt with an end order whose heartbeat is exactly staleAfter seconds
    // old is Silent, not Ended.
    if (now - attempt.beatAt >= staleAfter)
        return State::Silent;
    if (attempt.orders.end)
        return State::Ended;
    if (attempt.resumes > 0)
        return State::Resumed;
    return State::Running;
}

QString StateText(State state)
{
    switch (state) {
    case State::Silent: return tr("silent");
    case State::Ended: return tr("ended by the monitor");
    case State::Resumed: return tr("resumed");
    case State::Running: break;
    }
    return tr("running");
}

QString StateText(const Attempt &attempt, qint64 now, int staleAfter)
{
    // Kept answers change only the words. StateOf knows nothing of them, so such a row can read as
    // offline while it sorts and is coloured as silent.
    if (attempt.kept > 0)
        return attempt.kept == 1 ? tr("offline, 1 answer kept on the station")
                                 : tr("offline, %1 answers kept on the station").arg(attempt.kept);
    return StateText(StateOf(attempt, now, staleAfter));
}

std::optional<int> SecondsLeft(const Attempt &attempt, qint64 now)
{
    if (attempt.limit.mode != TimeMode::WholeAttempt)
        return std::nullopt;
    // With a limit of 3600, 600 seconds used and a heartbeat 25 seconds ago, 2975 are left. A
    // heartbeat later than now counts as 0 seconds ago, so it adds no time.
    const qint64 sinceBeat = qMax<qint64>(0, now - attempt.beatAt);
    const qint64 left = qint64(attempt.limit.seconds) - attempt.usedSeconds - sinceBeat;
    // Time past the limit shows as 0: 3590 seconds used and 25 since the heartbeat would give -15.
    return int(qBound(qint64(0), left, qint64(attempt.limit.seconds)));
}

QString TimeLeftText(const Attempt &attempt, qint64 now)
{
    // Has to come before SecondsLeft, which gives nothing both for per-test limits and for no
    // limit.
    if (attempt.limit.mode == TimeMode::PerTest)
        return tr("per test");
    const std::optional<int> left = SecondsLeft(attempt, now);
    return left ? FormatSeconds(*left) : QString();
}

QString LastHeardText(const Attempt &attempt, qint64 now)
{
    const qint64 age = qMax<qint64>(0, now - attempt.beatAt);
    if (age == 0)
        return QStringLiteral("now");
    if (age < 60)
        return QStringLiteral("%1 s ago").arg(age);
    // Whole units are cut off, not rounded: 119 seconds read as 1 min, 3599 as 59 min and 7199 as
    // 1 h.
    if (age < 3600)
        return QStringLiteral("%1 min ago").arg(age / 60);
    return QStringLiteral("%1 h ago").arg(age / 3600);
}

} // namespace MonitorQueries
