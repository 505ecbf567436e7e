#pragma once
// The running attempt as one object: the draw, the next test, answer -> judge -> record ->
// counters, Bypass, the clock rules, finish and summary. No windows and no dialogs: the
// testing window shows what this says and passes on what the student does, and the load
// simulator drives the very same object, so both run one flow.
//
// Data written by other tools never stops an attempt:
// - answers beyond the tenth are left out (judged on the ten shown);
// - a choice or ordered test without answers takes Answer without a choice and is recorded
//   as not correct; a test of unknown type is recorded as not correct, not counted;
// - test_point above 255 is stored as 255 in result_point (the totals keep the full points);
// - a test deleted after the draw is passed over.
// A failed write of an answer counts nothing: the test stays current, and Record can be
// called again once the database is back.
//
// With an outbox (a station's journal) and the additions, every answer and the finish are
// kept in the journal before they are sent. When the database cannot be reached (a server gone
// beyond the reconnect wait, a file that cannot be opened or grown, a database busy beyond every
// try) the attempt goes on offline: answers count as given, the tests come from the copy read
// at the start, and the outbox sends what was kept once the database is back.

#include "AnswerJudging.h"
#include "AnswerOutbox.h"
#include "AttemptTiming.h"
#include "AttemptTracking.h"
#include "SharedClock.h"
#include "StationQueries.h"
#include "TestingSession.h"
#include "core/AttemptActions.h"
#include "core/ExtraTime.h"
#include "core/SqlAccess.h"

#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// What the result window shows at the end.
struct ResultSummary {
    QString testGroupName;
    int spentSeconds = 0; // already capped at the whole-attempt limit
    bool showMistakes = false;
    int correctCount = 0;
    int testsTotal = 0;
    bool showPoints = false;
    int earnedPoints = 0;
    int maxPoints = 0;
    QString group;
    QString studentDesignation; // Student_S
    QString firstName;
    QString lastName;
};

class AttemptController
{
public:
    // `db` gives the connection to use at each call (a station reconnects; a simulated
    // station has its own).
    explicit AttemptController(std::function<QSqlDatabase()> db);

    TestingSession &session() { return m_session; }
    const TestingSession &session() const { return m_session; }
    bool running() const { return m_session.running; }

    // --- Starting ---------------------------------------------------------------------
    // Draws the tests for the student and reads the student's extra time (listed students
    // only). False on a database failure (`error` says why); an empty draw is not a failure
    // (nothing to take: drawnTests is empty).
    bool Draw(const TestGroupRow &group, const StudentIdentity &student, int retakeCount, QString *error);
    // Sets the clock mode and the countdown's start value from the test group and the
    // student's extra time.
    TimeLimit PrepareClocks();
    // Writes the attempt's row and starts it, clocks set afresh. False on a database failure.
    bool Start(QString *error, const QDateTime &moment = {});

    // --- The test on screen -----------------------------------------------------------
    enum class Next { Shown, NoneLeft, Failed };
    // Reads the next test to show (passing over tests deleted since the draw) and its
    // answers in display order. NoneLeft: every test is done, the attempt should finish.
    // Failed: the read failed (`error`); nothing is current and Answer reads again.
    Next ShowNext(QString *error);
    bool testLoaded() const { return m_testLoaded; }
    const StationQueries::TestRow &currentTest() const { return m_test; }
    // The current test's answers in display order (at most MaxAnswerRows).
    const QList<StationQueries::AnswerRow> &currentAnswers() const { return m_answers; }
    // "Test: n from m" as numbers.
    int shownNumber() const;

    // --- Answering --------------------------------------------------------------------
    // `given`: one entry per shown row (see AnswerGiven). `judged`: the answer is judged and
    // counted (a choice or ordered test in time); `missing`: judged, yet nothing was chosen,
    // so the student must choose first.
    struct Check {
        bool judged = false;
        bool missing = false;
        bool correct = false;
        QString rightAnswersText;
        QString given; // AnswerChoices of a judged choice or ordered test; empty otherwise
    };
    Check CheckAnswer(const QStringList &given);
    // Stores the answer of the current test (an essay's RTF for an essay) and counts it; the
    // test leaves the list of tests to take. False on a database failure: nothing counted,
    // the test stays current (the timed-out mark too).
    bool Record(const Check &check, const QString &essayRtf, QString *error);
    // The current test is skipped: the next one after it is shown next.
    void Bypass();
    // The per-test time ran out: the answer is recorded as not correct.
    void MarkTimedOut() { m_session.timedOut = true; }

