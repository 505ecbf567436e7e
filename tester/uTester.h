#pragma once
// The testing window: one drawn test at a time, the Answer, Bypass and Stop commands, the
// three one-second clocks, and the hand-over to the result window when the attempt ends.

#include "SecondClock.h"
#include "StationConnection.h"
#include "StationQueries.h"
#include "StationTypes.h"
#include "AttemptController.h"
#include "TestingSession.h"
#include "ui/OrderComboBox.h"

#include <QMainWindow>

#include <array>
#include <functional>

class QAction;
class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QSplitter;
class QTextBrowser;
class QTextEdit;
class QToolButton;
class TfrmResult;
class RichTextViewer;
class EmptyDocumentProbe;

// The rules of the attempt (what is judged, counted and stored) live in AttemptController.
class TfrmTester : public QMainWindow
{
    Q_OBJECT
public:
    explicit TfrmTester(QWidget *parent = nullptr);
    ~TfrmTester() override;

    // Draws the tests for the student and starts the attempt. True when the attempt runs
    // and this window is showing (the wizard then hides itself); false when nothing was
    // drawn, the student cancelled, or the database failed (reported).
    bool BeginAttempt(const TestGroupRow &group, const StudentIdentity &student, int retakeCount);

    // Before a new attempt: an unfinished attempt of the student at the test group, left by
    // a failed station, is offered; when resumed, this window shows it. A new attempt that
    // starts after the student declined closes the declined one. `askPassword` guards
    // students who typed their name.
    ResumeOffer OfferResume(const TestGroupRow &group, const StudentIdentity &student,
                            const std::function<bool()> &askPassword);

    // The result window the shell created; without one the window makes its own.
    void setResultWindow(TfrmResult *window);
    TfrmResult *resultWindow();
    RichTextViewer *viewerWindow() const { return m_rv; }
    EmptyDocumentProbe *scratchWindow() const { return m_temp; }

    TestingSession &session() { return m_attempt.session(); }
    AttemptController &attempt() { return m_attempt; }

    // Steps of the attempt, public for the shell and for tests.
    bool BeginTesting();
    void ShowNextTest();
    // While the database server is out of reach and the station waits for it (the answer is
    // not lost; it is written once the server is back): a notice in the status bar.
    void ShowReconnecting(bool reconnecting);
    void FinishAttempt(bool stopped);
    bool IsAnswerCorrect();
    // Exam mode (the station setting) holds the attempt: full screen, on top, without a
    // frame, and closed only through Stop. True while it does.
    bool examLocked() const { return m_examLocked; }

    struct AnswerRow {
        QFrame *pnlAns = nullptr;
        QTextBrowser *rvAns = nullptr;
        QWidget *pnlRadioAns = nullptr;
        QRadioButton *rbAns = nullptr;
        QWidget *pnlChbAns = nullptr;
        QCheckBox *chbAns = nullptr;
        QWidget *pnlCbOrder = nullptr;
        OrderComboBox *cbOrder = nullptr;
    };
    const AnswerRow &row(int index) const { return m_rows[size_t(index)]; } // 0-based

    QAction *mnuAnswer = nullptr;
    QAction *mnuBypass = nullptr;
    QAction *mnuStop = nullptr;
    QAction *mnuAbout = nullptr;
    QToolButton *tbtnAnswer = nullptr;
    QToolButton *tbtnBypass = nullptr;
    QToolButton *tbtnStop = nullptr;
    QSplitter *splTester = nullptr;
    QLabel *lblTestGroup = nullptr;
    QLabel *lblTimeLimit = nullptr;     // the limit that runs, with the student's extra time
    QLabel *lblMonitorNotice = nullptr; // what the exam monitor did, for NoticeSeconds
    QLabel *lblKeptAnswers = nullptr;   // in the status bar: answers kept while the database is out of reach
    static constexpr int NoticeSeconds = 10;
    QTextBrowser *rvTestName = nullptr;
    QGroupBox *gbAnswers = nullptr;
    QScrollArea *scbAnswers = nullptr;
    QWidget *pnlAnswerTypes = nullptr;
    QWidget *pnlAnswersText = nullptr;
    QWidget *pnlEssay = nullptr;
    QTextEdit *rvEssayAnswer = nullptr;
    QWidget *pnlBottom = nullptr;
    QPushButton *btnQuestionIntroDuction = nullptr;
    QLabel *spnlTests = nullptr;
    QLabel *spnlUser = nullptr;
    QLabel *spnlTestTime = nullptr;
    QLabel *spnlTestGroupTime = nullptr;
    SecondClock *tmrTests = nullptr;
    SecondClock *tmrSpentTestGroup = nullptr;
    SecondClock *tmrSpentTest = nullptr;

Q_SIGNALS:
    // Help > About: the shell shows its About window.
    void aboutRequested();
    // Another station resumed the attempt shown here (this station was thought lost): the
    // window has closed without a result, and the wizard takes over.
    void attemptTakenOver();

public Q_SLOTS:
    void tbtnAnswerClick();
    void tbtnBypassClick();
    void tbtnStopClick();
    void tmrTestsTimer();
    void tmrSpentTestGroupTimer();
    void tmrSpentTestTimer();
    void btnQuestionIntroDuctionClick();
    void cbOrderDropDown(int index);  // 0-based row
    void rbAnsMouseDown(int index);   // 0-based row
    void mnuAboutClick();

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void buildMenuAndToolbar();
    QWidget *buildUpperPart();
    QWidget *buildAnswers();
    void buildStatusBar();
    void clearInput();
    void clearDisplay();
    QStringList givenAnswers() const;
    void restartClocksAfterRefusal();
    static void startClock(SecondClock *clock);
    void closeViewer();
    void showExplanation(const StationQueries::TestRow &test, bool correct);
    void endAttemptAndShowResult(bool stopped);
    bool confirmQuit();
    void showAttemptHeader();
    void showStudent();
    bool showAttempt();
    void leaveTakenOverAttempt();
    void showTimeLimit();
    void showTimeRemaining();
    void showMonitorNotice(const QString &text);
    void showKeptAnswers();
    void lockForExam(bool on);
    void FormConstrainedResize();
    QString studentDesignation() const;
    QSqlDatabase db() const;

    AttemptController m_attempt{[] { return Station::Connection(); }};
    int m_declinedAttempt = 0; // an unfinished attempt the student chose not to continue
    std::array<AnswerRow, MaxAnswerRows> m_rows;
    TfrmResult *m_result = nullptr;
    bool m_ownsResult = false;
    RichTextViewer *m_rv = nullptr;
    EmptyDocumentProbe *m_temp = nullptr;
    bool m_splitterPlaced = false;
    QAction *m_bypassPlace = nullptr; // tbtnBypass's place on the tool bar
    int m_noticeSecondsLeft = 0;
    bool m_examLocked = false;
    QString m_studentWord;      // system_settings.Student_S, read when the attempt starts
    int m_keptShownSeconds = 0; // -1 while offline; then how long "back" stays shown
};
