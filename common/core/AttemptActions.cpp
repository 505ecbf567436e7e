/*
 * Stores actions on attempts in attempt_actions, reads them back, and reduces them to the orders a
 * station follows or to text for people. Insert and the readers share one column list, which
 * fromRecord reads by position. Read and ReadMany first ask whether the database holds the
 * additions, then hand over to ReadHeld and ReadManyHeld, which go straight to the table. Rows are
 * sorted by action_id, and OrdersOf relies on that order.
 */
#include "core/AttemptActions.h"

#include "core/SchemaAdditions.h"
#include "core/SqlAccess.h"

#include <QLocale>
#include <QSqlRecord>

namespace AttemptActions {

namespace {
// The order is binding: the indexes 0 to 5 in fromRecord and the six values bound in Insert follow
// it. A new column means changing all three. The sort key action_id is left out, so Insert leaves
// its value to the database.
const QString Columns = QStringLiteral("action_result_id, action_at, action_account, action_kind, action_minutes, action_reason");

Action fromRecord(const QSqlRecord &r)
{
    Action a;
    a.attemptId = r.value(0).toInt();
    a.at = r.value(1).toLongLong();
    a.account = r.value(2).toString();
    a.kind = Kind(r.value(3).toInt());
    a.minutes = r.value(4).toInt();
    a.reason = r.value(5).toString();
    return a;
}
} // namespace

// Expects the actions in the order done. Adding 10 minutes, then End, then adding 5 gives 10
// minutes and an end: time added before the end still counts.
Orders OrdersOf(const QList<Action> &actions)
{
    Orders o;
    for (const Action &a : actions) {
        if (a.kind == Kind::End || a.kind == Kind::Closed) {
            o.end = true;
        } else if (a.kind == Kind::AddTime && !o.end) {
            // The limit holds for each action and not for the sum: a stored 700 counts as 600 and
            // a negative value as 0, but two actions of 600 give 1200.
            o.addedMinutes += qBound(0, a.minutes, MaxMinutes);
        }
    }
    return o;
}

QString AddedNotice(int minutes)
{
    return minutes == 1 ? QStringLiteral("1 minute added") : QStringLiteral("%1 minutes added").arg(minutes);
}

// The time is shown in the local zone and locale of the machine that runs this, so the same action
// can read differently elsewhere.
QString Describe(const Action &a)
{
    const QString when = QLocale().toString(QDateTime::fromSecsSinceEpoch(a.at).toLocalTime(), QLocale::ShortFormat);
    QString what;
    switch (a.kind) {
    case Kind::AddTime: what = AddedNotice(a.minutes); break;
    case Kind::End: what = QStringLiteral("ended from the monitor"); break;
    case Kind::Closed: what = QStringLiteral("ended from the monitor (the station was silent; answers stored so far kept)"); break;
    }
    QString line = QStringLiteral("%1 %2: %3").arg(when, a.account, what);
    if (!a.reason.isEmpty())
        line += QStringLiteral(" (%1)").arg(a.reason);
    return line;
}

// Works inside the caller's write unit and commits nothing itself. A null QString would be bound
// as SQL NULL, hence the replacement for a missing reason.
bool Insert(Sql::WriteUnit &unit, const Action &a)
{
    return unit.exec(QStringLiteral("INSERT INTO attempt_actions (%1) VALUES (?, ?, ?, ?, ?, ?)").arg(Columns),
                     {a.attemptId, a.at, a.account, int(a.kind), a.minutes,
                      a.reason.isNull() ? QStringLiteral("") : a.reason}); // no reason is an empty one
}

// An empty list with true means no actions or no additions; with false the state is unknown and
// the error tells why.
bool Read(const QSqlDatabase &db, int attemptId, QList<Action> *actions, QString *error)
{
    actions->clear();
    bool here = false;
    if (!SchemaAdditions::Holds(db, &here, error))
        return false;
    return !here || ReadHeld(db, attemptId, actions, error);
}

bool ReadHeld(const QSqlDatabase &db, int attemptId, QList<Action> *actions, QString *error)
{
    actions->clear();
    QList<QSqlRecord> rows;
    if (!Sql::ReadRows(db, QStringLiteral("SELECT %1 FROM attempt_actions WHERE action_result_id = ? ORDER BY action_id").arg(Columns),
                       {attemptId}, &rows, error))
        return false;
    for (const QSqlRecord &r : std::as_const(rows))
        actions->append(fromRecord(r));
    return true;
}

bool ReadMany(const QSqlDatabase &db, const QList<int> &attemptIds, QHash<int, QList<Action>> *actions, QString *error)
{
    actions->clear();
    bool here = false;
    if (!SchemaAdditions::Holds(db, &here, error))
        return false;
    return !here || ReadManyHeld(db, attemptIds, actions, error);
}

// Attempts without actions get no entry in the hash. If a later slice fails, the actions of
// earlier slices stay in it, so the result is only complete when this returns true.
bool ReadManyHeld(const QSqlDatabase &db, const QList<int> &attemptIds, QHash<int, QList<Action>> *actions,
                  QString *error)
{
    actions->clear();
    // In slices: an engine limits the bound values of one statement.
    constexpr qsizetype Slice = 500;
    // 1,200 IDs make slices of 500, 500 and 200; an empty list runs no statement. All rows of an
    // attempt come from one slice, which keeps them in order. The IDs should be distinct: one
    // repeated in two slices would have its actions appended twice.
    for (qsizetype from = 0; from < attemptIds.size(); from += Slice) {
        QVariantList values;
        for (qsizetype i = from; i < qMin(from + Slice, attemptIds.size()); ++i)
            values << attemptIds[i];
        QList<QSqlRecord> rows;
        if (!Sql::ReadRows(db,
                           QStringLiteral("SELECT %1 FROM attempt_actions WHERE action_result_id IN (%2) ORDER BY action_id")
                               .arg(Columns, Sql::Placeholders(values.size())),
                           values, &rows, error))
            return false;
        for (const QSqlRecord &r : std::as_const(rows)) {
            const Action a = fromRecord(r);
            (*actions)[a.attemptId].append(a);
        }
    }
    return true;
}

} // namespace AttemptActions
