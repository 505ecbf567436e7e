#pragma once
// The administrator program's windows, wired to each other and reused until it ends: login,
// the two mode windows, settings, help, about. Only the login window is made at start; each
// other window (and each page of the administration window) is made when first used, so the
// program shows its login quickly. main.cpp and the window tests start the program here.

#include "AdminPage.h"
#include "AdminSession.h"
#include "ui/LazyWindow.h"

#include <QDate>
#include <QObject>

#include <optional>

class DatabaseChoiceDialog;
class TfrmAbout;
class TfrmAdmin;
class TfrmEditor;
class TfrmHelp;
class TfrmLogin;
class TfrmAdminSettings;
class TfrmTestResults;
class QWidget;

class AdminWindows : public QObject
{
    Q_OBJECT
public:
    explicit AdminWindows(QObject *parent = nullptr);
    ~AdminWindows() override;

    // Shows the login window.
    void Start();
    // Another copy was started: bring forward the window in use.
    void BringRunningWindowToFront();

    // The check of every gated command, with its messages: refused ("You have not enough
    // rights." unless the login window shows), account gone (back to the login), damaged
    // flags (the program ends), database failure ("Could not connect to the database.",
    // refused, the user stays logged in).
    bool Permit(Permissions::Permission permission);
    bool PermitAny(const QList<Permissions::Permission> &permissions);

    // After a login, or from the editor's "Test Admin" command.
    void ChooseFirstPage(bool afterLogin);
    void SwitchUser();
    void ShowTestEditor();
    void ShowTestAdmin();
    void OpenSettings();
    void BackupDatabase();
    void CompactDatabase();
    // The window place and size both modes share, and the status bar.
    void RestoreWindowLayout(QWidget *into);
    void SaveWindowLayout();

    AdminSession session;
    TfrmLogin *frmLogin;
    // The first start's choice of a database; made by Start() only while none is set.
    DatabaseChoiceDialog *frmFirstRun = nullptr;
    LazyWindow<TfrmAdmin> frmAdmin;
    LazyWindow<TfrmEditor> frmEditor;
    LazyWindow<TfrmAdminSettings> frmSettings;
    LazyWindow<TfrmHelp> frmHelp;
    LazyWindow<TfrmAbout> frmAbout;

Q_SIGNALS:
    // Cancel at login, three wrong logins, damaged permissions, a main window closed.
    void programEndRequested();

private:
    void showFirstRun();
    // What the pages of the administration window are given.
    AdminPageContext pageContext();
    TfrmAdmin *makeAdminWindow();
    TfrmEditor *makeEditor();
    TfrmAdminSettings *makeSettings();
    void addPages(TfrmAdmin *admin);
    // The results page when it has been made, else null.
    TfrmTestResults *resultsPage() const;
    bool decide(AdminSession::Check check);
    // What backup and compaction do before touching the file: the permission (asked only
    // while the database is open), the confirmation, the settings, and `file`, the database
    // file that is open now; our connection is closed. False when the command stops there.
    bool prepareFileCommand(Permissions::Permission permission, const char *confirmation, QString *file);
    void backToLogin();
    void hideMainWindows();
    QWidget *mainWindow() const;
    void applyDesignations();
    void endProgram();
    bool m_ending = false;
    // Between a login and the return to the login window: an editor made then starts the
    // session as one made at the login would have.
    bool m_loggedIn = false;
    // The day the results page's dates were last set to, at a return to the login window; a
    // results page made later starts with it, as a page made at start would have been reset.
    std::optional<QDate> m_resultsDay;
};
