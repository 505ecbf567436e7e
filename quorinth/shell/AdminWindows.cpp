#include "AdminWindows.h"

#include "AdminDatabase.h"
#include "AdminSettings.h"
#include "DatabaseMaintenance.h"
#include "core/Database.h"
#include "core/DatabaseLock.h"
#include "Designations.h"
#include "core/ProgramNames.h"
#include "uAdmin.h"
#include "uEditor.h"
#include "uHelp.h"
#include "uLogin.h"
#include "uAdminSettings.h"
#include "uStudents.h"
#include "uTestGroups.h"
#include "uTestResults.h"
#include "uUsers.h"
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

QString text(const char *t)
{
    return QCoreApplication::translate("AdminWindows", t);
}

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

AdminWindows::AdminWindows(QObject *parent) : QObject(parent)
{
    frmLogin = new TfrmLogin(&session);
    frmAdmin = new TfrmAdmin;
    frmEditor = new TfrmEditor;
    frmSettings = new TfrmAdminSettings;
    frmHelp = new TfrmHelp;
    frmAbout = new TfrmAbout(QStringLiteral("Quorinth"));

    frmLogin->setDatabaseFolderSource([] { return AdminSettings::DatabaseFolder(); });
    frmLogin->setFirstStartMarker([] {
        if (!AdminSettings::IsFirstStart())
            return false;
        AdminSettings::MarkFirstStart();
        return true;
    });
    frmSettings->setDatabaseFolderStore([] { return AdminSettings::DatabaseFolder(); },
                                        [](const QString &folder, QString *error) {
                                            return AdminSettings::WriteDatabaseFolder(folder, error);
                                        });
    frmAdmin->setPermissionCheck([this](Permissions::Permission p) { return Permit(p); });
    frmEditor->setPermissionCheck([this](Permissions::Permission p) { return Permit(p); });
    addPages();

    connect(frmLogin, &TfrmLogin::loggedIn, this, [this] {
        frmEditor->SessionStarted();
        ChooseFirstPage(true);
    });
    connect(frmLogin, &TfrmLogin::databaseSettingsRequested, this, [this] { frmSettings->ShowSettings(nullptr); });
    connect(frmLogin, &TfrmLogin::programEndRequested, this, &AdminWindows::endProgram);

    connect(frmAdmin, &TfrmAdmin::switchUserRequested, this, &AdminWindows::SwitchUser);
    connect(frmAdmin, &TfrmAdmin::testEditorRequested, this, &AdminWindows::ShowTestEditor);
    connect(frmAdmin, &TfrmAdmin::settingsRequested, this, &AdminWindows::OpenSettings);
    connect(frmAdmin, &TfrmAdmin::backupRequested, this, &AdminWindows::BackupDatabase);
    connect(frmAdmin, &TfrmAdmin::compactRequested, this, &AdminWindows::CompactDatabase);
    connect(frmAdmin, &TfrmAdmin::helpRequested, frmHelp, &TfrmHelp::ShowContents);
    connect(frmAdmin, &TfrmAdmin::aboutRequested, this, [this] { ShowModalWindow(frmAbout); });
    connect(frmAdmin, &TfrmAdmin::closed, this, [this] {
        SaveWindowLayout();
        endProgram();
    });

    connect(frmEditor, &TfrmEditor::switchUserRequested, this, &AdminWindows::SwitchUser);
    connect(frmEditor, &TfrmEditor::testAdminRequested, this, &AdminWindows::ShowTestAdmin);
    connect(frmEditor, &TfrmEditor::helpRequested, frmHelp, &TfrmHelp::ShowContents);
    connect(frmEditor, &TfrmEditor::aboutRequested, this, [this] { ShowModalWindow(frmAbout); });
    connect(frmEditor, &TfrmEditor::closed, this, [this] {
        SaveWindowLayout();
        endProgram();
    });
    connect(frmSettings, &TfrmAdminSettings::designationsSaved, frmAdmin, &TfrmAdmin::ApplyDesignations);
}

AdminWindows::~AdminWindows()
{
    m_ending = true;
    delete frmLogin;
    delete frmAdmin;
    delete frmEditor;
    delete frmSettings;
    delete frmHelp;
    delete frmAbout;
    AdminDatabase::CloseDatabase();
}

AdminPageContext AdminWindows::pageContext()
{
    AdminPageContext c;
    c.session = &session;
    c.permit = [this](Permissions::Permission p) { return Permit(p); };
    c.setStatusText = [this](const QString &text) {
        session.StatusText = text;
        frmAdmin->SetStatusText(text);
        frmEditor->SetStatusText(text);
    };
    return c;
}

void AdminWindows::addPages()
{
    using Page = AdminSession::Page;
    frmAdmin->SetPage(Page::Students, new TfrmStudents(pageContext()));
    frmAdmin->SetPage(Page::TestGroups, new TfrmTestGroups(pageContext()));
    frmAdmin->SetPage(Page::UserManagement, new TfrmUsers(pageContext()));
    frmAdmin->SetPage(Page::TestResults, new TfrmTestResults(pageContext()));
}

TfrmTestResults *AdminWindows::resultsPage() const
{
    return static_cast<TfrmTestResults *>(frmAdmin->PageWidget(AdminSession::Page::TestResults));
}

