// The "User Management" page and its dialogs on fixture databases, driven as a user would:
// the toolbar, Enter in the grid, the dialog's boxes and lists, "Set Password", OK and the
// messages, and what ends up in users_admin.

#include "LoggedInProgram.h"
#include "PermissionFlags.h"
#include "AdminDatabase.h"
#include "AdminWindows.h"
#include "UserListModel.h"
#include "core/Md5.h"
#include "core/Scramble.h"
#include "fixtures/TempDatabase.h"
#include "fixtures/TestEnvironment.h"
#include "uAddUser.h"
#include "uAdmin.h"
#include "uLogin.h"
#include "uSetPassword.h"
#include "uUsers.h"
#include "ui/MessageDialogs.h"
#include "ui/RecordGrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

namespace {
using P = Permissions::Permission;

// Compared whole with the text the dialog shows, so the wording and the \r\n break must match it
// character for character.
const QString LastAdminMessage = QStringLiteral(
    "You should create at last one user with administrative rights,\r\nplease select the \"This user has "
    "administrative access\" check box.");

// Searches the dialog's permission lists in order and returns the first item with exactly this
// caption, case included: "Create test banks" but "Print Test Banks". Callers use the result
// directly, so pass a caption that exists; an unknown one gives nullptr.
QListWidgetItem *itemNamed(TfrmAddUser *dialog, const QString &text)
{
    for (QListWidget *list : dialog->lstPermissions)
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->text() == text)
                return list->item(i);
    return nullptr;
}
} // namespace

// Each test runs between init() and cleanup(), so it starts from a fresh database holding one
// administrator, 'admin', and builds its own windows. The usual course is to add accounts, log in
// with openAs(), pick a row with select(), work the dialog and read the result back with stored().
// Accounts written after openAs() reach the grid only once the test calls page->PageShown().
class AdminUsersWindowsTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempDatabase> db;
    // Filled by openAs() and emptied in cleanup(). Being declared after db, it would also be
    // destroyed before it.
    std::unique_ptr<AdminWindows> w;

    // By default all 29 permission flags are set and the password is empty. The fixed first and
    // last names let such an account be saved from the dialog, which refuses an empty first name.
    int addAccount(const QString &login, bool admin, const QString &flags = QString(29, QLatin1Char('1')),
                   const QString &password = {})
    {
        return db->builder().addAccount(
            {login, password, admin, flags, 1, true, QStringLiteral("First"), QStringLiteral("Last")});
    }

    // Logs in under the given account, so whatever that account may do decides what the page and
    // its dialog allow. Add accounts before this call if the first listing has to show them.
    TfrmUsers *openAs(const QString &login)
    {
        return LogInAndOpen<TfrmUsers>(w, AdminSession::Page::UserManagement, login);
    }

    // Looks the row up by login name, so tests do not depend on the sort order. If the name is not
    // listed, the current row stays where it was.
    void select(TfrmUsers *page, const QString &login)
    {
        for (int row = 0; row < page->adsUsers->rowCount(); ++row)
            if (page->adsUsers->account(row).loginName == login)
                page->dbgUsers->setCurrentRow(row);
    }

    // Reads the table directly, so it shows what was really saved and not what the page displays.
    // A column name cannot be a bound parameter, so it is pasted into the SQL, which also lets
    // callers pass an expression such as count(*); the login is bound.
    QString stored(const QString &column, const QString &login)
    {
        return db->scalar(QStringLiteral("select %1 from users_admin where user_login_name=?").arg(column), {login})
            .toString();
    }

