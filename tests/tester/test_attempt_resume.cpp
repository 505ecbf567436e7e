// Resuming an attempt after its station failed: the draw and heartbeat a tracked attempt
// stores, the take-over by another station (one winner), the counters and tests that carry
// over, the clock rules with a skewed station clock, and the offer the station makes.

#include "AttemptController.h"
#include "GivenAnswers.h"
#include "AttemptFixture.h"
#include "StationClock.h"
#include "StationConnection.h"
#include "core/Database.h"
#include "core/SchemaAdditions.h"
#include "fixtures/TempDatabase.h"
#include "fixtures/TestEnvironment.h"

#include <QSqlQuery>
#include <QtTest>

#include <memory>

namespace {
// Qt finds connections by name, so each extra station needs a name of its own to get a separate
// connection to the same database.
const QString SecondConnection = QStringLiteral("second-station");
const QString ThirdConnection = QStringLiteral("third-station");

// A station: an attempt controller on a connection of its own, as another process would have.
struct SimulatedStation {
    QString connection;
    std::unique_ptr<AttemptController> attempt;

    SimulatedStation(const QString &name, const QString &connectionName) : connection(connectionName)
    {
        // The lambda keeps a copy of the name and looks the connection up at each call. The false
        // argument stops Qt from reopening a closed connection on its own.
        attempt = std::make_unique<AttemptController>([c = connection] { return QSqlDatabase::database(c, false); });
        attempt->setStationName(name);
        // The limit that the tests play against: a heartbeat just written counts as a live
        // station, one moved back by 100 seconds as a dead one.
        attempt->setStaleAfterSeconds(30);
    }
    // Takes one whole step: shows the next test, answers it and records the answer. It returns
    // false when no test could be shown or the record was refused. As it calls ShowNext itself, it
    // must not be used while a shown test still waits for its answer.
    bool answer(bool right)
    {
        QString error;
        if (attempt->ShowNext(&error) != AttemptController::Next::Shown)
            return false;
        const AttemptController::Check check = attempt->CheckAnswer(GivenAnswers(*attempt, right));
        return attempt->Record(check, QString(), &error);
    }
    // Drives the attempt clock by hand, so minutes of testing time pass without waiting.
    void runSeconds(int seconds)
    {
        for (int i = 0; i < seconds; ++i)
            attempt->TickAttemptSecond();
    }
};
} // namespace

