/*
 * Runs the administration side of the program: it owns the login window and the windows made on
 * demand, and decides which of them is on screen. Start leads to the login, directly or through
 * the first-run dialog; the login's signal leads to ChooseFirstPage, which shows the test editor
 * or the administration window. Commands pass through Permit or PermitAny, whose answer can itself
 * send the user back to the login or end the program. `made()` looks at a window without making
 * it, while `->` or conversion to a pointer makes it, so the choice between them matters
 * throughout. Leaving a main window saves the layout first and hides it second.
 */
#include "AdminWindows.h"

#include "AdminDatabase.h"
#include "AdminFirstRun.h"
#include "AdminSettings.h"
#include "DatabaseMaintenance.h"
#include "core/Database.h"
#include "core/DatabaseLock.h"
#include "Designations.h"
#include "core/ProgramNames.h"
#include "uAdmin.h"
#include "uEditor.h"
#include "uExamMonitor.h"
#include "uHelp.h"
#include "uLogin.h"
#include "uAdminSettings.h"
#include "uStudents.h"
#include "uTestGroups.h"
#include "uTestResults.h"
#include "uUsers.h"
#include "ui/DatabaseChoiceDialog.h"
#include "ui/FolderChooser.h"
#include "ui/ModalWindow.h"
#include "ui/MessageDialogs.h"
#include "ui/SingleInstance.h"
#include "ui/uAbout.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QStatusBar>
#include <QScreen>

namespace {
QString caption()
{
    return ProgramNames::AdminCaption();
}

// Names the context "AdminWindows" explicitly, so literals passed here and the Texts constants of
// DatabaseMaintenance are looked up in the same place. The lookup happens at each call, not once
// at start.
QString text(const char *t)
{
    return QCoreApplication::translate("AdminWindows", t);
}

// The primary screen's area comes first and is left out of the loop, so it is not listed twice.
// With no screen at all the list is empty.
QList<QRect> screenAreas()
{
    QList<QRect> areas;
    if (QScreen *primary = QGuiApplication::primaryScreen())
        areas << primary->availableGeometry();
    for (QScreen *s : QGuiApplication::screens())
        if (s != QGuiApplication::primaryScreen())
            areas << s->availableGeometry();
    return areas;
}
} // namespace

// The lambdas only run when a window is first needed, so nothing but the login window is made
// here. They capture `this`, which is why the destructor destroys these windows while the object's
// members still exist.
AdminWindows::AdminWindows(QObject *parent)
    : QObject(parent), frmAdmin([this] { return makeAdminWindow(); }), frmEditor([this] { return makeEditor(); }),
      frmSettings([this] { return makeSettings(); }), frmHelp([] { return new TfrmHelp; }),
      frmAbout([] { return new TfrmAbout(QStringLiteral("Quorinth")); })
{
    frmLogin = new TfrmLogin(&session);
    frmLogin->setDatabaseFolderSource([] { return AdminSettings::DatabaseFolder(); });
    // Answering has a side effect: the call that returns true also marks the first start. Do not
    // call it just to look.
    frmLogin->setFirstStartMarker([] {
        if (!AdminSettings::IsFirstStart())
            return false;
        AdminSettings::MarkFirstStart();
        return true;
    });
    // m_loggedIn must be set before ChooseFirstPage, which may make the editor: makeEditor reads
    // the flag to start its session. An editor that exists already is told here instead, so either
    // way it hears of the session once.
    connect(frmLogin, &TfrmLogin::loggedIn, this, [this] {
        m_loggedIn = true;
        if (TfrmEditor *editor = frmEditor.made())
            editor->SessionStarted();
        ChooseFirstPage(true);
    });
    // No designations are passed, unlike in OpenSettings, which hands over the words it has read
    // from the open database.
    connect(frmLogin, &TfrmLogin::databaseSettingsRequested, this, [this] { frmSettings->ShowSettings(nullptr); });
    connect(frmLogin, &TfrmLogin::programEndRequested, this, &AdminWindows::endProgram);
}