private Q_SLOTS:
    void init()
    {
        db = std::make_unique<TempDatabase>();
        // The first administrator gets names so that his own account passes the OK rules.
        db->builder().exec(QStringLiteral("update users_admin set user_first_page=1, user_first_name='Ada', "
                                          "user_last_name='Root' where user_login_name='admin'"));
        // Needs the folder of the database created above, and has to come before a test logs in.
        PointSettingsAt(db->folder());
    }
    void cleanup()
    {
        // The order matters: the windows go first because they work on the connection, then the
        // connection is closed, and only then does the database it was opened on go away. Qt Test
        // calls this even when a check has failed and the test returned early.
        w.reset();
        AdminDatabase::CloseDatabase();
        db.reset();
    }

    void pageListsEveryAccountWithItsRoles()
    {
        addAccount(QStringLiteral("kim"), false);
        db->builder().exec(QStringLiteral("update users_admin set user_active=0 where user_login_name='kim'"));
        TfrmUsers *page = openAs(QStringLiteral("admin"));
        QVERIFY(page);
        // The administrator from the fixture plus kim.
        QCOMPARE(page->adsUsers->rowCount(), 2);
        const QModelIndex admin = page->adsUsers->index(0, UserListModel::LoginNameColumn);
        const QModelIndex kim = page->adsUsers->index(1, UserListModel::LoginNameColumn);
        QVERIFY(admin.data(UserListModel::IsAdministratorRole).toBool());
        QVERIFY(!kim.data(UserListModel::IsActiveRole).toBool());
        QCOMPARE(page->dbgUsers->currentRow(), 0);
        // Gathers the texts of all labels at any depth below the page, because the legend is
        // checked by what it says and not by which widget says it.
        const QStringList legend = [&] {
            QStringList texts;
            for (QLabel *l : page->findChildren<QLabel *>())
                if (!l->text().isEmpty())
                    texts << l->text();
            return texts;
        }();
        QVERIFY(legend.contains(QStringLiteral("Administrator")));
        QVERIFY(legend.contains(QStringLiteral("Inactive user")));
    }

    void addUserWithPassword()
    {
        // Created before the page opens, so that a message raised at any point is recorded and the
        // isEmpty() check at the end covers the whole run.
        MessageDialogHook hook;
        TfrmUsers *page = openAs(QStringLiteral("admin"));
        page->tbtnAddUser->click();
        TfrmAddUser *d = page->frmAddUser;
        QVERIFY(d->isVisible());
        QCOMPARE(d->windowTitle(), QStringLiteral("Add User"));
        QVERIFY(d->chbAdministrator->isEnabled()); // an administrator may grant the role
        QVERIFY(d->chbEnabled->isChecked());
        QCOMPARE(d->cbFirstPage->currentText(), QStringLiteral("Test Admin"));
        QVERIFY(!d->btnSetPassword->isEnabled());
        // A new account starts with a preset selection of permissions, not with all or none:
        // creating tests is on, adding users is off.
        QCOMPARE(itemNamed(d, QStringLiteral("Create tests"))->checkState(), Qt::Checked);
        QCOMPARE(itemNamed(d, QStringLiteral("Add users"))->checkState(), Qt::Unchecked);

        d->edtUserName->setText(QStringLiteral("jdoe"));
        d->edtFirstName->setText(QStringLiteral("John"));
        d->edtLastName->setText(QStringLiteral("Doe"));
        // click() toggles the box and emits clicked() as a mouse would, so the dialog's own
        // handler is what enables the button.
        d->chbUsePassword->click();
        QVERIFY(d->btnSetPassword->isEnabled());
        d->btnSetPassword->click();
        TfrmSetPassword *p = d->frmSetPassword;
        QVERIFY(p->isVisible());
        QVERIFY(!p->edtCurrentPassword->isEnabled()); // a new account has none
        p->edtNewPassword->setText(QStringLiteral("s3cret"));
        p->edtRetypePassword->setText(QStringLiteral("s3cret"));
        p->btnOK->click();
        QVERIFY(!p->isVisible());
        // The password dialog only hands its result back to the user dialog; the row, password
        // included, is written by the OK of the user dialog.
        QCOMPARE(stored(QStringLiteral("count(*)"), QStringLiteral("jdoe")), QStringLiteral("0")); // not before OK
        d->btnOK->click();
        QVERIFY(hook.texts().isEmpty());
        QVERIFY(!d->isVisible());
        QCOMPARE(stored(QStringLiteral("user_password"), QStringLiteral("jdoe")), HashPassword(QStringLiteral("s3cret")));
        QCOMPARE(stored(QStringLiteral("user_use_password"), QStringLiteral("jdoe")), QStringLiteral("1"));
        // After saving, the grid stands on the new account and not on the row that was current
        // before.
        QCOMPARE(page->adsUsers->account(page->dbgUsers->currentRow()).loginName, QStringLiteral("jdoe"));
    }

    void validationKeepsTheDialogOpen_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("firstName");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        // Two blanks count as no name, so the input is trimmed before it is tested.
        QTest::newRow("empty name") << "  " << "John" << "Please enter the username." << "edtUserName";
        // Clashes with the fixture's 'admin', which shows that the check for a used name ignores
        // case.
        QTest::newRow("name in other case") << "ADMIN" << "John" << "This username already in use. Please enter another."
                                            << "edtUserName";
        QTest::newRow("no first name") << "jdoe" << " " << "Please enter the first name." << "edtFirstName";
    }
    void validationKeepsTheDialogOpen()
    {
        QFETCH(QString, login);
        QFETCH(QString, firstName);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        MessageDialogHook hook;
        TfrmUsers *page = openAs(QStringLiteral("admin"));
        page->tbtnAddUser->click();
        TfrmAddUser *d = page->frmAddUser;
        d->edtUserName->setText(login);
        d->edtFirstName->setText(firstName);
        d->edtLastName->setText(QStringLiteral("Doe"));
        // The message is answered while click() is still running, so the answer has to be queued
        // beforehand.
        hook.answer(DialogResult::OK);
        d->btnOK->click();
        // Comparing the whole list also proves that only one message appeared, so checking stops
        // at the first failure.
        QCOMPARE(hook.texts(), QStringList{message});
        QVERIFY(d->isVisible());
        QCOMPARE(d->edtFirstName->text(), firstName); // the input stays
        // QWidget::focusWidget() gives the child that last took focus inside the dialog, even if
        // the window is not active. With none it is null, and the empty name then fails the
        // comparison instead of crashing.
        QCOMPARE(d->focusWidget() ? d->focusWidget()->objectName() : QString(), focus);
        QCOMPARE(db->count(QStringLiteral("users_admin")), 1);
    }

    void ownAccountKeepsNameAndEnabledAndTheLastAdministrator()
    {
        MessageDialogHook hook;
        TfrmUsers *page = openAs(QStringLiteral("admin"));
        select(page, QStringLiteral("admin"));
        QTest::keyClick(page->dbgUsers, Qt::Key_Return); // Enter edits
        TfrmAddUser *d = page->frmAddUser;
        QVERIFY(d->isVisible());
        QCOMPARE(d->windowTitle(), QStringLiteral("Edit User"));
        QVERIFY(!d->edtUserName->isEnabled());
        QVERIFY(!d->chbEnabled->isEnabled());
        QVERIFY(d->chbAdministrator->isChecked());
        // While the administrator box is checked the single permissions have no say, so the lists
        // are locked; unchecking it below unlocks them.
        QVERIFY(!d->lstPermissions[0]->isEnabled());

        d->chbAdministrator->click(); // the only administrator takes his own role away
        QVERIFY(d->lstPermissions[0]->isEnabled());
        hook.answer(DialogResult::OK);
        d->btnOK->click();
        QCOMPARE(hook.texts(), QStringList{LastAdminMessage});
        QCOMPARE(d->focusWidget(), d->chbAdministrator);
        QVERIFY(d->isVisible());
        d->btnCancel->click();

        // With a second administrator either may give the role up.
        addAccount(QStringLiteral("eve"), true);
        // Recorded texts pile up, so without this the earlier refusal would fail the isEmpty()
        // check below.
        hook.clear();
        // The second administrator was inserted behind the page's back; this makes the page read
        // the accounts again.
        page->PageShown();
        select(page, QStringLiteral("admin"));
        page->tbtnEditUser->click();
        d->chbAdministrator->click();
        d->edtLastName->setText(QStringLiteral("Rooted"));
        d->btnOK->click();
        QVERIFY(hook.texts().isEmpty());
        QVERIFY(!d->isVisible());
        // The role is stored scrambled with the login name as key, so it can only be read back
        // with the same name.
        QCOMPARE(Scramble::UnscrambleRole(stored(QStringLiteral("admin_tier1"), QStringLiteral("admin")),
                                          QStringLiteral("admin")),
                 Scramble::Role::User);
        // His own account saved: both main windows greet him by the new name.
        QCOMPARE(w->frmAdmin->spnlUser->text(), QStringLiteral("User - Rooted Ada"));
        QCOMPARE(w->session.StatusText, QStringLiteral("User - Rooted Ada"));
    }

    void twentyEightFlagsFillWhatIsThere()
    {
        MessageDialogHook hook;
        TfrmUsers *page = openAs(QStringLiteral("admin"));
        // Written by an old copy after this one upgraded the accounts at login.
        const QString old28 = QString(28, QLatin1Char('1'));
        // Inserted after openAs() on purpose: an account present at login would already have been
        // brought up to 29 flags. The flags and the role are scrambled with 'old', which must
        // equal user_login_name or the dialog could not read them.
        db->builder().exec(QStringLiteral("insert into users_admin (user_active, user_login_name, user_first_page, "
                                          "user_use_password, user_permissions, admin_tier1, user_first_name, "
                                          "user_last_name) values (1, 'old', 1, 0, ?, ?, 'O', 'Ld')"),
                           {Scramble::ScrambleText(old28, QStringLiteral("old")),
                            Scramble::ScrambleRole(Scramble::Role::User, QStringLiteral("old"))});
        page->PageShown();
        select(page, QStringLiteral("old"));
        page->tbtnEditUser->click();
        TfrmAddUser *d = page->frmAddUser;
        QVERIFY(hook.texts().isEmpty());
        QVERIFY(d->isVisible());
        // The 28 stored flags are all '1', so every permission they cover shows as checked, and
        // only the missing 29th falls back to unchecked.
        QCOMPARE(itemNamed(d, QStringLiteral("View test banks"))->checkState(), Qt::Checked);
        QCOMPARE(itemNamed(d, QStringLiteral("Compact database"))->checkState(), Qt::Checked);
        QCOMPARE(itemNamed(d, QStringLiteral("Change settings"))->checkState(), Qt::Unchecked); // the 29th
        d->btnOK->click();
        QVERIFY(!d->isVisible());
        // Saving writes the full set, so 28 flags read become 29 stored even though nothing was
        // changed in the dialog.
        QCOMPARE(Scramble::UnscrambleText(stored(QStringLiteral("user_permissions"), QStringLiteral("old")),
                                          QStringLiteral("old"))
                     .size(),
                 29);
    }

    void anotherAccountsPasswordNeedsItsCurrentPassword()
    {
        addAccount(QStringLiteral("kim"), false, QString(29, QLatin1Char('1')), QStringLiteral("old"));
        // Turns password use on for kim, which is what makes "Set Password" available as soon as
        // the dialog opens.
        db->builder().exec(QStringLiteral("update users_admin set user_use_password=1 where user_login_name='kim'"));
        MessageDialogHook hook;
        TfrmUsers *page = openAs(QStringLiteral("admin"));
        select(page, QStringLiteral("kim"));
        page->tbtnEditUser->click();
        TfrmAddUser *d = page->frmAddUser;
        QVERIFY(d->btnSetPassword->isEnabled());
        d->btnSetPassword->click();
        TfrmSetPassword *p = d->frmSetPassword;
        QVERIFY(p->edtCurrentPassword->isEnabled());
        p->edtCurrentPassword->setText(QStringLiteral("wrong"));
        p->edtNewPassword->setText(QStringLiteral("new"));
        p->edtRetypePassword->setText(QStringLiteral("new"));
        hook.answer(DialogResult::OK);
        p->btnOK->click();
        QCOMPARE(hook.texts(), QStringList{QStringLiteral("The current password is wrong.")});
        QVERIFY(p->isVisible());
        // A wrong current password also clears the new one, which is why all the boxes are filled
        // in again below.
        QVERIFY(p->edtNewPassword->text().isEmpty());
        QCOMPARE(p->focusWidget(), p->edtCurrentPassword);

        p->edtCurrentPassword->setText(QStringLiteral("old"));
        p->edtNewPassword->setText(QStringLiteral("new"));
        p->edtRetypePassword->setText(QStringLiteral("new"));
        p->btnOK->click();
        QVERIFY(!p->isVisible());
        // The accepted change is still only held by the user dialog: the table keeps the hash of
        // "old" until that dialog's OK.
        QCOMPARE(stored(QStringLiteral("user_password"), QStringLiteral("kim")), HashPassword(QStringLiteral("old")));
        d->btnOK->click();
        QCOMPARE(stored(QStringLiteral("user_password"), QStringLiteral("kim")), HashPassword(QStringLiteral("new")));
    }

    void nonAdministratorsSeeLess()
    {
        // Viewing and editing are enough to open the page and another account's dialog; leaving
        // out the permission to add is what the last part of this test relies on.
        addAccount(QStringLiteral("kim"), false, flagsWith({P::ViewUsers, P::EditUsers}));
        // Three characters, so neither the current 29 flags nor the older 28 that are still
        // accepted.
        addAccount(QStringLiteral("bob"), false, QStringLiteral("10x"));
        MessageDialogHook hook;
        TfrmUsers *page = openAs(QStringLiteral("kim"));
        QVERIFY(page);
        // Another account: no role box, no password controls.
        select(page, QStringLiteral("admin"));
        page->tbtnEditUser->click();
        TfrmAddUser *d = page->frmAddUser;
        QVERIFY(d->isVisible());
        QVERIFY(!d->chbAdministrator->isEnabled());
        QVERIFY(!d->chbUsePassword->isEnabled());
        QVERIFY(!d->btnSetPassword->isEnabled());
        // Closes the dialog, so that the isVisible() checks below prove it was not opened again.
        d->btnCancel->click();
        // Damaged flags of another length: refused without a dialog.
        select(page, QStringLiteral("bob"));
        hook.answer(DialogResult::OK);
        page->tbtnEditUser->click();
        QCOMPARE(hook.texts(), QStringList{QStringLiteral("Permissions for this user are damaged. Contact your administrator.")});
        QVERIFY(!d->isVisible());
        // Adding needs "Add users".
        hook.clear();
        hook.answer(DialogResult::OK);
        page->tbtnAddUser->click();
        QCOMPARE(hook.texts(), QStringList{QStringLiteral("You have not enough rights.")});
        QVERIFY(!d->isVisible());
    }

    void dependentItemsAndTheAdministratorBox()
    {
        TfrmUsers *page = openAs(QStringLiteral("admin"));
        page->tbtnAddUser->click();
        TfrmAddUser *d = page->frmAddUser;
        QListWidgetItem *view = itemNamed(d, QStringLiteral("View test banks"));
        QListWidgetItem *create = itemNamed(d, QStringLiteral("Create test banks"));
        QListWidgetItem *print = itemNamed(d, QStringLiteral("Print Test Banks"));
        // Changing the item's state is enough for the dialog to react: "Create test banks" depends
        // on viewing and is disabled, while printing does not and stays available.
        view->setCheckState(Qt::Unchecked);
        QVERIFY(!(create->flags() & Qt::ItemIsEnabled));
        QCOMPARE(create->checkState(), Qt::Checked); // the mark stays on screen
        QVERIFY(print->flags() & Qt::ItemIsEnabled);
        d->chbAdministrator->click();
        QVERIFY(!d->lstPermissions[0]->isEnabled());
        // Checking the administrator box sets the mark just removed from "View test banks", so the
        // lists show that an administrator has the permission.
        QCOMPARE(view->checkState(), Qt::Checked);
        QCOMPARE(print->checkState(), Qt::Checked);
        d->chbAdministrator->click();
        QVERIFY(d->lstPermissions[1]->isEnabled());
        QCOMPARE(print->checkState(), Qt::Checked); // unchecking leaves the items
        d->btnCancel->click();
    }

    void removeUser()
    {
        addAccount(QStringLiteral("kim"), false);
        MessageDialogHook hook;
        TfrmUsers *page = openAs(QStringLiteral("admin"));
        select(page, QStringLiteral("admin"));
        hook.answer(DialogResult::OK);
        page->tbtnRemoveUser->click();
        QCOMPARE(hook.texts(), QStringList{QStringLiteral("You cannot delete current user.")});

        select(page, QStringLiteral("kim"));
        hook.clear();
        // Cancelling the question must leave both accounts in the table.
        hook.answer(DialogResult::Cancel);
        page->tbtnRemoveUser->click();
        QCOMPARE(hook.texts(), QStringList{QStringLiteral("Remove this user?")});
        QCOMPARE(db->count(QStringLiteral("users_admin")), 2);

        hook.clear();
        hook.answer(DialogResult::OK);
        page->tbtnRemoveUser->click();
        QCOMPARE(db->count(QStringLiteral("users_admin")), 1);
        QCOMPARE(page->adsUsers->rowCount(), 1);

        // Gone meanwhile: said, not counted as done.
        addAccount(QStringLiteral("ann"), false);
        page->PageShown();
        select(page, QStringLiteral("ann"));
        // The row disappears while the page still lists it, as if another program had removed the
        // account.
        db->builder().exec(QStringLiteral("delete from users_admin where user_login_name='ann'"));
        hook.clear();
        hook.answer(DialogResult::OK);
        page->tbtnRemoveUser->click();
        // "Remove this user?" is not in the list, so the missing account is noticed before the
        // question is asked.
        QCOMPARE(hook.texts(), QStringList{QStringLiteral("Could not connect to the database.")});
        // Although the removal failed, the list is read again and ann's stale row is gone.
        QCOMPARE(page->adsUsers->rowCount(), 1);
    }
};

// The Q_OBJECT class is defined in this .cpp, so its moc output has to be included here, after the
// class.
QUORINTH_TEST_MAIN(AdminUsersWindowsTest)
#include "test_admin_users_windows.moc"
