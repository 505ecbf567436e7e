/*
 * Runs one student's attempt on screen: it starts or resumes the attempt, shows its tests one by
 * one, takes the answers and ends with the result window. The state of the attempt lives in
 * m_attempt; the handlers here ask it what happened and show that. BeginAttempt and OfferResume
 * lead to showAttempt, then ShowNextTest alternates with Answer or Bypass until no test is left.
 * Three second clocks tick beside this, also while a message box is open, so code that follows a
 * dialog checks again whether the attempt still runs. An ending goes through
 * endAttemptAndShowResult, or through leaveTakenOverAttempt when the attempt is no longer this
 * station's.
 */
#include "uTester.h"

#include "RichViews.h"
#include "StationConnection.h"
#include "StationQueries.h"
#include "richtext/RichText.h"
#include "RichTextViewer.h"
#include "uResult.h"
#include "EmptyDocumentProbe.h"
#include "core/ProgramNames.h"
#include "StationSettings.h"
#include "ui/ErrorReport.h"
#include "ui/MessageDialogs.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTextBrowser>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Geometry of the answer rows in pixels. Row n, counted from zero, starts at n * 48 and is 44
// high, which leaves a gap of 4. The area reserves 50 for each answer: with five answers it is 250
// high while the last row ends at 4 * 48 + 44 = 236. Keep the area figure at least as large as the
// pitch, or the last rows are cut off.
constexpr int RowPitch = 48;
constexpr int RowHeight = 44;
constexpr int AreaHeightPerAnswer = 50;
constexpr int SelectorColumnWidth = 60;
constexpr int ScrollBarRoom = 17;

// Numbers start at one and are padded to two digits: prefix rbAns with index 0 gives rbAns01, with
// index 9 rbAns10.
QString rowName(const char *prefix, int index)
{
    return QString::fromLatin1(prefix) + QString::number(index + 1).rightJustified(2, QLatin1Char('0'));
}

QString caption()
{
    return ProgramNames::StationCaption();
}

} // namespace

TfrmTester::TfrmTester(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmTester"));
    setWindowTitle(tr("Tester"));
    setMinimumSize(450, 450);
    resize(800, 600);

    buildMenuAndToolbar();

    splTester = new QSplitter(Qt::Vertical, this);
    splTester->setObjectName(QStringLiteral("splTester"));
    splTester->setOpaqueResize(true);
    // Dragging the splitter can shrink the question or the answers but not fold either of them
    // away.
    splTester->setChildrenCollapsible(false);
    splTester->addWidget(buildUpperPart());
    splTester->addWidget(buildAnswers());

    pnlBottom = new QWidget(this);
    pnlBottom->setObjectName(QStringLiteral("pnlBottom"));
    btnQuestionIntroDuction = new QPushButton(tr("Question Introduction"), pnlBottom);
    btnQuestionIntroDuction->setObjectName(QStringLiteral("btnQuestionIntroDuction"));
    auto *bottomLayout = new QHBoxLayout(pnlBottom);
    bottomLayout->addStretch();
    bottomLayout->addWidget(btnQuestionIntroDuction);
    bottomLayout->addStretch();
    connect(btnQuestionIntroDuction, &QPushButton::clicked, this, &TfrmTester::btnQuestionIntroDuctionClick);

    auto *central = new QWidget(this);
    auto *centralLayout = new QVBoxLayout(central);
    centralLayout->setContentsMargins(0, 0, 0, 0);
    centralLayout->addWidget(splTester, 1);
    centralLayout->addWidget(pnlBottom);
    setCentralWidget(central);

    buildStatusBar();

    // The clocks belong to the window. tmrSpentTestGroup ticks for the attempt as a whole,
    // tmrSpentTest for the test on screen and tmrTests for the countdown of a time limit. Start
    // them through startClock, which leaves a running one alone.
    auto makeTimer = [this](const char *name, void (TfrmTester::*tick)()) {
        SecondClock *t = StationClock::NewSecondClock(this);
        t->setObjectName(QString::fromLatin1(name));
        connect(t, &SecondClock::tick, this, tick);
        return t;
    };
    tmrSpentTestGroup = makeTimer("tmrSpentTestGroup", &TfrmTester::tmrSpentTestGroupTimer);
    tmrSpentTest = makeTimer("tmrSpentTest", &TfrmTester::tmrSpentTestTimer);
    tmrTests = makeTimer("tmrTests", &TfrmTester::tmrTestsTimer);

    // These two have no parent, so Qt does not delete them with the window; the destructor does.
    m_rv = new RichTextViewer(nullptr);
    m_temp = new EmptyDocumentProbe(nullptr);
    // Must come after the answer rows and the essay editor have been built, since it hides and
    // empties them.
    clearDisplay();
}

TfrmTester::~TfrmTester()
{
    delete m_rv;
    delete m_temp;
    // A result window handed in through setResultWindow stays with its giver; only one made by
    // resultWindow is deleted here.
    if (m_ownsResult)
        delete m_result;
}

