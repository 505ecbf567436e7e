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

#include <QPointer>

StationWindows::StationWindows(QObject *parent) : QObject(parent)
{
    dm = new Tdm(this);
    frmPrepare = new TfrmPrepare(dm);
    frmTester = new TfrmTester;
    frmResult = new TfrmResult;
    frmAbout = new TfrmAbout;
    frmSettings = new TfrmStationSettings(dm);
    frmAdminLogin = new TfrmAdminLogin;
    frmChangePassword = new TfrmChangePassword;
    frmDefaultTestGroup = new TfrmDefaultTestGroup;

    frmTester->setResultWindow(frmResult);
    Sql::SetConnectionNotice([tester = QPointer<TfrmTester>(frmTester)](bool reconnecting) {
        if (tester)
            tester->ShowReconnecting(reconnecting);
    });
    frmPrepare->setAttemptStarter([this](const TestGroupRow &group, const StudentIdentity &student, int retakeCount) {
        return frmTester->BeginAttempt(group, student, retakeCount);
    });
    frmPrepare->setLoginWindow(frmAdminLogin);
    frmPrepare->setAboutWindow(frmAbout);
    frmAdminLogin->setSettingsWindow(frmSettings);
    frmSettings->setChangePasswordWindow(frmChangePassword);
    frmSettings->setDefaultTestGroupWindow(frmDefaultTestGroup);
    frmSettings->setRestartWizard([this] { frmPrepare->FormShow(); });

    connect(frmTester, &TfrmTester::aboutRequested, this, [this] { ShowModalWindow(frmAbout); });
    connect(frmResult, &TfrmResult::chooseNewTestRequested, frmPrepare, &TfrmPrepare::ReturnToChoose);
    connect(frmResult, &TfrmResult::stationEndRequested, this, &StationWindows::stationEndRequested);
    connect(frmPrepare, &TfrmPrepare::stationEndRequested, this, &StationWindows::stationEndRequested);
    connect(frmAdminLogin, &TfrmAdminLogin::stationEndRequested, this, &StationWindows::stationEndRequested);
}

StationWindows::~StationWindows()
{
    Sql::SetConnectionNotice({});
    // Dialogs first, then the windows that use them, the data module last (it is a child).
    delete frmDefaultTestGroup;
    delete frmChangePassword;
    delete frmAdminLogin;
    delete frmSettings;
    delete frmAbout;
    delete frmTester; // it refers to the result window
    delete frmResult;
    delete frmPrepare;
}

void StationWindows::Start()
{
    frmPrepare->show();
}

void StationWindows::BringRunningWindowToFront()
{
    // A dialog in front belongs to the window in use; otherwise the window the student sees.
    for (QWidget *w : std::initializer_list<QWidget *>{frmDefaultTestGroup, frmChangePassword, frmSettings,
                                                         frmAdminLogin, frmAbout, frmResult, frmTester, frmPrepare})
        if (w->isVisible()) {
            BringToFront(w);
            return;
        }
    BringToFront(frmPrepare);
}