    // --- Clocks (once a second each, called by the station's second clocks) -------------
    // What a second of attempt time brought. A tracked attempt beats every HeartbeatSeconds
    // and reads the exam monitor's orders every OrdersSeconds of attempt time.
    struct Tick {
        enum class News {
            None,
            TimeAdded,       // the countdown has more time: show `notice`
            End,             // the monitor ended the attempt: finish it as Stop does, unasked
            TakenOver,       // another station resumed it (takenOverBy())
            ClosedByMonitor, // the monitor closed it while this station was silent
        };
        News news = News::None;
        QString notice; // TimeAdded: "10 minutes added"
        // False once the attempt is no longer this station's (taken over or closed).
        explicit operator bool() const { return news != News::TakenOver && news != News::ClosedByMonitor; }
    };
    static constexpr int OrdersSeconds = 3;
    Tick TickAttemptSecond();
    void TickTestSecond();
    enum class Countdown { Running, AttemptTimeOver, TestTimeOver, Off };
    // One tick of the limit that runs; the remaining seconds are in session().secondsLeft.
    Countdown TickCountdown();
    // Whether a countdown runs with this attempt (what the window's countdown clock follows).
    bool counting() const { return m_session.timeMode != TimeMode::None; }

    // Another station resumed this attempt (this one was thought lost): nothing more is
    // written here. `takenOverBy()` names that station.
    bool takenOver() const { return m_takenOver; }
    QString takenOverBy() const;
    // Taken over because the exam monitor closed the attempt (its answers so far are kept),
    // not because another station resumed it.
    bool closedByMonitor() const { return m_closedByMonitor; }

    // --- Extra time and the exam monitor's orders ---------------------------------------
    // The student's extra time, and whether it lengthens a limit that runs.
    const ExtraTime::Allowance &extraTime() const { return m_extra; }
    bool extraTimeApplies() const { return counting() && !m_extra.none(); }
    // Minutes the monitor added that this station has applied (they only grow).
    int addedMinutes() const { return m_addedMinutes; }
    // The monitor ordered the end; the attempt is to finish as Stop does.
    bool endOrdered() const { return m_endOrdered; }
    // The limit that runs, with the extra time and the added minutes (per test: each test's
    // limit, without the minutes added to one test); 0 without a limit.
    int limitSeconds() const;

    // --- Outages -----------------------------------------------------------------------
    // The station's outbox; none: answers go straight to the database.
    void setOutbox(AnswerOutbox *outbox) { m_outbox = outbox; }
    // Answers of this attempt are kept in the journal first.
    bool journaling() const { return m_outbox && !m_key.isEmpty(); }
    // The database cannot be reached: the attempt goes on, its answers kept on the station.
    bool offline() const { return journaling() && m_outbox->offline(); }
    // Answers (and the finish) of this attempt still kept on the station.
    int keptCount() const { return journaling() ? m_outbox->pendingOf(m_session.attemptId) : 0; }

    // --- Ending -----------------------------------------------------------------------
    // Ends the attempt: the summary for the result window, and the row's end values. False
    // when those could not be written (`error`); the summary stands either way.
    bool Finish(bool stopped, const QString &studentDesignation, ResultSummary *summary, QString *error);

    // --- Resuming after a station failure -----------------------------------------------
    // Only where the database has the additions (SchemaAdditions); elsewhere nothing is
    // tracked, nothing is offered and the attempt runs as it always did.
    //
    // A tracked attempt stores its draw (tests in order, and the answer order when shuffled)
    // with its row, and says it is alive (a heartbeat with the station's name) every
    // HeartbeatSeconds of attempt time and with each answer. An attempt whose heartbeat is
    // older than the staleness limit is taken to have lost its station and may be resumed.
    static constexpr int HeartbeatSeconds = 10;
    static constexpr int DefaultStaleAfterSeconds = 30;
    bool tracked() const { return m_tracked; }
    // The name written with the heartbeat; the computer's name unless set.
    void setStationName(const QString &name) { m_stationName = name; }
    // Tests and load runs use a shorter limit than a real station.
    void setStaleAfterSeconds(int seconds) { m_staleAfterSeconds = seconds; }