void TfrmTester::buildMenuAndToolbar()
{
    QMenuBar *mmAdmin = menuBar();
    mmAdmin->setObjectName(QStringLiteral("mmAdmin"));
    QMenu *tests = mmAdmin->addMenu(tr("Tests"));
    tests->setObjectName(QStringLiteral("mnuTests"));
    mnuAnswer = tests->addAction(tr("Answer this test"));
    mnuBypass = tests->addAction(tr("Bypass this test"));
    tests->addSeparator();
    mnuStop = tests->addAction(tr("Stop testing"));
    QMenu *help = mmAdmin->addMenu(tr("Help"));
    help->setObjectName(QStringLiteral("mnuHelp"));
    mnuAbout = help->addAction(tr("About"));
    mnuAnswer->setObjectName(QStringLiteral("mnuAnswer"));
    mnuBypass->setObjectName(QStringLiteral("mnuBypass"));
    mnuStop->setObjectName(QStringLiteral("mnuStop"));
    mnuAbout->setObjectName(QStringLiteral("mnuAbout"));
    // The menu commands run the same slots as the tool bar buttons, so both ways into a command
    // obey the same checks.
    connect(mnuAnswer, &QAction::triggered, this, &TfrmTester::tbtnAnswerClick);
    connect(mnuBypass, &QAction::triggered, this, &TfrmTester::tbtnBypassClick);
    connect(mnuStop, &QAction::triggered, this, &TfrmTester::tbtnStopClick);
    connect(mnuAbout, &QAction::triggered, this, &TfrmTester::mnuAboutClick);

    auto *bar = addToolBar(tr("Tests"));
    bar->setObjectName(QStringLiteral("tbTester"));
    bar->setMovable(false);
    // Returns the button together with the action that places it on the bar. Only Bypass keeps the
    // action, because showAttemptHeader has to show or hide that button.
    auto makeButton = [this, bar](const char *name, const QString &text, const QString &hint, void (TfrmTester::*click)()) {
        auto *b = new QToolButton(bar);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(text);
        b->setToolTip(hint);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        // Reached with Tab but not focused by a mouse click, so clicking a command does not take
        // the keyboard focus from the essay or a selector.
        b->setFocusPolicy(Qt::TabFocus);
        QAction *place = bar->addWidget(b);
        connect(b, &QToolButton::clicked, this, click);
        return std::make_pair(b, place);
    };
    tbtnAnswer = makeButton("tbtnAnswer", tr("Answer"), tr("Submit Answer"), &TfrmTester::tbtnAnswerClick).first;
    std::tie(tbtnBypass, m_bypassPlace) =
        makeButton("tbtnBypass", tr("Bypass"), tr("Skip this test"), &TfrmTester::tbtnBypassClick);
    tbtnStop = makeButton("tbtnStop", tr("Stop"), tr("Stop testing"), &TfrmTester::tbtnStopClick).first;
}

QWidget *TfrmTester::buildUpperPart()
{
    auto *upper = new QWidget(this);
    upper->setObjectName(QStringLiteral("pnlUpper"));
    lblTestGroup = new QLabel(upper);
    lblTestGroup->setObjectName(QStringLiteral("lblTestGroup"));
    lblTestGroup->setFrameShape(QFrame::StyledPanel);
    QFont f = lblTestGroup->font();
    f.setBold(true);
    lblTestGroup->setFont(f);
    lblTimeLimit = new QLabel(upper);
    lblTimeLimit->setObjectName(QStringLiteral("lblTimeLimit"));
    lblMonitorNotice = new QLabel(upper);
    lblMonitorNotice->setObjectName(QStringLiteral("lblMonitorNotice"));
    lblMonitorNotice->setFont(f);
    lblMonitorNotice->hide();
    rvTestName = RichViews::CreateViewer(upper, QStringLiteral("rvTestName"));
    rvTestName->setAccessibleName(tr("Question"));
    auto *header = new QHBoxLayout;
    header->addWidget(lblTimeLimit);
    header->addStretch();
    header->addWidget(lblMonitorNotice);
    auto *layout = new QVBoxLayout(upper);
    layout->setContentsMargins(4, 4, 4, 0);
    layout->addWidget(lblTestGroup);
    layout->addLayout(header);
    layout->addWidget(rvTestName, 1);
    return upper;
}

