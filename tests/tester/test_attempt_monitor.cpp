// The station under the exam monitor: the student's extra time in the attempt's limits (also
// after a resume), the monitor's orders as the station applies them (added minutes once, a
// failed reading caught up later and never backwards, an end, a close while the station was
// silent), and the testing window that shows them; exam mode holding the window.

#include "AttemptController.h"
#include "AttemptFixture.h"
#include "ManualClocks.h"
#include "StationConnection.h"
#include "StationSettings.h"
#include "core/AttemptActions.h"
#include "core/Database.h"
#include "core/ExtraTime.h"
#include "core/SchemaAdditions.h"
#include "core/SqlAccess.h"
#include "fixtures/TempDatabase.h"
#include "fixtures/TestEnvironment.h"

#include <QCloseEvent>
#include <QSettings>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QtTest>

#include <memory>

namespace {
using ExtraTime::Allowance;
using ExtraTime::Kind;
using News = AttemptController::Tick::News;
// Name of the second database connection, opened by dieAndResume on the same folder as the first.
// The resuming station thus reads what the first one left through a connection of its own, and
// cleanup closes it after each test.
const QString SecondConnection = QStringLiteral("second-station");

// Stores one student's allowance in a single write unit. Call it before the attempt is drawn: Draw
// is what reads the extra time, so a later write would miss the limit. On failure the reason is
// printed and false returned, so that the caller's QVERIFY stops the test.
bool setExtraTime(const QSqlDatabase &db, int studentId, const Allowance &allowance)
{
    QString error;
    const bool ok = Sql::RunWriteUnit(
        db, [&](Sql::WriteUnit &u) { return ExtraTime::Write(u, {studentId}, allowance); }, &error);
    if (!ok)
        qWarning() << error;
    return ok;
}

// What the monitor writes: one row of the attempt's log.
bool order(const QSqlDatabase &db, int attemptId, AttemptActions::Kind kind, int minutes = 0)
{
    // An order is a row appended to the log, so two AddTime orders of 10 and 5 minutes stand as
    // two rows. An end or a close carries no minutes and keeps the default 0.
    AttemptActions::Action a;
    a.attemptId = attemptId;
    a.at = QDateTime::currentSecsSinceEpoch();
    a.account = QStringLiteral("admin");
    a.kind = kind;
    a.minutes = minutes;
    a.reason = QStringLiteral("fire alarm");
    QString error;
    const bool ok = Sql::RunWriteUnit(db, [&](Sql::WriteUnit &u) { return AttemptActions::Insert(u, a); }, &error);
    if (!ok)
        qWarning() << error;
    return ok;
}

// The monitor closes an attempt whose station went silent: the run is closed, the log says so.
bool closeFromMonitor(TempDatabase &db, int attemptId)
{
    // Two separate writes, the run first and the log row after it. No station ticks in between, so
    // it meets both together.
    db.builder().exec(QStringLiteral("update attempt_runs set run_closed=1 where run_result_id=?"), {attemptId});
    return order(db.db(), attemptId, AttemptActions::Kind::Closed);
}

// Builds the right answer from the order in which the session holds the choices, so it stays right
// if they are mixed: right before wrong gives {"1", "0"}, wrong before right gives {"0", "1"}. A
// test must be loaded first, which answerRight sees to.
QStringList rightAnswers(const AttemptController &c)
{
    QStringList rows;
    for (const AnswerEntry &a : c.session().answerOrder)
        rows << QString::number(a.correct == 1 ? 1 : 0);
    return rows;
}

// Seconds of attempt time; every tick's news in order.
QList<AttemptController::Tick> run(AttemptController &c, int seconds)
{
    // The seconds are calls, not waiting, so 800 of them pass at once. The loop does not stop at
    // an end or a close: the last entry tells what the station knows at the final second.
    QList<AttemptController::Tick> ticks;
    for (int i = 0; i < seconds; ++i)
        ticks << c.TickAttemptSecond();
    return ticks;
}

// Picks only the ticks that announced added time. An empty list therefore proves that no minutes
// were announced, while an end or a take-over in the same ticks leaves no trace here and has to be
// checked on the tick itself.
QStringList notices(const QList<AttemptController::Tick> &ticks)
{
    QStringList texts;
    for (const AttemptController::Tick &t : ticks)
        if (t.news == News::TimeAdded)
            texts << t.notice;
    return texts;
}

// One limit for the whole attempt. The value is in minutes and stored as text: "10" gives the 600
// seconds the tests count from.
const QMap<QString, QVariant> WholeTenMinutes{{QStringLiteral("time_limit"), 1},
                                              {QStringLiteral("test_group_time_limit"), 1},
                                              {QStringLiteral("test_group_time_limit_value"), QStringLiteral("10")}};
// A limit for each test instead, chosen by switching the group limit off. This value is in
// seconds, unlike the one above: "40" gives 40 seconds.
const QMap<QString, QVariant> FortySecondsEach{{QStringLiteral("time_limit"), 1},
                                               {QStringLiteral("test_group_time_limit"), 0},
                                               {QStringLiteral("test_time_limit"), 1},
                                               {QStringLiteral("test_time_limit_value"), QStringLiteral("40")}};
} // namespace

