/*
 * Decides whether an account holds a permission, given its role, its unscrambled flags and the
 * permission's name. One table, indexed by the enum value, supplies the name, label and group head
 * that the lookup functions return. A permission is held when the flag character at its Position
 * is '1'. Decide tests for damaged flags first, then the role, then that one character, and
 * refuses whatever it cannot match.
 */
#include "Permissions.h"

#include <QCoreApplication>

namespace Permissions {

namespace {
// `head` is the viewing permission a group hangs under: create_tests points to ViewTestBanks,
// which points to itself. A permission outside any group, such as backup_database, is its own
// head.
struct Info {
    const char *name;
    const char *label;
    Permission head;
};

// The rows must stand in the order of the enum, because the value itself is the index; a row out
// of place would give a permission another's name and label. `p` must be below Count.
const Info &info(Permission p)
{
    using P = Permission;
    static const Info table[Count] = {
        {"view_test_banks", QT_TRANSLATE_NOOP("Permissions", "View test banks"), P::ViewTestBanks},
        {"create_test_banks", QT_TRANSLATE_NOOP("Permissions", "Create test banks"), P::ViewTestBanks},
        {"edit_test_banks", QT_TRANSLATE_NOOP("Permissions", "Edit test banks"), P::ViewTestBanks},
        {"delete_test_banks", QT_TRANSLATE_NOOP("Permissions", "Delete test banks"), P::ViewTestBanks},
        {"create_tests", QT_TRANSLATE_NOOP("Permissions", "Create tests"), P::ViewTestBanks},
        {"edit_tests", QT_TRANSLATE_NOOP("Permissions", "Edit tests"), P::ViewTestBanks},
        {"delete_tests", QT_TRANSLATE_NOOP("Permissions", "Delete tests"), P::ViewTestBanks},
        {"print_test_banks", QT_TRANSLATE_NOOP("Permissions", "Print Test Banks"), P::ViewTestBanks},
        {"view_student_groups", QT_TRANSLATE_NOOP("Permissions", "View students"), P::ViewStudentGroups},
        {"create_student_groups", QT_TRANSLATE_NOOP("Permissions", "Create student groups"), P::ViewStudentGroups},
        {"edit_student_groups", QT_TRANSLATE_NOOP("Permissions", "Edit student groups"), P::ViewStudentGroups},
        {"delete_student_groups", QT_TRANSLATE_NOOP("Permissions", "Delete student groups"), P::ViewStudentGroups},
        {"add_students", QT_TRANSLATE_NOOP("Permissions", "Add Students"), P::ViewStudentGroups},
        {"edit_students", QT_TRANSLATE_NOOP("Permissions", "Edit Students"), P::ViewStudentGroups},
        {"delete_students", QT_TRANSLATE_NOOP("Permissions", "Delete Students"), P::ViewStudentGroups},
        {"view_test_groups", QT_TRANSLATE_NOOP("Permissions", "View Test Groups"), P::ViewTestGroups},
        {"activate_test_groups", QT_TRANSLATE_NOOP("Permissions", "Activate/Deactivate Test Groups"), P::ViewTestGroups},
        {"create_test_groups", QT_TRANSLATE_NOOP("Permissions", "Create Test Groups"), P::ViewTestGroups},
        {"edit_test_groups", QT_TRANSLATE_NOOP("Permissions", "Edit Test Groups"), P::ViewTestGroups},
        {"delete_test_groups", QT_TRANSLATE_NOOP("Permissions", "Delete Test Groups"), P::ViewTestGroups},
        {"view_users", QT_TRANSLATE_NOOP("Permissions", "View users"), P::ViewUsers},
        {"create_users", QT_TRANSLATE_NOOP("Permissions", "Add users"), P::ViewUsers},
        {"edit_users", QT_TRANSLATE_NOOP("Permissions", "Edit users"), P::ViewUsers},
        {"delete_users", QT_TRANSLATE_NOOP("Permissions", "Delete users"), P::ViewUsers},
        {"view_test_results", QT_TRANSLATE_NOOP("Permissions", "View test results"), P::ViewTestResults},
        {"delete_test_results", QT_TRANSLATE_NOOP("Permissions", "Delete Test Results"), P::ViewTestResults},
        {"backup_database", QT_TRANSLATE_NOOP("Permissions", "Backup database"), P::BackupDatabase},
        {"compact_database", QT_TRANSLATE_NOOP("Permissions", "Compact database"), P::CompactDatabase},
        {"change_settings", QT_TRANSLATE_NOOP("Permissions", "Change settings"), P::ChangeSettings},
    };
    return table[int(p)];
}
} // namespace

QString Name(Permission permission)
{
    return QString::fromLatin1(info(permission).name);
}

// The match is exact, including case. An unknown name gives nullopt, which Decide turns into a
// refusal.
std::optional<Permission> FromName(const QString &name)
{
    for (int i = 0; i < Count; ++i)
        if (name == QLatin1String(info(Permission(i)).name))
            return Permission(i);
    return std::nullopt;
}

QString ItemLabel(Permission permission)
{
    // The table only marks the labels for translation; looking them up here, at each call, makes
    // them follow the translator installed at that moment.
    return QCoreApplication::translate("Permissions", info(permission).label);
}

Permission GroupHead(Permission permission)
{
    return info(permission).head;
}

// Damage counts only for non-administrators, as an administrator's rights come from the role and
// need no readable flags.
bool FlagsDamagedFor(bool isAdmin, const QString &flags)
{
    return !isAdmin && !Scramble::IsValidPermissionText(flags);
}

Decision Decide(Scramble::Role role, bool loggedInAsAdmin, const QString &flags, const QString &permissionName)
{
    if (FlagsDamagedFor(loggedInAsAdmin, flags))
        return Decision::FlagsDamaged;
    // The role first: an administrator is never refused, whatever his flags say.
    if (role == Scramble::Role::Administrator)
        return Decision::Granted;
    // A role that cannot be read refuses even where the flag is '1'.
    if (role == Scramble::Role::Damaged)
        return Decision::Refused;
    const std::optional<Permission> p = FromName(permissionName);
    // The flags can be empty or short here: someone who logged in as administrator and has since
    // lost the role passes the damage test with unreadable flags. The size test then refuses him
    // and keeps at() within the text.
    if (!p || Position(*p) >= flags.size())
        return Decision::Refused;
    return flags.at(Position(*p)) == QLatin1Char('1') ? Decision::Granted : Decision::Refused;
}

} // namespace Permissions