// Gives a new window what it missed by being made late: the session's status text and the page
// makers. Its place and designations are not set here but in ChooseFirstPage, before it is shown.
TfrmAdmin *AdminWindows::makeAdminWindow()
{
    auto *admin = new TfrmAdmin;
    admin->setPermissionCheck([this](Permissions::Permission p) { return Permit(p); });
    admin->SetStatusText(session.StatusText);
    addPages(admin);
    connect(admin, &TfrmAdmin::switchUserRequested, this, &AdminWindows::SwitchUser);
    connect(admin, &TfrmAdmin::testEditorRequested, this, &AdminWindows::ShowTestEditor);
    connect(admin, &TfrmAdmin::settingsRequested, this, &AdminWindows::OpenSettings);
    connect(admin, &TfrmAdmin::backupRequested, this, &AdminWindows::BackupDatabase);
    connect(admin, &TfrmAdmin::compactRequested, this, &AdminWindows::CompactDatabase);
    connect(admin, &TfrmAdmin::helpRequested, this, [this] { frmHelp->ShowContents(); });
    connect(admin, &TfrmAdmin::aboutRequested, this, [this] { ShowModalWindow(frmAbout.get()); });
    // The layout is read from the live windows, so it is stored before the end of the program is
    // announced.
    connect(admin, &TfrmAdmin::closed, this, [this] {
        SaveWindowLayout();
        endProgram();
    });
    return admin;
}

// Brings a new editor up to date with the status text, the stored layout and, if someone is logged
// in, the running session. Made by SaveWindowLayout or after a login, it therefore ends up in the
// same state as one made earlier.
TfrmEditor *AdminWindows::makeEditor()
{
    auto *editor = new TfrmEditor;
    editor->setPermissionCheck([this](Permissions::Permission p) { return Permit(p); });
    editor->SetStatusText(session.StatusText);
    editor->RestoreLayout(AdminSettings::RestoreLayout());
    if (m_loggedIn)
        editor->SessionStarted();
    connect(editor, &TfrmEditor::switchUserRequested, this, &AdminWindows::SwitchUser);
    connect(editor, &TfrmEditor::testAdminRequested, this, &AdminWindows::ShowTestAdmin);
    connect(editor, &TfrmEditor::helpRequested, this, [this] { frmHelp->ShowContents(); });
    connect(editor, &TfrmEditor::aboutRequested, this, [this] { ShowModalWindow(frmAbout.get()); });
    connect(editor, &TfrmEditor::closed, this, [this] {
        SaveWindowLayout();
        endProgram();
    });
    return editor;
}

// The folder is read and written through AdminSettings at the time of each call, so the window
// holds no copy of it from when it was made.
TfrmAdminSettings *AdminWindows::makeSettings()
{
    auto *settings = new TfrmAdminSettings;
    settings->setDatabaseFolderStore([] { return AdminSettings::DatabaseFolder(); },
                                     [](const QString &folder, QString *error) {
                                         return AdminSettings::WriteDatabaseFolder(folder, error);
                                     });
    // An administration window not made yet reads the designations when it first shows.
    connect(settings, &TfrmAdminSettings::designationsSaved, this, [this](const Designations &words) {
        if (TfrmAdmin *admin = frmAdmin.made())
            admin->ApplyDesignations(words);
    });
    return settings;
}

// m_ending is set first so that a window closing during destruction cannot emit
// programEndRequested again. The database is closed last, after the windows and pages that work
// with it are gone.
AdminWindows::~AdminWindows()
{
    m_ending = true;
    delete frmLogin;
    frmAdmin.destroy();
    frmEditor.destroy();
    frmSettings.destroy();
    frmHelp.destroy();
    frmAbout.destroy();
    AdminDatabase::CloseDatabase();
}

// The context holds a pointer to the session and lambdas over `this`, so no page may outlive this
// object; pages belong to the administration window, which the destructor destroys.
AdminPageContext AdminWindows::pageContext()
{
    AdminPageContext c;
    c.session = &session;
    c.permit = [this](Permissions::Permission p) { return Permit(p); };
    // The session's text is changed first because it is the lasting copy; the windows that exist
    // are then brought into line with it.
    c.setStatusText = [this](const QString &text) {
        session.StatusText = text;
        // A window made later takes the session's text.
        if (TfrmAdmin *admin = frmAdmin.made())
            admin->SetStatusText(text);
        if (TfrmEditor *editor = frmEditor.made())
            editor->SetStatusText(text);
    };
    return c;
}