// A take-over is played by station a, which starts an attempt on the main connection, a heartbeat
// moved into the past, and station b, which resumes on its own connection to the same database.
// Direct queries through m_db then check what the stations really stored.
class TestAttemptResume : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempDatabase> m_db;
    int m_group = 0;
    // Ids in order of creation, so m_tests[3] is the test worth 3 points wherever a shuffled draw
    // puts it.
    QList<int> m_tests;
    TestGroupRow m_groupRow;
    StudentIdentity m_student;

    // Adds a connection to the database that m_db created; cleanup() closes it, so name must be
    // one of the two constants above.
    void openSecond(const QString &name)
    {
        QString error;
        QVERIFY2(Database::Open(name, Database::Locate(m_db->folder()), &error), qPrintable(error));
    }

    // Six single-choice tests of one point each (the fourth worth 3), all in the attempt.
    void makeContent(const QMap<QString, QVariant> &options = {})
    {
        const int bank = m_db->addBank(QStringLiteral("Bank"));
        m_tests.clear();
        for (int i = 0; i < 6; ++i)
            m_tests << m_db->addChoiceTest(bank, 1, QStringLiteral("Q%1").arg(i + 1),
                                           {QStringLiteral("*right"), QStringLiteral("wrong"), QStringLiteral("other")},
                                           i == 3 ? 3 : 1);
        // The caller's options are inserted after the default, so a test may override
        // show_all_tests too.
        QMap<QString, QVariant> columns{{QStringLiteral("show_all_tests"), 1}};
        for (auto it = options.cbegin(); it != options.cend(); ++it)
            columns.insert(it.key(), it.value());
        m_group = m_db->builder().addTestGroup(QStringLiteral("Exam"), columns);
        m_db->builder().linkBank(m_group, bank);
        // The row is read back from the database, so m_groupRow also holds the values of columns
        // that were not set here.
        QSqlQuery q(m_db->db());
        q.exec(QStringLiteral("select * from test_groups where ID=%1").arg(m_group));
        q.next();
        m_groupRow = TestGroupRow::FromRecord(q.record());
        const int studentGroup = m_db->builder().addStudentGroup(QStringLiteral("Class 1"));
        m_student = {m_db->builder().addStudent(studentGroup, QStringLiteral("Jane"), QStringLiteral("Doe"), QStringLiteral("S-1")),
                     QStringLiteral("S-1"), QStringLiteral("Doe"), QStringLiteral("Jane"), QStringLiteral("Class 1")};
    }

    // Runs the calls in the order a new attempt needs: Draw chooses the tests, PrepareClocks sets
    // up the time limits, Start writes the attempt. The last check makes sure the attempt is
    // tracked, without which there is nothing to resume.
    void start(SimulatedStation &s)
    {
        QString error;
        QVERIFY2(s.attempt->Draw(m_groupRow, m_student, 0, &error), qPrintable(error));
        s.attempt->PrepareClocks();
        QVERIFY2(s.attempt->Start(&error), qPrintable(error));
        QVERIFY(s.attempt->tracked());
    }

    // The last heartbeat moves `seconds` into the past, as if the station died then.
    void ageHeartbeat(int attemptId, int seconds)
    {
        // The shift is done on the stored value itself, so it does not depend on the clock of the
        // test process or on how the time was taken.
        QSqlQuery q(m_db->db());
        QVERIFY(q.prepare(QStringLiteral("update attempt_runs set run_beat_at=run_beat_at-? where run_result_id=?")));
        q.addBindValue(seconds);
        q.addBindValue(attemptId);
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    }

    // Wraps Resume for the tests. The station name it hands back tells who holds the attempt when
    // the result is InProgress. A failure is only logged here; the caller's comparison of the
    // result makes the test fail.
    AttemptController::Resumed resume(SimulatedStation &s, int attemptId, QString *station = nullptr)
    {
        QString where, error;
        const auto result = s.attempt->Resume(m_groupRow, m_student, attemptId, &where, &error);
        if (station)
            *station = where;
        if (result == AttemptController::Resumed::Failed)
            qWarning() << error;
        return result;
    }

    QList<int> drawnTestsStored(int attemptId)
    {
        QList<int> ids;
        QSqlQuery q(m_db->db());
        // Sorted by position, because the order of the draw is part of what must survive, not just
        // the set of tests.
        q.prepare(QStringLiteral("select draw_test_id from attempt_draws where draw_result_id=? order by draw_position"));
        q.addBindValue(attemptId);
        q.exec();
        while (q.next())
            ids << q.value(0).toInt();
        return ids;
    }