void AdminWindows::Start()
{
    frmLogin->ShowLogin();
}

QWidget *AdminWindows::mainWindow() const
{
    if (frmAdmin->isVisible())
        return frmAdmin;
    if (frmEditor->isVisible())
        return frmEditor;
    return frmLogin;
}

void AdminWindows::BringRunningWindowToFront()
{
    BringToFront(mainWindow());
}

void AdminWindows::endProgram()
{
    if (m_ending)
        return;
    m_ending = true;
    Q_EMIT programEndRequested();
}

bool AdminWindows::decide(AdminSession::Check check)
{
    switch (check) {
    case AdminSession::Check::Granted:
        return true;
    case AdminSession::Check::Refused:
        if (!frmLogin->isVisible())
            ShowMessageDialog(caption(), text("You have not enough rights."), MessageKind::Warning, mbOK);
        return false;
    case AdminSession::Check::AccountGone:
        ShowMessageDialog(caption(), text("This username does not exist any more.\r\nContact your administrator."),
                          MessageKind::Warning, mbOK);
        frmAdmin->hide();
        frmEditor->hide();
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

bool AdminWindows::Permit(Permissions::Permission permission)
{
    return decide(session.HasPermission(AdminDatabase::Connection(), Permissions::Name(permission)));
}

bool AdminWindows::PermitAny(const QList<Permissions::Permission> &permissions)
{
    return decide(session.HasAnyPermission(AdminDatabase::Connection(), permissions));
}

void AdminWindows::applyDesignations()
{
    Designations words;
    if (Designations::Read(AdminDatabase::Connection(), &words, nullptr))
        frmAdmin->ApplyDesignations(words);
}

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
        frmAdmin->SetStatusText(session.StatusText);
        RestoreWindowLayout(frmEditor);
        frmEditor->show();
        break;
    case AdminSession::FirstPage::Window::Admin:
        frmEditor->SetStatusText(session.StatusText);
        frmAdmin->SetStatusText(session.StatusText);
        applyDesignations();
        RestoreWindowLayout(frmAdmin);
        frmEditor->hide();
        frmAdmin->show();
        // Before the page: its permission check may find the account gone and show the login.
        frmLogin->hide();
        if (afterLogin)
            frmAdmin->ClosePages();
        if (first.page != AdminSession::Page::None)
            frmAdmin->OpenPage(first.page);
        return;
    }
    frmLogin->hide();
}

void AdminWindows::backToLogin()
{
    // The next user starts with no page, and nothing the previous one read is left in them.
    frmAdmin->ClosePages();
    resultsPage()->ResetDates(QDate::currentDate());
    frmEditor->SessionEnded();
    session.Logout();
    frmLogin->ShowLogin();
}

void AdminWindows::SwitchUser()
{
    SaveWindowLayout();
    frmAdmin->hide();
    frmEditor->hide();
    backToLogin();
}

void AdminWindows::ShowTestEditor()
{
    if (!Permit(Permissions::Permission::ViewTestBanks))
        return;
    SaveWindowLayout();
    RestoreWindowLayout(frmEditor);
    frmAdmin->hide();
    frmEditor->show();
}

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

void AdminWindows::BackupDatabase()
{
    using namespace DatabaseMaintenance;
    QString file;
    if (!prepareFileCommand(Permissions::Permission::BackupDatabase, Texts::BackupConfirm, &file))
        return;
    const bool onServer = Database::IsServerAddress(file);
    const QString folder = onServer ? file : QFileInfo(file).absolutePath();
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
    case Result::InUse:
        ShowMessageDialog(caption(), text(Texts::BackupInUse), MessageKind::Warning, mbOK);
        break;
    default:
        ShowMessageDialog(caption(), text(Texts::BackupFailed), MessageKind::Error, mbOK);
        break;
    }
}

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
        into->setWindowState(into->windowState() & ~Qt::WindowMaximized);
        const QRect bounds = AdminSettings::FitToScreens(layout.boundsOver(into->frameGeometry()), screenAreas());
        into->resize(bounds.size());
        into->move(bounds.topLeft());
    }
    frmEditor->RestoreLayout(layout);
    resultsPage()->RestoreLayout(layout);
    if (layout.adminStatusBar) {
        frmAdmin->statusBar()->setVisible(*layout.adminStatusBar);
        frmAdmin->mnuStatusBar->setChecked(*layout.adminStatusBar);
    }
}

void AdminWindows::SaveWindowLayout()
{
    AdminSettings::LayoutToSave layout;
    auto place = [](QWidget *w) {
        AdminSettings::WindowPlace p;
        p.maximised = w->isMaximized();
        p.bounds = QRect(w->frameGeometry().topLeft(), w->size());
        return p;
    };
    if (frmEditor->isVisible())
        layout.editorWindow = place(frmEditor);
    if (frmAdmin->isVisible())
        layout.adminWindow = place(frmAdmin);
    layout.adminStatusBar = frmAdmin->mnuStatusBar->isChecked();
    frmEditor->StoreLayout(&layout);
    resultsPage()->StoreLayout(&layout);
    AdminSettings::SaveLayout(layout); // a convenience: failures are silent
}