// Builds all MaxAnswerRows rows once; later tests reuse them. Each row has one answer panel and
// three selector panels (radio button, check box, order list) lying on the same spot. ShowNextTest
// shows at most one of the three, by the way the test is judged.
QWidget *TfrmTester::buildAnswers()
{
    gbAnswers = new QGroupBox(tr("Answers"), this);
    gbAnswers->setObjectName(QStringLiteral("gbAnswers"));
    scbAnswers = new QScrollArea(gbAnswers);
    scbAnswers->setObjectName(QStringLiteral("scbAnswers"));
    // The scroll area must not size its content itself: FormConstrainedResize sets the width and
    // height of the content and its two columns.
    scbAnswers->setWidgetResizable(false);
    scbAnswers->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("pnlAnswersContent"));
    pnlAnswerTypes = new QWidget(content);
    pnlAnswerTypes->setObjectName(QStringLiteral("pnlAnswerTypes"));
    pnlAnswersText = new QWidget(content);
    pnlAnswersText->setObjectName(QStringLiteral("pnlAnswersText"));
    scbAnswers->setWidget(content);

    for (int i = 0; i < MaxAnswerRows; ++i) {
        AnswerRow &r = m_rows[size_t(i)];
        const QString number = QString::number(i + 1);
        const QString accessible = tr("Answer %1").arg(i + 1);
        const int top = i * RowPitch;

        r.pnlAns = new QFrame(pnlAnswersText);
        r.pnlAns->setObjectName(rowName("pnlAns", i));
        r.pnlAns->setFrameShape(QFrame::Box);
        r.pnlAns->setGeometry(0, top, 100, RowHeight);
        r.rvAns = RichViews::CreateViewer(r.pnlAns, rowName("rvAns", i));
        r.rvAns->setAccessibleName(accessible);
        r.rvAns->setFrameShape(QFrame::NoFrame);
        // The answer texts are skipped by Tab, so the keyboard moves from selector to selector.
        r.rvAns->setFocusPolicy(Qt::NoFocus);
        QPalette white = r.rvAns->palette();
        white.setColor(QPalette::Base, Qt::white);
        r.rvAns->setPalette(white);
        auto *ansLayout = new QVBoxLayout(r.pnlAns);
        ansLayout->setContentsMargins(1, 1, 1, 1);
        ansLayout->addWidget(r.rvAns);

        // Captures the row's top, so a selector panel lines up with the answer text panel of the
        // same row although the two have different parents.
        auto selectorPanel = [&](const char *prefix) {
            auto *panel = new QWidget(pnlAnswerTypes);
            panel->setObjectName(rowName(prefix, i));
            panel->setGeometry(0, top, SelectorColumnWidth, RowHeight);
            return panel;
        };
        r.pnlRadioAns = selectorPanel("pnlRadioAns");
        r.rbAns = new QRadioButton(r.pnlRadioAns);
        r.rbAns->setObjectName(rowName("rbAns", i));
        r.rbAns->setAccessibleName(accessible);
        // Each radio button sits alone on its panel; exclusivity is ours (rbAnsMouseDown).
        r.rbAns->setAutoExclusive(false);
        connect(r.rbAns, &QRadioButton::clicked, this, [this, i] { rbAnsMouseDown(i); });
        auto *radioLayout = new QHBoxLayout(r.pnlRadioAns);
        radioLayout->addWidget(new QLabel(number, r.pnlRadioAns));
        radioLayout->addWidget(r.rbAns);

        r.pnlChbAns = selectorPanel("pnlChbAns");
        r.chbAns = new QCheckBox(r.pnlChbAns);
        r.chbAns->setObjectName(rowName("chbAns", i));
        r.chbAns->setAccessibleName(accessible);
        auto *chbLayout = new QHBoxLayout(r.pnlChbAns);
        chbLayout->addWidget(new QLabel(number, r.pnlChbAns));
        chbLayout->addWidget(r.chbAns);

        r.pnlCbOrder = selectorPanel("pnlCbOrder");
        r.cbOrder = new OrderComboBox(r.pnlCbOrder);
        r.cbOrder->setObjectName(rowName("cbOrder", i));
        r.cbOrder->setAccessibleName(accessible);
        r.cbOrder->setEditable(false);
        // The list is filled at the moment it is about to open, because what it offers depends on
        // what the other rows hold by then.
        connect(r.cbOrder, &OrderComboBox::aboutToOffer, this, [this, i] { cbOrderDropDown(i); });
        auto *cbLayout = new QHBoxLayout(r.pnlCbOrder);
        cbLayout->setContentsMargins(2, 2, 2, 2);
        cbLayout->addWidget(r.cbOrder);
    }

    pnlEssay = new QWidget(gbAnswers);
    pnlEssay->setObjectName(QStringLiteral("pnlEssay"));
    rvEssayAnswer = RichViews::CreateEditor(pnlEssay, QStringLiteral("rvEssayAnswer"));
    rvEssayAnswer->setAccessibleName(tr("Answer"));
    rvEssayAnswer->setTabChangesFocus(true); // a keyboard user can leave the essay for the toolbar
    auto *essayLayout = new QVBoxLayout(pnlEssay);
    essayLayout->setContentsMargins(0, 0, 0, 0);
    essayLayout->addWidget(rvEssayAnswer);

    // The rows and the essay editor share this layout. ShowNextTest hides one of them, and the
    // other then takes the whole height.
    auto *layout = new QVBoxLayout(gbAnswers);
    layout->addWidget(scbAnswers, 1);
    layout->addWidget(pnlEssay, 1);
    return gbAnswers;
}

void TfrmTester::buildStatusBar()
{
    QStatusBar *stbTester = statusBar();
    stbTester->setObjectName(QStringLiteral("stbTester"));
    auto pane = [this](const char *name, const QString &text, const QString &hint) {
        auto *label = new QLabel(text, this);
        label->setObjectName(QString::fromLatin1(name));
        label->setToolTip(hint);
        label->setMinimumWidth(110);
        return label;
    };
    spnlTests = pane("spnlTests", tr("Test: 0 from 0"), {});
    spnlUser = pane("spnlUser", {}, {});
    spnlTestTime = pane("spnlTestTime", {}, tr("Time remains before completion current test"));
    spnlTestGroupTime = pane("spnlTestGroupTime", tr("Time remains:"), tr("Time remains before completion testing"));
    lblKeptAnswers = pane("lblKeptAnswers", {}, {});
    lblKeptAnswers->hide();
    stbTester->addWidget(spnlTests);
    stbTester->addWidget(spnlUser);
    stbTester->addWidget(lblKeptAnswers, 1);
    // Permanent widgets stay visible while the status bar shows a temporary message, so the time
    // remaining can still be read during the notice from ShowReconnecting; the panes on the left
    // are covered by it.
    stbTester->addPermanentWidget(spnlTestTime);
    stbTester->addPermanentWidget(spnlTestGroupTime);
}

void TfrmTester::ShowReconnecting(bool reconnecting)
{
    // No timeout is passed, so the message stays until this method is called again with false.
    if (reconnecting)
        statusBar()->showMessage(tr("Reconnecting to the database..."));
    else
        statusBar()->clearMessage();
    // The wait blocks this thread's event loop: paint the notice now.
    statusBar()->repaint();
}

// Offline, calmly in the status bar (no dialog per answer); once everything kept is sent, says so
// for NoticeSeconds.
void TfrmTester::showKeptAnswers()
{
    if (m_attempt.offline()) {
        // -1 records that the offline notice has been up and that the closing notice is still
        // owed. From there the value jumps to NoticeSeconds and counts down to 0, at which the
        // label is hidden.
        m_keptShownSeconds = -1;
        // Short enough for the status bar beside the counter and the student; the whole story in
        // the tooltip.
        lblKeptAnswers->setText(tr("Answers are kept on this computer and will be sent."));
        lblKeptAnswers->setToolTip(tr("The database cannot be reached. The attempt goes on; the answers are sent as soon as"
                                      " it is back."));
        lblKeptAnswers->show();
        return;
    }
    // Being back online is not enough: while kept answers still wait, the offline text stays. The
    // closing notice appears once, since setting the counter makes this condition false.
    if (m_keptShownSeconds < 0 && m_attempt.keptCount() == 0) {
        m_keptShownSeconds = NoticeSeconds;
        lblKeptAnswers->setText(tr("Every answer is stored in the database."));
        lblKeptAnswers->setToolTip({});
        return;
    }
    if (m_keptShownSeconds > 0 && --m_keptShownSeconds == 0)
        lblKeptAnswers->hide();
}