private Q_SLOTS:
    void init()
    {
        m_db = std::make_unique<TempDatabase>(QString::fromLatin1(Station::ConnectionName));
        // The additions bring the tables for runs and draws; a database without them still runs
        // attempts, but untracked.
        QVERIFY(m_db->addAdditions());
        SchemaAdditions::ResetSaidOnceForTests();
    }
    void cleanup()
    {
        // The replaced clock is shared by the whole process, so a skewed one would leak into the
        // next test if it were not taken back here.
        StationClock::SetNowForTests({});
        // Both names are closed after every test, opened or not, and before the temporary database
        // they point at goes away.
        Database::Close(SecondConnection);
        Database::Close(ThirdConnection);
        m_db.reset();
    }

    void theDrawIsStoredWithTheAttempt()
    {
        makeContent({{QStringLiteral("shuffle_questions"), 1}, {QStringLiteral("shuffle_answers"), 1}});
        SimulatedStation a(QStringLiteral("ROOM-1"), QString::fromLatin1(Station::ConnectionName));
        start(a);
        // The attempt id exists only from Start on, and it is the key under which runs and draws
        // are stored.
        const int id = a.attempt->session().attemptId;
        QCOMPARE(drawnTestsStored(id), a.attempt->session().drawnTests);
        // One open run under the name of this station: run_closed=0 is what makes the attempt a
        // candidate for resuming.
        QCOMPARE(m_db->count(QStringLiteral("attempt_runs"), QStringLiteral("run_station='ROOM-1' and run_closed=0")), 1);
        // Each shuffled test's answers are stored in the order they will be shown.
        QString error;
        QCOMPARE(a.attempt->ShowNext(&error), AttemptController::Next::Shown);
        QStringList shown;
        for (const StationQueries::AnswerRow &r : a.attempt->currentAnswers())
            shown << QString::number(r.id);
        // The ids are stored as one comma-separated text, for example "12,10,11", so comparing
        // texts checks the order as well.
        QCOMPARE(m_db->scalar(QStringLiteral("select draw_answer_ids from attempt_draws where draw_result_id=? and"
                                             " draw_test_id=?"),
                              {id, a.attempt->currentTest().id})
                     .toString(),
                 shown.join(QLatin1Char(',')));
    }

    void aFailedDrawLeavesNoAttempt()
    {
        makeContent();
        // Makes the inserts into attempt_draws fail, the table that Start has to fill together
        // with the attempt.
        m_db->refuseWrites(QStringLiteral("insert"), QStringLiteral("attempt_draws"), QStringLiteral("disk full"));
        SimulatedStation a(QStringLiteral("ROOM-1"), QString::fromLatin1(Station::ConnectionName));
        QString error;
        // Draw still succeeds, because it writes no draw rows; the refused insert is met only in
        // Start.
        QVERIFY(a.attempt->Draw(m_groupRow, m_student, 0, &error));
        QVERIFY(!a.attempt->Start(&error));
        QVERIFY(!a.attempt->running());
        // Start has to write all or nothing: an attempt left without its draw could not be
        // resumed.
        QCOMPARE(m_db->count(QStringLiteral("results_students")), 0);
        QCOMPARE(m_db->count(QStringLiteral("attempt_runs")), 0);
    }

    void resumeContinuesWhereTheStationStopped_data()
    {
        QTest::addColumn<bool>("shuffled");
        QTest::newRow("in order") << false;
        QTest::newRow("shuffled tests and answers") << true;
    }
    // Follows one attempt across two stations to its end: three answers on ROOM-1, three on
    // ROOM-2. Afterwards counters, points and stored rows must look as if one station had done it
    // all.
    void resumeContinuesWhereTheStationStopped()
    {
        QFETCH(bool, shuffled);
        makeContent({{QStringLiteral("shuffle_questions"), shuffled ? 1 : 0},
                     {QStringLiteral("shuffle_answers"), shuffled ? 1 : 0}});
        SimulatedStation a(QStringLiteral("ROOM-1"), QString::fromLatin1(Station::ConnectionName));
        start(a);
        const int id = a.attempt->session().attemptId;
        // A copy, because the session goes away with the controller a few lines below.
        const QList<int> drawn = a.attempt->session().drawnTests;
        // Right, wrong, right: the second station must take over 2 correct answers and 3 shown
        // tests.
        QVERIFY(a.answer(true));
        QVERIFY(a.answer(false));
        QVERIFY(a.answer(true));
        a.runSeconds(35);
        a.attempt.reset(); // the station dies: nothing more is written
        ageHeartbeat(id, 100);

        openSecond(SecondConnection);
        SimulatedStation b(QStringLiteral("ROOM-2"), SecondConnection);
        std::optional<AttemptController::Unfinished> found;
        QString error;
        // FindUnfinished only reports what is there; the take-over itself happens in Resume.
        QVERIFY(b.attempt->FindUnfinished(m_groupRow, m_student, &found, &error));
        QVERIFY(found);
        QCOMPARE(found->attemptId, id);
        // 100 seconds without a heartbeat are past the limit of 30, so ROOM-1 counts as dead and
        // the attempt is free to take.
        QVERIFY(!found->inProgress);
        QCOMPARE(found->station, QStringLiteral("ROOM-1"));
        QCOMPARE(resume(b, id), AttemptController::Resumed::Yes);

        const TestingSession &s = b.attempt->session();
        // Positions 0 to 2 are answered, so positions 3 to 5 remain, in the drawn order.
        QCOMPARE(s.testsLeft, drawn.mid(3));
        QCOMPARE(s.correctCount, 2);
        QCOMPARE(s.shownCount, 3);
        // The answer order of a shuffled test is the one drawn.
        QCOMPARE(b.attempt->ShowNext(&error), AttemptController::Next::Shown);
        QCOMPARE(b.attempt->currentTest().id, drawn[3]);
        QStringList shown;
        for (const StationQueries::AnswerRow &r : b.attempt->currentAnswers())
            shown << QString::number(r.id);
        // draw_position counts from 0, so 3 is the fourth test, the same one as drawn[3].
        const QString stored = m_db->scalar(QStringLiteral("select draw_answer_ids from attempt_draws where"
                                                           " draw_result_id=? and draw_position=3"),
                                            {id})
                                   .toString();
        // Without shuffling no answer order is stored at all; the empty text means the normal
        // order.
        if (shuffled)
            QCOMPARE(shown.join(QLatin1Char(',')), stored);
        else
            QVERIFY(stored.isEmpty());
        // This test is already on show, so its answer is recorded directly; answer() would call
        // ShowNext first.
        QCOMPARE(b.attempt->Record(b.attempt->CheckAnswer(GivenAnswers(*b.attempt, true)), QString(), &error), true);
        QVERIFY(b.answer(true));
        QVERIFY(b.answer(false));
        // Three tests from each station make six, so nothing is left and Finish can close the
        // attempt.
        QCOMPARE(b.attempt->ShowNext(&error), AttemptController::Next::NoneLeft);
        ResultSummary summary;
        QVERIFY2(b.attempt->Finish(false, QString(), &summary, &error), qPrintable(error));

        // One attempt (no retake used), every answer once, the totals over both stations.
        int expectedPoints = 0;
        // Positions 1 and 5 were answered wrong. With the test worth 3 among the four right ones
        // the sum is 3+1+1+1 = 6; when shuffling puts it at position 1 or 5 it is 4.
        for (const int position : {0, 2, 3, 4}) // the ones answered right
            expectedPoints += drawn[position] == m_tests[3] ? 3 : 1;
        QCOMPARE(summary.correctCount, 4);
        QCOMPARE(summary.earnedPoints, expectedPoints);
        // A resume must go on in the same row; a second one would count as another attempt of the
        // student.
        QCOMPARE(m_db->count(QStringLiteral("results_students")), 1);
        QCOMPARE(m_db->count(QStringLiteral("results_tests")), 6);
        QCOMPARE(m_db->scalar(QStringLiteral("select result_correct_tests from results_students where ID=?"), {id}).toInt(), 4);
        QCOMPARE(m_db->scalar(QStringLiteral("select result_earned_points from results_students where ID=?"), {id}).toInt(),
                 expectedPoints);
        QCOMPARE(m_db->scalar(QStringLiteral("select result_test_finished from results_students where ID=?"), {id}).toInt(),
                 1);
        // Finishing closes the run, and the counter holds the single take-over.
        QCOMPARE(m_db->count(QStringLiteral("attempt_runs"), QStringLiteral("run_closed=1 and run_resumes=1")), 1);
        // Finished: nothing is offered any more.
        QVERIFY(b.attempt->FindUnfinished(m_groupRow, m_student, &found, &error));
        QVERIFY(!found);
    }

    // The heartbeat is left as it is, so the attempt is found but marked as in progress, and
    // Resume refuses it by its own check, without relying on the caller having asked
    // FindUnfinished first.
    void aFreshHeartbeatMeansInProgress()
    {
        makeContent();
        SimulatedStation a(QStringLiteral("ROOM-1"), QString::fromLatin1(Station::ConnectionName));
        start(a);
        QVERIFY(a.answer(true));
        openSecond(SecondConnection);
        SimulatedStation b(QStringLiteral("ROOM-2"), SecondConnection);
        std::optional<AttemptController::Unfinished> found;
        QString error, station;
        QVERIFY(b.attempt->FindUnfinished(m_groupRow, m_student, &found, &error));
        QVERIFY(found && found->inProgress);
        QCOMPARE(resume(b, found->attemptId, &station), AttemptController::Resumed::InProgress);
        QCOMPARE(station, QStringLiteral("ROOM-1"));
        // The refused station must not be left with a half-loaded attempt.
        QVERIFY(!b.attempt->running());
        // The first station goes on undisturbed.
        QVERIFY(a.answer(true));
        // One answer from before the refused resume and one from after it.
        QCOMPARE(m_db->count(QStringLiteral("results_tests")), 2);
    }

    // Two stations go for the same dead attempt. The first take-over makes the run live again
    // under ROOM-2, so the next one meets a fresh heartbeat and is turned away with that name.
    void onlyOneStationTakesTheAttempt()
    {
        makeContent();
        SimulatedStation a(QStringLiteral("ROOM-1"), QString::fromLatin1(Station::ConnectionName));
        start(a);
        const int id = a.attempt->session().attemptId;
        QVERIFY(a.answer(true));
        ageHeartbeat(id, 100);
        openSecond(SecondConnection);
        openSecond(ThirdConnection);
        SimulatedStation b(QStringLiteral("ROOM-2"), SecondConnection);
        SimulatedStation c(QStringLiteral("ROOM-3"), ThirdConnection);
        QString station;
        QCOMPARE(resume(b, id), AttemptController::Resumed::Yes);
        QCOMPARE(resume(c, id, &station), AttemptController::Resumed::InProgress);
        QCOMPARE(station, QStringLiteral("ROOM-2"));

        // The first station was not dead after all: it stores nothing more, and learns where
        // the attempt went.
        QVERIFY(!a.answer(true));
        // The station is not told at the moment of the take-over; the state is checked after its
        // next answer has been refused.
        QVERIFY(a.attempt->takenOver());
        QCOMPARE(a.attempt->takenOverBy(), QStringLiteral("ROOM-2"));
        // A false return from the tick tells the caller that the attempt no longer belongs to this
        // station.
        QVERIFY(!a.attempt->TickAttemptSecond());
        ResultSummary summary;
        QString error;
        // Finish reports success here although it stores nothing: the answer count stays at 1 and
        // the finish time stays null, so the attempt of ROOM-2 is not ended from outside.
        QVERIFY(a.attempt->Finish(true, QString(), &summary, &error));
        QCOMPARE(m_db->count(QStringLiteral("results_tests")), 1);
        QVERIFY(m_db->scalar(QStringLiteral("select result_finish_time from results_students where ID=?"), {id}).isNull());
        // The new owner can still write, which brings the count to 2.
        QVERIFY(b.answer(true));
        QCOMPARE(m_db->count(QStringLiteral("results_tests")), 2);
    }

    void theClockRules_data()
    {
        QTest::addColumn<bool>("giveBack");
        QTest::addColumn<int>("skew");
        // Three skews with two rules each give six rows. 600 seconds either way is far more than
        // the 100 lost ones, so a calculation that used the station's own clock would miss the
        // expected values clearly.
        for (const int skew : {0, 600, -600}) {
            QTest::addRow("lost time counts, skew %d", skew) << false << skew;
            QTest::addRow("lost time given back, skew %d", skew) << true << skew;
        }
    }
    void theClockRules()
    {
        QFETCH(bool, giveBack);
        QFETCH(int, skew);
        // The limit is given in minutes as text: "10" becomes the 600 seconds used below.
        makeContent({{QStringLiteral("time_limit"), 1},
                     {QStringLiteral("test_group_time_limit"), 1},
                     {QStringLiteral("test_group_time_limit_value"), QStringLiteral("10")}});
        // The rule for lost time is kept in a table of its own, one row for the test group, not in
        // test_groups.
        m_db->builder().exec(QStringLiteral("insert into test_group_options (option_test_group_id,"
                                            " option_give_back_lost_time) values (?, ?)"),
                             {m_group, giveBack ? 1 : 0});
        SimulatedStation a(QStringLiteral("ROOM-1"), QString::fromLatin1(Station::ConnectionName));
        start(a);
        const int id = a.attempt->session().attemptId;
        QVERIFY(a.answer(true));
        a.runSeconds(120); // the last heartbeat says 120 seconds used
        a.attempt.reset();
        ageHeartbeat(id, 100);

        // The new station's own clock is off; the shared clock is not.
        const QDateTime skewed = QDateTime::currentDateTime().addSecs(skew);
        // The lambda returns one fixed moment, so this station's clock stands still as well as
        // being off.
        StationClock::SetNowForTests([skewed] { return skewed; });
        openSecond(SecondConnection);
        SimulatedStation b(QStringLiteral("ROOM-2"), SecondConnection);
        QCOMPARE(resume(b, id), AttemptController::Resumed::Yes);
        // 120 seconds were used up to the last heartbeat and 100 were lost. Given back, the
        // attempt goes on at 120; otherwise the lost time counts and it goes on at 120+100 = 220.
        const int expectedUsed = giveBack ? 120 : 220;
        const TestingSession &s = b.attempt->session();
        // A second may pass between aging the heartbeat and resuming.
        QVERIFY2(qAbs(s.attemptSeconds - expectedUsed) <= 2, qPrintable(QString::number(s.attemptSeconds)));
        QCOMPARE(s.timeMode, TimeMode::WholeAttempt);
        // About 480 seconds are left when the lost time is given back and about 380 when it
        // counts. The comparison uses the actual attemptSeconds, so it needs no tolerance.
        QCOMPARE(s.secondsLeft, 600 - s.attemptSeconds);
        const int givenBack = m_db->scalar(QStringLiteral("select run_given_back_seconds from attempt_runs where"
                                                          " run_result_id=?"),
                                           {id})
                                  .toInt();
        // The amount given back is noted in the run: about 100 seconds, or exactly 0 when the rule
        // is off.
        if (giveBack)
            QVERIFY2(qAbs(givenBack - 100) <= 2, qPrintable(QString::number(givenBack)));
        else
            QCOMPARE(givenBack, 0);
    }

    // With a limit per test the lost time does not matter: the interrupted test is shown again
    // with its full 40 seconds, although 30 were used and the 100 lost ones alone exceed the
    // limit.
    void aPerTestLimitRestartsAtTheResume()
    {
        makeContent({{QStringLiteral("time_limit"), 1},
                     {QStringLiteral("test_group_time_limit"), 0},
                     {QStringLiteral("test_time_limit"), 1},
                     {QStringLiteral("test_time_limit_value"), QStringLiteral("40")}});
        SimulatedStation a(QStringLiteral("ROOM-1"), QString::fromLatin1(Station::ConnectionName));
        start(a);
        const int id = a.attempt->session().attemptId;
        QString error;
        // Shown but not answered, so the test is still open when the station dies and comes first
        // after the resume.
        QCOMPARE(a.attempt->ShowNext(&error), AttemptController::Next::Shown);
        // Brings the countdown from 40 down to 10, a value that must not reappear after the
        // resume.
        for (int i = 0; i < 30; ++i)
            a.attempt->TickCountdown();
        a.attempt.reset();
        ageHeartbeat(id, 100);
        openSecond(SecondConnection);
        SimulatedStation b(QStringLiteral("ROOM-2"), SecondConnection);
        QCOMPARE(resume(b, id), AttemptController::Resumed::Yes);
        QCOMPARE(b.attempt->ShowNext(&error), AttemptController::Next::Shown);
        QCOMPARE(b.attempt->session().secondsLeft, 40);
    }

    void aTestDeletedBeforeTheResumeIsPassedOver()
    {
        makeContent();
        SimulatedStation a(QStringLiteral("ROOM-1"), QString::fromLatin1(Station::ConnectionName));
        start(a);
        const int id = a.attempt->session().attemptId;
        const QList<int> drawn = a.attempt->session().drawnTests;
        QVERIFY(a.answer(true));
        a.attempt.reset();
        ageHeartbeat(id, 100);
        // drawn[2] has not been answered yet: it is still in the stored draw but can no longer be
        // loaded.
        m_db->builder().exec(QStringLiteral("delete from tests where ID=?"), {drawn[2]});

        openSecond(SecondConnection);
        SimulatedStation b(QStringLiteral("ROOM-2"), SecondConnection);
        QCOMPARE(resume(b, id), AttemptController::Resumed::Yes);
        QList<int> shown;
        QString error;
        // The loop ends at the first result other than Shown; the comparison after it proves that
        // the gap did not end it early.
        while (b.attempt->ShowNext(&error) == AttemptController::Next::Shown) {
            shown << b.attempt->currentTest().id;
            QVERIFY(b.attempt->Record(b.attempt->CheckAnswer(GivenAnswers(*b.attempt, true)), QString(), &error));
        }
        QCOMPARE(shown, (QList<int>{drawn[1], drawn[3], drawn[4], drawn[5]}));
        ResultSummary summary;
        QVERIFY(b.attempt->Finish(false, QString(), &summary, &error));
        // One right answer from the first station and four from the second; the deleted test
        // leaves no row.
        QCOMPARE(summary.correctCount, 5);
        QCOMPARE(m_db->count(QStringLiteral("results_tests")), 5);
        QCOMPARE(m_db->scalar(QStringLiteral("select result_correct_tests from results_students where ID=?"), {id}).toInt(), 5);
    }

    void withoutTheAdditionsNothingIsTracked()
    {
        m_db.reset(); // one connection of that name at a time
        // init() has already made a database with the additions, so a new one without them takes
        // its place.
        m_db = std::make_unique<TempDatabase>(QString::fromLatin1(Station::ConnectionName));
        makeContent();
        SimulatedStation a(QStringLiteral("ROOM-1"), QString::fromLatin1(Station::ConnectionName));
        QString error;
        // The steps are written out because start() insists on a tracked attempt.
        QVERIFY(a.attempt->Draw(m_groupRow, m_student, 0, &error));
        QVERIFY(a.attempt->Start(&error));
        QVERIFY(!a.attempt->tracked());
        // Answers and ticks must work as usual without the tables; only the offer to resume is
        // lost.
        QVERIFY(a.answer(true));
        a.runSeconds(20);
        std::optional<AttemptController::Unfinished> found;
        QVERIFY(a.attempt->FindUnfinished(m_groupRow, m_student, &found, &error));
        QVERIFY(!found);
        QCOMPARE(m_db->count(QStringLiteral("results_tests")), 1);
    }
};

