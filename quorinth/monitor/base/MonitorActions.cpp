/*
 * Carries out the monitor's add-time and end orders on a list of attempts. AddTime and End both
 * hand a callback to eachOpen, which starts one write unit per attempt, reads the run inside it
 * and calls the callback only while the run is open. The callback sets the outcome and writes the
 * action; eachOpen then folds that outcome and the unit's success into one Result per ID, in the
 * order given. NotDoneMessage turns those results into the text for the user.
 */
#include "MonitorActions.h"

#include "AttemptTracking.h"
#include "StationQueries.h"
#include "core/SqlDates.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSqlRecord>
#include <QUuid>

namespace MonitorActions {

namespace {
QString tr(const char *text)
{
    return QCoreApplication::translate("MonitorActions", text);
}

// beatAt is the run's stored heartbeat in seconds and means something only while open is true;
// readOpenRun sets it to 0 otherwise.
struct OpenRun {
    bool open = false;
    qint64 beatAt = 0;
};

// The attempt's run as it is now, inside the unit: open while it has no end written and its
// run is not closed.
bool readOpenRun(Sql::WriteUnit &unit, int attemptId, OpenRun *run)
{
    // Finding no row is not an error: the call returns true with open false, whether the run was
    // closed, the attempt finished or a joined row is gone. False means the read itself failed.
    QList<QSqlRecord> rows;
    if (!unit.read(QStringLiteral("select r.run_beat_at from attempt_runs r join results_students s on s.ID=r.run_result_id"
                                  " where r.run_result_id=? and r.run_closed=0 and s.result_finish_time is null"),
                   {attemptId}, &rows))
        return false;
    run->open = !rows.isEmpty();
    run->beatAt = run->open ? rows.first().value(0).toLongLong() : 0;
    return true;
}

// The end values the station's Stop writes, from the answers the draw holds; the run closed
// with a new token, so a station that comes back finds the attempt is no longer its own.
bool closeHere(Sql::WriteUnit &unit, int attemptId, qint64 now)
{
    // A sum over no rows is null, so coalesce makes an attempt without correct answers count 0 and
    // 0. Three correct draws worth 2, 2 and 5 points give correct 3 and earned 9.
    QList<QSqlRecord> rows;
    if (!unit.read(QStringLiteral("select count(*), coalesce(sum(draw_points), 0) from attempt_draws"
                                  " where draw_result_id=? and draw_correct<>0"),
                   {attemptId}, &rows))
        return false;
    const int correct = rows.isEmpty() ? 0 : rows.first().value(0).toInt();
    const int earned = rows.isEmpty() ? 0 : rows.first().value(1).toInt();
    const QVariant finishTime = SqlDates::TimeValue(QDateTime::fromSecsSinceEpoch(now).toLocalTime().time());
    // The run is touched only after FinishAttempt succeeded, and run_closed=0 in the condition
    // leaves an already closed run and its token as they are.
    return StationQueries::FinishAttempt(unit, attemptId, finishTime, earned, correct, false) &&
           unit.exec(QStringLiteral("update attempt_runs set run_closed=1, run_token=? where run_result_id=? and run_closed=0"),
                     {QUuid::createUuid().toString(QUuid::WithoutBraces), attemptId}, Sql::Rows::One);
}

// One unit per attempt; `act` writes what the attempt gets once it is known to be open.
QList<Result> eachOpen(const QSqlDatabase &db, const QList<int> &attemptIds,
                       const std::function<bool(Sql::WriteUnit &, int, const OpenRun &, Outcome *)> &act)
{
    QList<Result> results;
    for (int id : attemptIds) {
        Result r;
        r.attemptId = id;
        Outcome outcome = Outcome::Failed;
        Sql::Failure failure;
        const bool ok = Sql::RunWriteUnit(
            db,
            [&](Sql::WriteUnit &unit) {
                OpenRun run;
                if (!readOpenRun(unit, id, &run))
                    return false;
                // Returning true without writing lets the unit end normally, so an attempt that
                // has ended is told apart from a database failure.
                if (!run.open) {
                    outcome = Outcome::NotOpen;
                    return true;
                }
                return act(unit, id, run, &outcome);
            },
            &failure);
        // The callbacks set their outcome before they write, so it counts only when the unit
        // succeeded; otherwise a failed insert would be reported as Logged.
        if (ok) {
            r.outcome = outcome;
        } else if (failure.kind == Sql::Failure::Kind::RowGone) {
            r.outcome = Outcome::NotOpen; // its rows were deleted meanwhile
        } else {
            r.outcome = Outcome::Failed;
            r.error = failure.text;
        }
        results << r;
    }
    return results;
}
} // namespace

QString CheckAddTime(int minutes, const QString &reason)
{
    if (minutes < AttemptActions::MinMinutes || minutes > AttemptActions::MaxMinutes)
        return tr("The minutes to add must be a whole number from %1 to %2.")
            .arg(AttemptActions::MinMinutes)
            .arg(AttemptActions::MaxMinutes);
    if (reason.trimmed().isEmpty())
        return tr("Please enter the reason for adding time.");
    return {};
}

QList<Result> AddTime(const QSqlDatabase &db, const QList<int> &attemptIds, int minutes, const QString &reason,
                      const Actor &actor)
{
    // Checked before a unit is started, so unusable input gives each ID a Refused result with the
    // same message and nothing is written.
    const QString refusal = CheckAddTime(minutes, reason);
    if (!refusal.isEmpty()) {
        QList<Result> results;
        for (int id : attemptIds)
            results << Result{id, Outcome::Refused, refusal};
        return results;
    }
    return eachOpen(db, attemptIds, [&](Sql::WriteUnit &unit, int id, const OpenRun &, Outcome *outcome) {
        AttemptActions::Action a;
        a.attemptId = id;
        a.at = actor.now;
        a.account = actor.account;
        a.kind = AttemptActions::Kind::AddTime;
        a.minutes = minutes;
        a.reason = reason.trimmed();
        *outcome = Outcome::Logged;
        return AttemptActions::Insert(unit, a);
    });
}

QList<Result> End(const QSqlDatabase &db, const QList<int> &attemptIds, const Actor &actor, int staleAfter)
{
    return eachOpen(db, attemptIds, [&](Sql::WriteUnit &unit, int id, const OpenRun &run, Outcome *outcome) {
        // With staleAfter 60 and now 1000, a heartbeat at 940 is silent and one at 941 is not.
        // MonitorQueries::StateOf compares the same way; keep the two alike, or the grid and this
        // order disagree about a station.
        const bool silent = actor.now - run.beatAt >= staleAfter;
        AttemptActions::Action a;
        a.attemptId = id;
        a.at = actor.now;
        a.account = actor.account;
        a.kind = silent ? AttemptActions::Kind::Closed : AttemptActions::Kind::End;
        *outcome = silent ? Outcome::Closed : Outcome::Logged;
        // Closing and logging share the unit, and a failed close returns before the action is
        // inserted.
        if (silent && !closeHere(unit, id, actor.now))
            return false;
        return AttemptActions::Insert(unit, a);
    });
}

QString NotDoneMessage(const QList<Result> &results, const std::function<QString(int)> &nameOf)
{
    QStringList lines;
    for (const Result &r : results) {
        switch (r.outcome) {
        case Outcome::Logged:
        case Outcome::Closed: break;
        case Outcome::NotOpen:
            lines << tr("%1: the attempt has ended meanwhile; nothing was changed.").arg(nameOf(r.attemptId));
            break;
        // AddTime gives each ID the same refusal, so the first one is the whole message and needs
        // no attempt name.
        case Outcome::Refused: return r.error;
        case Outcome::Failed:
            // The engine's text went to the log with the failed unit.
            lines << tr("%1: Could not connect to the database.").arg(nameOf(r.attemptId));
            break;
        }
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace MonitorActions
