/*
 * Stores, reads and applies extra time, with Check as the single rule for what counts as a usable
 * allowance. Writing refuses what Check rejects, reading turns such a row into none, and Extend
 * leaves the limit alone for it. The readers first ask whether the database holds the additions
 * and answer none if it does not, while Write fails its unit in that case. Read and ReadAll both
 * pass stored values through fromRow.
 */
#include "core/ExtraTime.h"

#include "core/SchemaAdditions.h"
#include "core/SqlAccess.h"

#include <QSqlRecord>

#include <limits>

namespace ExtraTime {

namespace {
Allowance fromRow(const QVariant &kind, const QVariant &value)
{
    // A null or non-numeric kind converts to 0 and so gives none. The kind is tested before the
    // cast, so Allowance gets only the two stored kinds.
    const int k = kind.toInt();
    if (k != int(Kind::Percent) && k != int(Kind::Minutes))
        return {};
    const Allowance a{Kind(k), value.toInt()};
    // A row another tool wrote out of range counts as none rather than as a wild limit.
    return Check(a).isEmpty() ? a : Allowance{};
}

bool additionsHere(const QSqlDatabase &db, bool *here, QString *error)
{
    // False is kept for a failed query. Missing additions return true with *here false, which the
    // readers treat as no extra time.
    if (!SchemaAdditions::Holds(db, here, error))
        return false;
    if (!*here)
        SchemaAdditions::AvailableOrSayWhy(db);
    return true;
}
} // namespace

QString Check(const Allowance &a)
{
    switch (a.kind) {
    case Kind::None:
        return {};
    case Kind::Percent:
        if (a.value >= MinPercent && a.value <= MaxPercent)
            return {};
        return QStringLiteral("Extra time must be a percentage from %1 to %2.").arg(MinPercent).arg(MaxPercent);
    case Kind::Minutes:
        if (a.value >= MinMinutes && a.value <= MaxMinutes)
            return {};
        return QStringLiteral("Extra time must be from %1 to %2 minutes.").arg(MinMinutes).arg(MaxMinutes);
    }
    // Reached only by a kind cast from a number outside the enumeration.
    return QStringLiteral("Unknown kind of extra time.");
}

int Extend(int limitSeconds, const Allowance &a, int shares)
{
    // A limit of 0 or less comes back unchanged, so extra time never turns it into a positive
    // limit.
    if (!Check(a).isEmpty() || a.none() || limitSeconds <= 0)
        return limitSeconds;
    // Both kinds round up, in 64 bits because limit times percent can exceed int. 90 s with 25 %
    // gives (2250 + 99) / 100 = 23, so 113 s. 10 minutes over 7 shares gives (600 + 6) / 7 = 86 s
    // each. Shares below 1 count as 1.
    qint64 extra = 0;
    if (a.kind == Kind::Percent)
        extra = (qint64(limitSeconds) * a.value + 99) / 100; // a started second is given
    else
        extra = (qint64(a.value) * 60 + qMax(shares, 1) - 1) / qMax(shares, 1);
    // Capped at 1073741823, which still fits an int when doubled.
    return int(qMin<qint64>(limitSeconds + extra, std::numeric_limits<int>::max() / 2));
}

QString Describe(const Allowance &a)
{
    switch (a.kind) {
    case Kind::Percent: return QStringLiteral("%1 %").arg(a.value);
    case Kind::Minutes: return QStringLiteral("%1 min").arg(a.value);
    case Kind::None: break;
    }
    return {};
}

bool Read(const QSqlDatabase &db, int studentId, Allowance *allowance, QString *error)
{
    *allowance = {};
    bool here = false;
    // Returns before the database is touched, so a typed-in student needs no working connection.
    if (studentId <= 0)
        return true;
    if (!additionsHere(db, &here, error))
        return false;
    if (!here)
        return true;
    QList<QSqlRecord> rows;
    if (!Sql::ReadRows(db, QStringLiteral("SELECT extra_kind, extra_value FROM student_extra_time WHERE extra_student_id = ?"),
                       {studentId}, &rows, error))
        return false;
    if (!rows.isEmpty())
        *allowance = fromRow(rows.first().value(0), rows.first().value(1));
    return true;
}

bool ReadAll(const QSqlDatabase &db, QHash<int, Allowance> *allowances, QString *error)
{
    allowances->clear();
    bool here = false;
    if (!additionsHere(db, &here, error))
        return false;
    // ReadAllHeld queries the table directly and would fail without it, so it runs only when the
    // additions are there.
    return !here || ReadAllHeld(db, allowances, error);
}

bool ReadAllHeld(const QSqlDatabase &db, QHash<int, Allowance> *allowances, QString *error)
{
    allowances->clear();
    QList<QSqlRecord> rows;
    if (!Sql::ReadRows(db, QStringLiteral("SELECT extra_student_id, extra_kind, extra_value FROM student_extra_time"), {},
                       &rows, error))
        return false;
    for (const QSqlRecord &r : std::as_const(rows)) {
        // Unusable rows are left out like missing ones, so a student absent from the hash has no
        // allowance.
        const Allowance a = fromRow(r.value(1), r.value(2));
        if (!a.none())
            allowances->insert(r.value(0).toInt(), a);
    }
    return true;
}

bool Write(Sql::WriteUnit &unit, const QList<int> &studentIds, const Allowance &allowance)
{
    bool available = false;
    if (!SchemaAdditions::Available(unit, &available))
        return false;
    if (!available)
        return unit.fail(QStringLiteral("Extra time needs the database's additions, which it does not hold."));
    // Checked before the loop, so a bad allowance changes no row.
    if (!Check(allowance).isEmpty())
        return unit.fail(Check(allowance));
    // ON CONFLICT needs a unique key on extra_student_id; it makes a second write replace the
    // first. A failure stops at that student, with the earlier statements already run in the unit.
    for (int id : studentIds) {
        const bool ok = allowance.none()
                            ? unit.exec(QStringLiteral("DELETE FROM student_extra_time WHERE extra_student_id = ?"), {id})
                            : unit.exec(QStringLiteral("INSERT INTO student_extra_time (extra_student_id, extra_kind, extra_value) "
                                                       "VALUES (?, ?, ?) ON CONFLICT (extra_student_id) DO UPDATE SET "
                                                       "extra_kind = excluded.extra_kind, extra_value = excluded.extra_value"),
                                        {id, int(allowance.kind), allowance.value});
        if (!ok)
            return false;
    }
    return true;
}

bool Delete(Sql::WriteUnit &unit, const QList<int> &studentIds)
{
    return SchemaAdditions::DeleteRowsOf(unit, QStringLiteral("student_extra_time"), QStringLiteral("extra_student_id"),
                                         studentIds);
}

} // namespace ExtraTime
