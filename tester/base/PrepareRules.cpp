/*
 * Decides from the passed values alone whether a test may be taken and whether typed input is
 * usable.
 */
#include "PrepareRules.h"

#include <QCoreApplication>

namespace PrepareRules {

bool IsWithinActivePeriod(const TestGroupRow &group, const QDateTime &now)
{
    if (group.activeFrom.isValid() && now < group.activeFrom)
        return false;
    // Both ends belong to the period: `now` equal to activeTo is still inside. An invalid start
    // sets no lower bound, but an invalid end refuses.
    if (!group.activeTo.isValid() || now > group.activeTo)
        return false;
    return true;
}

bool RetakeLimitApplies(const TestGroupRow &group)
{
    return group.fillStudents && group.limitRetakes > 0;
}

bool RetakeLimitReached(const TestGroupRow &group, int retakeCount)
{
    // With a limit of 2, a count of 1 passes and 2 is refused.
    return RetakeLimitApplies(group) && retakeCount >= group.limitRetakes;
}

QString RetakeRefusal(int retakeCount)
{
    return QCoreApplication::translate("TfrmPrepare", "Sorry, You have already taken this test %1 times.")
        .arg(retakeCount);
}

TypedStudentProblem CheckTypedStudent(const QString &firstName, const QString &lastName)
{
    // When both names are blank, the first name is reported.
    if (firstName.trimmed().isEmpty())
        return TypedStudentProblem::FirstName;
    if (lastName.trimmed().isEmpty())
        return TypedStudentProblem::LastName;
    return TypedStudentProblem::None;
}

int FindDefaultTestGroup(const QStringList &names, const QString &defaultName)
{
    return int(names.indexOf(defaultName));
}

bool IsBlankFolder(const QString &folder)
{
    return folder.trimmed().isEmpty();
}

} // namespace PrepareRules