// QTest columns and QFETCH carry values through the meta-type system, so Allowance has to be
// declared to it. The macro specialises a Qt template, which is why it stands outside the unnamed
// namespace and before the first use as a column.
Q_DECLARE_METATYPE(ExtraTime::Allowance)

class TestMonitorOrders : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempDatabase> m_db;
    // Read by the lambda in station() whenever a connection is asked for, so flipping it cuts off
    // or restores a controller that is already running.
    bool m_offline = false; // the station's connection fails while set
    TestGroupRow m_group;
    StudentIdentity m_student;

    std::unique_ptr<AttemptController> station(const QString &name, const QString &connection)
    {
        // The controller gets a way to fetch its connection, not the connection itself. An invalid
        // QSqlDatabase plays the lost link; the false argument keeps Qt from opening a closed
        // connection by itself.
        auto c = std::make_unique<AttemptController>([this, connection] {
            return m_offline ? QSqlDatabase() : QSqlDatabase::database(connection, false);
        });
        c->setStationName(name);
        // A run whose last beat is older than this may be resumed elsewhere. dieAndResume moves
        // the beat back by 100 seconds, well past the 30.
        c->setStaleAfterSeconds(30);
        return c;
    }
    // Uses the connection name under which init opened the temporary database, so the controller
    // and the test's own queries see the same data.
    std::unique_ptr<AttemptController> firstStation()
    {
        return station(QStringLiteral("ROOM-1"), QString::fromLatin1(Station::ConnectionName));
    }

    // Four single-choice tests in a test group with the given limit; a listed student.
    void makeContent(const QMap<QString, QVariant> &limit)
    {
        const int bank = m_db->addBank(QStringLiteral("Bank"));
        for (int i = 0; i < 4; ++i)
            m_db->addChoiceTest(bank, 1, QStringLiteral("Q%1").arg(i + 1), {QStringLiteral("*right"), QStringLiteral("wrong")});
        // A copy, since the limit maps are shared constants. With show_all_tests set all four
        // tests are drawn, and the per-test share of fixed extra minutes depends on that number.
        QMap<QString, QVariant> columns = limit;
        columns.insert(QStringLiteral("show_all_tests"), 1);
        const int group = m_db->builder().addTestGroup(QStringLiteral("Exam"), columns);
        m_db->builder().linkBank(group, bank);
        QSqlQuery q(m_db->db());
        // The group is read back from the table, so that the row given to Draw also holds the
        // columns this helper did not set.
        q.exec(QStringLiteral("select * from test_groups where ID=%1").arg(group));
        q.next();
        m_group = TestGroupRow::FromRecord(q.record());
        const int studentGroup = m_db->builder().addStudentGroup(QStringLiteral("Class 1"));
        // The id returned by addStudent goes into the identity; setExtraTime stores the allowance
        // under the same id.
        m_student = {m_db->builder().addStudent(studentGroup, QStringLiteral("Jane"), QStringLiteral("Doe"), QStringLiteral("S-1")),
                     QStringLiteral("S-1"), QStringLiteral("Doe"), QStringLiteral("Jane"), QStringLiteral("Class 1")};
    }

    // Takes a controller from nothing to a running attempt. makeContent must have run before, and
    // setExtraTime too if the student is to have any, because the limit is settled from here on.
    void start(AttemptController &c)
    {
        QString error;
        QVERIFY2(c.Draw(m_group, m_student, 0, &error), qPrintable(error));
        c.PrepareClocks();
        QVERIFY2(c.Start(&error), qPrintable(error));
        QVERIFY(c.tracked());
    }

    // Shows the next test only if none is loaded, then stores the right answer. Afterwards no test
    // is on screen until ShowNext is called again. Returns false when nothing could be shown or
    // when the answer was refused, which is how a closed run is noticed.
    bool answerRight(AttemptController &c)
    {
        QString error;
        if (!c.testLoaded() && c.ShowNext(&error) != AttemptController::Next::Shown)
            return false;
        return c.Record(c.CheckAnswer(rightAnswers(c)), QString(), &error);
    }

    // The station dies after `seconds`, and a second one resumes the attempt.
    std::unique_ptr<AttemptController> dieAndResume(std::unique_ptr<AttemptController> dead)
    {
        // The id has to be taken before the controller is destroyed. It goes without Finish, so
        // the run stays open in the database, as after a power cut.
        const int id = dead->session().attemptId;
        dead.reset();
        m_db->builder().exec(QStringLiteral("update attempt_runs set run_beat_at=run_beat_at-100 where run_result_id=?"),
                             {id});
        QString error, where;
        // Opened at the first use in a test and kept if already there. A failed opening or a
        // refused resume gives a null pointer, so callers check the result before using it.
        if (!QSqlDatabase::contains(SecondConnection) &&
            !Database::Open(SecondConnection, Database::Locate(m_db->folder()), &error))
            return nullptr;
        auto b = station(QStringLiteral("ROOM-2"), SecondConnection);
        if (b->Resume(m_group, m_student, id, &where, &error) != AttemptController::Resumed::Yes) {
            qWarning() << "not resumed:" << error;
            return nullptr;
        }
        return b;
    }

    // Reads the used time from the run's row. Call it after the resume, because the take-over
    // stores a new figure; the tests subtract that figure from the limit instead of relying on a
    // fixed number.
    int usedSeconds(int attemptId)
    {
        return m_db->scalar(QStringLiteral("select run_used_seconds from attempt_runs where run_result_id=?"), {attemptId})
            .toInt();
    }