// Asked for at each use instead of being stored, so the window holds no connection handle of its
// own.
QSqlDatabase TfrmTester::db() const
{
    return Station::Connection();
}

void TfrmTester::setResultWindow(TfrmResult *window)
{
    // Deletes a window made here earlier before the pointer is replaced. The new one is not owned,
    // so the caller must keep it alive as long as this window may use it.
    if (m_ownsResult)
        delete m_result;
    m_result = window;
    m_ownsResult = false;
}

// Creates the result window at first need if none was handed in, and marks it as owned so that the
// destructor or setResultWindow deletes it.
TfrmResult *TfrmTester::resultWindow()
{
    if (!m_result) {
        m_result = new TfrmResult(nullptr);
        m_ownsResult = true;
    }
    return m_result;
}

QString TfrmTester::studentDesignation() const
{
    return m_studentWord;
}

// ---------------------------------------------------------------------------------------
// Starting an attempt

bool TfrmTester::BeginAttempt(const TestGroupRow &group, const StudentIdentity &student, int retakeCount)
{
    if (m_attempt.running())
        return false; // one attempt at a time
    QString error;
    if (!m_attempt.Draw(group, student, retakeCount, &error)) {
        ReportDatabaseError(error);
        return false;
    }
    return BeginTesting();
}

// Takes a drawn attempt up to its first test. Everything that can fail or be declined, from an
// empty draw to the student's own answer, is settled before the clocks start. False means that no
// test was shown.
bool TfrmTester::BeginTesting()
{
    TestingSession &s = m_attempt.session();
    if (s.drawnTests.isEmpty()) {
        ShowMessageDialog(ProgramNames::AdminCaption(), tr("There are no tests to take."), MessageKind::Warning, mbOK);
        return false;
    }
    QString error;
    if (!TotalPoints(s.drawnTests, db(), &error)) {
        ReportDatabaseError(error);
        return false;
    }

    // The header shows the seconds left and the limit, so the clocks have to be prepared before it
    // is filled.
    m_attempt.PrepareClocks();
    showAttemptHeader();

    // Asked before Start, so a student who cancels leaves without Start having been called.
    if (ShowMessageDialog(caption(), tr("Are you ready to begin testing?"), MessageKind::Confirmation, mbOKCancel) !=
        DialogResult::OK)
        return false;

    showStudent();
    if (!m_attempt.Start(&error)) {
        ReportDatabaseError(error);
        return false;
    }
    // The attempt declined in OfferResume is given up only now that the new one has started. Had
    // the student cancelled or Start failed, the old attempt would not have been touched and could
    // be offered again. A failure here is only logged, because the new attempt is already under
    // way.
    if (m_declinedAttempt && !m_attempt.Abandon(m_declinedAttempt, &error))
        qWarning("the declined attempt %d stays open: %s", m_declinedAttempt, qPrintable(error));
    m_declinedAttempt = 0;
    return showAttempt();
}

// The test group's name, its Bypass command and the clock that runs, before the first test.
void TfrmTester::showAttemptHeader()
{
    const TestingSession &s = m_attempt.session();
    m_bypassPlace->setVisible(s.group.bypassQuestions); // a tool bar shows its widgets through their actions
    mnuBypass->setVisible(s.group.bypassQuestions);
    lblTestGroup->setText(s.group.name);
    showTimeRemaining();
    showTimeLimit();
    showMonitorNotice(QString());
}

// The countdown in the status pane of the limit that runs.
void TfrmTester::showTimeRemaining()
{
    const TestingSession &s = m_attempt.session();
    const QString text = tr("Time remains: ") + FormatSeconds(s.secondsLeft);
    // At most one pane carries the countdown: the attempt's pane or the test's pane, according to
    // the time mode. Without a time limit both are empty.
    spnlTestGroupTime->setText(s.timeMode == TimeMode::WholeAttempt ? text : QString());
    spnlTestTime->setText(s.timeMode == TimeMode::PerTest ? text : QString());
    // An empty pane only takes room from the notices beside the counter.
    spnlTestTime->setVisible(s.timeMode == TimeMode::PerTest);
}

void TfrmTester::showTimeLimit()
{
    const QString text =
        TimeLimitText(m_attempt.session().timeMode, m_attempt.limitSeconds(), m_attempt.extraTimeApplies());
    lblTimeLimit->setText(text);
    lblTimeLimit->setVisible(!text.isEmpty());
}

// Shown for NoticeSeconds of attempt time; empty hides it.
void TfrmTester::showMonitorNotice(const QString &text)
{
    lblMonitorNotice->setText(text);
    lblMonitorNotice->setVisible(!text.isEmpty());
    // The countdown itself is done by tmrSpentTestGroupTimer, which calls this method with an
    // empty text when it reaches zero. A new notice starts the full time again.
    m_noticeSecondsLeft = text.isEmpty() ? 0 : NoticeSeconds;
}

void TfrmTester::showStudent()
{
    // Read once per attempt: the result window needs it also when the database is out of reach.
    m_studentWord.clear();
    StationQueries::StudentSingular(db(), &m_studentWord, nullptr); // a label only: empty when unreadable
    const StudentIdentity &student = m_attempt.session().student;
    spnlUser->setText(studentDesignation() + QStringLiteral(": ") + student.firstName + QLatin1Char(' ') +
                      student.lastName);
}