// The offer the testing window makes before a new attempt.
class TestResumeOffer : public QObject
{
    Q_OBJECT

    std::unique_ptr<AttemptFixture> f;
    int m_group = 0;

    // Plays a station that dies after one right answer: the controller is local and goes away on
    // return without Finish, so the run stays open with a fresh heartbeat. Returns the attempt id,
    // or 0 if a step failed, which callers check with QVERIFY where they need it.
    int leaveUnfinished(const StudentIdentity &student)
    {
        AttemptController a([] { return Station::Connection(); });
        a.setStationName(QStringLiteral("ROOM-1"));
        QString error;
        if (!a.Draw(f->group(m_group), student, 0, &error) || !a.Start(&error))
            return 0;
        if (a.ShowNext(&error) != AttemptController::Next::Shown ||
            !a.Record(a.CheckAnswer(GivenAnswers(a, true)), QString(), &error))
            return 0;
        return a.session().attemptId;
    }
    void ageAll()
    {
        // Has no condition, so it ages every run in the database; used after leaveUnfinished to
        // turn a live attempt into an abandoned one.
        f->db.builder().exec(QStringLiteral("update attempt_runs set run_beat_at=run_beat_at-100"));
    }

private Q_SLOTS:
    void init()
    {
        f = std::make_unique<AttemptFixture>();
        // Needed before any attempt starts, as an untracked one would never be offered.
        QVERIFY(f->db.addAdditions());
        const int bank = f->db.addBank(QStringLiteral("Bank"));
        for (int i = 0; i < 3; ++i)
            f->db.addChoiceTest(bank, 1, QStringLiteral("Q%1").arg(i + 1), {QStringLiteral("*right"), QStringLiteral("wrong")});
        // All three tests are in the attempt, which is what "2 from 3" counts on.
        m_group = f->addGroup({bank}, {{QStringLiteral("show_all_tests"), 1}});
    }
    void cleanup() { f.reset(); }