private Q_SLOTS:
    // Each test, and each data row of a test, gets a new database and a working connection. It is
    // opened under the station's own connection name, the one firstStation asks for.
    void init()
    {
        m_offline = false;
        m_db = std::make_unique<TempDatabase>(QString::fromLatin1(Station::ConnectionName));
        QVERIFY(m_db->addAdditions());
        SchemaAdditions::ResetSaidOnceForTests();
    }
    void cleanup()
    {
        // The second connection points into the temporary folder, so it is closed before the
        // database object goes. This line also runs for tests that never opened it.
        Database::Close(SecondConnection);
        m_db.reset();
    }

    // Parts that are zero are left out: 3605 seconds are 1 h, 0 min and 5 s and read "1 h 5 s".
    // When nothing would be left, or the number is below zero, the text is "0 s" and not empty.
    void aLimitInWords_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("words");
        QTest::newRow("40 s") << 40 << "40 s";
        QTest::newRow("1 min") << 60 << "1 min";
        QTest::newRow("1 min 30 s") << 90 << "1 min 30 s";
        QTest::newRow("1 h 30 min") << 5400 << "1 h 30 min";
        QTest::newRow("2 h") << 7200 << "2 h";
        QTest::newRow("1 h 5 s") << 3605 << "1 h 5 s";
        QTest::newRow("0") << 0 << "0 s";
        QTest::newRow("negative") << -5 << "0 s";
    }
    void aLimitInWords()
    {
        QFETCH(int, seconds);
        QFETCH(QString, words);
        QCOMPARE(FormatLimit(seconds), words);
        // Without a time limit there is no header text at all, whatever the seconds and even with
        // the extra time flag set.
        QCOMPARE(TimeLimitText(TimeMode::None, seconds, true), QString());
    }

    // A percentage lengthens the limit it meets: 600 s and 50 % give 900, 40 s give 60. Minutes
    // are added to a whole limit, 600 + 80 * 60 = 5400, but divided per test: 120 s over four
    // tests are 30 each, so 40 becomes 70.
    void extraTimeLengthensTheLimit_data()
    {
        QTest::addColumn<bool>("perTest");
        QTest::addColumn<Allowance>("extra");
        QTest::addColumn<bool>("typed");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("header");
        QTest::newRow("whole, none") << false << Allowance{} << false << 600 << "Time limit: 10 min";
        QTest::newRow("whole, 50 %") << false << Allowance{Kind::Percent, 50} << false << 900
                                     << "Time limit: 15 min (with extra time)";
        QTest::newRow("whole, 80 min") << false << Allowance{Kind::Minutes, 80} << false << 5400
                                       << "Time limit: 1 h 30 min (with extra time)";
        QTest::newRow("per test, 50 %") << true << Allowance{Kind::Percent, 50} << false << 60
                                        << "Time limit: 1 min per test (with extra time)";
        // Fixed minutes are shared over the four tests drawn.
        QTest::newRow("per test, 2 min") << true << Allowance{Kind::Minutes, 2} << false << 70
                                         << "Time limit: 1 min 10 s per test (with extra time)";
        QTest::newRow("per test, none") << true << Allowance{} << false << 40 << "Time limit: 40 s per test";
        // A typed-in student is nobody's row: no extra time, whatever a listed one has.
        QTest::newRow("typed student") << false << Allowance{Kind::Percent, 50} << true << 600 << "Time limit: 10 min";
    }
    void extraTimeLengthensTheLimit()
    {
        QFETCH(bool, perTest);
        QFETCH(Allowance, extra);
        QFETCH(bool, typed);
        QFETCH(int, seconds);
        QFETCH(QString, header);
        makeContent(perTest ? FortySecondsEach : WholeTenMinutes);
        QVERIFY(setExtraTime(m_db->db(), m_student.sid, extra));
        // Done after the allowance was stored under the real id. The row is there with its 50 %,
        // and the attempt must still start on the plain 600 seconds.
        if (typed)
            m_student.sid = -1;
        auto a = firstStation();
        start(*a);
        QString error;
        QCOMPARE(a->ShowNext(&error), AttemptController::Next::Shown);
        // No countdown tick has run yet, so the time left and the full limit have to be equal.
        QCOMPARE(a->session().secondsLeft, seconds);
        QCOMPARE(a->limitSeconds(), seconds);
        QCOMPARE(a->extraTimeApplies(), !extra.none() && !typed);
        QCOMPARE(TimeLimitText(a->session().timeMode, a->limitSeconds(), a->extraTimeApplies()), header);
        if (!perTest)
            return;
        // Each test starts with the extended limit.
        QVERIFY(answerRight(*a));
        QCOMPARE(a->ShowNext(&error), AttemptController::Next::Shown);
        QCOMPARE(a->session().secondsLeft, seconds);
    }

    // Without the student's extra time known, no attempt starts on a shorter limit.
    void anUnreadableExtraTimeStartsNothing()
    {
        makeContent(WholeTenMinutes);
        // With the table gone the read itself fails. That differs from a student without a row,
        // who simply has no extra time and may start.
        m_db->builder().exec(QStringLiteral("alter table student_extra_time rename to kept_aside"));
        auto a = firstStation();
        QString error;
        QVERIFY(!a->Draw(m_group, m_student, 0, &error));
        QVERIFY(error.contains(QStringLiteral("student_extra_time")));
        QVERIFY(!a->running());
        // The refused draw leaves no half-made attempt behind in the results.
        QCOMPARE(m_db->count(QStringLiteral("results_students")), 0);
    }

    // The spent time shown at the end is capped at the limit the student had, not the test group's.
    void theSpentTimeIsCappedAtTheExtendedLimit()
    {
        makeContent(WholeTenMinutes);
        QVERIFY(setExtraTime(m_db->db(), m_student.sid, {Kind::Percent, 50}));
        auto a = firstStation();
        start(*a);
        QVERIFY(answerRight(*a));
        // 800 lies between the plain limit of 600 and the extended 900. A cap at the test group's
        // limit would show 600 in the summary.
        run(*a, 800);
        ResultSummary summary;
        QString error;
        QVERIFY2(a->Finish(true, QString(), &summary, &error), qPrintable(error));
        QCOMPARE(summary.spentSeconds, 800);
    }

    void aResumeKeepsTheExtraTime_data()
    {
        QTest::addColumn<bool>("perTest");
        QTest::newRow("whole attempt") << false;
        QTest::newRow("per test") << true;
    }
    // Whole attempt: 600 s and 50 % are 900, less the used seconds. Per test: the next test gets
    // its full 40 + 20 = 60, since the time spent earlier is not charged to a test that was not
    // yet shown.
    void aResumeKeepsTheExtraTime()
    {
        QFETCH(bool, perTest);
        makeContent(perTest ? FortySecondsEach : WholeTenMinutes);
        QVERIFY(setExtraTime(m_db->db(), m_student.sid, {Kind::Percent, 50}));
        auto a = firstStation();
        start(*a);
        const int id = a->session().attemptId;
        QVERIFY(answerRight(*a));
        run(*a, 120);
        auto b = dieAndResume(std::move(a));
        QVERIFY(b);
        QVERIFY(b->extraTimeApplies());
        QString error;
        QCOMPARE(b->ShowNext(&error), AttemptController::Next::Shown);
        // Lost time counts by default: the used seconds are the ones stored at the take-over.
        QCOMPARE(b->session().secondsLeft, perTest ? 60 : 900 - usedSeconds(id));
    }

    // The orders are read once in every OrdersSeconds ticks, so a run of that many ticks holds one
    // reading. The station compares the log's total with what it has applied: after 10 minutes, a
    // further order of 1 makes 11, and only the difference of 1 is announced and added.
    void addedMinutesAreAppliedOnce()
    {
        makeContent(WholeTenMinutes);
        auto a = firstStation();
        start(*a);
        const int id = a->session().attemptId;
        QString error;
        QCOMPARE(a->ShowNext(&error), AttemptController::Next::Shown);
        QVERIFY(order(m_db->db(), id, AttemptActions::Kind::AddTime, 10));
        const QList<AttemptController::Tick> first = run(*a, AttemptController::OrdersSeconds);
        QCOMPARE(first.constLast().news, News::TimeAdded);
        QCOMPARE(notices(first), QStringList{QStringLiteral("10 minutes added")});
        // The countdown itself is the window's clock (not ticked here): 600 s and 600 added.
        QCOMPARE(a->session().secondsLeft, 1200);
        QCOMPARE(a->limitSeconds(), 1200);
        QCOMPARE(a->addedMinutes(), 10);
        // Read again and again: nothing new, nothing added twice.
        QVERIFY(notices(run(*a, 30)).isEmpty());
        QCOMPARE(a->session().secondsLeft, 1200);
        QVERIFY(order(m_db->db(), id, AttemptActions::Kind::AddTime, 1));
        QCOMPARE(notices(run(*a, AttemptController::OrdersSeconds)), QStringList{QStringLiteral("1 minute added")});
        QCOMPARE(a->session().secondsLeft, 1260);
        QVERIFY(a->running());
        QVERIFY(!a->endOrdered());
    }

    void withPerTestLimitsTheTestOnScreenGetsTheMinutes()
    {
        makeContent(FortySecondsEach);
        auto a = firstStation();
        start(*a);
        const int id = a->session().attemptId;
        QString error;
        QCOMPARE(a->ShowNext(&error), AttemptController::Next::Shown);
        // TickCountdown takes from the seconds left, while TickAttemptSecond reads the orders and
        // leaves them alone. Five of these bring the test from 40 to 35, and the two added minutes
        // make it 155.
        for (int i = 0; i < 5; ++i)
            a->TickCountdown();
        QVERIFY(order(m_db->db(), id, AttemptActions::Kind::AddTime, 2));
        QCOMPARE(notices(run(*a, AttemptController::OrdersSeconds)), QStringList{QStringLiteral("2 minutes added")});
        QCOMPARE(a->session().secondsLeft, 35 + 120);
        QCOMPARE(a->limitSeconds(), 40); // the next test's
        QVERIFY(answerRight(*a));
        QCOMPARE(a->ShowNext(&error), AttemptController::Next::Shown);
        // The two minutes belonged to the test before; this one starts on the plain limit again.
        QCOMPARE(a->session().secondsLeft, 40);

        // Minutes that come while no test is on screen go to the next one.
        QVERIFY(answerRight(*a));
        QVERIFY(order(m_db->db(), id, AttemptActions::Kind::AddTime, 1));
        QCOMPARE(notices(run(*a, AttemptController::OrdersSeconds)), QStringList{QStringLiteral("1 minute added")});
        QCOMPARE(a->ShowNext(&error), AttemptController::Next::Shown);
        // 40 for the test and the 60 that were waiting for it.
        QCOMPARE(a->session().secondsLeft, 100);
    }

    // The station was cut off while the monitor added time: it applies it when it hears from the
    // database again, once; a log that reads shorter later never takes time back.
    void aStationOfflineAppliesTheMinutesLater()
    {
        makeContent(WholeTenMinutes);
        auto a = firstStation();
        start(*a);
        const int id = a->session().attemptId;
        // No tick runs between this order and the cut, so the station has read neither of the two
        // when it goes offline. They come as one notice of 10 + 5 minutes.
        QVERIFY(order(m_db->db(), id, AttemptActions::Kind::AddTime, 10));
        m_offline = true;
        QVERIFY(order(m_db->db(), id, AttemptActions::Kind::AddTime, 5));
        const QList<AttemptController::Tick> cutOff = run(*a, 20);
        QVERIFY(notices(cutOff).isEmpty());
        // A tick that converts to true means the attempt may go on. Readings that fail are no
        // reason to stop the student.
        QVERIFY(std::all_of(cutOff.cbegin(), cutOff.cend(), [](const AttemptController::Tick &t) { return bool(t); }));
        QCOMPARE(a->session().secondsLeft, 600);
        QVERIFY(a->running());

        m_offline = false;
        QCOMPARE(notices(run(*a, AttemptController::OrdersSeconds)), QStringList{QStringLiteral("15 minutes added")});
        QCOMPARE(a->session().secondsLeft, 1500);

        // Now the log adds up to 5 while 15 are applied. The station keeps the higher number and
        // stays silent.
        m_db->builder().exec(QStringLiteral("delete from attempt_actions where action_minutes=10"));
        QVERIFY(notices(run(*a, 2 * AttemptController::OrdersSeconds)).isEmpty());
        QCOMPARE(a->session().secondsLeft, 1500);
        QCOMPARE(a->addedMinutes(), 15);
        QVERIFY(order(m_db->db(), id, AttemptActions::Kind::AddTime, 10));
        // 5 + 10 read now: not more than the 15 applied, so nothing new.
        QVERIFY(notices(run(*a, AttemptController::OrdersSeconds)).isEmpty());
        QCOMPARE(a->session().secondsLeft, 1500);
    }

    // The log is read in order up to the end: 600 + 5 * 60 = 900, and the 20 minutes behind it are
    // ignored. A tick carries one piece of news, and the end goes before the added minutes, so
    // these are applied without a notice.
    void anEndIsReportedAndFinishesAsStop()
    {
        makeContent(WholeTenMinutes);
        auto a = firstStation();
        start(*a);
        const int id = a->session().attemptId;
        QVERIFY(answerRight(*a));
        QVERIFY(order(m_db->db(), id, AttemptActions::Kind::AddTime, 5));
        QVERIFY(order(m_db->db(), id, AttemptActions::Kind::End));
        // Time added after the end counts for nothing.
        QVERIFY(order(m_db->db(), id, AttemptActions::Kind::AddTime, 20));
        const QList<AttemptController::Tick> ticks = run(*a, AttemptController::OrdersSeconds);
        QCOMPARE(ticks.constLast().news, News::End);
        // Still true, unlike after a close: the station keeps the attempt and has to finish it
        // itself.
        QVERIFY(bool(ticks.constLast()));
        QVERIFY(a->endOrdered());
        QCOMPARE(a->addedMinutes(), 5);
        QCOMPARE(a->session().secondsLeft, 900);
        // Until the station acts on it, every second says so again.
        QCOMPARE(a->TickAttemptSecond().news, News::End);

        ResultSummary summary;
        QString error;
        QVERIFY2(a->Finish(true, QString(), &summary, &error), qPrintable(error));
        QCOMPARE(summary.correctCount, 1);
        QVERIFY(!m_db->scalar(QStringLiteral("select result_finish_time from results_students where ID=?"), {id}).isNull());
        // The finish time is set but the attempt does not count as completed, just as when the
        // student stops early. The one answer given stays stored.
        QCOMPARE(m_db->scalar(QStringLiteral("select result_test_finished from results_students where ID=?"), {id}).toInt(), 0);
        QCOMPARE(m_db->count(QStringLiteral("results_tests")), 1);
        QCOMPARE(m_db->count(QStringLiteral("attempt_runs"), QStringLiteral("run_closed=1")), 1);
    }

    // Resume reads the log itself, so the minutes are there before the first tick: 600 + 600 =
    // 1200, less the used seconds. They count as applied already, which keeps the next readings
    // quiet.
    void aResumeRestoresTheAddedMinutesWithoutANotice()
    {
        makeContent(WholeTenMinutes);
        auto a = firstStation();
        start(*a);
        const int id = a->session().attemptId;
        QVERIFY(answerRight(*a));
        QVERIFY(order(m_db->db(), id, AttemptActions::Kind::AddTime, 10));
        QCOMPARE(notices(run(*a, 30)).size(), 1);
        auto b = dieAndResume(std::move(a));
        QVERIFY(b);
        QCOMPARE(b->addedMinutes(), 10);
        QCOMPARE(b->session().secondsLeft, 1200 - usedSeconds(id));
        QCOMPARE(b->limitSeconds(), 1200);
        QVERIFY(notices(run(*b, 30)).isEmpty());
        QCOMPARE(b->addedMinutes(), 10);
    }

    // The first station never ticks after the order, so it dies without knowing of it. The second
    // learns of the end from Resume alone and reports it at its first tick.
    void anEndGivenBeforeTheResumeEndsTheResumedAttempt()
    {
        makeContent(WholeTenMinutes);
        auto a = firstStation();
        start(*a);
        const int id = a->session().attemptId;
        QVERIFY(answerRight(*a));
        QVERIFY(order(m_db->db(), id, AttemptActions::Kind::End));
        auto b = dieAndResume(std::move(a));
        QVERIFY(b);
        QVERIFY(b->endOrdered());
        QCOMPARE(b->TickAttemptSecond().news, News::End);
    }

    // A station can meet the close in two ways, at its next reading of the orders or earlier, when
    // the database refuses an answer. Both must lead to the same state.
    void closedByTheMonitor_data()
    {
        QTest::addColumn<bool>("byAnswer");
        QTest::newRow("found by reading the orders") << false;
        QTest::newRow("found by storing an answer") << true;
    }
    void closedByTheMonitor()
    {
        QFETCH(bool, byAnswer);
        makeContent(WholeTenMinutes);
        auto a = firstStation();
        start(*a);
        const int id = a->session().attemptId;
        QVERIFY(answerRight(*a));
        QVERIFY(closeFromMonitor(*m_db, id));
        if (byAnswer) {
            QVERIFY(!answerRight(*a));
        } else {
            const QList<AttemptController::Tick> ticks = run(*a, AttemptController::OrdersSeconds);
            QCOMPARE(ticks.constLast().news, News::ClosedByMonitor);
            // False here: the attempt no longer belongs to this station, and it must not go on.
            QVERIFY(!ticks.constLast());
        }
        // A close counts as a take-over with a flag of its own. Code that only asks takenOver()
        // stops as well; closedByMonitor() tells which message fits.
        QVERIFY(a->takenOver());
        QVERIFY(a->closedByMonitor());
        QVERIFY(!a->running());
        QCOMPARE(a->TickAttemptSecond().news, News::ClosedByMonitor);
        // Nothing more is written by this station.
        ResultSummary summary;
        QString error;
        // Finish succeeds without writing, so a caller needs no special path for a lost attempt.
        // The count below stays at the one answer stored before the close.
        QVERIFY(a->Finish(true, QString(), &summary, &error));
        QCOMPARE(m_db->count(QStringLiteral("results_tests")), 1);
    }

    // Taken over by another station is still told apart from a close.
    void aTakeOverIsNoClose()
    {
        makeContent(WholeTenMinutes);
        auto a = firstStation();
        start(*a);
        const int id = a->session().attemptId;
        QVERIFY(answerRight(*a));
        // Another token and station name in the run, but no closed flag and no row in the log.
        // This is what sets a take-over apart from closeFromMonitor.
        m_db->builder().exec(QStringLiteral("update attempt_runs set run_token='elsewhere', run_station='ROOM-9'"
                                            " where run_result_id=?"),
                             {id});
        const QList<AttemptController::Tick> ticks = run(*a, AttemptController::HeartbeatSeconds);
        QCOMPARE(ticks.constLast().news, News::TakenOver);
        QVERIFY(!a->closedByMonitor());
        QCOMPARE(a->takenOverBy(), QStringLiteral("ROOM-9"));
    }
};

