#include "StationWindows.h"

#include "core/SqlAccess.h"

#include "ui/ModalWindow.h"
#include "ui/uAbout.h"
#include "uAdminLogin.h"
#include "uChangePassword.h"
#include "uDM.h"
#include "uDefaultTestGroup.h"
#include "uPrepare.h"
#include "uResult.h"
#include "uStationSettings.h"
#include "uTester.h"
#include "ui/SingleInstance.h"


StationWindows::StationWindows(QObject *parent)
    : QObject(parent), frmTester([this] { return makeTester(); }), frmResult([this] { return makeResult(); }),
      frmAbout([] { return new TfrmAbout; }), frmSettings([this] { return makeSettings(); }),
      frmAdminLogin([this] { return makeAdminLogin(); }), frmChangePassword([] { return new TfrmChangePassword; }),
      frmDefaultTestGroup([] { return new TfrmDefaultTestGroup; })
{
    dm = new Tdm(this);
    frmPrepare = new TfrmPrepare(dm);
    // Before the first attempt there is no testing window to tell.
    Sql::SetConnectionNotice([this](bool reconnecting) {
        if (TfrmTester *tester = frmTester.made())
            tester->ShowReconnecting(reconnecting);
    });
    frmPrepare->setAttemptStarter([this](const TestGroupRow &group, const StudentIdentity &student, int retakeCount) {
        return frmTester->BeginAttempt(group, student, retakeCount);
    });
    frmPrepare->setResumeOfferer([this](const TestGroupRow &group, const StudentIdentity &student) {
        return frmTester->OfferResume(group, student, [this] { return frmAdminLogin->ConfirmAdministrator(); });
    });
    frmPrepare->setLoginWindow([this] { return frmAdminLogin.get(); });
    frmPrepare->setAboutWindow([this] { return frmAbout.get(); });
    connect(frmPrepare, &TfrmPrepare::stationEndRequested, this, &StationWindows::stationEndRequested);
}

TfrmTester *StationWindows::makeTester()
{
    auto *tester = new TfrmTester;
    tester->setResultWindow(frmResult);
    connect(tester, &TfrmTester::aboutRequested, this, [this] { ShowModalWindow(frmAbout.get()); });
    connect(tester, &TfrmTester::attemptTakenOver, frmPrepare, &TfrmPrepare::ReturnToChoose);
    return tester;
}

TfrmResult *StationWindows::makeResult()
{
    auto *result = new TfrmResult;
    connect(result, &TfrmResult::chooseNewTestRequested, frmPrepare, &TfrmPrepare::ReturnToChoose);
    connect(result, &TfrmResult::stationEndRequested, this, &StationWindows::stationEndRequested);
    return result;
}

TfrmStationSettings *StationWindows::makeSettings()
{
    auto *settings = new TfrmStationSettings(dm);
    settings->setChangePasswordWindow(frmChangePassword);
    settings->setDefaultTestGroupWindow(frmDefaultTestGroup);
    settings->setRestartWizard([this] { frmPrepare->FormShow(); });
    return settings;
}

TfrmAdminLogin *StationWindows::makeAdminLogin()
{
    auto *login = new TfrmAdminLogin;
    login->setSettingsWindow(frmSettings);
    connect(login, &TfrmAdminLogin::stationEndRequested, this, &StationWindows::stationEndRequested);
    return login;
}

StationWindows::~StationWindows()
{
    Sql::SetConnectionNotice({});
    // Dialogs first, then the windows that use them, the data module last (it is a child).
    frmDefaultTestGroup.destroy();
    frmChangePassword.destroy();
    frmAdminLogin.destroy();
    frmSettings.destroy();
    frmAbout.destroy();
    frmTester.destroy(); // it refers to the result window
    frmResult.destroy();
    delete frmPrepare;
}

void StationWindows::Start()
{
    frmPrepare->show();
}

void StationWindows::BringRunningWindowToFront()
{
    // A dialog in front belongs to the window in use; otherwise the window the student sees.
    // Windows not made yet cannot be showing.
    for (QWidget *w : std::initializer_list<QWidget *>{frmDefaultTestGroup.made(), frmChangePassword.made(),
                                                         frmSettings.made(), frmAdminLogin.made(), frmAbout.made(),
                                                         frmResult.made(), frmTester.made(), frmPrepare})
        if (w && w->isVisible()) {
            BringToFront(w);
            return;
        }
    BringToFront(frmPrepare);
}