    struct Unfinished {
        int attemptId = 0;
        QDateTime startedAt; // local time, from the shared clock
        QString station;     // where it last ran
        bool inProgress = false; // its heartbeat is fresh: it runs there now
    };
    // The student's latest unfinished attempt at the test group, if any: listed students by
    // their ID, typed ones by the identity they typed. Nothing is found without the additions.
    bool FindUnfinished(const TestGroupRow &group, const StudentIdentity &student, std::optional<Unfinished> *found,
                        QString *error);

    enum class Resumed { Yes, InProgress, Gone, Failed };
    // Takes the attempt over (one write unit decides when two stations try at once) and
    // restores it: the same tests in the same order without those already answered, the
    // counters, and the clocks (the whole-attempt limit keeps counting from the start; the
    // time lost since the last heartbeat is given back when the test group says so), with the
    // student's extra time and the minutes the exam monitor has added so far.
    // InProgress: its heartbeat is fresh (`station` names where); Gone: no such unfinished
    // attempt any more. After Yes, PrepareClocks is done and ShowNext shows the next test.
    Resumed Resume(const TestGroupRow &group, const StudentIdentity &student, int attemptId, QString *station,
                   QString *error);
    // The student declined to continue: the attempt is no longer offered.
    bool Abandon(int attemptId, QString *error);

private:
    QSqlDatabase db() const { return m_db(); }
    QString stationName() const;
    bool startTracked(const StationQueries::AttemptStart &start, QString *error);
    bool recordTracked(const Check &check, const QString &essayRtf, const QString &bankName, QString *error);
    void beat();
    bool recordKept(const Check &check, const QString &essayRtf, const QString &bankName, QString *error);
    bool sendKept(const JournalEntry &entry, QString *error);
    int nextSequence() const;
    void keepCopiesOfTests();
    bool readTestToShow(int testId, std::optional<StationQueries::TestRow> *test, QString *error);
    bool bankNameOf(const StationQueries::TestRow &test, QString *name, QString *error);
    // A write unit of this station's attempt: `body` first says whether the run is still this
    // station's and writes only then. When it is not, nothing is kept and the attempt counts as
    // taken over.
    bool writeOwnUnit(const std::function<bool(Sql::WriteUnit &, bool *ours)> &body, QString *error);
    void noteTakenOver();
    AttemptAllowance allowance() const;
    Tick readOrders();
    Tick applyOrders(const QList<AttemptActions::Action> &actions);
    void addToCountdown(int seconds);
    QList<StationQueries::AnswerRow> inDisplayOrder(const QList<StationQueries::AnswerRow> &stored);

    std::function<QSqlDatabase()> m_db;
    TestingSession m_session;
    StationQueries::TestRow m_test;
    QList<StationQueries::AnswerRow> m_answers;
    bool m_testLoaded = false;
    bool m_tracked = false;
    bool m_takenOver = false;
    QString m_token;
    SharedClock m_clock;
    QHash<int, QList<int>> m_answerOrders;  // test ID -> answer IDs as shown (shuffled answers)
    QString m_stationName;
    int m_staleAfterSeconds = DefaultStaleAfterSeconds;
    ExtraTime::Allowance m_extra;
    int m_addedMinutes = 0;
    int m_pendingTestSeconds = 0; // added while no test was on screen: the next test gets them
    bool m_endOrdered = false;
    bool m_closedByMonitor = false;
    // Outages: the journal's outbox, the attempt's signing key, and the drawn tests as read at
    // the start, shown from here while the database cannot be reached.
    struct TestCopy {
        StationQueries::TestRow test;
        QList<StationQueries::AnswerRow> answers;
        QString bankName;
    };
    AnswerOutbox *m_outbox = nullptr;
    QByteArray m_key;
    QHash<int, TestCopy> m_copies;
    int m_keptNoted = 0; // the kept count the last heartbeat wrote
};