void AdminWindows::addPages(TfrmAdmin *admin)
{
    // Each page is made when first opened.
    using Page = AdminSession::Page;
    admin->SetPageMaker(Page::Students, [this] { return new TfrmStudents(pageContext()); });
    admin->SetPageMaker(Page::TestGroups, [this] { return new TfrmTestGroups(pageContext()); });
    admin->SetPageMaker(Page::UserManagement, [this] { return new TfrmUsers(pageContext()); });
    admin->SetPageMaker(Page::ExamMonitor, [this] { return new TfrmExamMonitor(pageContext()); });
    // A page first opened after a change of user has missed the ResetDates call in backToLogin.
    // The day kept in m_resultsDay makes up for that; before the first return to the login it is
    // unset and the page keeps its own dates.
    admin->SetPageMaker(Page::TestResults, [this] {
        auto *page = new TfrmTestResults(pageContext());
        page->RestoreLayout(AdminSettings::RestoreLayout());
        if (m_resultsDay)
            page->ResetDates(*m_resultsDay);
        return page;
    });
}

// Null both when the administration window is not made and when only its results page is not. The
// cast holds because addPages registers a maker of TfrmTestResults, and nothing else, for this
// page.
TfrmTestResults *AdminWindows::resultsPage() const
{
    const TfrmAdmin *admin = frmAdmin.made();
    return admin ? static_cast<TfrmTestResults *>(admin->MadePage(AdminSession::Page::TestResults)) : nullptr;
}

void AdminWindows::Start()
{
    // No database set yet: a login could only fail, so the choice of one comes first.
    if (AdminFirstRun::NeedsChoice()) {
        showFirstRun();
        return;
    }
    frmLogin->ShowLogin();
}

// Shows the dialog without waiting for it: the function returns at once and the signals carry on,
// acceptance to the login and rejection to the end of the program.
void AdminWindows::showFirstRun()
{
    using AdminFirstRun::Choice;
    // The order must match `options` below: the dialog reports an index, and index 2, the server
    // entry, has to find ConnectServer here. The list is static because the lambda uses it without
    // capturing it, long after this function has returned.
    static const QList<Choice> choices = {Choice::CreateNew, Choice::OpenExisting, Choice::ConnectServer,
                                          Choice::Demonstration};
    const QList<DatabaseChoiceDialog::Option> options = {
        {tr("Create a new database in a folder"), false, AdminFirstRun::SuggestedFolder(Choice::CreateNew)},
        {tr("Open the database in an existing folder"), false, QString()},
        {tr("Connect to a database server"), true, QString()},
        {tr("Open the demonstration database (a new one with sample tests, students and test groups)"), false,
         AdminFirstRun::SuggestedFolder(Choice::Demonstration)},
    };
    frmFirstRun = new DatabaseChoiceDialog(
        tr("Welcome to Quorinth"),
        tr("Quorinth has no database yet. Choose where its tests, students and results are to be kept. "
           "You log in as \"admin\" without a password to a new database."),
        caption(), options, [](int index, const QString &location, QString *error) {
            QString stored;
            return AdminFirstRun::Apply(choices[index], location, &stored, error);
        });
    frmFirstRun->setAttribute(Qt::WA_DeleteOnClose);
    // The dialog deletes itself on closing, so the pointer is cleared here and cannot be left
    // dangling.
    connect(frmFirstRun, &QObject::destroyed, this, [this] { frmFirstRun = nullptr; });
    connect(frmFirstRun, &QDialog::accepted, this, [this] { frmLogin->ShowLogin(); });
    connect(frmFirstRun, &QDialog::rejected, this, &AdminWindows::endProgram);
    frmFirstRun->show();
}

// Goes by visibility, not existence, since main windows are hidden rather than destroyed on a
// change. With neither visible the login window is the answer.
QWidget *AdminWindows::mainWindow() const
{
    if (frmAdmin.made() && frmAdmin.made()->isVisible())
        return frmAdmin.made();
    if (frmEditor.made() && frmEditor.made()->isVisible())
        return frmEditor.made();
    return frmLogin;
}

void AdminWindows::BringRunningWindowToFront()
{
    BringToFront(mainWindow());
}

