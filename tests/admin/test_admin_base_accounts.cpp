// Login, the first page, the permission check of every command, and the 28 -> 29 flag
// upgrade, on fixture databases without windows.

#include "PermissionFlags.h"
#include "AdminDatabase.h"
#include "AdminSession.h"
#include "core/Database.h"
#include "core/Scramble.h"
#include "fixtures/TempDatabase.h"
#include "fixtures/TestEnvironment.h"

namespace {
using P = Permissions::Permission;
using Check = AdminSession::Check;
using Window = AdminSession::FirstPage::Window;
using Page = AdminSession::Page;
} // namespace

// Each test function, and each data row, gets its own database: QtTest calls init() before it and
// cleanup() after it, so an account added or a table renamed in one row is not seen by the next.
// The tests log in as "admin" with an empty password without adding that account, so the fixture
// must supply it.
class AdminAccountsTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempDatabase> db;

    // A refused login gives a warning and still returns the session, because QVERIFY and QCOMPARE
    // return without a value and do not compile in a function that returns one. A test that
    // depends on the login has to notice the failure through its own checks.
    AdminSession loggedIn(const QString &login, const QString &password = {})
    {
        AdminSession s;
        const auto result = s.CheckLogin(db->db(), login, password);
        if (result != AdminSession::LoginResult::Accepted)
            qWarning("login of %s not accepted", qPrintable(login));
        return s;
    }

