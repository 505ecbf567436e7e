#pragma once
// The preparation wizard's rules, without windows: active period, retake limit, typed
// student check, and default test group lookup.

#include "StationTypes.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace PrepareRules {

// False when `now` lies before the start or after the end of the group's active period
// (date and time compared). A missing date counts as the earliest possible moment, as a
// blank date always has in the stored data: a missing end means the period is over.
bool IsWithinActivePeriod(const TestGroupRow &group, const QDateTime &now);

// The retake limit applies only in list mode and only when it is above 0.
bool RetakeLimitApplies(const TestGroupRow &group);
bool RetakeLimitReached(const TestGroupRow &group, int retakeCount);
QString RetakeRefusal(int retakeCount);

enum class TypedStudentProblem { None, FirstName, LastName };
// First and last name must hold something besides blanks; group and student ID may be empty.
TypedStudentProblem CheckTypedStudent(const QString &firstName, const QString &lastName);

// Index of the name equal to `defaultName` (case counts, no trimming), or -1.
int FindDefaultTestGroup(const QStringList &names, const QString &defaultName);

// The folder is usable as typed only if it holds something besides blanks.
bool IsBlankFolder(const QString &folder);

} // namespace PrepareRules