// Several paths lead here: either main window closed, the login or first-run dialog given up,
// damaged permissions. The flag is set before the signal, so a window closed in response to it
// does not announce the end a second time.
void AdminWindows::endProgram()
{
    if (m_ending)
        return;
    m_ending = true;
    Q_EMIT programEndRequested();
}

// Turns the result of a check into yes or no and does whatever the no requires. After false the
// main windows may be hidden, the user logged out or the program ending, so a caller should simply
// return.
bool AdminWindows::decide(AdminSession::Check check)
{
    switch (check) {
    case AdminSession::Check::Granted:
        return true;
    case AdminSession::Check::Refused:
        // No message over a visible login window: there the refusal is silent.
        if (!frmLogin->isVisible())
            ShowMessageDialog(caption(), text("You have not enough rights."), MessageKind::Warning, mbOK);
        return false;
    case AdminSession::Check::AccountGone:
        ShowMessageDialog(caption(), text("This username does not exist any more.\r\nContact your administrator."),
                          MessageKind::Warning, mbOK);
        hideMainWindows();
        backToLogin();
        return false;
    case AdminSession::Check::FlagsDamaged:
        ShowMessageDialog(caption(),
                          text("Your permissions are damaged. Contact your administrator.\r\nQuorinth needs to close. "
                               "We are sorry for the inconvenience."),
                          MessageKind::Error, mbOK);
        endProgram();
        return false;
    case AdminSession::Check::DatabaseError:
        // Not a missing account: the user stays logged in, only this command is refused.
        ShowMessageDialog(caption(), text("Could not connect to the database."), MessageKind::Error, mbOK);
        return false;
    }
    return false;
}

// The check is made against the connection open at that moment, so AccountGone or DatabaseError
// can turn up at any command, not just at login.
bool AdminWindows::Permit(Permissions::Permission permission)
{
    return decide(session.HasPermission(AdminDatabase::Connection(), Permissions::Name(permission)));
}

bool AdminWindows::PermitAny(const QList<Permissions::Permission> &permissions)
{
    return decide(session.HasAnyPermission(AdminDatabase::Connection(), permissions));
}

// If the words cannot be read, the window keeps those it has and no message is shown. Uses
// `frmAdmin->`, so it makes the window if there is none.
void AdminWindows::applyDesignations()
{
    Designations words;
    if (Designations::Read(AdminDatabase::Connection(), &words, nullptr))
        frmAdmin->ApplyDesignations(words);
}

// Called with true after a login and with false when coming over from the editor. The flag goes to
// the session's choice and also decides whether pages left from before are closed; on the way from
// the editor they stay open.
void AdminWindows::ChooseFirstPage(bool afterLogin)
{
    const AdminSession::FirstPage first = session.ChooseFirstPage(AdminDatabase::Connection(), afterLogin);
    switch (first.window) {
    case AdminSession::FirstPage::Window::DatabaseError:
        ShowMessageDialog(caption(), text("Could not connect to the database."), MessageKind::Error, mbOK);
        return; // the login window stays
    case AdminSession::FirstPage::Window::Damaged:
        ShowMessageDialog(caption(),
                          text("Permissions for this user are damaged. Contact your administrator.\r\nQuorinth needs to "
                               "close. We are sorry for the inconvenience."),
                          MessageKind::Error, mbOK);
        endProgram();
        return;
    case AdminSession::FirstPage::Window::AccountGone:
        frmLogin->hide(); // shown again, emptied, by the return to the login
        decide(AdminSession::Check::AccountGone);
        return;
    case AdminSession::FirstPage::Window::Editor:
        frmEditor->SetStatusText(session.StatusText);
        if (TfrmAdmin *admin = frmAdmin.made())
            admin->SetStatusText(session.StatusText);
        // Placed before it is shown: the centring used when no layout is stored is skipped for a
        // window already visible.
        RestoreWindowLayout(frmEditor);
        frmEditor->show();
        break;
    case AdminSession::FirstPage::Window::Admin:
        if (TfrmEditor *editor = frmEditor.made())
            editor->SetStatusText(session.StatusText);
        frmAdmin->SetStatusText(session.StatusText);
        applyDesignations();
        RestoreWindowLayout(frmAdmin);
        if (TfrmEditor *editor = frmEditor.made())
            editor->hide();
        frmAdmin->show();
        // Before the page: its permission check may find the account gone and show the login.
        frmLogin->hide();
        // Must come before OpenPage, or the page just opened for the new user would be closed
        // again.
        if (afterLogin)
            frmAdmin->ClosePages();
        if (first.page != AdminSession::Page::None)
            frmAdmin->OpenPage(first.page);
        // Returns instead of breaking to the hide() at the end: if OpenPage's check has just
        // brought the login window back, hiding it there would leave no window on screen.
        return;
    }
    frmLogin->hide();
}