    void continuingShowsTheRemainingTests()
    {
        const int id = leaveUnfinished(f->student);
        QVERIFY(id);
        ageAll();
        // The reply is set first, because OfferResume puts its question and acts on the answer
        // before it returns.
        f->hook.answer(DialogResult::Yes);
        QCOMPARE(f->frm.OfferResume(f->group(m_group), f->student, [] { return true; }), ResumeOffer::Resumed);
        QVERIFY(f->hook.texts().constLast().startsWith(QStringLiteral("Continue the unfinished attempt started at ")));
        QVERIFY(f->frm.isVisible());
        // Q1 was answered on the first station, so the window opens on the second test and keeps
        // the old attempt id.
        QCOMPARE(f->question(), QStringLiteral("Q2"));
        QCOMPARE(f->frm.spnlTests->text(), QStringLiteral("Test: 2 from 3"));
        QCOMPARE(f->frm.session().attemptId, id);
    }

    // Saying No does not close the old attempt by itself. The run is still open after the offer
    // and is closed only when the new attempt has begun.
    void decliningClosesTheOldAttemptOnceANewOneStarts()
    {
        const int id = leaveUnfinished(f->student);
        ageAll();
        f->hook.answer(DialogResult::No);
        QCOMPARE(f->frm.OfferResume(f->group(m_group), f->student, [] { return true; }), ResumeOffer::None);
        QCOMPARE(f->db.count(QStringLiteral("attempt_runs"), QStringLiteral("run_closed=0")), 1);
        QVERIFY(f->begin(m_group));
        QVERIFY(f->frm.session().attemptId != id);
        QCOMPARE(f->db.scalar(QStringLiteral("select run_closed from attempt_runs where run_result_id=?"), {id}).toInt(), 1);
    }

