/*
 * Builds the station's windows and wires them to each other, to the data module and to the journal
 * of kept answers. The data module and the wizard exist from the start; the other long-lived
 * windows come from factories that run on first use, so code that must not create one asks made()
 * instead. Control starts in the wizard, which reaches the testing, login and about windows
 * through callbacks, and signals lead back to it when an attempt or a result is finished with. A
 * one-second clock and the wizard's connect step both drive the outbox, which exists only if the
 * journal could be opened.
 */
#include "StationWindows.h"

#include "StationSetup.h"
#include "core/ProgramNames.h"
#include "ui/DatabaseChoiceDialog.h"
#include "ui/ModalWindow.h"

#include "AnswerOutbox.h"
#include "StationConnection.h"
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

#include <QStatusBar>

// The factories capture this and read dm, frmPrepare and m_outbox, which are set only in the body
// below. None of them may run before the body has finished, or a window would be wired to missing
// objects.
StationWindows::StationWindows(QObject *parent)
    : QObject(parent), frmTester([this] { return makeTester(); }), frmResult([this] { return makeResult(); }),
      frmAbout([] { return new TfrmAbout; }), frmSettings([this] { return makeSettings(); }),
      frmAdminLogin([this] { return makeAdminLogin(); }), frmChangePassword([] { return new TfrmChangePassword; }),
      frmDefaultTestGroup([] { return new TfrmDefaultTestGroup; })
{
    dm = new Tdm(this);
    // The wizard gets no parent, so the destructor deletes it explicitly; dm is a child of this
    // object and goes later.
    frmPrepare = new TfrmPrepare(dm);
    // Before the first attempt there is no testing window to tell.
    Sql::SetConnectionNotice([this](bool reconnecting) {
        if (TfrmTester *tester = frmTester.made())
            tester->ShowReconnecting(reconnecting);
    });
    // The arrow on frmTester makes the testing window if needed, so the first attempt or offer to
    // resume is what creates it.
    frmPrepare->setAttemptStarter([this](const TestGroupRow &group, const StudentIdentity &student, int retakeCount) {
        return frmTester->BeginAttempt(group, student, retakeCount);
    });
    frmPrepare->setResumeOfferer([this](const TestGroupRow &group, const StudentIdentity &student) {
        return frmTester->OfferResume(group, student, [this] { return frmAdminLogin->ConfirmAdministrator(); });
    });
    frmPrepare->setLoginWindow([this] { return frmAdminLogin.get(); });
    frmPrepare->setAboutWindow([this] { return frmAbout.get(); });
    connect(frmPrepare, &TfrmPrepare::stationEndRequested, this, &StationWindows::stationEndRequested);

    QString error;
    // A journal that cannot be opened does not stop the station: m_outbox stays null, and whatever
    // uses it must allow for that.
    if (m_journal.Open(AnswerJournal::DefaultPath(), &error))
        m_outbox = std::make_unique<AnswerOutbox>(&m_journal, [] { return Station::Connection(); },
                                                  [this] { return dm->location(); });
    else
        qWarning("answers are written straight to the database: %s", qPrintable(error));
    frmPrepare->setAfterConnect([this] { sendKeptAnswers(); });
    // The clock only asks once a second; Tick decides whether a sending is due. It starts only
    // with an outbox, which is why tickOutbox uses m_outbox without a check.
    m_outboxClock.setInterval(1000);
    connect(&m_outboxClock, &QTimer::timeout, this, &StationWindows::tickOutbox);
    if (m_outbox)
        m_outboxClock.start();
}

// Each count above zero adds one sentence, with its own wording for exactly one. Counts 3, 0 and 1
// give "3 answers kept on this computer were sent to the database." followed by "1 kept answer was
// refused by the database (see the station's log)."; three zeros give an empty text.
QString StationWindows::KeptAnswersText(int stored, int waiting, int refused)
{
    QStringList parts;
    if (stored > 0)
        parts << (stored == 1 ? tr("1 answer kept on this computer was sent to the database.")
                              : tr("%1 answers kept on this computer were sent to the database.").arg(stored));
    if (waiting > 0)
        parts << (waiting == 1 ? tr("1 answer is kept on this computer and will be sent when the database can be reached.")
                               : tr("%1 answers are kept on this computer and will be sent when the database can be"
                                    " reached.")
                                     .arg(waiting));
    if (refused > 0)
        parts << (refused == 1 ? tr("1 kept answer was refused by the database (see the station's log).")
                               : tr("%1 kept answers were refused by the database (see the station's log).").arg(refused));
    return parts.join(QLatin1Char(' '));
}