// The testing window with the monitor's news, and in exam mode.
class TestMonitorWindow : public QObject
{
    Q_OBJECT

    std::unique_ptr<ManualClocks> clocks;
    // Made after the clocks and dropped before them, so the window never outlives the clocks that
    // drive it.
    std::unique_ptr<AttemptFixture> f;
    int m_group = 0;

    int attemptId() { return f->frm.session().attemptId; }
    // Reads all the settings, changes one and writes them back, so the others keep their values.
    void setExamMode(bool on)
    {
        StationSettings::Values v = StationSettings::Read();
        v.examMode = on;
        QVERIFY(StationSettings::WriteStationSettings(v));
    }
    // The flags exam mode puts on the window. Tests mask with both, so other window flags do not
    // matter, and comparing with Held demands the two together.
    static constexpr Qt::WindowFlags Held = Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;

private Q_SLOTS:
    void init()
    {
        clocks = std::make_unique<ManualClocks>();
        f = std::make_unique<AttemptFixture>();
        QVERIFY(f->db.addAdditions());
        const int bank = f->db.addBank(QStringLiteral("Bank"));
        for (int i = 0; i < 3; ++i)
            f->db.addChoiceTest(bank, 1, QStringLiteral("Q%1").arg(i + 1), {QStringLiteral("*right"), QStringLiteral("wrong")});
        QMap<QString, QVariant> columns = WholeTenMinutes;
        // Replaces the 10 of the shared map: these tests run on 60 minutes, 3600 seconds.
        columns.insert(QStringLiteral("test_group_time_limit_value"), QStringLiteral("60"));
        columns.insert(QStringLiteral("show_all_tests"), 1);
        m_group = f->addGroup({bank}, columns);
        const int studentGroup = f->db.builder().addStudentGroup(QStringLiteral("Class 1"));
        f->student.sid = f->db.builder().addStudent(studentGroup, QStringLiteral("Jane"), QStringLiteral("Doe"),
                                                    QStringLiteral("S-1"));
        setExamMode(false);
    }
    void cleanup()
    {
        f.reset();
        clocks.reset();
        // The setting lives outside the fixture and would reach the next test. It is switched off
        // here as well as in init.
        setExamMode(false);
    }