// Shared by a new and a resumed attempt. The clocks start before the first test is read.
bool TfrmTester::showAttempt()
{
    startClock(tmrSpentTestGroup);
    startClock(tmrSpentTest);
    ShowNextTest();
    // ShowNextTest may find no test left and end the attempt at once. The result window is then
    // already up, and this window must not be shown over it.
    if (m_attempt.running()) {
        // Read for each attempt, so a changed exam mode applies from the next attempt on. The lock
        // comes before the showing, because changing window flags hides a window.
        lockForExam(StationSettings::Read().examMode);
        if (m_examLocked) {
            showFullScreen();
        } else {
            // Centres the window on the usable part of the screen. With 1920 by 1040 pixels
            // available from the origin and a window of 800 by 600, the centres are (959, 519) and
            // (399, 299), so its top left goes to (560, 220).
            if (const QScreen *screen = this->screen())
                move(screen->availableGeometry().center() - rect().center());
            show();
        }
    }
    return true;
}

// Only while an attempt runs: the result window and the wizard behave as without it.
void TfrmTester::lockForExam(bool on)
{
    // Besides saving work, this keeps an unneeded setWindowFlags call from hiding the window.
    if (on == m_examLocked)
        return;
    m_examLocked = on;
    constexpr Qt::WindowFlags held = Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;
    // Adds or removes just the two held flags and keeps the rest. Qt hides the window when its
    // flags change: showAttempt shows it afterwards, and the ending paths have hidden it
    // beforehand.
    setWindowFlags(on ? windowFlags() | held : windowFlags() & ~held);
    // Drops the full screen state too, so that the next plain show() opens an ordinary window.
    if (!on)
        setWindowState(windowState() & ~Qt::WindowFullScreen);
}

// Looks for an unfinished attempt of this student and continues it if wanted. None means that
// there is nothing to continue or that the student declined, Resumed that the attempt is on
// screen, and Refused that it ended here with neither.
ResumeOffer TfrmTester::OfferResume(const TestGroupRow &group, const StudentIdentity &student,
                                                const std::function<bool()> &askPassword)
{
    // Cleared first, so an id declined in an earlier call cannot be abandoned by the start of
    // somebody else's attempt.
    m_declinedAttempt = 0;
    if (m_attempt.running())
        return ResumeOffer::Refused;
    std::optional<AttemptController::Unfinished> unfinished;
    QString error;
    if (!m_attempt.FindUnfinished(group, student, &unfinished, &error)) {
        ReportDatabaseError(error);
        return ResumeOffer::Refused;
    }
    if (!unfinished)
        return ResumeOffer::None;
    // Used twice, because the attempt may be found in progress elsewhere either now or later, when
    // Resume tries to take it.
    const auto inProgress = [](const QString &station) {
        ShowMessageDialog(caption(), tr("This attempt is in progress on %1.").arg(station), MessageKind::Warning, mbOK);
        return ResumeOffer::Refused;
    };
    if (unfinished->inProgress)
        return inProgress(unfinished->station);
    const QString question = tr("Continue the unfinished attempt started at %1?")
                                 .arg(unfinished->startedAt.time().toString(QStringLiteral("HH:mm")));
    if (ShowMessageDialog(caption(), question, MessageKind::Confirmation, mbYesNo) != DialogResult::Yes) {
        // Only remembered here. BeginTesting abandons it after a new attempt has really started.
        m_declinedAttempt = unfinished->attemptId;
        return ResumeOffer::None;
    }
    // Anyone can type a name: a typed student continues only with the administrator.
    if (student.sid < 0 && !(askPassword && askPassword()))
        return ResumeOffer::Refused;

    QString station;
    // The questions above take time, and another station may continue or close the attempt
    // meanwhile. Resume therefore reports its own outcome, and the earlier finding is not relied
    // on.
    switch (m_attempt.Resume(group, student, unfinished->attemptId, &station, &error)) {
    case AttemptController::Resumed::InProgress:
        return inProgress(station);
    case AttemptController::Resumed::Gone:
        ShowMessageDialog(caption(), tr("The unfinished attempt is no longer there."), MessageKind::Warning, mbOK);
        return ResumeOffer::Refused;
    case AttemptController::Resumed::Failed:
        ReportDatabaseError(error);
        return ResumeOffer::Refused;
    case AttemptController::Resumed::Yes:
        break;
    }
    // The same display steps as in BeginTesting, without the question whether the student is ready
    // and without Start.
    showAttemptHeader();
    showStudent();
    showAttempt();
    return ResumeOffer::Resumed;
}

// Leaves the attempt without finishing it or showing a result, since it now belongs to another
// station or was closed by the monitor. The clocks stop first, so no tick runs while the message
// is open.
void TfrmTester::leaveTakenOverAttempt()
{
    tmrSpentTestGroup->stop();
    tmrSpentTest->stop();
    tmrTests->stop();
    closeViewer();
    const QString text = m_attempt.closedByMonitor()
                             ? tr("This attempt was ended from the exam monitor.")
                             : tr("This attempt is in progress on %1.").arg(m_attempt.takenOverBy());
    ShowMessageDialog(caption(), text, MessageKind::Warning, mbOK);
    // Hidden before the lock is lifted, so the change of window flags is not seen. The signal goes
    // last, when the window is out of the way.
    hide();
    lockForExam(false);
    Q_EMIT attemptTakenOver();
}

// ---------------------------------------------------------------------------------------
// Showing a test

void TfrmTester::clearInput()
{
    // Covers all rows and every kind of selector, not just those of the current test, so nothing
    // entered for one test can show up in the next. The order lists are left empty until
    // cbOrderDropDown fills them.
    for (AnswerRow &r : m_rows) {
        r.rbAns->setChecked(false);
        r.chbAns->setChecked(false);
        r.cbOrder->clear();
    }
    rvEssayAnswer->clear();
}