    // Without ageAll() the heartbeat is fresh, so there is no question to answer, just a message
    // naming the station, and the result is Refused rather than None.
    void anAttemptRunningElsewhereIsNotOpenedTwice()
    {
        QVERIFY(leaveUnfinished(f->student));
        f->hook.answer(DialogResult::OK);
        QCOMPARE(f->frm.OfferResume(f->group(m_group), f->student, [] { return true; }), ResumeOffer::Refused);
        QCOMPARE(f->hook.texts().constLast(), QStringLiteral("This attempt is in progress on ROOM-1."));
        QVERIFY(!f->frm.isVisible());
    }

    void aTypedStudentNeedsTheAdministrator_data()
    {
        QTest::addColumn<bool>("password");
        QTest::newRow("password given") << true;
        QTest::newRow("no password") << false;
    }
    // A sid of -1 marks a student who typed the name instead of being picked from the list.
    // Continuing such an attempt goes through the callback, and its answer decides between Resumed
    // and Refused.
    void aTypedStudentNeedsTheAdministrator()
    {
        QFETCH(bool, password);
        QCOMPARE(f->student.sid, -1);
        QVERIFY(leaveUnfinished(f->student));
        ageAll();
        f->hook.answer(DialogResult::Yes);
        bool asked = false;
        const ResumeOffer offer = f->frm.OfferResume(f->group(m_group), f->student, [&] {
            // Recorded so that the test fails if the attempt is resumed without the callback
            // having been called.
            asked = true;
            return password;
        });
        QVERIFY(asked);
        QCOMPARE(offer, password ? ResumeOffer::Resumed : ResumeOffer::Refused);
        // A refusal must leave the run as it was, with no take-over counted.
        QCOMPARE(f->db.count(QStringLiteral("attempt_runs"), QStringLiteral("run_resumes=1")), password ? 1 : 0);
    }

    // Both students have sid -1, so the sid cannot tell them apart; a different first name alone
    // must be enough to find nothing, and no dialog may appear.
    void anotherStudentIsOfferedNothing()
    {
        QVERIFY(leaveUnfinished(f->student));
        ageAll();
        StudentIdentity other = f->student;
        other.firstName = QStringLiteral("John");
        QCOMPARE(f->frm.OfferResume(f->group(m_group), other, [] { return true; }), ResumeOffer::None);
        QVERIFY(f->hook.requests().isEmpty());
    }
};

// Written by hand because this program runs two test classes.
int main(int argc, char **argv)
{
    // Comes before the QApplication, so that the environment is ready when Qt starts up.
    TestEnvironment::Prepare();
    QApplication app(argc, argv);
    int status = 0;
    {
        TestAttemptResume t;
        // qExec returns 0 only when all tests of the class passed. Joining the values with |= lets
        // the second class run after a failure in the first and still reports that failure in the
        // exit code.
        status |= QTest::qExec(&t, argc, argv);
    }
    {
        TestResumeOffer t;
        status |= QTest::qExec(&t, argc, argv);
    }
    return status;
}

#include "test_attempt_resume.moc"