    void theHeaderShowsTheLimit_data()
    {
        QTest::addColumn<Allowance>("extra");
        QTest::addColumn<QString>("header");
        QTest::newRow("none") << Allowance{} << "Time limit: 1 h";
        QTest::newRow("50 %") << Allowance{Kind::Percent, 50} << "Time limit: 1 h 30 min (with extra time)";
    }
    void theHeaderShowsTheLimit()
    {
        QFETCH(Allowance, extra);
        QFETCH(QString, header);
        QVERIFY(setExtraTime(f->db.db(), f->student.sid, extra));
        QVERIFY(f->begin(m_group));
        auto *label = f->frm.findChild<QLabel *>(QStringLiteral("lblTimeLimit"));
        QVERIFY(label);
        QCOMPARE(label->text(), header);
        QVERIFY(!label->isHidden());
        // The clocks have not moved since the start, so the countdown still shows the full limit:
        // 3600 seconds, or 5400 with 50 %.
        QCOMPARE(f->frm.spnlTestGroupTime->text(),
                 QStringLiteral("Time remains: ") + FormatSeconds(extra.none() ? 3600 : 5400));
    }

    void theNoticeShowsForTenSeconds()
    {
        QVERIFY(f->begin(m_group));
        auto *notice = f->frm.findChild<QLabel *>(QStringLiteral("lblMonitorNotice"));
        QVERIFY(notice);
        QVERIFY(notice->isHidden());
        clocks->advance(1000);
        QVERIFY(order(f->db.db(), attemptId(), AttemptActions::Kind::AddTime, 10));
        clocks->advance(2000); // the third second reads the orders
        QVERIFY(!notice->isHidden());
        QCOMPARE(notice->text(), QStringLiteral("10 minutes added"));
        QCOMPARE(f->frm.lblTimeLimit->text(), QStringLiteral("Time limit: 1 h 10 min"));
        // Three seconds have passed and ten minutes came on top: 3600 - 3 + 600 = 4197.
        QCOMPARE(f->frm.spnlTestGroupTime->text(), QStringLiteral("Time remains: ") + FormatSeconds(3600 - 3 + 600));
        // The notice came up at second 3. At second 12 it is still there, and one more second
        // makes the ten.
        clocks->advance(9000);
        QVERIFY(!notice->isHidden());
        clocks->advance(1000);
        QVERIFY(notice->isHidden());
        QCOMPARE(f->hook.requests().size(), 1); // only "Are you ready to begin testing?"
    }