// Asks made() so that no window is built merely to be hidden.
void AdminWindows::hideMainWindows()
{
    if (TfrmAdmin *admin = frmAdmin.made())
        admin->hide();
    if (TfrmEditor *editor = frmEditor.made())
        editor->hide();
}

// Clears the old user's traces before the login appears: pages, results dates, the editor's
// session, then the session itself. m_loggedIn is reset too, so an editor made while nobody is
// logged in starts no session.
void AdminWindows::backToLogin()
{
    // The next user starts with no page, and nothing the previous one read is left in them.
    if (TfrmAdmin *admin = frmAdmin.made())
        admin->ClosePages();
    m_resultsDay = QDate::currentDate();
    if (TfrmTestResults *results = resultsPage())
        results->ResetDates(*m_resultsDay);
    m_loggedIn = false;
    if (TfrmEditor *editor = frmEditor.made())
        editor->SessionEnded();
    session.Logout();
    frmLogin->ShowLogin();
}

void AdminWindows::SwitchUser()
{
    // Has to precede the hiding, because SaveWindowLayout records the place of visible windows
    // only.
    SaveWindowLayout();
    hideMainWindows();
    backToLogin();
}

void AdminWindows::ShowTestEditor()
{
    if (!Permit(Permissions::Permission::ViewTestBanks))
        return;
    // RestoreWindowLayout reads a single place for either main window, so what is saved here,
    // while the administration window is still visible, is stored before the editor is positioned
    // from it.
    SaveWindowLayout();
    RestoreWindowLayout(frmEditor);
    if (TfrmAdmin *admin = frmAdmin.made())
        admin->hide();
    frmEditor->show();
}

// One of the four viewing permissions is enough. The permission comes first in the condition, so
// the editor is asked whether it may be left only when there is somewhere to go.
void AdminWindows::ShowTestAdmin()
{
    using P = Permissions::Permission;
    if (!PermitAny({P::ViewStudentGroups, P::ViewTestGroups, P::ViewUsers, P::ViewTestResults}) ||
        !frmEditor->MayLeave())
        return;
    SaveWindowLayout();
    frmEditor->hide();
    ChooseFirstPage(false);
}

// Does nothing without an open database, since both the permission and the words shown are read
// from it. The words are read afresh each time; if that fails, the settings are not opened.
void AdminWindows::OpenSettings()
{
    if (!AdminDatabase::IsOpen())
        return;
    if (!Permit(Permissions::Permission::ChangeSettings))
        return;
    Designations words;
    if (!Designations::Read(AdminDatabase::Connection(), &words, nullptr)) {
        ShowMessageDialog(caption(), text("Could not connect to the database."), MessageKind::Error, mbOK);
        return;
    }
    frmSettings->ShowSettings(&words);
}

// Shared start of backup and compaction: permission, confirmation, then finding the file. True
// means `file` is set and the connection is closed, so the caller must open it again; on false
// this function has not closed it and `file` is untouched.
bool AdminWindows::prepareFileCommand(Permissions::Permission permission, const char *confirmation, QString *file)
{
    using namespace DatabaseMaintenance;
    if (AdminDatabase::IsOpen() && !Permit(permission))
        return false;
    if (ShowMessageDialog(caption(), text(confirmation), MessageKind::Confirmation, mbOKCancel) != DialogResult::OK)
        return false;
    if (!AdminSettings::HasAdminGroup())
        return false;
    if (!AdminDatabase::IsOpen() && !AdminSettings::HasDatabaseFolder()) {
        ShowMessageDialog(caption(), text(Texts::PathNotFound), MessageKind::Error, mbOK);
        return false;
    }
    // The file that is open now, not a folder setting changed since the login.
    *file = AdminDatabase::IsOpen() ? AdminDatabase::OpenFile()
                                    : AdminDatabase::DatabaseFile(AdminSettings::DatabaseFolder());
    AdminDatabase::CloseDatabase(); // our own connection would count as another program
    return true;
}

