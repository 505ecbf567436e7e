#pragma once
// The 29 permissions of an account, in their stored order, and the decision each gated
// command asks for. Plain data: reading the account's row is AdminAccounts' job.

#include "core/Scramble.h"

#include <QString>

#include <optional>

namespace Permissions {

enum class Permission {
    ViewTestBanks, CreateTestBanks, EditTestBanks, DeleteTestBanks, CreateTests, EditTests, DeleteTests,
    PrintTestBanks, ViewStudentGroups, CreateStudentGroups, EditStudentGroups, DeleteStudentGroups, AddStudents,
    EditStudents, DeleteStudents, ViewTestGroups, ActivateTestGroups, CreateTestGroups, EditTestGroups,
    DeleteTestGroups, ViewUsers, CreateUsers, EditUsers, DeleteUsers, ViewTestResults, DeleteTestResults,
    BackupDatabase, CompactDatabase, ChangeSettings,
};
inline constexpr int Count = Scramble::PermissionCount;

// "view_test_banks" ... "change_settings".
QString Name(Permission permission);
std::optional<Permission> FromName(const QString &name);
// The item of the user dialog that sets the flag ("View test banks" ...).
QString ItemLabel(Permission permission);
// Flag text position, 0-based.
inline int Position(Permission permission) { return int(permission); }

// The view flag heading the permission's group, or the permission itself when it stands
// alone (backup, compaction, settings) or is a view flag.
Permission GroupHead(Permission permission);

// What the check of one command decides for an account as read now.
enum class Decision {
    Granted,
    Refused,
    FlagsDamaged, // a non-administrator's flag text is not 29 characters of '0' and '1': the program ends
};
Decision Decide(Scramble::Role role, bool loggedInAsAdmin, const QString &flags, const QString &permissionName);

// The flag text is damaged for a non-administrator (the administrator keeps working whatever
// it says).
bool FlagsDamagedFor(bool isAdmin, const QString &flags);

} // namespace Permissions