    void anEndFinishesWithoutAsking()
    {
        QVERIFY(f->begin(m_group));
        f->frm.row(0).rbAns->click(); // the right answer, first as stored
        f->answer();
        QCOMPARE(f->question(), QStringLiteral("Q2"));
        QVERIFY(order(f->db.db(), attemptId(), AttemptActions::Kind::End));
        // Three seconds hold one reading of the orders. The window then finishes by itself, within
        // this call.
        clocks->advance(3000);
        QVERIFY(!f->frm.isVisible());
        QVERIFY(f->result.isVisible());
        QVERIFY(!f->frm.attempt().running());
        QCOMPARE(f->hook.requests().size(), 1); // no question, no message
        QVERIFY(!f->attemptValue("result_finish_time").isNull());
        QCOMPARE(f->attemptValue("result_test_finished").toInt(), 0);
        QCOMPARE(f->attemptValue("result_correct_tests").toInt(), 1);
    }

    // The end comes while the student reads whether the answer was right: the answer given
    // before is stored, the one being confirmed is not, and the result stays on screen.
    void anEndWhileAMessageIsOpenStoresNothingMore()
    {
        // Set before the attempt begins, so that it applies to it. It makes the window open a
        // message after each right answer.
        f->db.builder().exec(QStringLiteral("update test_groups set notify_correct_answer=1 where ID=?"), {m_group});
        QVERIFY(f->begin(m_group));
        QSignalSpy back(&f->frm, &TfrmTester::attemptTakenOver);
        f->frm.row(0).rbAns->click();
        f->answer(1);
        const int stored = f->db.count(QStringLiteral("results_tests"));
        QCOMPARE(stored, 1);
        QStringList shown;
        // The interceptor runs inside the click on the answer button. The order and three seconds
        // of clock time thus fall between the check of the answer and its storing, the gap this
        // test is about.
        SetMessageDialogInterceptor([&](const MessageDialogHook::Request &r) {
            shown << r.text;
            if (r.text == QStringLiteral("Your answer is correct.")) {
                order(f->db.db(), attemptId(), AttemptActions::Kind::End);
                clocks->advance(3000); // the clocks run on while the message is open
            }
            return DialogResult::OK;
        });
        f->frm.row(0).rbAns->click();
        f->frm.tbtnAnswer->click();
        // The interceptor holds references to locals of this test, so it is removed before they
        // go.
        SetMessageDialogInterceptor({});
        QCOMPARE(shown, QStringList{QStringLiteral("Your answer is correct.")});
        QVERIFY(f->result.isVisible());
        QVERIFY(!f->frm.isVisible());
        // An end is finished at this station and shows a result; the signal that sends the student
        // back belongs to a close or a take-over.
        QCOMPARE(back.count(), 0);
        QCOMPARE(f->db.count(QStringLiteral("results_tests")), stored);
        QCOMPARE(f->attemptValue("result_correct_tests").toInt(), 1);
    }

