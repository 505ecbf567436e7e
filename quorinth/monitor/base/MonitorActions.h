#pragma once
// What the exam monitor does to attempts in progress: add time, end. Each attempt in a write
// unit of its own, logged in attempt_actions with the account and the shared clock's time, so
// two monitors acting at once are both kept, in order. An attempt that ended meanwhile is left
// as it is and the result says so. Ending an attempt whose station has gone silent closes it
// here, as the station's Stop would, since no station is there to do it.

#include "core/AttemptActions.h"
#include "core/SqlAccess.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <functional>

namespace MonitorActions {

enum class Outcome {
    Logged,   // the order is logged; the station carries it out
    Closed,   // the station was silent: the attempt was ended here with the answers stored
    NotOpen,  // it had ended (or was taken off the monitor) meanwhile: nothing changed
    Refused,  // the minutes or the reason cannot be used: nothing written
    Failed,   // the database failed (`error`)
};

struct Result {
    int attemptId = 0;
    Outcome outcome = Outcome::Failed;
    QString error;
};

// Who acts and when: the logged-in account's name and the shared clock's seconds.
struct Actor {
    QString account;
    qint64 now = 0;
};

// Empty when `minutes` and `reason` can be used, else the message saying why.
QString CheckAddTime(int minutes, const QString &reason);

// `minutes` more for each attempt, with the reason (trimmed).
QList<Result> AddTime(const QSqlDatabase &db, const QList<int> &attemptIds, int minutes, const QString &reason,
                      const Actor &actor);
// Ends each attempt: an End order for a station that is there, the attempt closed here when
// its heartbeat is `staleAfter` seconds old or older.
QList<Result> End(const QSqlDatabase &db, const QList<int> &attemptIds, const Actor &actor, int staleAfter);

// What the user is told of the attempts not done, one line each with the attempt's name from
// `nameOf`; empty when every one was done.
QString NotDoneMessage(const QList<Result> &results, const std::function<QString(int)> &nameOf);

} // namespace MonitorActions