private Q_SLOTS:
    void init() { db = std::make_unique<TempDatabase>(); }
    // Releasing here means the old fixture is gone before the next init(). The assignment there
    // builds the new one first, so without this two would exist for a moment.
    void cleanup() { db.reset(); }

    void checkLogin_data()
    {
        QTest::addColumn<QString>("typedName");
        QTest::addColumn<QString>("typedPassword");
        QTest::addColumn<bool>("accepted");
        // Compared on refused rows too, where "" states that a refused login leaves no name in the
        // session.
        QTest::addColumn<QString>("loginName"); // as stored, when accepted
        QTest::newRow("admin, empty password") << "admin" << "" << true << "admin";
        QTest::newRow("name in capitals") << "ADMIN" << "" << true << "admin";
        QTest::newRow("non-ASCII name, other case") << QStringLiteral("ÄRZTE") << "s3cret" << true << QStringLiteral("Ärzte");
        // The stored password is "s3cret": the tolerance for case in names does not extend to
        // passwords.
        QTest::newRow("password is exact") << QStringLiteral("ärzte") << "S3CRET" << false << "";
        QTest::newRow("wrong password") << "admin" << "x" << false << "";
        // The empty password is the right one for this account, so the refusal comes from its
        // being inactive.
        QTest::newRow("disabled account") << "gone" << "" << false << "";
        QTest::newRow("unknown name") << "nobody" << "" << false << "";
        // The quotes must reach the query as part of the value. Read as SQL they would add a
        // condition that holds.
        QTest::newRow("quotes in the name are a name") << "admin' or '1'='1" << "" << false << "";
    }
    void checkLogin()
    {
        QFETCH(QString, typedName);
        QFETCH(QString, typedPassword);
        QFETCH(bool, accepted);
        QFETCH(QString, loginName);
        // The fields are the login name, password, administrator or not, flags, first page, active
        // or not, and two parts of the person's name.
        db->builder().addAccount({QStringLiteral("Ärzte"), QStringLiteral("s3cret"), false, flagsWith({P::ViewUsers}), 1,
                                  true, QStringLiteral("Eva"), QStringLiteral("Arzt")});
        db->builder().addAccount({QStringLiteral("gone"), {}, true, flagsWith({}), 1, false});
        AdminSession s;
        const auto result = s.CheckLogin(db->db(), typedName, typedPassword);
        // Compared as a bool, so the rows do not tell one kind of refusal from another.
        QCOMPARE(result == AdminSession::LoginResult::Accepted, accepted);
        QCOMPARE(s.CurrentLoginName, loginName);
        if (loginName == QLatin1String("admin"))
            QVERIFY(s.CurrentUserIsAdmin);
        if (loginName == QStringLiteral("Ärzte")) {
            QVERIFY(!s.CurrentUserIsAdmin);
            // The name parts were given as "Eva", "Arzt" and appear in the opposite order after
            // the role.
            QCOMPARE(s.StatusText, QStringLiteral("User - Arzt Eva"));
        }
    }

    // A query that cannot run must be told apart from one that finds no row; otherwise a database
    // fault would look like AccountGone or a wrong password. The login has to come before the
    // rename, since it needs the table.
    void aFailedQueryIsNotAMissingAccount()
    {
        AdminSession s = loggedIn(QStringLiteral("admin"));
        db->builder().exec(QStringLiteral("ALTER TABLE users_admin RENAME TO users_gone"));
        QString error;
        QCOMPARE(s.HasPermission(db->db(), QStringLiteral("view_users"), &error), Check::DatabaseError);
        // The caller gets the engine's own text, which names the table it could not find.
        QVERIFY(error.contains(QLatin1String("users_admin")));
        AdminSession other;
        QCOMPARE(other.CheckLogin(db->db(), QStringLiteral("admin"), {}, &error), AdminSession::LoginResult::DatabaseError);
    }

    void hasPermission_data()
    {
        QTest::addColumn<bool>("admin");
        QTest::addColumn<QString>("storedFlags");
        QTest::addColumn<QString>("storedRole"); // "" = the right marker for `admin`; "other" = written under another name
        QTest::addColumn<QString>("asked");
        QTest::addColumn<int>("expected");
        // Grants two of the user permissions, so the same string serves a granted row
        // ("create_users") and a refused one ("delete_users").
        const QString onlyUsers = flagsWith({P::ViewUsers, P::CreateUsers});
        QTest::newRow("user, granted") << false << onlyUsers << "" << "create_users" << int(Check::Granted);
        QTest::newRow("user, refused") << false << onlyUsers << "" << "delete_users" << int(Check::Refused);
        // A command name that no permission carries is refused, not reported as an error.
        QTest::newRow("user, unknown name refused") << false << onlyUsers << "" << "launch_rockets" << int(Check::Refused);
        QTest::newRow("admin, every command") << true << flagsWith({}) << "" << "delete_users" << int(Check::Granted);
        // The flags of an administrator do not decide anything: "01x" would count as damaged for a
        // user.
        QTest::newRow("admin with damaged flags works on") << true << "01x" << "" << "compact_database" << int(Check::Granted);
        // The flags are all 1, so a lookup without a length check would grant this. A user's flags
        // must have 29 characters.
        QTest::newRow("user with 28 flags is damaged") << false << QString(28, QLatin1Char('1')) << "" << "view_users"
                                                       << int(Check::FlagsDamaged);
        // The length is right at 29, but the last character is neither 0 nor 1. One such character
        // spoils the whole string, although "view_users" is granted in the rest.
        QTest::newRow("user with a stray character is damaged") << false << onlyUsers.left(28) + QLatin1Char('2') << ""
                                                                << "view_users" << int(Check::FlagsDamaged);
        // With 29 good flags a plain user would be granted this, so an unreadable role must not
        // fall back to being a user.
        QTest::newRow("damaged role: every command refused") << false << QString(29, QLatin1Char('1')) << "other"
                                                             << "view_users" << int(Check::Refused);
    }
    void hasPermission()
    {
        QFETCH(bool, admin);
        QFETCH(QString, storedFlags);
        QFETCH(QString, storedRole);
        QFETCH(QString, asked);
        QFETCH(int, expected);
        db->builder().addAccount({QStringLiteral("kim"), {}, admin, storedFlags, 1});
        // The login comes before the role marker is replaced, so it is HasPermission that meets
        // the damaged marker, reading it from the row and not from the session.
        AdminSession s = loggedIn(QStringLiteral("kim"));
        // The marker is made with a login name. One that says Administrator but was made for
        // "someone" does not hold in the row of "kim".
        if (storedRole == QLatin1String("other"))
            db->builder().exec(QStringLiteral("UPDATE users_admin SET admin_tier1=? WHERE user_login_name='kim'"),
                               {Scramble::ScrambleRole(Scramble::Role::Administrator, QStringLiteral("someone"))});
        QCOMPARE(int(s.HasPermission(db->db(), asked)), expected);
    }

    // One session object is used throughout, without a second login. The results can only change
    // if HasPermission reads the account's row again at each call.
    void changesByAnotherAdministratorTakeEffectAtTheNextCommand()
    {
        db->builder().addAccount({QStringLiteral("kim"), {}, false, flagsWith({P::ViewUsers}), 1});
        AdminSession s = loggedIn(QStringLiteral("kim"));
        QCOMPARE(s.HasPermission(db->db(), QStringLiteral("create_users")), Check::Refused);
        // The stored flags are scrambled with the login name, so the same name has to be used here
        // for them to read back as flags.
        db->builder().exec(QStringLiteral("UPDATE users_admin SET user_permissions=? WHERE user_login_name='kim'"),
                           {Scramble::ScrambleText(flagsWith({P::ViewUsers, P::CreateUsers}), QStringLiteral("kim"))});
        QCOMPARE(s.HasPermission(db->db(), QStringLiteral("create_users")), Check::Granted);
        db->builder().exec(QStringLiteral("UPDATE users_admin SET user_active=0 WHERE user_login_name='kim'"));
        // The flags still grant the command at this point. The inactive account is noticed first
        // and gets its own result, not Refused.
        QCOMPARE(s.HasPermission(db->db(), QStringLiteral("create_users")), Check::AccountGone);
    }

    void firstPage_data()
    {
        // 0 stands for the editor and 1 for the administrator window; 7 is neither, and the flags
        // then decide.
        QTest::addColumn<int>("storedFirstPage");
        QTest::addColumn<QString>("flags");
        QTest::addColumn<bool>("afterLogin");
        QTest::addColumn<int>("window");
        QTest::addColumn<int>("page");
        // Two pages are viewable here, and the rows expect TestGroups, so it comes before the
        // results page in the order of choice.
        const QString groupsAndResults = flagsWith({P::ViewTestGroups, P::ViewTestResults});
        QTest::newRow("editor chosen") << 0 << groupsAndResults << true << int(Window::Editor) << int(Page::TestGroups);
        QTest::newRow("admin chosen, first viewable page") << 1 << groupsAndResults << true << int(Window::Admin)
                                                           << int(Page::TestGroups);
        // Viewing test banks opens no page of this window. The stored choice is still followed,
        // with Page::None.
        QTest::newRow("admin chosen, no page viewable") << 1 << flagsWith({P::ViewTestBanks}) << true << int(Window::Admin)
                                                        << int(Page::None);
        // The stored 0 would mean the editor after a login, but with afterLogin false the stored
        // choice is not used.
        QTest::newRow("from the editor: always admin") << 0 << groupsAndResults << false << int(Window::Admin)
                                                       << int(Page::TestGroups);
        QTest::newRow("stored 7, a page viewable: admin") << 7 << flagsWith({P::ViewUsers}) << true << int(Window::Admin)
                                                          << int(Page::UserManagement);
        // Differs from the row before in the flags alone: without a viewable page the fallback is
        // the editor.
        QTest::newRow("stored 7, no page viewable: editor") << 7 << flagsWith({P::ViewTestBanks}) << true
                                                            << int(Window::Editor) << int(Page::None);
        QTest::newRow("damaged flags of a user") << 1 << QStringLiteral("1") << true << int(Window::Damaged) << int(Page::None);
    }
    void firstPage()
    {
        QFETCH(int, storedFirstPage);
        QFETCH(QString, flags);
        QFETCH(bool, afterLogin);
        QFETCH(int, window);
        QFETCH(int, page);
        db->builder().addAccount({QStringLiteral("kim"), {}, false, flags, storedFirstPage});
        // The account is stored as "kim". The page is chosen from the session alone, so what was
        // typed at the login must not matter by now.
        const AdminSession s = loggedIn(QStringLiteral("KIM"));
        const AdminSession::FirstPage first = s.ChooseFirstPage(db->db(), afterLogin);
        QCOMPARE(int(first.window), window);
        QCOMPARE(int(first.page), page);
    }

    // Deleted or disabled by another copy after the password was checked: no window is chosen.
    void firstPageOfAnAccountGoneSinceTheLogin_data()
    {
        // Being an administrator excuses an account from the flag checks, but not from having to
        // exist and be active.
        QTest::addColumn<bool>("admin");
        QTest::addColumn<QString>("change");
        const QString disable = QStringLiteral("UPDATE users_admin SET user_active=0 WHERE user_login_name='kim'");
        const QString remove = QStringLiteral("DELETE FROM users_admin WHERE user_login_name='kim'");
        QTest::newRow("user disabled") << false << disable;
        QTest::newRow("user deleted") << false << remove;
        QTest::newRow("administrator disabled") << true << disable;
        QTest::newRow("administrator deleted") << true << remove;
    }
    void firstPageOfAnAccountGoneSinceTheLogin()
    {
        QFETCH(bool, admin);
        QFETCH(QString, change);
        db->builder().addAccount({QStringLiteral("kim"), {}, admin, flagsWith({P::ViewUsers}), 0});
        const AdminSession s = loggedIn(QStringLiteral("kim"));
        // loggedIn() only warns on failure, and a session that never logged in could give
        // AccountGone for the wrong reason.
        QCOMPARE(s.CurrentLoginName, QStringLiteral("kim"));
        db->builder().exec(change);
        // Both ways in are checked: straight after the login, and from the editor.
        for (bool afterLogin : {true, false})
            QCOMPARE(int(s.ChooseFirstPage(db->db(), afterLogin).window), int(Window::AccountGone));
    }

    void upgradeTouchesOnlyTwentyEightFlagRows()
    {
        ContentBuilder &b = db->builder();
        const QString flags28 = QStringLiteral("1010101010101010101010101010");
        b.addAccount({QStringLiteral("old"), {}, false, flags28, 1});
        b.addAccount({QStringLiteral("new"), {}, false, flagsWith({P::ViewUsers}), 1});
        // Three flags are neither the old length nor the new one, so the upgrade has no rule for
        // them and must leave the row alone.
        b.addAccount({QStringLiteral("odd"), {}, false, QStringLiteral("101"), 1});
        // Returns the text as it is stored, still scrambled, so the comparisons below show that
        // the untouched rows hold the same characters as before.
        auto stored = [&](const char *login) {
            return b.scalar(QStringLiteral("SELECT user_permissions FROM users_admin WHERE user_login_name=?"),
                            {QString::fromLatin1(login)})
                .toString();
        };
        const QString newBefore = stored("new"), oddBefore = stored("odd");
        // -1 cannot be a count, so the check below fails if the upgrade does not set it.
        int upgraded = -1;
        QString error;
        QVERIFY2(AdminDatabase::UpgradePermissionFlags(db->db(), &upgraded, &error), qPrintable(error));
        QCOMPARE(upgraded, 1);
        // The new flag goes in at index 7: "1010101", then "1", then the remaining 21 flags
        // beginning with "0", which makes 29. The later flags each move up by one.
        QCOMPARE(Scramble::UnscrambleText(stored("old"), QStringLiteral("old")),
                 flags28.left(7) + QLatin1Char('1') + flags28.mid(7));
        QCOMPARE(stored("new"), newBefore);
        QCOMPARE(stored("odd"), oddBefore);
        // A second opening finds nothing left to do.
        QVERIFY(AdminDatabase::UpgradePermissionFlags(db->db(), &upgraded, &error));
        // The variable still held 1 from the first call, so the second has to write the 0 itself.
        QCOMPARE(upgraded, 0);
    }

    void openDatabaseUpgradesAndNamesTheOpenFile()
    {
        db->builder().addAccount({QStringLiteral("old"), {}, false, QString(28, QLatin1Char('0')), 1});
        QString error;
        // Takes the folder; the file found in it is what OpenFile() then reports.
        QVERIFY2(AdminDatabase::OpenDatabase(db->folder(), &error), qPrintable(error));
        QCOMPARE(AdminDatabase::OpenFile(), db->filePath());
        QCOMPARE(AdminDatabase::SchemaVersion(), QStringLiteral("2.5"));
        // The 28 zeros stored above must read back as 29 flags, which shows that opening runs the
        // upgrade without a separate call.
        QCOMPARE(Scramble::UnscrambleText(db->scalar(QStringLiteral("SELECT user_permissions FROM users_admin WHERE "
                                                                    "user_login_name='old'"))
                                              .toString(),
                                          QStringLiteral("old"))
                     .size(),
                 29);
        // Closing has to clear both the path and the version, or a later reader would take the
        // closed database for an open one.
        AdminDatabase::CloseDatabase();
        QVERIFY(AdminDatabase::OpenFile().isEmpty());
        QCOMPARE(AdminDatabase::SchemaVersion(), QStringLiteral("Unknown"));
        // A folder without a database file must give an error, not a new empty database.
        QTemporaryDir empty;
        QVERIFY(!AdminDatabase::OpenDatabase(empty.path(), &error));
        QVERIFY(!error.isEmpty());
    }
};

QUORINTH_TEST_MAIN(AdminAccountsTest)
#include "test_admin_base_accounts.moc"