// Tries the copy without overwriting first and repeats it with overwriting only after the user
// agrees. The messages at the end describe the last attempt.
void AdminWindows::BackupDatabase()
{
    using namespace DatabaseMaintenance;
    QString file;
    if (!prepareFileCommand(Permissions::Permission::BackupDatabase, Texts::BackupConfirm, &file))
        return;
    const bool onServer = Database::IsServerAddress(file);
    // OpenDatabase takes a folder or a server address, not a file: D:/Data/Quorinth.mdb gives
    // D:/Data, while a server address is passed on unchanged.
    const QString folder = onServer ? file : QFileInfo(file).absolutePath();
    // Reopens the database on every way out below, including a cancelled folder choice. It stands
    // after prepareFileCommand because only a true answer from that has closed the connection.
    const auto reopen = qScopeGuard([folder] { AdminDatabase::OpenDatabase(folder); });
    // A server backs up a snapshot while others work: nothing to be "in use".
    if (!onServer && IsDatabaseInUse(file)) {
        ShowMessageDialog(caption(), text(Texts::BackupInUse), MessageKind::Warning, mbOK);
        return;
    }
    const QString target = ChooseFolder(frmAdmin, text(Texts::BackupFolderTitle));
    if (target.isEmpty())
        return;
    QString error;
    // The namespace is needed in spite of the using directive: the plain name would find this
    // member function.
    Result result = DatabaseMaintenance::BackupDatabase(file, target, false, &error);
    if (result == Result::TargetIsDatabase) {
        // The database's own folder holds a file of that name: asked as any existing backup
        // would be, then refused, the database untouched.
        if (ShowMessageDialog(caption(), text(Texts::OverwriteQuestion), MessageKind::Confirmation, mbOKCancel) ==
            DialogResult::OK)
            ShowMessageDialog(caption(), text(Texts::BackupFailed), MessageKind::Error, mbOK);
        return;
    }
    if (result == Result::TargetExists) {
        if (ShowMessageDialog(caption(), text(Texts::OverwriteQuestion), MessageKind::Confirmation, mbOKCancel) !=
            DialogResult::OK)
            return;
        result = DatabaseMaintenance::BackupDatabase(file, target, true, &error);
    }
    switch (result) {
    case Result::Done:
        ShowMessageDialog(caption(), text(Texts::BackupDone), MessageKind::Confirmation, mbOK);
        break;
    // Still possible after the check above, as another program may open the file while the user is
    // choosing a folder or answering the question.
    case Result::InUse:
        ShowMessageDialog(caption(), text(Texts::BackupInUse), MessageKind::Warning, mbOK);
        break;
    default:
        ShowMessageDialog(caption(), text(Texts::BackupFailed), MessageKind::Error, mbOK);
        break;
    }
}

// Follows the backup's pattern of closing, working and reopening, but makes no check of its own
// for use by others: the result reports that, and also whether the work is left to a server.
void AdminWindows::CompactDatabase()
{
    using namespace DatabaseMaintenance;
    QString file;
    if (!prepareFileCommand(Permissions::Permission::CompactDatabase, Texts::CompactConfirm, &file))
        return;
    const QString folder = Database::IsServerAddress(file) ? file : QFileInfo(file).absolutePath();
    const auto reopen = qScopeGuard([folder] { AdminDatabase::OpenDatabase(folder); });
    Sizes sizes;
    QString error;
    switch (DatabaseMaintenance::CompactDatabase(file, &sizes, &error)) {
    case Result::Done:
        ShowMessageDialog(caption(), CompactionReport(sizes), MessageKind::Confirmation, mbOK);
        break;
    case Result::LeftToServer:
        ShowMessageDialog(caption(), text(Texts::CompactLeftToServer), MessageKind::Information, mbOK);
        break;
    case Result::InUse:
        ShowMessageDialog(caption(), text(Texts::CompactInUse), MessageKind::Warning, mbOK);
        break;
    default:
        ShowMessageDialog(caption(), text(Texts::CompactFailed), MessageKind::Error, mbOK);
        break;
    }
}

