#pragma once
// Who is logged in to the administrator program, and what the login, the first page and
// each gated command decide. No windows: the windows turn the outcomes into messages.

#include "AccountQueries.h"
#include "Permissions.h"

#include <QSqlDatabase>
#include <QString>

class AdminSession
{
public:
    QString CurrentLoginName; // exactly as stored in the account's row
    bool CurrentUserIsAdmin = false;
    QString StatusText; // StatusTextFor the logged-in account
    static QString StatusTextFor(const QString &lastName, const QString &firstName);

    static constexpr int LoginAttempts = 3;
    int LoginAttemptsLeft = LoginAttempts;

    enum class LoginResult { Accepted, Rejected, DatabaseError };
    // Active account with that name (case ignored, also for non-ASCII letters) whose stored
    // hash equals the typed password's hash exactly. On acceptance the session holds the
    // account.
    LoginResult CheckLogin(const QSqlDatabase &db, const QString &userName, const QString &password,
                           QString *error = nullptr);

    // The pages of the administration window, in the order the first viewable one is looked
    // for (the exam monitor is never the first: it shows what the results page's viewers see).
    enum class Page { None = 0, Students = 1, TestGroups = 2, UserManagement = 3, TestResults = 4, ExamMonitor = 5 };
    static Permissions::Permission PagePermission(Page page);

    struct FirstPage {
        enum class Window { Editor, Admin, Damaged, AccountGone, DatabaseError } window = Window::Admin;
        Page page = Page::None; // the first page the account may view (Admin only)
    };
    // After a login (`afterLogin`), the window the account chose (user_first_page 0: the
    // editor, 1: the administration window). Any other stored value opens the administration
    // window when the account may view one of its pages, else the editor, so the login never
    // hides with no main window. Not after a login: the administration window. AccountGone
    // when the account was deleted or disabled since its password was checked.
    FirstPage ChooseFirstPage(const QSqlDatabase &db, bool afterLogin, QString *error = nullptr) const;

    enum class Check { Granted, Refused, AccountGone, FlagsDamaged, DatabaseError };
    // Reads the account afresh and decides. A failed read is a DatabaseError, never a
    // missing account.
    Check HasPermission(const QSqlDatabase &db, const QString &permissionName, QString *error = nullptr) const;
    Check HasAnyPermission(const QSqlDatabase &db, const QList<Permissions::Permission> &permissions,
                           QString *error = nullptr) const;

    void Logout();

    // The account's flags as the check sees them ("" when the stored text is damaged).
    static QString UnscrambledFlags(const AccountQueries::Account &account);
    static Scramble::Role RoleOf(const AccountQueries::Account &account);
};