// A journal left by an earlier run of the station goes first, before anyone starts.
void StationWindows::sendKeptAnswers()
{
    if (!m_outbox)
        return;
    const int kept = m_outbox->pending();
    if (kept == 0)
        return;
    frmPrepare->statusBar()->showMessage(
        kept == 1 ? tr("Sending 1 answer kept on this computer...")
                  : tr("Sending %1 answers kept on this computer...").arg(kept));
    // SendNow runs before control returns to the event loop, so the message must be painted at
    // once or it would not appear until the sending is over.
    frmPrepare->statusBar()->repaint();
    const JournalSending::Outcome out = m_outbox->SendNow();
    // Answers the database already held count as sent: 2 stored, 1 already stored and 4 waiting
    // read as 3 sent and 4 kept.
    frmPrepare->statusBar()->showMessage(KeptAnswersText(out.stored + out.alreadyStored, out.waiting, out.refused));
}

// Kept answers are tried again on the outbox's pauses, whatever window is showing.
void StationWindows::tickOutbox()
{
    JournalSending::Outcome out;
    if (!m_outbox->Tick(&out))
        return;
    // A round that settled nothing leaves the status text alone: with 5 waiting and none stored or
    // refused, no message is shown.
    if (frmPrepare->isVisible() && (out.stored + out.alreadyStored + out.refused > 0))
        frmPrepare->statusBar()->showMessage(KeptAnswersText(out.stored + out.alreadyStored, out.waiting, out.refused));
}

TfrmTester *StationWindows::makeTester()
{
    auto *tester = new TfrmTester;
    tester->setResultWindow(frmResult);
    // Null when the journal did not open. The pointer is not owned by the attempt; m_outbox is a
    // member, so it outlives the testing window destroyed in the destructor's body.
    tester->attempt().setOutbox(m_outbox.get());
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
    // The notice captures this and looks into frmTester, so it is withdrawn before any window
    // goes.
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
    // The wizard took the database shipped with the station when it could; with none at all,
    // the choice of the shared database's folder or server, then the wizard starts again.
    if (StationSetup::NeedsChoice())
        showDatabaseChoice();
}

void StationWindows::showDatabaseChoice()
{
    // The flag is false for a folder and true for a server. The callback below ignores the chosen
    // option's index and works from the typed location alone.
    const QList<DatabaseChoiceDialog::Option> options = {
        {tr("The database is in a folder (shared on the network)"), false, QString()},
        {tr("The database is on a database server"), true, QString()},
    };
    frmDatabaseChoice = new DatabaseChoiceDialog(
        tr("Choose the Database"),
        tr("This station has no database yet. Choose the folder that holds the database of Quorinth, or give the "
           "address of its database server."),
        ProgramNames::StationCaption(), options, [](int, const QString &location, QString *error) {
            QString stored;
            switch (StationSetup::PointAt(location.trimmed(), &stored, error)) {
            case DatabaseSetup::StoreResult::Stored:
                return true;
            // PointAt's reason in error becomes the second part of the new message, so it is read
            // before being overwritten.
            case DatabaseSetup::StoreResult::Unusable:
                *error = tr("The station cannot use the database in %1: %2").arg(stored, *error);
                return false;
            // Here the text PointAt left in error is passed on unchanged.
            case DatabaseSetup::StoreResult::NotWritten:
                break;
            }
            return false;
        }, frmPrepare);
    frmDatabaseChoice->setAttribute(Qt::WA_DeleteOnClose);
    // The dialog deletes itself on closing, and the pointer must not outlive it. The wizard is its
    // parent, so deleting the wizard also ends an open dialog.
    connect(frmDatabaseChoice, &QObject::destroyed, this, [this] { frmDatabaseChoice = nullptr; });
    connect(frmDatabaseChoice, &QDialog::accepted, frmPrepare, &TfrmPrepare::FormShow);
    // This returns while the dialog is still open, so everything that reacts to its end is
    // connected beforehand.
    ShowModalWindow(frmDatabaseChoice);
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
    // With nothing visible, the wizard is brought forward anyway.
    BringToFront(frmPrepare);
}