    void aCloseSendsTheStudentBack()
    {
        QVERIFY(f->begin(m_group));
        QSignalSpy back(&f->frm, &TfrmTester::attemptTakenOver);
        QVERIFY(closeFromMonitor(f->db, attemptId()));
        // The reply is set beforehand because the message opens while the clocks advance, and that
        // call returns only once it is answered.
        f->hook.answer(DialogResult::OK);
        clocks->advance(3000);
        QCOMPARE(f->hook.texts().constLast(), QStringLiteral("This attempt was ended from the exam monitor."));
        QCOMPARE(back.count(), 1);
        QVERIFY(!f->frm.isVisible());
        QVERIFY(!f->result.isVisible());
    }

    void examModeHoldsTheWindowWhileAnAttemptRuns()
    {
        // Switched on before the attempt begins, since the window is held from the start of
        // testing.
        setExamMode(true);
        QVERIFY(f->begin(m_group));
        QVERIFY(f->frm.examLocked());
        QCOMPARE(f->frm.windowFlags() & Held, Held);
        QVERIFY(f->frm.windowState() & Qt::WindowFullScreen);
        QVERIFY(f->frm.isVisible());

        // The close box and Alt+F4 come as a close event: refused without a question.
        QCloseEvent event;
        QApplication::sendEvent(&f->frm, &event);
        QVERIFY(!event.isAccepted());
        QVERIFY(!f->frm.close());
        QVERIFY(f->frm.isVisible());
        QVERIFY(f->frm.attempt().running());
        // Still only the question from the start: neither attempt to close the window opened
        // another.
        QCOMPARE(f->hook.requests().size(), 1);

        // Stop with its question is the way out; the result window is an ordinary window.
        f->hook.answer(DialogResult::OK);
        f->frm.tbtnStop->click();
        QCOMPARE(f->hook.texts().constLast(), QStringLiteral("Testing is not completed. You wish to quit?"));
        QVERIFY(f->result.isVisible());
        QVERIFY(!f->frm.examLocked());
        // Once the attempt is over neither flag may remain, or the window would stay on top of the
        // other ones.
        QCOMPARE(f->frm.windowFlags() & Held, Qt::WindowFlags());
        QVERIFY(!(f->frm.windowState() & Qt::WindowFullScreen));
    }