// Hides all rows, because the next test may have fewer answers or another kind of selector than
// the last.
void TfrmTester::clearDisplay()
{
    gbAnswers->hide();
    for (AnswerRow &r : m_rows) {
        r.pnlRadioAns->hide();
        r.pnlChbAns->hide();
        r.pnlCbOrder->hide();
        r.pnlAns->hide();
    }
    clearInput();
    pnlEssay->hide();
}

// Clears the window, asks the controller for the next test and shows it. With none left it ends
// the attempt as completed, not as stopped. After a failed read the answer area stays hidden.
void TfrmTester::ShowNextTest()
{
    clearDisplay();
    QString error;
    switch (m_attempt.ShowNext(&error)) {
    case AttemptController::Next::NoneLeft:
        endAttemptAndShowResult(false);
        return;
    case AttemptController::Next::Failed:
        ReportDatabaseError(error);
        return; // Answer or Bypass reads again
    case AttemptController::Next::Shown:
        break;
    }
    const TestingSession &s = m_attempt.session();
    const StationQueries::TestRow &test = m_attempt.currentTest();
    RichViews::Load(rvTestName, test.name);

    const QuestionTypes::QuestionType *type = QuestionTypes::Find(s.currentType);
    if (QuestionTypes::IsEssay(s.currentType)) {
        pnlEssay->show();
        scbAnswers->hide();
        rvEssayAnswer->clear();
    } else {
        const QList<StationQueries::AnswerRow> &answers = m_attempt.currentAnswers();
        // The answers index the rows directly, so a test must not bring more than MaxAnswerRows of
        // them.
        for (int n = 0; n < answers.size(); ++n) {
            AnswerRow &r = m_rows[size_t(n)];
            r.pnlAns->show();
            RichViews::Load(r.rvAns, answers[n].text);
            // A test of unknown type shows its answers without selectors.
            if (type && type->judging == QuestionTypes::Judging::OneMarked)
                r.pnlRadioAns->show();
            else if (type && type->judging == QuestionTypes::Judging::AllMarked)
                r.pnlChbAns->show();
            else if (type && type->judging == QuestionTypes::Judging::Positions)
                r.pnlCbOrder->show();
        }
        pnlAnswerTypes->setFixedHeight(s.answerCount * AreaHeightPerAnswer);
        pnlAnswersText->setFixedHeight(s.answerCount * AreaHeightPerAnswer);
        pnlAnswerTypes->show();
        pnlAnswersText->show();
        scbAnswers->show();
    }
    gbAnswers->setTitle(QuestionTypes::IsEssay(s.currentType) ? tr("Answer") : tr("Answers"));

    showTimeRemaining();
    // The countdown starts only if the controller says that a limit is counting.
    if (m_attempt.counting())
        startClock(tmrTests);
    // A running clock keeps its phase: Bypass must not stretch the limits.
    startClock(tmrSpentTest);

    spnlTests->setText(tr("Test: ") + QString::number(m_attempt.shownNumber()) + tr(" from ") +
                       QString::number(s.testsTotal()));

    gbAnswers->show();
    // Comes after the panels are shown and their number is known, because the widths depend on
    // whether the rows need a scroll bar.
    FormConstrainedResize();
    // Both are needed: the group's permission and an introduction with content. It opens at once,
    // and the button stays so that the student can open it again.
    if (s.group.showQuestionIntroduction && !m_temp->IsRichFieldEmpty(test.introduction)) {
        pnlBottom->show();
        btnQuestionIntroDuctionClick();
    } else {
        pnlBottom->hide();
    }
}

void TfrmTester::btnQuestionIntroDuctionClick()
{
    m_rv->ShowDocument(tr("Question Instruction"), m_attempt.currentTest().introduction);
    // Not modal, so the student can answer with the introduction open. The explanation, in
    // contrast, is shown with exec and holds up the next test.
    m_rv->setModal(false);
    m_rv->show();
    m_rv->raise();
    // The keys go to the introduction, also when it opens with the first test, while the
    // testing window itself is still being shown.
    m_rv->activateWindow();
}

// Rebuilds the list of one row just before it opens. OrderChoices gets the number of answers, the
// current text of every row and the index of this one, and returns the items with the one to
// select.
void TfrmTester::cbOrderDropDown(int index)
{
    if (index < 0 || index >= MaxAnswerRows)
        return;
    QStringList texts;
    for (const AnswerRow &r : m_rows)
        texts << r.cbOrder->currentText();
    const OrderOffer offer = OrderChoices(m_attempt.session().answerCount, texts, index);
    OrderComboBox *box = m_rows[size_t(index)].cbOrder;
    // Clearing and refilling would otherwise send index changes for intermediate states.
    const QSignalBlocker block(box);
    box->clear();
    box->addItems(offer.items);
    box->setCurrentIndex(offer.selected);
}

// Marks the clicked button and clears the rest. A button that is not auto-exclusive loses its mark
// when it is clicked a second time; setting it here again keeps it marked.
void TfrmTester::rbAnsMouseDown(int index)
{
    for (size_t i = 0; i < m_rows.size(); ++i)
        m_rows[i].rbAns->setChecked(int(i) == index);
}

void TfrmTester::mnuAboutClick()
{
    Q_EMIT aboutRequested();
}

// Lays out the two columns inside the scroll area. With an area 600 wide and 200 high and a frame
// of 1, the text column gets 600 - 2 - 60 = 538. Five answers need 250, more than the 198
// available, so 17 more go to the scroll bar and 521 remain.
void TfrmTester::FormConstrainedResize()
{
    const int rowsHeight = m_attempt.session().answerCount * AreaHeightPerAnswer;
    const int frame = 2 * scbAnswers->frameWidth();
    int width = scbAnswers->width() - frame - SelectorColumnWidth;
    if (rowsHeight > scbAnswers->height() - frame)
        width -= ScrollBarRoom;
    // Keeps the width positive while the scroll area is very narrow or not yet laid out.
    width = qMax(width, 40);
    pnlAnswerTypes->setGeometry(0, 0, SelectorColumnWidth, rowsHeight);
    pnlAnswersText->setGeometry(SelectorColumnWidth, 0, width, rowsHeight);
    for (AnswerRow &r : m_rows)
        r.pnlAns->resize(width, RowHeight);
    scbAnswers->widget()->resize(SelectorColumnWidth + width, rowsHeight);
}