// Applies the stored place to `into` alone, then the stored inner layout to whichever windows and
// pages exist. With no stored state it only centres `into` and leaves the rest as it is.
void AdminWindows::RestoreWindowLayout(QWidget *into)
{
    const AdminSettings::RestoredLayout layout = AdminSettings::RestoreLayout();
    if (!layout.state) {
        // Nothing saved yet: the designed size, in the middle of the screen.
        if (QScreen *screen = QGuiApplication::primaryScreen(); screen && !into->isVisible())
            into->move(screen->availableGeometry().center() - into->rect().center());
        return;
    }
    if (layout.maximised()) {
        into->showMaximized();
    } else if (layout.left && layout.top && layout.height && layout.width) {
        // Clears the maximised bit and keeps the other states; a window still maximised would not
        // take on the size and position set next.
        into->setWindowState(into->windowState() & ~Qt::WindowMaximized);
        // Stored bounds may come from a different set of screens, so they are fitted to the areas
        // available now.
        const QRect bounds = AdminSettings::FitToScreens(layout.boundsOver(into->frameGeometry()), screenAreas());
        into->resize(bounds.size());
        into->move(bounds.topLeft());
    }
    // Windows and pages not made yet take the stored layout when they are made.
    if (TfrmEditor *editor = frmEditor.made())
        editor->RestoreLayout(layout);
    if (TfrmTestResults *results = resultsPage())
        results->RestoreLayout(layout);
    if (TfrmAdmin *admin = frmAdmin.made(); admin && layout.adminStatusBar) {
        // The bar and its menu tick are set together, as SaveWindowLayout reads the tick and not
        // the bar.
        admin->statusBar()->setVisible(*layout.adminStatusBar);
        admin->mnuStatusBar->setChecked(*layout.adminStatusBar);
    }
}

// Gathers the layout from the windows that exist and stores it in one go. Call it while the window
// being left is still visible, or its place is not recorded.
void AdminWindows::SaveWindowLayout()
{
    AdminSettings::LayoutToSave layout;
    auto place = [](QWidget *w) {
        AdminSettings::WindowPlace p;
        p.maximised = w->isMaximized();
        // Mixes the frame's corner with the size inside the frame on purpose: move() positions the
        // frame and resize() sets the inner size, so restoring these values does not make the
        // window grow or drift each time.
        p.bounds = QRect(w->frameGeometry().topLeft(), w->size());
        return p;
    };
    // A window or page never made in this run keeps its stored values. Only when there are
    // none yet is it made to give its own, so that a restore, which stops at the first
    // missing value, reads as far as before.
    const AdminSettings::RestoredLayout stored = AdminSettings::RestoreLayout();
    TfrmAdmin *admin = frmAdmin.made();
    if (!admin && !stored.adminStatusBar)
        admin = frmAdmin;
    TfrmEditor *editor = frmEditor.made();
    if (!editor && !stored.editorLeftPane)
        editor = frmEditor;
    TfrmTestResults *results = resultsPage();
    // This can make the administration window along with the page. `admin` stays null in that
    // case, so the status bar value already stored is not replaced by that of a window nobody has
    // used.
    if (!results && !stored.resultsSplitter)
        results = static_cast<TfrmTestResults *>(frmAdmin->PageWidget(AdminSession::Page::TestResults));
    if (editor && editor->isVisible())
        layout.editorWindow = place(editor);
    if (admin && admin->isVisible())
        layout.adminWindow = place(admin);
    // The three `with` flags record whether there was a window or page to ask, so that values left
    // unset for lack of one are not taken for new ones.
    layout.withAdmin = admin;
    if (admin)
        layout.adminStatusBar = admin->mnuStatusBar->isChecked();
    layout.withEditor = editor;
    if (editor)
        editor->StoreLayout(&layout);
    layout.withResults = results;
    if (results)
        results->StoreLayout(&layout);
    AdminSettings::SaveLayout(layout); // a convenience: failures are silent
}
