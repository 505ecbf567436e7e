#pragma once
// What the exam monitor did to attempts in progress (attempt_actions, an addition): time
// added, an attempt ended, in the order done. The log is the order itself: a station reads its
// attempt's rows and acts on them, so two monitors acting at once both count, in order.

#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>

namespace Sql {
class WriteUnit;
}

namespace AttemptActions {

enum class Kind {
    AddTime = 1,   // `minutes` added to the attempt's time
    End = 2,       // the station is to finish the attempt as Stop does
    Closed = 3,    // the station was silent: the monitor closed the attempt with the answers stored
};

inline constexpr int MinMinutes = 1, MaxMinutes = 600;

struct Action {
    int attemptId = 0;
    qint64 at = 0; // seconds since the epoch, by the shared clock
    QString account;
    Kind kind = Kind::AddTime;
    int minutes = 0;
    QString reason;
};

// What a station acts on: every minute added, and whether it is to end. An end wins over any
// time added after it.
struct Orders {
    int addedMinutes = 0;
    bool end = false;
    friend bool operator==(const Orders &, const Orders &) = default;
};
Orders OrdersOf(const QList<Action> &actions);

// "10 minutes added" (one minute: "1 minute added"), as the station's notice says.
QString AddedNotice(int minutes);

// One line of the attempt's detail: "14.12.2026 10:31 admin: 10 minutes added (reason)".
QString Describe(const Action &action);

bool Insert(Sql::WriteUnit &unit, const Action &action);
// The attempt's actions in order; none without the additions. False only when the engine fails.
bool Read(const QSqlDatabase &db, int attemptId, QList<Action> *actions, QString *error);
// The same for a caller that knows the database holds the additions (a tracked attempt, which
// reads its orders every few seconds): one statement, no look at the additions' version.
bool ReadHeld(const QSqlDatabase &db, int attemptId, QList<Action> *actions, QString *error);
// The actions of many attempts at once (the monitor, the results export), by attempt ID.
bool ReadMany(const QSqlDatabase &db, const QList<int> &attemptIds, QHash<int, QList<Action>> *actions, QString *error);
// The same for a caller that has checked the additions (the monitor, every few seconds).
bool ReadManyHeld(const QSqlDatabase &db, const QList<int> &attemptIds, QHash<int, QList<Action>> *actions,
                  QString *error);

} // namespace AttemptActions