void TfrmTester::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    FormConstrainedResize();
}

void TfrmTester::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // The splitter has its real height only once the window is shown. It is placed a single time,
    // so a later showing keeps the division the student chose. A height of 500 is split into 215
    // and 285; taking the second part as the remainder makes both add up to the height despite
    // integer division.
    if (!m_splitterPlaced) {
        const int h = splTester->height();
        splTester->setSizes({h * 43 / 100, h - h * 43 / 100});
        m_splitterPlaced = true;
    }
    FormConstrainedResize();
}

// ---------------------------------------------------------------------------------------
// Answering

QStringList TfrmTester::givenAnswers() const
{
    // One text per answer, in screen order. Four answers with the second one marked give 0, 1, 0,
    // 0; an order test gives the text chosen in each list, empty where nothing was chosen. An
    // unknown type, or one without answer rows, gives an empty list.
    QStringList given;
    const QuestionTypes::QuestionType *type = QuestionTypes::Find(m_attempt.session().currentType);
    if (!type || !type->answerRows)
        return given;
    for (int n = 0; n < m_attempt.session().answerCount; ++n) {
        const AnswerRow &r = m_rows[size_t(n)];
        if (type->judging == QuestionTypes::Judging::OneMarked)
            given << QString::number(r.rbAns->isChecked() ? 1 : 0);
        else if (type->judging == QuestionTypes::Judging::AllMarked)
            given << QString::number(r.chbAns->isChecked() ? 1 : 0);
        else
            given << r.cbOrder->currentText();
    }
    return given;
}

bool TfrmTester::IsAnswerCorrect()
{
    return m_attempt.CheckAnswer(givenAnswers()).correct;
}

// start() on a running clock starts its second afresh and loses the part already counted; a
// clock that runs is left as it is.
void TfrmTester::startClock(SecondClock *clock)
{
    if (!clock->isActive())
        clock->start();
}

// Used when Answer was pressed without a complete answer: the test stays on screen, and its time
// goes on from there. Without a time limit there is no countdown to restart.
void TfrmTester::restartClocksAfterRefusal()
{
    startClock(tmrSpentTest);
    if (m_attempt.session().timeMode != TimeMode::None)
        startClock(tmrTests);
}

void TfrmTester::closeViewer()
{
    if (m_rv->isVisible())
        m_rv->close();
}


// Checks the input, tells the student the verdict if the group allows it, stores the answer, shows
// the explanation and moves on. Each dialog on the way can outlast the attempt, so running() is
// asked again after it.
void TfrmTester::tbtnAnswerClick()
{
    if (!m_attempt.running())
        return;
    if (!m_attempt.testLoaded()) {
        ShowNextTest(); // the last read failed: read again
        return;
    }
    // The time of the test stands still while the answer is checked and the verdict is read.
    // tmrSpentTestGroup ticks on, which is how the attempt can end behind an open message.
    tmrTests->stop();
    tmrSpentTest->stop();

    const AttemptController::Check check = m_attempt.CheckAnswer(givenAnswers());
    const TestingSession &s = m_attempt.session();
    if (check.missing) {
        // Nothing has been stored yet and the input is kept, so the student can complete it and
        // press Answer again.
        ShowMessageDialog(caption(), tr("Please select the answer."), MessageKind::Warning, mbOK);
        restartClocksAfterRefusal();
        return;
    }
    closeViewer();
    if (check.judged && s.group.notifyCorrectAnswer) {
        // The right answers are named only if the group permits it; otherwise the student learns
        // just that the answer was wrong. An answer that was not judged gets no message.
        QString text;
        if (check.correct)
            text = tr("Your answer is correct.");
        else if (s.group.showCorrectAnswer)
            text = tr("Your answer is not correct. Right answer(s): ") + check.rightAnswersText;
        else
            text = tr("Your answer is not correct.");
        ShowMessageDialog(caption(), text, MessageKind::Confirmation, mbOK);
        if (!m_attempt.running())
            return; // ended while the student read it (time, the monitor): nothing more to store
    }
    closeViewer();

    // A copy, not a reference, so the explanation below belongs to the test just answered even if
    // the controller's current test changes.
    const StationQueries::TestRow shown = m_attempt.currentTest();
    const bool essay = QuestionTypes::IsEssay(s.currentType);
    const QString essayRtf = essay ? RichText::SaveRichTextToField(*rvEssayAnswer->document()) : QString();
    QString error;
    const bool recorded = m_attempt.Record(check, essayRtf, &error);
    // Called for a failed record as well as a successful one, so the notice about kept answers
    // matches the controller's state before any error is reported.
    showKeptAnswers();
    if (!recorded) {
        if (m_attempt.takenOver()) {
            leaveTakenOverAttempt();
            return;
        }
        // Nothing was counted and the test stays on screen with what the student gave, so
        // Answer can store it once the database is back.
        ReportDatabaseError(error);
        startClock(tmrSpentTest);
        // A test whose own time has run out does not get its countdown back while the answer waits
        // to be stored.
        if (m_attempt.counting() && !s.timedOut)
            startClock(tmrTests);
        return;
    }

    // An essay has no verdict here and is treated as correct for choosing the explanation.
    if (s.group.showQuestionExplanation)
        showExplanation(shown, essay || check.correct);
    if (!m_attempt.running())
        return; // the attempt ended while the explanation was open
    ShowNextTest();
}

