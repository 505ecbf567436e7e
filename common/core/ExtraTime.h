#pragma once
// A student's extra time (an accommodation), kept beside the 2.5 tables in student_extra_time
// (an addition): a percentage of every time limit, or fixed minutes. Set once for the
// student, applied by the station at each attempt, shown by the monitor.

#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>

namespace Sql {
class WriteUnit;
}

namespace ExtraTime {

enum class Kind { None = 0, Percent = 1, Minutes = 2 };

struct Allowance {
    Kind kind = Kind::None;
    int value = 0; // the percentage or the minutes; 0 with None
    bool none() const { return kind == Kind::None; }
    friend bool operator==(const Allowance &, const Allowance &) = default;
};

inline constexpr int MinPercent = 1, MaxPercent = 300;
inline constexpr int MinMinutes = 1, MaxMinutes = 600;

// Empty when the allowance can be stored; otherwise the message that names the range.
QString Check(const Allowance &allowance);

// A limit with the allowance: the percentage of it added, or the fixed minutes. The fixed
// minutes are the whole attempt's extra time, so a per-test limit gets its share of them
// (`shares`: the tests drawn), never the whole minutes for every test.
int Extend(int limitSeconds, const Allowance &allowance, int shares = 1);

// "50 %", "20 min", or empty for none: how the lists and the monitor show it.
QString Describe(const Allowance &allowance);

// The student's allowance: none without a row, for a typed-in student (ID <= 0) and without
// the additions. False only when the engine fails.
bool Read(const QSqlDatabase &db, int studentId, Allowance *allowance, QString *error);
// Every stored allowance by student ID (the lists and the monitor read them at once).
bool ReadAll(const QSqlDatabase &db, QHash<int, Allowance> *allowances, QString *error);
// The same for a caller that has checked the additions (the monitor, every few seconds).
bool ReadAllHeld(const QSqlDatabase &db, QHash<int, Allowance> *allowances, QString *error);

// Stores the allowances of the students in the unit (none removes the row). The caller checks
// them first (Check). Fails the unit without the additions: there is nowhere to keep them.
bool Write(Sql::WriteUnit &unit, const QList<int> &studentIds, const Allowance &allowance);
// Removes the students' rows in the unit that deletes them (nothing to do without the additions).
bool Delete(Sql::WriteUnit &unit, const QList<int> &studentIds);

} // namespace ExtraTime
