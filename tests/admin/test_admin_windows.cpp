// The administrator program's shell on fixture databases: login, first page, the messages of
// the permission check, refused pages, switching user and modes, the shared layout, and the
// settings window.

#include "LoggedInProgram.h"
#include "PermissionFlags.h"
#include "AdminDatabase.h"
#include "AdminWindows.h"
#include "AdminSettings.h"
#include "ui/DatabaseChoiceDialog.h"
#include "Designations.h"
#include "fixtures/TempDatabase.h"
#include "fixtures/TestServer.h"
#include "fixtures/TestEnvironment.h"
#include "ExternalPrograms.h"
#include "uAdmin.h"
#include "uEditor.h"
#include "uLogin.h"
#include "uAdminSettings.h"
#include "uAdvancedFilter.h"
#include "uStudents.h"
#include "uTestGroups.h"
#include "uTestResults.h"
#include "uUsers.h"
#include "ResultsListModels.h"
#include "StudentRecords.h"
#include "TestGroupListModel.h"
#include "UserListModel.h"
#include "core/Database.h"
#include "ui/FolderChooser.h"
#include "ui/MessageDialogs.h"
#include "ui/OptionalDateEdit.h"

#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabWidget>

namespace {
using P = Permissions::Permission;

// Fills both fields and clicks OK within the call, so the outcome can be checked on the next line.
// A message that the login brings up is shown during that click, which is why callers queue its
// answer with hook.answer() beforehand. The default password is empty and overwrites what a former
// attempt left in the field.
void typeLogin(AdminWindows &w, const QString &user, const QString &password = {})
{
    w.frmLogin->edtUser->setText(user);
    w.frmLogin->edtPassword->setText(password);
    w.frmLogin->btnOK->click();
}

// An administrator opens the test editor and changes its panes: wider, the status bar hidden.
void openEditorAndSetItsPanes(AdminWindows &w)
{
    w.Start();
    typeLogin(w, QStringLiteral("admin"));
    w.frmAdmin->mnuTestEditor->trigger();
    w.frmEditor->resize(900, 600);
    // The window is enlarged first so that the splitter has room to give the left pane the 230
    // that later tests compare with sizes().value(0).
    w.frmEditor->splEditor->setSizes({230, 600});
    // The action toggles, so this hides the status bar on the assumption that it is shown. Called
    // twice on the same stored layout, the helper would show it again.
    w.frmEditor->mnuStatusBar->trigger();
}

// Attempts made here differ in the last name alone, so the "Adams" filter has one field to tell
// them apart. Two calls with the same name add two rows; nothing is merged.
int addAttempt(TempDatabase &db, const QString &lastName)
{
    ContentBuilder::Attempt a;
    // Today's date keeps the attempt inside both ranges the results page can start with: empty
    // dates on the first login, and today to today after a return to the login.
    a.date = QDate::currentDate();
    a.startTime = QTime(9, 0);
    a.finishTime = QTime(9, 30);
    a.lastName = lastName;
    a.firstName = QStringLiteral("Ann");
    a.testGroupName = QStringLiteral("Final");
    return db.builder().addAttempt(a);
}

// The cast is unchecked, so PageWidget must be the class that belongs to `which`. The page need
// not have been opened: PageWidget() hands back its widget anyway, whereas MadePage() gives null
// for a page not made yet.
template <class PageWidget>
PageWidget *page(AdminWindows &w, AdminSession::Page which)
{
    return static_cast<PageWidget *>(w.frmAdmin->PageWidget(which));
}

// Compared for equality with the recorded message, so the \r\n is part of what is checked.
const QString AccountGone = QStringLiteral("This username does not exist any more.\r\nContact your administrator.");
} // namespace

// Qt Test calls init() and cleanup() around each test function and each of its data rows, so a
// test starts on a database of its own. The windows are local variables of the tests and are
// therefore destroyed before cleanup() runs. Tests declare the hook ahead of the windows, so that
// it outlives them.
class AdminWindowsTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempDatabase> db;