    void withoutExamModeTheWindowIsOrdinary()
    {
        QVERIFY(f->begin(m_group));
        QVERIFY(!f->frm.examLocked());
        QCOMPARE(f->frm.windowFlags() & Held, Qt::WindowFlags());
        QVERIFY(!(f->frm.windowState() & Qt::WindowFullScreen));
        // Closing asks, as it always did.
        f->hook.answer(DialogResult::Cancel);
        // Refused because of the Cancel, not because the window is held. The question asked is the
        // proof of the difference from exam mode.
        QVERIFY(!f->frm.close());
        QCOMPARE(f->hook.texts().constLast(), QStringLiteral("Testing is not completed. You wish to quit?"));
    }
};

// Runs the two test classes one after the other, each object gone before the next is made. The
// environment is prepared before QApplication exists. qExec returns 0 when all passed, and the
// results are joined with OR, so a failure in the first class is not lost when the second passes.
int main(int argc, char **argv)
{
    TestEnvironment::Prepare();
    QApplication app(argc, argv);
    int status = 0;
    {
        TestMonitorOrders t;
        status |= QTest::qExec(&t, argc, argv);
    }
    {
        TestMonitorWindow t;
        status |= QTest::qExec(&t, argc, argv);
    }
    return status;
}

#include "test_attempt_monitor.moc"
