/*
 * Holds who is logged in and decides what that account may open or do. CheckLogin must accept
 * first: it stores the login name by which ChooseFirstPage and HasPermission read the row again
 * for each decision, so changes made meanwhile take effect. The administrator state, however, is
 * kept from the login and used beside the role read afresh: the first settles whether damaged
 * flags matter, the second whether the role alone grants a right. Logout clears the stored
 * identity.
 */
#include "AdminSession.h"

#include "core/Md5.h"

#include <QCoreApplication>

namespace {
using P = Permissions::Permission;
constexpr AdminSession::Page ViewOrder[] = {AdminSession::Page::Students, AdminSession::Page::TestGroups,
                                            AdminSession::Page::UserManagement, AdminSession::Page::TestResults};
} // namespace

// The key is the name as stored in the row, not as typed, since a difference in case would give
// another key.
QString AdminSession::UnscrambledFlags(const AccountQueries::Account &account)
{
    return Scramble::UnscrambleText(account.scrambledFlags, account.loginName);
}

Scramble::Role AdminSession::RoleOf(const AccountQueries::Account &account)
{
    return Scramble::UnscrambleRole(account.scrambledRole, account.loginName);
}

AdminSession::LoginResult AdminSession::CheckLogin(const QSqlDatabase &db, const QString &userName,
                                                   const QString &password, QString *error)
{
    std::optional<AccountQueries::Account> account;
    if (!AccountQueries::FindActive(db, userName, &account, error))
        return LoginResult::DatabaseError;
    // An unknown name, a disabled account and a wrong password give the same result, and the
    // session fields keep their values.
    if (!account || HashPassword(password) != account->passwordHash)
        return LoginResult::Rejected;
    CurrentLoginName = account->loginName;
    CurrentUserIsAdmin = RoleOf(*account) == Scramble::Role::Administrator;
    StatusText = StatusTextFor(account->lastName, account->firstName);
    return LoginResult::Accepted;
}

QString AdminSession::StatusTextFor(const QString &lastName, const QString &firstName)
{
    return QCoreApplication::translate("AdminSession", "User - ") + lastName + QLatin1Char(' ') + firstName;
}

// The switch has no default label, so a compiler can warn when a new page lacks a case. None also
// ends at the results permission.
Permissions::Permission AdminSession::PagePermission(Page page)
{
    switch (page) {
    case Page::Students: return P::ViewStudentGroups;
    case Page::TestGroups: return P::ViewTestGroups;
    case Page::UserManagement: return P::ViewUsers;
    case Page::TestResults:
    case Page::ExamMonitor: // the attempts of today, as the results page shows them later
    case Page::None: break;
    }
    return P::ViewTestResults;
}

AdminSession::FirstPage AdminSession::ChooseFirstPage(const QSqlDatabase &db, bool afterLogin, QString *error) const
{
    FirstPage result;
    std::optional<AccountQueries::Account> account;
    if (!AccountQueries::FindActive(db, CurrentLoginName, &account, error)) {
        result.window = FirstPage::Window::DatabaseError;
        return result;
    }
    // Another copy may have disabled or deleted it after the password was checked.
    if (!account) {
        result.window = FirstPage::Window::AccountGone;
        return result;
    }
    const QString flags = UnscrambledFlags(*account);
    if (Permissions::FlagsDamagedFor(CurrentUserIsAdmin, flags)) {
        result.window = FirstPage::Window::Damaged;
        return result;
    }
    for (Page page : ViewOrder) {
        const int at = Permissions::Position(PagePermission(page));
        // The size test matters for administrators: their damaged flags pass the check above as an
        // empty text, and at() must not go beyond it. The page then stays None.
        if (at < flags.size() && flags.at(at) == QLatin1Char('1')) {
            result.page = page;
            break;
        }
    }
    // After a login, a stored 0 gives the editor even if a page was found. A stored 5 gives the
    // administration window if the loop found a page, otherwise the editor.
    const int firstPage = account->firstPage;
    if (!afterLogin || firstPage == 1)
        result.window = FirstPage::Window::Admin;
    else if (firstPage == 0)
        result.window = FirstPage::Window::Editor;
    else
        result.window = result.page != Page::None ? FirstPage::Window::Admin : FirstPage::Window::Editor;
    return result;
}

AdminSession::Check AdminSession::HasPermission(const QSqlDatabase &db, const QString &permissionName,
                                                QString *error) const
{
    std::optional<AccountQueries::Account> account;
    if (!AccountQueries::FindActive(db, CurrentLoginName, &account, error))
        return Check::DatabaseError;
    if (!account)
        return Check::AccountGone;
    switch (Permissions::Decide(RoleOf(*account), CurrentUserIsAdmin, UnscrambledFlags(*account), permissionName)) {
    case Permissions::Decision::Granted: return Check::Granted;
    case Permissions::Decision::FlagsDamaged: return Check::FlagsDamaged;
    case Permissions::Decision::Refused: break;
    }
    return Check::Refused;
}

// Stops at the first answer other than Refused, so a database error or a missing account ends the
// search just as a grant does. An empty list is refused. Each permission tried reads the account
// again.
AdminSession::Check AdminSession::HasAnyPermission(const QSqlDatabase &db,
                                                   const QList<Permissions::Permission> &permissions,
                                                   QString *error) const
{
    for (P p : permissions) {
        const Check c = HasPermission(db, Permissions::Name(p), error);
        if (c != Check::Refused)
            return c;
    }
    return Check::Refused;
}

void AdminSession::Logout()
{
    CurrentLoginName.clear();
    CurrentUserIsAdmin = false;
    StatusText.clear();
}