private Q_SLOTS:
    void init()
    {
        db = std::make_unique<TempDatabase>();
        // First page 1 brings the account into the administration window after the login; with 0
        // it would start in the editor. The tests that log in as "admin" and then use frmAdmin's
        // menus depend on this.
        db->builder().exec(QStringLiteral("UPDATE users_admin SET user_first_page=1 WHERE user_login_name='admin'"));
        // Has to follow the creation of the database, whose folder it stores. Tests that need
        // another location, or none, call PointSettingsAt again before they make the windows.
        PointSettingsAt(db->folder());
    }
    void cleanup()
    {
        // The program's connection is reached through static functions and would outlive the
        // test's windows. It is closed before the fixture is released, and
        // theStartMakesOnlyTheLoginWindow relies on finding it closed. Qt Test calls cleanup()
        // after a failed test too.
        AdminDatabase::CloseDatabase();
        db.reset();
    }

    void adminInCapitalsOpensTheAdministrationWindow()
    {
        MessageDialogHook hook;
        AdminWindows w;
        w.Start();
        typeLogin(w, QStringLiteral("ADMIN"));
        QVERIFY(hook.requests().isEmpty());
        QVERIFY(w.frmAdmin->isVisible());
        QVERIFY(!w.frmLogin->isVisible());
        // The session holds the name as the account has it, not as it was typed: "ADMIN" goes in
        // and "admin" is kept.
        QCOMPARE(w.session.CurrentLoginName, QStringLiteral("admin"));
        QCOMPARE(w.frmAdmin->CurrentPage(), AdminSession::Page::Students);
        QCOMPARE(w.frmAdmin->lblTitle->text(), QStringLiteral("Students"));
        QCOMPARE(w.frmAdmin->spnlUser->text(), QStringLiteral("User -  ")); // no names in the initial account
    }

    void firstStartHintOnlyOnce()
    {
        {
            // The inner block ends the QSettings object, which writes the removal out before the
            // windows are made. Without the key, the next start counts as the first one.
            QSettings s(QStringLiteral("Corvane"), QStringLiteral("Quorinth"));
            s.remove(QStringLiteral("FirstStart"));
        }
        AdminWindows w;
        w.Start();
        QCOMPARE(w.frmLogin->edtUser->text(), QStringLiteral("admin"));
        QVERIFY(w.frmLogin->hintInformation && w.frmLogin->hintInformation->isVisible());
        // The label's text is markup, so the quotes are looked for as entities and not as plain
        // quote characters.
        QVERIFY(w.frmLogin->hintInformation->text().contains(QStringLiteral("The default user name is &quot;admin&quot;")));
        // Hiding and showing the same window is enough to use up the first start: the second time
        // the name is no longer filled in.
        w.frmLogin->hide();
        w.frmLogin->show();
        QCOMPARE(w.frmLogin->edtUser->text(), QString());
    }

    void threeWrongLoginsEndTheProgram()
    {
        MessageDialogHook hook;
        AdminWindows w;
        // The windows ask for the end with a signal and do not quit by themselves, so a test can
        // count the requests and go on. The spy is made before Start() so that no early request is
        // missed.
        QSignalSpy end(&w, &AdminWindows::programEndRequested);
        w.Start();
        for (int i = 0; i < 3; ++i) {
            hook.answer(DialogResult::OK);
            typeLogin(w, QStringLiteral("admin"), QStringLiteral("wrong"));
            // Checked after each try: i = 0 and i = 1 must leave the count at 0, and i = 2, the
            // third wrong login, must bring it to 1. A limit of two or four would fail here.
            QCOMPARE(end.size(), i == 2 ? 1 : 0);
        }
        QCOMPARE(hook.texts(), QStringList(3, QStringLiteral("Wrong user name or password.")));
        QCOMPARE(hook.requests()[0].kind, MessageKind::Warning);
    }

    void cancelEndsTheProgram()
    {
        AdminWindows w;
        QSignalSpy end(&w, &AdminWindows::programEndRequested);
        w.Start();
        // No login has been tried at this point, so the one request counted below comes from the
        // button and not from the limit on wrong logins.
        w.frmLogin->btnCancel->click();
        QCOMPARE(end.size(), 1);
    }

    void showingTheLoginAgainResetsTheCount()
    {
        MessageDialogHook hook;
        AdminWindows w;
        QSignalSpy end(&w, &AdminWindows::programEndRequested);
        w.Start();
        // Two failures stay one short of the limit of three. After a good login and a switch of
        // user a further failure follows, the third in total; if the count were not reset, `end`
        // would hold one request instead of none.
        for (int i = 0; i < 2; ++i) {
            hook.answer(DialogResult::OK);
            typeLogin(w, QStringLiteral("admin"), QStringLiteral("wrong"));
        }
        typeLogin(w, QStringLiteral("admin"));
        w.SwitchUser();
        QVERIFY(w.frmLogin->isVisible());
        QVERIFY(!w.frmAdmin->isVisible());
        hook.answer(DialogResult::OK);
        typeLogin(w, QStringLiteral("admin"), QStringLiteral("wrong"));
        QCOMPARE(end.size(), 0);
    }

    void unusableDatabaseOffersTheSettings_data()
    {
        // `problem` selects how the test spoils the database and `message` is the full text
        // expected. Qt Test stores plain literals such as "missing" as QString, which matches the
        // column type.
        QTest::addColumn<QString>("problem");
        QTest::addColumn<QString>("message");
        const QString connect = QStringLiteral("Could not connect to the database.\r\nDo you want change database location?");
        QTest::newRow("missing folder") << "missing" << connect;
        QTest::newRow("old schema") << "old" << QStringLiteral(
            "Your database is old, you could not use it any more,\r\nDo you want do change database location?");
    }
    void unusableDatabaseOffersTheSettings()
    {
        QFETCH(QString, problem);
        QFETCH(QString, message);
        // The first case replaces the folder that init() stored. The second keeps the folder and
        // adds one column to a table: the database can still be opened, but its structure is no
        // longer the expected one, and that is reported with a different text.
        if (problem == QLatin1String("missing"))
            PointSettingsAt(QStringLiteral("/nonexistent/quorinth"));
        else
            db->builder().exec(QStringLiteral("ALTER TABLE students ADD COLUMN extra INTEGER"));
        MessageDialogHook hook;
        // OK accepts the offer in the message, and that is what opens the settings window checked
        // below. The login stays visible behind it.
        hook.answer(DialogResult::OK);
        AdminWindows w;
        w.Start();
        typeLogin(w, QStringLiteral("admin"));
        QCOMPARE(hook.texts(), QStringList{message});
        QCOMPARE(hook.requests()[0].kind, MessageKind::Error);
        QVERIFY(w.frmLogin->isVisible());
        QVERIFY(w.frmSettings->isVisible());
        // With no usable database the designations are left out, and their tab, index 0, is
        // hidden. settingsSaveDesignationsAndFolder covers the opposite case, after a login.
        QVERIFY(!w.frmSettings->DesignationsShown());
        QVERIFY(!w.frmSettings->pcSettings->isTabVisible(0));
        w.frmSettings->reject();
    }

    // With no database set there is nothing to log in to: the first-run window comes instead of
    // the login, and a database it makes is the one the login then opens.
    void noDatabaseSetOffersTheFirstRunChoice()
    {
        // Undoes what init() stored, so the start finds no database set although the fixture's own
        // still exists.
        PointSettingsAt(QString());
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        MessageDialogHook hook;
        // One answer is queued for the whole test, for the refusal of the empty folder. The
        // message count is checked again after the new database is made and after the login, and
        // has to stay at 1.
        hook.answer(DialogResult::OK);
        AdminWindows w;
        QSignalSpy end(&w, &AdminWindows::programEndRequested);
        w.Start();
        QVERIFY(w.frmFirstRun && w.frmFirstRun->isVisible());
        QVERIFY(!w.frmLogin->isVisible());
        QCOMPARE(w.frmFirstRun->chosenIndex(), 0);
        QVERIFY(w.frmFirstRun->edtFolder->text().endsWith(QStringLiteral("Quorinth")));
        // The first choice is preselected and works on a folder, so the server field is disabled.
        QVERIFY(!w.frmFirstRun->edtServer->isEnabled());

        // An empty folder to open: said, and the window stays.
        w.frmFirstRun->findChild<QRadioButton *>(QStringLiteral("rbChoice1"))->setChecked(true);
        w.frmFirstRun->edtFolder->setText(dir.path());
        w.frmFirstRun->btnOK->click();
        QCOMPARE(hook.texts().size(), 1);
        QVERIFY(hook.texts()[0].startsWith(QStringLiteral("Quorinth cannot use the database in ")));
        QVERIFY(w.frmFirstRun->isVisible());
        // A refused folder must not reach the settings; otherwise the next start would take it as
        // the database that is set.
        QCOMPARE(AdminSettings::DatabaseFolder(), QString());

        // A new database in a folder not there yet: made, set, and the login opens it.
        const QString folder = dir.filePath(QStringLiteral("school"));
        w.frmFirstRun->findChild<QRadioButton *>(QStringLiteral("rbChoice0"))->setChecked(true);
        w.frmFirstRun->edtFolder->setText(folder);
        w.frmFirstRun->btnOK->click();
        QCOMPARE(hook.texts().size(), 1);
        // The window goes away some time after the click has returned, so its disappearance is
        // waited for. The handle reads as null from then on and must not be followed any more.
        QTRY_VERIFY(!w.frmFirstRun);
        // The setting holds the path with the platform's separators, so the Qt path is converted
        // before the comparison.
        QCOMPARE(AdminSettings::DatabaseFolder(), QDir::toNativeSeparators(folder));
        QVERIFY(w.frmLogin->isVisible());
        typeLogin(w, QStringLiteral("admin"));
        QCOMPARE(hook.texts().size(), 1);
        QCOMPARE(w.session.CurrentLoginName, QStringLiteral("admin"));
        QVERIFY(!w.frmLogin->isVisible());
        // Logged in: the first page the account has, in the editor or the administration window.
        QVERIFY((w.frmEditor.made() && w.frmEditor->isVisible()) || (w.frmAdmin.made() && w.frmAdmin->isVisible()));
        QCOMPARE(end.size(), 0);
    }

    void firstRunExitEndsTheProgram()
    {
        PointSettingsAt(QString());
        AdminWindows w;
        QSignalSpy end(&w, &AdminWindows::programEndRequested);
        w.Start();
        QVERIFY(w.frmFirstRun);
        // Escape closes the window without a choice. That ends the program, and the login, which
        // would have nothing to open, does not appear.
        QTest::keyClick(w.frmFirstRun, Qt::Key_Escape);
        QCOMPARE(end.size(), 1);
        QVERIFY(!w.frmLogin->isVisible());
    }

    void damagedFlagsOfAUserEndTheProgram()
    {
        // The fourth value is the permission flags, which other tests build with flagsWith(). The
        // string "111" is refused as damaged. The name and the empty password are still accepted,
        // so the failure comes after the login check and not from it.
        db->builder().addAccount({QStringLiteral("kim"), {}, false, QStringLiteral("111"), 1});
        MessageDialogHook hook;
        hook.answer(DialogResult::OK);
        AdminWindows w;
        QSignalSpy end(&w, &AdminWindows::programEndRequested);
        w.Start();
        typeLogin(w, QStringLiteral("kim"));
        QCOMPARE(hook.texts(), QStringList{QStringLiteral("Permissions for this user are damaged. Contact your "
                                                          "administrator.\r\nQuorinth needs to close. We are sorry for the "
                                                          "inconvenience.")});
        QCOMPARE(end.size(), 1);
    }

    void aRefusedPageKeepsThePreviousOne()
    {
        // With the right to one page, the login passes over the pages before it without a message:
        // none is answered here, and the list of texts below holds just the refusal of "Test
        // Results".
        db->builder().addAccount({QStringLiteral("kim"), {}, false, flagsWith({P::ViewUsers}), 1});
        MessageDialogHook hook;
        AdminWindows w;
        w.Start();
        typeLogin(w, QStringLiteral("kim"));
        QCOMPARE(w.frmAdmin->CurrentPage(), AdminSession::Page::UserManagement);
        hook.answer(DialogResult::OK);
        QListWidget *nav = w.frmAdmin->lbNavigation;
        // The signal is emitted directly, with no mouse involved. The rows are 0 Students, 1 Test
        // Groups, 2 User Management and 3 Test Results, and mnuPages uses the same order.
        Q_EMIT nav->itemClicked(nav->item(3)); // "Test Results"
        QCOMPARE(hook.texts(), QStringList{QStringLiteral("You have not enough rights.")});
        QCOMPARE(w.frmAdmin->CurrentPage(), AdminSession::Page::UserManagement);
        // The highlighted row has to agree with the page shown, so a refusal leaves it on 2 and
        // not on the refused row 3.
        QCOMPARE(nav->currentRow(), 2);
        QCOMPARE(w.frmAdmin->pgPages->currentWidget()->objectName(), QStringLiteral("pgUserManagement"));
    }

    // The page shown is not read again when its item or menu entry is chosen again: the list
    // the advanced filter made stays.
    void openingTheShownPageAgainKeepsItsList_data()
    {
        QTest::addColumn<bool>("throughTheMenu");
        QTest::newRow("navigation item") << false;
        QTest::newRow("menu item") << true;
    }
    void openingTheShownPageAgainKeepsItsList()
    {
        QFETCH(bool, throughTheMenu);
        addAttempt(*db, QStringLiteral("Adams"));
        addAttempt(*db, QStringLiteral("Baker"));
        MessageDialogHook hook;
        AdminWindows w;
        w.Start();
        typeLogin(w, QStringLiteral("admin"));
        QListWidget *nav = w.frmAdmin->lbNavigation;
        // Opens the page by the route of the data row, so that both routes go through the same
        // checks.
        const auto openResults = [&] {
            if (throughTheMenu)
                w.frmAdmin->mnuPages[3]->trigger();
            else
                Q_EMIT nav->itemClicked(nav->item(3));
        };
        openResults();
        auto *results = page<TfrmTestResults>(w, AdminSession::Page::TestResults);
        QCOMPARE(results->Attempts()->rowCount(), 2);
        results->btnAdvanced->click();
        results->frmAdvancedFilter->edtLastName->setText(QStringLiteral("Adams"));
        results->frmAdvancedFilter->btnApply->click();
        QCOMPARE(results->Attempts()->rowCount(), 1);
        // Added behind the page's back to reveal a new read. The list shows 1 row now; reading it
        // again with the filter would give 2 and without it 3. That it stays at 1 shows that
        // nothing was read.
        addAttempt(*db, QStringLiteral("Adams"));

        openResults();
        QCOMPARE(w.frmAdmin->CurrentPage(), AdminSession::Page::TestResults);
        QCOMPARE(nav->currentRow(), 3);
        QCOMPARE(results->Attempts()->rowCount(), 1);
        QVERIFY(results->frmAdvancedFilter->isVisible());

        // Another page and back: read afresh with the page's own dates.
        w.frmAdmin->mnuPages[1]->trigger();
        openResults();
        // Adams, Baker and the second Adams. The filter is gone once another page has been opened
        // in between.
        QCOMPARE(results->Attempts()->rowCount(), 3);
    }

    // A double click on an item, or Enter on it, opens its page once: a refused page is told once.
    void aDoubleClickOrEnterOpensOnce()
    {
        // Of the two pages allowed, Test Groups comes first in the order of the pages and is
        // opened at the login.
        db->builder().addAccount({QStringLiteral("kim"), {}, false, flagsWith({P::ViewUsers, P::ViewTestGroups}), 1});
        MessageDialogHook hook;
        AdminWindows w;
        w.Start();
        typeLogin(w, QStringLiteral("kim"));
        QCOMPARE(w.frmAdmin->CurrentPage(), AdminSession::Page::TestGroups);
        QListWidget *nav = w.frmAdmin->lbNavigation;
        // The item rectangles used for the clicks need a list that has been laid out. The clicks
        // then go to the viewport, because in an item view that is the widget which receives the
        // mouse.
        QVERIFY(QTest::qWaitForWindowExposed(w.frmAdmin));

        hook.answer(DialogResult::OK); // one answer: a second message fails the test
        // As a mouse sends it: a click, then the second press that makes it a double click.
        const QPoint resultsItem = nav->visualItemRect(nav->item(3)).center();
        QTest::mouseClick(nav->viewport(), Qt::LeftButton, {}, resultsItem);
        QTest::mouseDClick(nav->viewport(), Qt::LeftButton, {}, resultsItem);
        QCOMPARE(hook.texts(), QStringList{QStringLiteral("You have not enough rights.")});
        QCOMPARE(w.frmAdmin->CurrentPage(), AdminSession::Page::TestGroups);
        QCOMPARE(nav->currentRow(), 1);

        // texts() is compared as a whole list, so the earlier message has to go before the next
        // step is checked.
        hook.clear();
        hook.answer(DialogResult::OK);
        // Moving the current row opens nothing by itself. If it did, the refusal would be recorded
        // twice, once here and once for the key.
        nav->setCurrentRow(0); // "Students", refused
        QTest::keyClick(nav, Qt::Key_Return);
        QCOMPARE(hook.texts(), QStringList{QStringLiteral("You have not enough rights.")});
        // After the refusal the highlight goes back from row 0 to row 1, the page still shown.
        QCOMPARE(nav->currentRow(), 1);

        hook.clear();
        nav->setCurrentRow(2);
        // Key_Enter is the key on the number pad, while the step before used Key_Return; both have
        // to open the page. No answer is queued, since this page is allowed.
        QTest::keyClick(nav, Qt::Key_Enter);
        QCOMPARE(w.frmAdmin->CurrentPage(), AdminSession::Page::UserManagement);
        QCOMPARE(w.frmAdmin->lblTitle->text(), QStringLiteral("User Management"));
        QVERIFY(hook.texts().isEmpty());
    }

    // "Switch user..." closes every page: the next user starts with none, and nothing the
    // previous one read stays in them.
    void switchingUserClosesThePages()
    {
        db->builder().addTestGroup(QStringLiteral("Finals"));
        const int group = db->builder().addStudentGroup(QStringLiteral("8C"));
        db->builder().addStudent(group, QStringLiteral("Bo"), QStringLiteral("Ek"), QStringLiteral("1"));
        addAttempt(*db, QStringLiteral("Adams"));
        db->builder().addAccount({QStringLiteral("kim"), {}, false, flagsWith({P::ViewTestGroups, P::ViewTestBanks}), 0});
        MessageDialogHook hook;
        AdminWindows w;
        w.Start();
        typeLogin(w, QStringLiteral("admin"));
        // The pointers are taken once and read again after the switch. The test therefore relies
        // on the pages staying the same objects, emptied and not destroyed, for as long as the
        // windows live.
        auto *students = page<TfrmStudents>(w, AdminSession::Page::Students);
        auto *groups = page<TfrmTestGroups>(w, AdminSession::Page::TestGroups);
        auto *users = page<TfrmUsers>(w, AdminSession::Page::UserManagement);
        auto *results = page<TfrmTestResults>(w, AdminSession::Page::TestResults);
        QCOMPARE(students->students->rowCount(), 1);
        // Starts at 1 because page 0, Students, was already opened by the login.
        for (int i = 1; i < 4; ++i)
            w.frmAdmin->mnuPages[size_t(i)]->trigger();
        QCOMPARE(groups->Model()->rowCount(), 1);
        QVERIFY(users->adsUsers->rowCount() > 0);
        // Leaves the filter window open with a name in it, so that the switch has both to close it
        // and to clear its text.
        results->btnAdvanced->click();
        results->frmAdvancedFilter->edtLastName->setText(QStringLiteral("Adams"));
        results->frmAdvancedFilter->btnApply->click();
        QCOMPARE(results->Attempts()->rowCount(), 1);

        w.frmAdmin->mnuSwitchUser->trigger();
        QVERIFY(w.frmLogin->isVisible());
        QCOMPARE(w.frmAdmin->CurrentPage(), AdminSession::Page::None);
        // The empty page is found by its place at the end, because the number of pages in front of
        // it depends on which ones have been made.
        QCOMPARE(w.frmAdmin->pgPages->currentIndex(), w.frmAdmin->pgPages->count() - 1); // the empty page, after the pages
        QVERIFY(w.frmAdmin->lblTitle->text().isEmpty());
        QVERIFY(w.frmAdmin->lbNavigation->selectedItems().isEmpty());
        QCOMPARE(students->students->rowCount(), 0);
        QCOMPARE(groups->Model()->rowCount(), 0);
        QCOMPARE(users->adsUsers->rowCount(), 0);
        QCOMPARE(results->Attempts()->rowCount(), 0);
        QVERIFY(!results->frmAdvancedFilter->isVisible());
        QVERIFY(results->frmAdvancedFilter->edtLastName->text().isEmpty());

        // The next user starts in the editor; his first page is read for him.
        db->builder().addTestGroup(QStringLiteral("Retake"));
        typeLogin(w, QStringLiteral("kim"));
        QVERIFY(w.frmEditor->isVisible());
        QCOMPARE(w.frmAdmin->CurrentPage(), AdminSession::Page::None);
        w.frmEditor->mnuTestAdmin->trigger();
        QVERIFY(w.frmAdmin->isVisible());
        QCOMPARE(w.frmAdmin->CurrentPage(), AdminSession::Page::TestGroups);
        // Finals and Retake. The same model held 1 row for the first user and 0 after the switch,
        // so 2 can come only from a new read made for this user.
        QCOMPARE(groups->Model()->rowCount(), 2);
        QVERIFY(hook.texts().isEmpty());
    }

    // Another copy disables or deletes the account after its password was accepted and before
    // the first page is chosen: told so, back at the login, emptied; never no window at all.
    void anAccountGoneBeforeItsFirstPageReturnsToTheLogin_data()
    {
        // `firstPage` picks the window the account starts in, and `change` is the statement run
        // between the password check and that start. Disabling keeps the row and deleting removes
        // it; both must end the same way.
        QTest::addColumn<int>("firstPage");
        QTest::addColumn<QString>("change");
        QTest::newRow("administration window, disabled") << 1 << "UPDATE users_admin SET user_active=0 WHERE user_login_name='kim'";
        QTest::newRow("editor, disabled") << 0 << "UPDATE users_admin SET user_active=0 WHERE user_login_name='kim'";
        QTest::newRow("administration window, deleted") << 1 << "DELETE FROM users_admin WHERE user_login_name='kim'";
    }
    void anAccountGoneBeforeItsFirstPageReturnsToTheLogin()
    {
        QFETCH(int, firstPage);
        QFETCH(QString, change);
        // The account holds a right for each of the two starting places, so a missing permission
        // cannot be what sends it back to the login.
        db->builder().addAccount({QStringLiteral("kim"), {}, false, flagsWith({P::ViewUsers, P::ViewTestBanks}), firstPage});
        MessageDialogHook hook;
        AdminWindows w;
        QSignalSpy end(&w, &AdminWindows::programEndRequested);
        w.Start();
        // The login's own steps, with the other copy's change between the check and the page.
        QString error;
        // Opened by hand because the OK button is not clicked in this test. The check needs the
        // connection, and the change must come after the check: made earlier, it would have the
        // login refused instead of accepted.
        QVERIFY2(AdminDatabase::OpenDatabase(db->folder(), &error), qPrintable(error));
        w.frmLogin->edtUser->setText(QStringLiteral("kim"));
        QCOMPARE(w.session.CheckLogin(AdminDatabase::Connection(), QStringLiteral("kim"), QString()),
                 AdminSession::LoginResult::Accepted);
        db->builder().exec(change);
        hook.answer(DialogResult::OK);
        // Continues as the login window does after an accepted check. The answer has to be queued
        // before this, since the message is shown while the signal is being handled.
        Q_EMIT w.frmLogin->loggedIn();

        QCOMPARE(hook.texts(), QStringList{AccountGone});
        QCOMPARE(hook.requests().last().kind, MessageKind::Warning);
        QVERIFY(w.frmLogin->isVisible());
        QVERIFY(!w.frmAdmin->isVisible());
        QVERIFY(!w.frmEditor->isVisible());
        QVERIFY(w.frmLogin->edtUser->text().isEmpty());
        // The session must forget the accepted name too; otherwise the program would still count a
        // user as logged in behind the login window.
        QVERIFY(w.session.CurrentLoginName.isEmpty());
        QCOMPARE(end.size(), 0);

        // The administrator logs in next, as usual.
        typeLogin(w, QStringLiteral("admin"));
        QVERIFY(w.frmAdmin->isVisible());
        QVERIFY(!w.frmLogin->isVisible());
    }

    void aFailedCheckIsNotALogout()
    {
        MessageDialogHook hook;
        AdminWindows w;
        w.Start();
        typeLogin(w, QStringLiteral("admin"));
        // With the table gone the permission query fails, which differs from a query that finds no
        // account. The program must not take the failure for a deleted account: it reports an
        // error, keeps the user logged in and stays on the page.
        db->builder().exec(QStringLiteral("ALTER TABLE users_admin RENAME TO users_elsewhere"));
        hook.answer(DialogResult::OK);
        w.frmAdmin->mnuPages[1]->trigger();
        QCOMPARE(hook.texts(), QStringList{QStringLiteral("Could not connect to the database.")});
        QCOMPARE(hook.requests()[0].kind, MessageKind::Error);
        QVERIFY(w.frmAdmin->isVisible());
        QVERIFY(!w.frmLogin->isVisible());
        QCOMPARE(w.frmAdmin->CurrentPage(), AdminSession::Page::Students);
    }

    void aDisabledAccountReturnsToTheLogin()
    {
        db->builder().addAccount({QStringLiteral("kim"), {}, false, flagsWith({P::ViewUsers, P::ViewTestGroups}), 1});
        MessageDialogHook hook;
        AdminWindows w;
        w.Start();
        typeLogin(w, QStringLiteral("kim"));
        // The account is disabled while its user is at work. The next page opened, Test Groups to
        // User Management here, checks the account again and notices it.
        db->builder().exec(QStringLiteral("UPDATE users_admin SET user_active=0 WHERE user_login_name='kim'"));
        hook.answer(DialogResult::OK);
        w.frmAdmin->mnuPages[2]->trigger();
        // The row still exists with user_active=0, yet the text is the same as for a deleted
        // account.
        QCOMPARE(hook.texts(),
                 QStringList{QStringLiteral("This username does not exist any more.\r\nContact your administrator.")});
        QVERIFY(w.frmLogin->isVisible());
        QVERIFY(!w.frmAdmin->isVisible());
    }

    void bothModesShareOnePlaceAndSize()
    {
        MessageDialogHook hook;
        AdminWindows w;
        w.Start();
        typeLogin(w, QStringLiteral("admin"));
        w.frmAdmin->resize(700, 500);
        w.frmAdmin->move(120, 90);
        // Combines what move() and resize() set: the corner including the window frame, and the
        // size without it. The editor's rectangle is built the same way, so the two can be
        // compared.
        const QRect before(w.frmAdmin->frameGeometry().topLeft(), w.frmAdmin->size());
        w.frmAdmin->mnuTestEditor->trigger();
        QVERIFY(w.frmEditor->isVisible());
        QVERIFY(!w.frmAdmin->isVisible());
        QCOMPARE(QRect(w.frmEditor->frameGeometry().topLeft(), w.frmEditor->size()), before);
        w.frmEditor->mnuTestAdmin->trigger();
        QVERIFY(w.frmAdmin->isVisible());
        QCOMPARE(w.frmAdmin->size(), before.size());
    }

    void theEditorListsTheBanksOfEachLoginAndKeepsAnUnsavedTest()
    {
        db->addBank(QStringLiteral("Geography"));
        MessageDialogHook hook;
        AdminWindows w;
        w.Start();
        typeLogin(w, QStringLiteral("admin"));
        w.frmAdmin->mnuTestEditor->trigger();
        // Geography and the entry at index 0, which stands for no bank: the last lines of this
        // test find index 0 together with the state NoBank.
        QCOMPARE(w.frmEditor->cbTestBanks->count(), 2);
        w.frmEditor->cbTestBanks->setCurrentIndex(1);
        // setCurrentIndex() does not emit activated(), which Qt reserves for a choice made by the
        // user, so the signal is sent by hand.
        Q_EMIT w.frmEditor->cbTestBanks->activated(1);
        QCOMPARE(w.frmEditor->windowTitle(), QStringLiteral("Test Editor - [Geography]"));

        // While a test is written, neither the mode switch nor the user switch leaves it.
        w.frmEditor->mnuNewTest->trigger();
        hook.answer(DialogResult::OK);
        w.frmEditor->mnuTestAdmin->trigger();
        hook.answer(DialogResult::OK);
        w.frmEditor->mnuSwitchUser->trigger();
        QCOMPARE(hook.texts(), (QStringList{QStringLiteral("Please save or discard changes."),
                                            QStringLiteral("Please save or discard changes.")}));
        QVERIFY(w.frmEditor->isVisible());
        QVERIFY(!w.frmAdmin->isVisible() && !w.frmLogin->isVisible());

        // Cancelled, the user switches; the next login starts with no bank open.
        w.frmEditor->mnuCancel->trigger();
        // No answer is queued here: with the test cancelled, the switch has nothing to ask about.
        w.frmEditor->mnuSwitchUser->trigger();
        QVERIFY(w.frmLogin->isVisible());
        typeLogin(w, QStringLiteral("admin"));
        w.frmAdmin->mnuTestEditor->trigger();
        QCOMPARE(w.frmEditor->windowTitle(), QStringLiteral("Test Editor"));
        QCOMPARE(w.frmEditor->cbTestBanks->currentIndex(), 0);
        QCOMPARE(w.frmEditor->EditState(), EditorCommands::State::NoBank);
    }

    void theEditorsPanesAreRemembered()
    {
        MessageDialogHook hook;
        {
            // The block is one run of the program. Its windows are destroyed at the end, so those
            // made afterwards can know the panes only from what was stored.
            AdminWindows w;
            openEditorAndSetItsPanes(w);
            QVERIFY(!w.frmEditor->statusBar()->isVisible());
            w.frmEditor->mnuSwitchUser->trigger(); // stores the layout
        }
        AdminWindows w;
        w.Start();
        typeLogin(w, QStringLiteral("admin"));
        w.frmAdmin->mnuTestEditor->trigger();
        QCOMPARE(w.frmEditor->splEditor->sizes().value(0), 230);
        QVERIFY(!w.frmEditor->mnuStatusBar->isChecked());
        QVERIFY(!w.frmEditor->statusBar()->isVisible());
        QVERIFY(w.frmEditor->mnuLeftPanel->isChecked());
        // Toggles the panel off, which shows that the restored check mark and the panel agree:
        // checked before the trigger, hidden after it.
        w.frmEditor->mnuLeftPanel->trigger();
        QVERIFY(!w.frmEditor->pnlLeft->isVisible());
    }

    // The results page: its dates empty at the program's start (every attempt listed), today
    // at each later login; its splitter kept from one run to the next.
    void theResultsPageAcrossLogins()
    {
        MessageDialogHook hook;
        int upper = 0;
        {
            AdminWindows w;
            w.Start();
            typeLogin(w, QStringLiteral("admin"));
            QVERIFY(w.frmAdmin->OpenPage(AdminSession::Page::TestResults));
            auto *page = static_cast<TfrmTestResults *>(w.frmAdmin->PageWidget(AdminSession::Page::TestResults));
            QVERIFY(!page->edtFrom->date().isValid() && !page->edtTo->date().isValid());
            w.frmAdmin->resize(900, 700);
            // Lets the resize reach the layout first. The splitter would otherwise divide its old
            // height and change the sizes again later.
            QApplication::processEvents();
            page->splResults->setSizes({180, 400});
            // The size actually given is kept, since the splitter may adjust the 180 asked for.
            // The range check confirms that it came out near that, and the second run is compared
            // with this value.
            upper = page->splResults->sizes().value(0);
            QVERIFY(upper > 100 && upper < 200);
            w.SwitchUser();
            QCOMPARE(page->edtFrom->date(), QDate::currentDate());
            QCOMPARE(page->edtTo->date(), QDate::currentDate());
        }
        AdminWindows w;
        w.Start();
        typeLogin(w, QStringLiteral("admin"));
        auto *page = static_cast<TfrmTestResults *>(w.frmAdmin->PageWidget(AdminSession::Page::TestResults));
        QVERIFY(w.frmAdmin->OpenPage(AdminSession::Page::TestResults));
        QCOMPARE(page->splResults->sizes().value(0), upper);
    }

    // The start makes the login window alone and opens no database; after the login the
    // administration window holds only the page it opened, and other windows wait for their
    // commands.
    void theStartMakesOnlyTheLoginWindow()
    {
        MessageDialogHook hook;
        // Counted beforehand because the test program may already hold top-level widgets; just the
        // difference belongs to the start.
        const int before = int(QApplication::topLevelWidgets().size());
        AdminWindows w;
        w.Start();
        QVERIFY(w.frmLogin->isVisible());
        QCOMPARE(int(QApplication::topLevelWidgets().size()) - before, 1);
        QVERIFY(!AdminDatabase::IsOpen());

        typeLogin(w, QStringLiteral("admin"));
        // made() tells whether a window exists without creating it. The arrow makes the window on
        // first use, so checking the others with it would create the very windows that must be
        // absent.
        QVERIFY(w.frmAdmin.made() && w.frmAdmin.made()->isVisible());
        QVERIFY(!w.frmEditor.made() && !w.frmSettings.made() && !w.frmHelp.made() && !w.frmAbout.made());
        QVERIFY(w.frmAdmin->MadePage(AdminSession::Page::Students));
        for (auto page : {AdminSession::Page::TestGroups, AdminSession::Page::UserManagement, AdminSession::Page::TestResults})
            QVERIFY(!w.frmAdmin->MadePage(page));
        QVERIFY(w.frmAdmin->OpenPage(AdminSession::Page::UserManagement));
        // Opening the page makes it and puts that same widget on top of the stack; MadePage() now
        // returns it instead of null.
        QCOMPARE(w.frmAdmin->pgPages->currentWidget(), w.frmAdmin->MadePage(AdminSession::Page::UserManagement));
        QCOMPARE(w.frmAdmin->pgPages->currentWidget()->objectName(), QStringLiteral("pgUserManagement"));
        QVERIFY(w.frmAdmin->pgPages->currentWidget()->isVisible());
    }

    // A page first opened late is as one made at the start would be: the designations saved
    // meanwhile, and after a return to the login its dates on the day of that return.
    void aPageOpenedLateIsAsIfMadeAtTheStart()
    {
        MessageDialogHook hook;
        {
            AdminWindows w;
            w.Start();
            typeLogin(w, QStringLiteral("admin"));
            w.frmAdmin->mnuSettings->trigger();
            // Saved while the results page does not exist yet, so the page cannot be told of the
            // change. It has to pick up the new designation when it is made.
            w.frmSettings->edtStudentP->setText(QStringLiteral("Pupils"));
            w.frmSettings->btnOK->click();
            QVERIFY(!w.frmSettings->isVisible());
            QVERIFY(!w.frmAdmin->MadePage(AdminSession::Page::TestResults));
            QVERIFY(w.frmAdmin->OpenPage(AdminSession::Page::TestResults));
            auto *page = static_cast<TfrmTestResults *>(w.frmAdmin->PageWidget(AdminSession::Page::TestResults));
            QCOMPARE(page->grpStudents->title(), QStringLiteral("Pupils"));
            QVERIFY(!page->edtFrom->date().isValid() && !page->edtTo->date().isValid());
            w.SwitchUser(); // stores the layout, the page's part too
        }
        AdminWindows w;
        w.Start();
        typeLogin(w, QStringLiteral("admin"));
        // The return to the login happens before the page is made. A page already there would have
        // its dates set to today at this moment; the one made later has to show the same.
        w.SwitchUser();
        typeLogin(w, QStringLiteral("admin"));
        QVERIFY(!w.frmAdmin->MadePage(AdminSession::Page::TestResults));
        QVERIFY(w.frmAdmin->OpenPage(AdminSession::Page::TestResults));
        auto *page = static_cast<TfrmTestResults *>(w.frmAdmin->PageWidget(AdminSession::Page::TestResults));
        QCOMPARE(page->edtFrom->date(), QDate::currentDate());
        QCOMPARE(page->edtTo->date(), QDate::currentDate());
        QCOMPARE(page->grpStudents->title(), QStringLiteral("Pupils"));
    }

    // A run that never opens the editor leaves its remembered panes as they were.
    void theEditorsPanesOutliveARunWithoutTheEditor()
    {
        MessageDialogHook hook;
        {
            AdminWindows w;
            openEditorAndSetItsPanes(w);
            w.frmEditor->mnuSwitchUser->trigger();
        }
        {
            AdminWindows w;
            w.Start();
            typeLogin(w, QStringLiteral("admin"));
            // Gives this run something of its own to store. Writing the administration window's
            // part must leave the editor's part alone.
            w.frmAdmin->mnuStatusBar->trigger(); // the administration window's own part is stored
            w.SwitchUser();
            // Confirms that the run stayed without an editor; the switch of user, which stores the
            // layout, must not make one.
            QVERIFY(!w.frmEditor.made());
        }
        AdminWindows w;
        w.Start();
        typeLogin(w, QStringLiteral("admin"));
        QVERIFY(!w.frmAdmin->mnuStatusBar->isChecked());
        w.frmAdmin->mnuTestEditor->trigger();
        QCOMPARE(w.frmEditor->splEditor->sizes().value(0), 230);
        QVERIFY(!w.frmEditor->mnuStatusBar->isChecked());
    }

    // Calculator starts the first calculator on the path and quietly does nothing without one.
    void calculatorStartsTheFirstOneFound()
    {
        QTemporaryDir bin;
        const QByteArray path = qgetenv("PATH");
        // The path is replaced and not extended, so a calculator installed on the machine cannot
        // be found. The folder is still empty, which makes the first launch the case without one.
        qputenv("PATH", bin.path().toLocal8Bit());
        const bool withNone = ExternalPrograms::LaunchCalculator();
        const QString marker = bin.filePath(QStringLiteral("started"));
        // xcalc is written first although galculator is expected to start, so the order in which
        // the files were created cannot explain the result.
        for (const QString &name : {QStringLiteral("xcalc"), QStringLiteral("galculator")}) {
            QFile script(bin.filePath(name));
            QVERIFY(script.open(QIODevice::WriteOnly));
            // Each script writes its own name into the shared marker file, which tells afterwards
            // which of the two ran. For galculator the line becomes: echo galculator >
            // '<folder>/started'.
            script.write(QStringLiteral("#!/bin/sh\necho %1 > '%2'\n").arg(name, marker).toLocal8Bit());
            script.close();
            // A file opened for writing is not executable by default, and without this bit the
            // scripts could not be started as programs.
            script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
        }
        const bool withTwo = ExternalPrograms::LaunchCalculator();
        // The path is put back before the two results are checked, because a failed QVERIFY
        // returns from the function at once.
        qputenv("PATH", path);
        QVERIFY(!withNone);
        QVERIFY(withTwo);
        // The launch does not wait for the program it starts, so the marker may appear a little
        // later.
        QTRY_VERIFY(QFile::exists(marker));
        QFile started(marker);
        QVERIFY(started.open(QIODevice::ReadOnly));
        QCOMPARE(started.readAll().trimmed(), QByteArray("galculator")); // earlier in the list
    }

    void backupThroughTheMenu()
    {
        QUORINTH_FILE_ENGINE_ONLY("a backup of the database file");
        Database::Close(db->connectionName()); // the fixture's connection would count as another program
        MessageDialogHook hook;
        AdminWindows w;
        w.Start();
        typeLogin(w, QStringLiteral("admin"));
        QTemporaryDir target;

        // Into an empty folder: a copy, and the database open again afterwards.
        hook.answer(DialogResult::OK); // "Continue?"
        hook.answer(DialogResult::OK); // "Backup created successfully."
        // Set before the trigger, since the folder is asked for while the menu command runs.
        SetNextChosenFolder(target.path());
        w.frmAdmin->mnuBackupDatabase->trigger();
        QCOMPARE(hook.texts().last(), QStringLiteral("Backup created successfully."));
        QVERIFY(QFileInfo::exists(target.filePath(QStringLiteral("Quorinth.mdb"))));
        // The command closes the database for the copy, so finding it open again is a check of its
        // own, repeated for the refused and the cancelled backup.
        QVERIFY(AdminDatabase::IsOpen());

        // Into the database's own folder: asked to overwrite, then refused; nothing touched.
        // Compared without opening the file: closing a descriptor of it would drop this
        // process's engine locks.
        const QFileInfo before(db->filePath());
        // QFileInfo may keep what it has read, so the size and time are copied now and a new
        // object is used for the comparison after the command.
        const qint64 sizeBefore = before.size();
        const QDateTime changedBefore = before.lastModified();
        hook.clear();
        hook.answer(DialogResult::OK);
        hook.answer(DialogResult::OK); // overwrite?
        hook.answer(DialogResult::OK); // "Could not backup database."
        SetNextChosenFolder(db->folder());
        w.frmAdmin->mnuBackupDatabase->trigger();
        QCOMPARE(hook.texts(), (QStringList{QStringLiteral("The Backup Database tool will save a copy of your database to "
                                                           "a location that you specify. Continue?"),
                                            QStringLiteral("The file alreary exisits.\r\nDo you wish to overwrite it?"),
                                            QStringLiteral("Could not backup database.")}));
        const QFileInfo after(db->filePath());
        QCOMPARE(after.size(), sizeBefore);
        QCOMPARE(after.lastModified(), changedBefore);
        QVERIFY(AdminDatabase::IsOpen());

        // Cancelling the folder chooser still reopens the database.
        hook.clear();
        // One answer, for "Continue?". A cancelled chooser ends the command without a further
        // message.
        hook.answer(DialogResult::OK);
        SetNextChosenFolder(QString());
        w.frmAdmin->mnuBackupDatabase->trigger();
        QVERIFY(AdminDatabase::IsOpen());
    }

    void compactionThroughTheMenuWhileAnotherCopyIsConnected()
    {
        QUORINTH_FILE_ENGINE_ONLY("compaction of the database file");
        MessageDialogHook hook;
        AdminWindows w;
        w.Start();
        typeLogin(w, QStringLiteral("admin"));
        // The fixture's own connection counts as another program.
        hook.answer(DialogResult::OK);
        // The first answer is for the question and this one for the result, which here is the
        // refusal. The second attempt below queues the same two.
        hook.answer(DialogResult::OK);
        w.frmAdmin->mnuCompactDatabase->trigger();
        QCOMPARE(hook.texts().last(), QStringLiteral("Database file is in use, you cannot compact it."));
        QVERIFY(AdminDatabase::IsOpen());

        // The program's own connection is now the last one. The same command that was refused a
        // moment ago has to succeed.
        Database::Close(db->connectionName());
        hook.clear();
        hook.answer(DialogResult::OK);
        hook.answer(DialogResult::OK);
        w.frmAdmin->mnuCompactDatabase->trigger();
        // Just the fixed parts of the text are compared, because the sizes vary.
        QVERIFY2(hook.texts().last().startsWith(QStringLiteral("Compacting completed successfully.\r\n\r\nSize before "
                                                              "compacting: ")),
                 qPrintable(hook.texts().last()));
        QVERIFY(hook.texts().last().contains(QStringLiteral("\r\nSize after compacting:    ")));
        QVERIFY(AdminDatabase::IsOpen());
        QCOMPARE(AdminDatabase::OpenFile(), db->filePath());
    }

    // On a server the fixture's connection does not keep backup away, and compaction is the
    // server's own: said, nothing done, the database open again.
    void backupAndCompactionOnAServer()
    {
        // QSKIP leaves the function, so nothing below runs on the file engine.
        if (!db->onServer())
            QSKIP("server engine only: QUORINTH_TEST_SERVER is not set");
        MessageDialogHook hook;
        AdminWindows w;
        w.Start();
        typeLogin(w, QStringLiteral("admin"));
        QTemporaryDir target;
        hook.answer(DialogResult::OK); // "Continue?"
        hook.answer(DialogResult::OK); // "Backup created successfully."
        SetNextChosenFolder(target.path());
        w.frmAdmin->mnuBackupDatabase->trigger();
        QCOMPARE(hook.texts().last(), QStringLiteral("Backup created successfully."));
        QVERIFY(QFileInfo::exists(target.filePath(QStringLiteral("Quorinth.mdb"))));
        QVERIFY(AdminDatabase::IsOpen());
        // Also on a server the reopened database must be the one that was open before, not merely
        // some open connection.
        QCOMPARE(AdminDatabase::OpenFile(), db->filePath());

        hook.clear();
        hook.answer(DialogResult::OK); // "Compact database?"
        hook.answer(DialogResult::OK);
        w.frmAdmin->mnuCompactDatabase->trigger();
        QCOMPARE(hook.texts(), (QStringList{QStringLiteral("Compact database?"),
                                            QStringLiteral("The database server compacts its own tables (VACUUM); "
                                                           "nothing was done.")}));
        // Declining to compact is reported as information and not as an error, since nothing has
        // failed.
        QCOMPARE(hook.requests().last().kind, MessageKind::Information);
        QVERIFY(AdminDatabase::IsOpen());
        QCOMPARE(AdminDatabase::OpenFile(), db->filePath());
    }

    void settingsSaveDesignationsAndFolder()
    {
        MessageDialogHook hook;
        AdminWindows w;
        w.Start();
        typeLogin(w, QStringLiteral("admin"));
        w.frmAdmin->mnuSettings->trigger();
        // The pointer is used again after the window has been closed and reopened from the menu,
        // so the window must be hidden on closing and not destroyed.
        TfrmAdminSettings *s = w.frmSettings;
        QVERIFY(s->isVisible());
        QVERIFY(s->DesignationsShown());
        QCOMPARE(s->edtStudentP->text(), QStringLiteral("Students"));
        QCOMPARE(s->edtDatabaseVersion->text(), QStringLiteral("2.5"));
        QCOMPARE(s->edtDatabaseLocation->text(), db->folder());

        // Blanks count as an empty field. The save is refused and the window stays open with what
        // was typed.
        s->edtStudentGroupP->setText(QStringLiteral("  "));
        hook.answer(DialogResult::OK);
        s->btnOK->click();
        QCOMPARE(hook.texts().last(), QStringLiteral("Please fill all fields."));
        QVERIFY(s->isVisible());

        s->edtStudentGroupP->setText(QStringLiteral("Classes"));
        s->edtStudentP->setText(QStringLiteral(" Pupils "));
        s->btnOK->click();
        QVERIFY(!s->isVisible());
        // Blanks around a word are stored as typed: the test for an empty field ignores them, but
        // the value is not trimmed. The fixture reads the table directly, so this shows what was
        // written and not what the window holds.
        QCOMPARE(db->scalar(QStringLiteral("SELECT Student_P FROM system_settings")).toString(), QStringLiteral(" Pupils "));
        // The navigation takes the new designation at once, with no new login.
        QCOMPARE(w.frmAdmin->lbNavigation->item(0)->text(), QStringLiteral(" Pupils "));

        // A typed new folder is stored and the restart is asked for.
        w.frmAdmin->mnuSettings->trigger();
        // The typed character is appended to the folder shown, so the new path is the old one with
        // a "2" at its end.
        QTest::keyClicks(s->edtDatabaseLocation, QStringLiteral("2"));
        hook.answer(DialogResult::OK);
        s->btnOK->click();
        // The running program does not move to the other folder; the path is just written to the
        // settings. init() sets them again for the next test.
        QCOMPARE(hook.texts().last(), QStringLiteral("Database path has changed, please restart the program."));
        QCOMPARE(QSettings(QStringLiteral("Corvane"), QStringLiteral("Quorinth")).value(QStringLiteral("Admin/DBPath")).toString(),
                 db->folder() + QStringLiteral("2"));
    }
};

// The class with Q_OBJECT stands in this source file and not in a header, so the moc output is
// included at the end. Without it the signal and slot tables would be missing and the program
// would not link.
QUORINTH_TEST_MAIN(AdminWindowsTest)
#include "test_admin_windows.moc"
