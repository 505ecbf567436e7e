#pragma once
// The station's windows and data module, created once at start and reused until the station
// ends, wired to each other. main.cpp and the whole-station tests both start the station here.

#include <QObject>

class Tdm;
class TfrmAbout;
class TfrmAdminLogin;
class TfrmChangePassword;
class TfrmDefaultTestGroup;
class TfrmPrepare;
class TfrmResult;
class TfrmStationSettings;
class TfrmTester;

class StationWindows : public QObject
{
    Q_OBJECT
public:
    explicit StationWindows(QObject *parent = nullptr);
    ~StationWindows() override;

    // Shows the wizard, which runs its start (settings, connection, test groups).
    void Start();
    // Another copy was started: bring forward whichever station window is in use.
    void BringRunningWindowToFront();

    Tdm *dm;
    TfrmPrepare *frmPrepare;
    TfrmTester *frmTester;
    TfrmResult *frmResult;
    TfrmAbout *frmAbout;
    TfrmStationSettings *frmSettings;
    TfrmAdminLogin *frmAdminLogin;
    TfrmChangePassword *frmChangePassword;
    TfrmDefaultTestGroup *frmDefaultTestGroup;

Q_SIGNALS:
    // Exit in the wizard, the wizard or result window closed, the third wrong password.
    void stationEndRequested();
};