// Mode 1 shows the right-answer explanation whatever was given. Mode 2 chooses by the verdict, so
// a wrong answer there gets explanationWrong. In any other mode, or with an empty text, nothing
// opens.
void TfrmTester::showExplanation(const StationQueries::TestRow &test, bool correct)
{
    const int mode = test.explanationMode;
    if (mode != 1 && mode != 2)
        return;
    const QVariant value = (mode == 1 || correct) ? test.explanationRight : test.explanationWrong;
    if (m_temp->IsRichFieldEmpty(value))
        return;
    m_rv->ShowDocument(tr("Question Explanation"), value);
    // Waits until the student closes the explanation, so the next test does not appear behind it.
    m_rv->exec();
}

// Skips the test without looking at the input and without stopping the clocks. After a failed read
// it serves to try again, like Answer.
void TfrmTester::tbtnBypassClick()
{
    if (!m_attempt.running())
        return;
    closeViewer();
    m_attempt.Bypass();
    ShowNextTest();
}

bool TfrmTester::confirmQuit()
{
    return ShowMessageDialog(caption(), tr("Testing is not completed. You wish to quit?"), MessageKind::Confirmation,
                             mbOKCancel) == DialogResult::OK;
}

void TfrmTester::tbtnStopClick()
{
    if (!m_attempt.session().running)
        return;
    // The clocks run on while the question is open; time may end the attempt meanwhile.
    if (confirmQuit() && m_attempt.session().running)
        endAttemptAndShowResult(true);
}

// With no attempt running the window just closes. Otherwise closing counts as Stop: after the
// student confirms, the attempt ends as stopped and the result shows, unless it ended while the
// question was open.
void TfrmTester::closeEvent(QCloseEvent *event)
{
    if (!m_attempt.session().running) {
        event->accept();
        return;
    }
    if (m_examLocked) {
        event->ignore(); // Stop, with its question, is the way out
        return;
    }
    if (!confirmQuit()) {
        event->ignore();
        return;
    }
    if (m_attempt.session().running)
        endAttemptAndShowResult(true);
    event->accept();
}

// ---------------------------------------------------------------------------------------
// Clocks

void TfrmTester::tmrSpentTestGroupTimer()
{
    // Notices are timed by the clock of the attempt, so no separate timer is needed.
    if (m_noticeSecondsLeft > 0 && --m_noticeSecondsLeft == 0)
        showMonitorNotice(QString());
    const AttemptController::Tick tick = m_attempt.TickAttemptSecond();
    // Called at every tick, news or not, since this is also what counts down the notice that all
    // answers are stored.
    showKeptAnswers();
    switch (tick.news) {
    case AttemptController::Tick::News::None:
        return;
    // Added time changes both the limit and the seconds left, so both labels are refreshed along
    // with the notice.
    case AttemptController::Tick::News::TimeAdded:
        showMonitorNotice(tick.notice);
        showTimeLimit();
        showTimeRemaining();
        return;
    case AttemptController::Tick::News::End:
        // As Stop does, without the question: the answers given are stored, the result shows.
        showMonitorNotice(tr("This attempt was ended from the exam monitor."));
        endAttemptAndShowResult(true);
        return;
    case AttemptController::Tick::News::TakenOver:
    case AttemptController::Tick::News::ClosedByMonitor:
        if (isVisible())
            leaveTakenOverAttempt();
        return;
    }
}

void TfrmTester::tmrSpentTestTimer()
{
    m_attempt.TickTestSecond();
}

void TfrmTester::tmrTestsTimer()
{
    switch (m_attempt.TickCountdown()) {
    case AttemptController::Countdown::Off:
        tmrTests->stop();
        return;
    case AttemptController::Countdown::Running:
        showTimeRemaining();
        return;
    case AttemptController::Countdown::AttemptTimeOver:
        // Both clocks stop before the message opens, so no second expiry and no news from the
        // monitor can arrive behind it.
        tmrTests->stop();
        tmrSpentTestGroup->stop();
        ShowMessageDialog(caption(), tr("Time is over."), MessageKind::Warning, mbOK);
        if (m_attempt.running())
            endAttemptAndShowResult(false);
        return;
    case AttemptController::Countdown::TestTimeOver:
        // Only the countdown stops here. The attempt goes on while the message is open and may be
        // ended from the monitor, hence the check that follows it.
        tmrTests->stop();
        ShowMessageDialog(caption(), tr("Time for this test is over."), MessageKind::Warning, mbOK);
        if (!m_attempt.running())
            return;
        // The mark must be set before Answer runs, because Answer reads it. The input is cleared,
        // so whatever was entered but not submitted in time does not count, and Answer then goes
        // on with the blank test.
        m_attempt.MarkTimedOut();
        clearInput();
        tbtnAnswerClick();
        return;
    }
}

// ---------------------------------------------------------------------------------------
// Ending

void TfrmTester::FinishAttempt(bool stopped)
{
    // All clocks stop before Finish, so no tick can change the attempt while its result is being
    // written.
    tmrSpentTestGroup->stop();
    tmrSpentTest->stop();
    tmrTests->stop();
    closeViewer();
    ResultSummary summary;
    QString error;
    const bool written = m_attempt.Finish(stopped, studentDesignation(), &summary, &error);
    if (m_attempt.takenOver())
        return; // the other station shows the result
    // The summary is filled in even when writing failed, so the student still sees a result after
    // the error has been reported.
    resultWindow()->Fill(summary);
    if (!written)
        ReportDatabaseError(error);
}

void TfrmTester::endAttemptAndShowResult(bool stopped)
{
    FinishAttempt(stopped);
    // Finish itself may discover that the attempt was taken over. The result window was not filled
    // in that case and must not be shown.
    if (m_attempt.takenOver()) {
        leaveTakenOverAttempt();
        return;
    }
    // The result appears before this window goes, so the screen is not left without either. The
    // exam lock is lifted last, when the window is already hidden.
    resultWindow()->show();
    hide();
    lockForExam(false);
}
