#pragma once
// The station's windows and data module, wired to each other and reused until the station
// ends. The data module and the wizard are made at start; every other window is made when
// first used, so the wizard shows quickly. main.cpp and the whole-station tests both start the
// station here.

#include "AnswerJournal.h"
#include "ui/LazyWindow.h"

#include <QObject>
#include <QTimer>

#include <memory>

class AnswerOutbox;

class Tdm;
class DatabaseChoiceDialog;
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
    // The first start's choice of the database; made by Start() only while none is set.
    DatabaseChoiceDialog *frmDatabaseChoice = nullptr;
    LazyWindow<TfrmTester> frmTester;
    LazyWindow<TfrmResult> frmResult;
    LazyWindow<TfrmAbout> frmAbout;
    LazyWindow<TfrmStationSettings> frmSettings;
    LazyWindow<TfrmAdminLogin> frmAdminLogin;
    LazyWindow<TfrmChangePassword> frmChangePassword;
    LazyWindow<TfrmDefaultTestGroup> frmDefaultTestGroup;

    // The answers kept on this station until the database has them; none when the journal
    // cannot be opened (answers then go straight to the database).
    AnswerOutbox *outbox() const { return m_outbox.get(); }
    // What the status bars say of kept answers: sending, all sent, some waiting.
    static QString KeptAnswersText(int stored, int waiting, int refused);

private:
    void showDatabaseChoice();
    void sendKeptAnswers();
    void tickOutbox();
    TfrmTester *makeTester();
    TfrmResult *makeResult();
    TfrmStationSettings *makeSettings();
    TfrmAdminLogin *makeAdminLogin();

    AnswerJournal m_journal;
    std::unique_ptr<AnswerOutbox> m_outbox;
    QTimer m_outboxClock;

Q_SIGNALS:
    // Exit in the wizard, the wizard or result window closed, the third wrong password.
    void stationEndRequested();
};
