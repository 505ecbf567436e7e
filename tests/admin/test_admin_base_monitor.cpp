// The exam monitor without windows: the attempts in progress as read (which ones, their limit
// with extra time and added minutes, their state), the grid model under the model tester
// (refresh in place, rows coming and going, the clock ticking a station into silence, sorting,
// the filter), and the actions with their log (added time, an end ordered or carried out here
// for a silent station, an attempt finished meanwhile, two monitors in order).

#include "AttemptController.h"
#include "MonitorActions.h"
#include "MonitorFixture.h"
#include "MonitorModel.h"
#include "MonitorQueries.h"
#include "core/Database.h"
#include "core/ExtraTime.h"
#include "core/SqlAccess.h"
#include "fixtures/TempDatabase.h"
#include "fixtures/TestEnvironment.h"

#include <QAbstractItemModelTester>
#include <QItemSelectionModel>
#include <QSignalSpy>

using MonitorQueries::Attempt;
using MonitorQueries::State;

namespace {
// A fixed exam-day moment by the shared clock.
constexpr qint64 Now = 1'800'000'000;
// Taken from the controller's own default rather than written as a number, so the boundary cases
// below follow it when it changes. A heartbeat exactly this old already counts as silent; one
// second younger does not.
constexpr int Stale = AttemptController::DefaultStaleAfterSeconds;

// Builds an attempt in memory for the tests that need no stored rows. An empty name becomes L plus
// the id, and the counts of used seconds, answers and drawn questions keep their defaults, so a
// test sets just the fields it is about.
Attempt attempt(int id, qint64 beatAt, const QString &name = {}, int testGroupId = 1, const QString &group = {})
{
    Attempt a;
    a.attemptId = id;
    a.testGroupId = testGroupId;
    a.testGroupName = QStringLiteral("Exam %1").arg(testGroupId);
    a.lastName = name.isEmpty() ? QStringLiteral("L%1").arg(id) : name;
    a.studentGroup = group;
    a.station = QStringLiteral("PC-%1").arg(id);
    a.startedAt = Now - 600;
    a.beatAt = beatAt;
    // With no seconds used and a heartbeat at Now, the full 1800 seconds are left, which is the
    // starting point for the time checks on the model.
    a.limit = {TimeMode::WholeAttempt, 1800};
    return a;
}

// Goes through the abstract model interface, so the same helper reads the source model and the
// sorting, filtering proxy. The id is asked of column 0.
QList<int> idsInOrder(const QAbstractItemModel &model)
{
    QList<int> ids;
    for (int row = 0; row < model.rowCount(); ++row)
        ids << model.index(row, 0).data(MonitorModel::IdRole).toInt();
    return ids;
}

QString cell(const QAbstractItemModel &model, int row, int column)
{
    return model.index(row, column).data().toString();
}
} // namespace

// Qt Test runs the private slots as tests, takes the rows of a test from the slot of the same name
// with _data added, and calls init and cleanup around every run. The reading and action tests go
// through the temporary database, the model tests through attempts built in memory. The monitor
// calls are handed their moment as an argument, so ages and limits come out the same on every run.
class MonitorTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempDatabase> db;
    // Ids of the three test groups and two students, filled afresh by init. They belong to the
    // current database and mean nothing after cleanup.
    int exam = 0, perTest = 0, open = 0, ada = 0, bo = 0;

    // A failed QCOMPARE returns from this helper alone: the test is marked as failed, yet the
    // calling test carries on with its next line.
    void actionCount(int attemptId, int expected)
    {
        QCOMPARE(db->count(QStringLiteral("attempt_actions"), QStringLiteral("action_result_id=%1").arg(attemptId)),
                 expected);
    }
    // Reads the log of one attempt. A failed read gives a warning and whatever list there is, so
    // the callers compare the size before they index into it; the failed size check then ends the
    // test before an index can run past the end.
    QList<AttemptActions::Action> actionsOf(int attemptId)
    {
        QList<AttemptActions::Action> actions;
        QString error;
        if (!AttemptActions::Read(db->db(), attemptId, &actions, &error))
            qWarning() << error;
        return actions;
    }

private Q_SLOTS:
    // Runs before each test and each data row, so attempts and log entries left by one run cannot
    // reach the next.
    void init()
    {
        db = std::make_unique<TempDatabase>();
        ApplyAdditions(*db);
        ContentBuilder &b = db->builder();
        // One limit for the whole attempt, in minutes: 30 gives 1800 seconds. The limits of 55 and
        // 42 minutes expected further down are built on this number.
        exam = b.addTestGroup(QStringLiteral("Exam"), {{QStringLiteral("time_limit"), 1},
                                                       {QStringLiteral("test_group_time_limit"), 1},
                                                       {QStringLiteral("test_group_time_limit_value"), QStringLiteral("30")}});
        // The limit for the whole attempt is off and one for single tests is on, so there is no
        // one remaining time to show for such an attempt.
        perTest = b.addTestGroup(QStringLiteral("Quiz"), {{QStringLiteral("time_limit"), 1},
                                                          {QStringLiteral("test_group_time_limit"), 0},
                                                          {QStringLiteral("test_time_limit"), 1},
                                                          {QStringLiteral("test_time_limit_value"), QStringLiteral("60")}});
        // No limit at all: the time left is an empty text rather than zero.
        open = b.addTestGroup(QStringLiteral("Practice"), {{QStringLiteral("time_limit"), 0}});
        const int group = b.addStudentGroup(QStringLiteral("7A"));
        ada = b.addStudent(group, QStringLiteral("Ada"), QStringLiteral("Adams"), QStringLiteral("1"));
        bo = b.addStudent(group, QStringLiteral("Bo"), QStringLiteral("Berg"), QStringLiteral("2"));
        QString error;
        // Ada alone gets half as much time again, so Bo's and typed-in attempts show the plain
        // limit. The write goes through a write unit, and an error stops the setup before a test
        // can run on half the data.
        QVERIFY2(Sql::RunWriteUnit(
                     db->db(),
                     [&](Sql::WriteUnit &unit) {
                         return ExtraTime::Write(unit, {ada}, {ExtraTime::Kind::Percent, 50});
                     },
                     &error),
                 qPrintable(error));
    }
    // By now the test's local copies of the connection have gone out of scope, so the database is
    // not dropped while a test still holds one.
    void cleanup() { db.reset(); }

    // --- Reading ---------------------------------------------------------------------------

    void readsOnlyOpenAttemptsOfTheLastDayWithTheirLimits()
    {
        // Six attempts are started and three must be read. The other three each miss for a reason
        // of their own: started too long ago, finished, or abandoned.
        const QSqlDatabase c = db->db();
        RunningAttempt r;
        r.testGroupId = exam;
        r.sid = ada;
        r.startedAt = Now - 900;
        r.beatAt = Now - 5;
        // Ten seconds less than the 900 since the start. The difference shows that the time left
        // comes from the station's own count and not from the starting time, which would give
        // another result.
        r.usedSeconds = 890;
        r.answers = {true, false, true};
        const int running = StartAttempt(c, r);

        RunningAttempt typed = r; // typed in: no extra time whatever the name
        typed.sid = -1;
        typed.token = QStringLiteral("t2");
        typed.testGroupId = perTest;
        typed.testGroupName = QStringLiteral("Quiz");
        typed.answers = {};
        const int perTestAttempt = StartAttempt(c, typed);

        // Copied from the first attempt, not from the typed one, so it has a student again. One
        // resume and a fresh heartbeat are what make its state resumed.
        RunningAttempt untimed = r;
        untimed.sid = bo;
        untimed.testGroupId = open;
        untimed.resumes = 1;
        const int resumed = StartAttempt(c, untimed);

        // The heartbeat is still 5 seconds old here, so it is the start alone, one second beyond
        // the window, that keeps this attempt out.
        RunningAttempt old = r;
        old.startedAt = Now - MonitorQueries::WindowSeconds - 1; // yesterday's left-over
        StartAttempt(c, old);
        RunningAttempt finished = r;
        const int finishedId = StartAttempt(c, finished);
        QString error;
        QVERIFY2(StationQueries::FinishAttempt(c, finishedId, SqlDates::TimeValue(QTime(10, 0)), 1, 1, true, &error),
                 qPrintable(error));
        RunningAttempt closed = r;
        const int closedId = StartAttempt(c, closed);
        QVERIFY2(AttemptTracking::Abandon(c, closedId, &error), qPrintable(error));

        // Ten minutes added to the first attempt.
        const auto added = MonitorActions::AddTime(c, {running}, 10, QStringLiteral("fire alarm"), {QStringLiteral("kim"), Now});
        QCOMPARE(added.at(0).outcome, MonitorActions::Outcome::Logged);

        QList<Attempt> attempts;
        QVERIFY2(MonitorQueries::ReadInProgress(c, Now, &attempts, &error), qPrintable(error));
        // The three have the same starting time and come back in the order they were stored; the
        // checks by position below depend on that.
        QCOMPARE(attempts.size(), 3);
        QCOMPARE(attempts.at(0).attemptId, running);
        QCOMPARE(attempts.at(1).attemptId, perTestAttempt);
        QCOMPARE(attempts.at(2).attemptId, resumed);

        const Attempt &a = attempts.at(0);
        QCOMPARE(a.station, QStringLiteral("ROOM-1"));
        QCOMPARE(a.lastName, QStringLiteral("Adams"));
        QCOMPARE(a.studentGroup, QStringLiteral("7A"));
        QCOMPARE(a.testGroupName, QStringLiteral("Exam"));
        QCOMPARE(a.answered, 3);
        QCOMPARE(a.drawn, 4);
        // The outer parentheses keep the comma inside the braces from being taken as a separator
        // of the macro's arguments.
        QCOMPARE(a.extra, (ExtraTime::Allowance{ExtraTime::Kind::Percent, 50}));
        QCOMPARE(a.orders.addedMinutes, 10);
        // 30 minutes with half again, plus 10 added: 55 minutes.
        QCOMPARE(a.limit.mode, TimeMode::WholeAttempt);
        // The percentage applies to the limit of the test group, and the added minutes come on top
        // unstretched: 30 minutes become 45, then 55. Stretching the added minutes too would give
        // (30 + 10) * 1.5 = 60.
        QCOMPARE(a.limit.seconds, 55 * 60);
        // Left: the limit, less the 890 s the station counted and the 5 s since its heartbeat.
        QCOMPARE(MonitorQueries::SecondsLeft(a, Now), std::optional<int>(55 * 60 - 890 - 5));
        QCOMPARE(MonitorQueries::TimeLeftText(a, Now), FormatSeconds(55 * 60 - 895));
        QCOMPARE(MonitorQueries::StateOf(a, Now, Stale), State::Running);
        QCOMPARE(MonitorQueries::LastHeardText(a, Now), QStringLiteral("5 s ago"));
        // The later moments are chosen so that the ages are round: the heartbeat was at Now - 5,
        // so Now + 175 is 180 seconds after it, or 3 minutes, and Now + 7195 is 7200 seconds, or 2
        // hours.
        QCOMPARE(MonitorQueries::LastHeardText(a, Now - 5), QStringLiteral("now"));
        QCOMPARE(MonitorQueries::LastHeardText(a, Now + 175), QStringLiteral("3 min ago"));
        QCOMPARE(MonitorQueries::LastHeardText(a, Now + 7195), QStringLiteral("2 h ago"));

        QVERIFY(attempts.at(1).extra.none());
        // A limit for single tests gives a fixed text in place of a time, since the time for the
        // whole attempt is not bounded by one number.
        QCOMPARE(MonitorQueries::TimeLeftText(attempts.at(1), Now), QStringLiteral("per test"));
        QCOMPARE(MonitorQueries::TimeLeftText(attempts.at(2), Now), QString());
        QCOMPARE(MonitorQueries::StateOf(attempts.at(2), Now, Stale), State::Resumed);
    }

    // A station that cannot reach the database says at its heartbeat how many answers it
    // keeps; the monitor shows that rather than "silent".
    void aStationKeepingAnswersIsShownOffline_data()
    {
        QTest::addColumn<int>("kept");
        QTest::addColumn<qint64>("beatAge");
        QTest::addColumn<QString>("text");
        QTest::newRow("none kept") << 0 << qint64(Stale + 20) << QStringLiteral("silent");
        // Old enough to be silent, but the kept answer wins over that. One answer takes the
        // singular wording.
        QTest::newRow("one, silent since") << 1 << qint64(Stale + 20) << QStringLiteral("offline, 1 answer kept on the station");
        // A heartbeat 2 seconds old would otherwise read as running, so kept answers decide the
        // text whether or not the station is still heard.
        QTest::newRow("three, still heard") << 3 << qint64(2) << QStringLiteral("offline, 3 answers kept on the station");
    }
    void aStationKeepingAnswersIsShownOffline()
    {
        QFETCH(int, kept);
        QFETCH(qint64, beatAge);
        QFETCH(QString, text);
        const QSqlDatabase c = db->db();
        RunningAttempt r;
        r.testGroupId = exam;
        r.sid = ada;
        r.startedAt = Now - 900;
        r.beatAt = Now - beatAge;
        const int id = StartAttempt(c, r);
        QString error;
        // The row is written just when something is kept. Without one the reader must give a count
        // of 0, which the first data row checks.
        if (kept > 0)
            QVERIFY2(Sql::WriteOne(c, QStringLiteral("insert into attempt_kept (kept_result_id, kept_count, kept_at) values (?, ?, ?)"),
                                   {id, kept, Now - beatAge}, &error),
                     qPrintable(error));
        QList<Attempt> attempts;
        QVERIFY2(MonitorQueries::ReadInProgress(c, Now, &attempts, &error), qPrintable(error));
        QCOMPARE(attempts.size(), 1);
        QCOMPARE(attempts.at(0).kept, kept);
        QCOMPARE(MonitorQueries::StateText(attempts.at(0), Now, Stale), text);
    }

    void readsNothingWithoutTheAdditions()
    {
        // This database does not go through ApplyAdditions, unlike the one from init. Reading it
        // must count as a success with no attempts, not as an error.
        TempDatabase bare(QStringLiteral("bare"));
        // The list starts with an entry so that the test sees the reader empty it; an untouched
        // list would fail the last check.
        QList<Attempt> attempts{attempt(1, Now)};
        QString error;
        QVERIFY2(MonitorQueries::ReadInProgress(bare.db(), Now, &attempts, &error), qPrintable(error));
        QVERIFY(attempts.isEmpty());
    }

    void states_data()
    {
        QTest::addColumn<qint64>("beatAge");
        QTest::addColumn<int>("resumes");
        QTest::addColumn<bool>("endOrdered");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("text");
        QTest::newRow("running") << qint64(0) << 0 << false << int(State::Running) << QStringLiteral("running");
        // Together with the silent row this pins the boundary: an age of Stale - 1 still runs, an
        // age of Stale is silent.
        QTest::newRow("just not silent") << qint64(Stale - 1) << 0 << false << int(State::Running)
                                         << QStringLiteral("running");
        QTest::newRow("silent") << qint64(Stale) << 0 << false << int(State::Silent) << QStringLiteral("silent");
        QTest::newRow("resumed") << qint64(3) << 2 << false << int(State::Resumed) << QStringLiteral("resumed");
        // The attempt has also been resumed once, so this row shows that an ordered end goes
        // before resumed.
        QTest::newRow("end ordered") << qint64(3) << 1 << true << int(State::Ended)
                                     << QStringLiteral("ended by the monitor");
        // The station never carried the end out: the monitor must close it.
        QTest::newRow("end ordered, silent") << qint64(Stale + 5) << 0 << true << int(State::Silent)
                                             << QStringLiteral("silent");
    }
    void states()
    {
        QFETCH(qint64, beatAge);
        QFETCH(int, resumes);
        QFETCH(bool, endOrdered);
        QFETCH(int, state);
        QFETCH(QString, text);
        Attempt a = attempt(1, Now - beatAge);
        a.resumes = resumes;
        a.orders.end = endOrdered;
        // The state is compared as a number, because the data column holds an int. The text is
        // then taken from the state alone; the form that takes an attempt also knows about kept
        // answers.
        QCOMPARE(int(MonitorQueries::StateOf(a, Now, Stale)), state);
        QCOMPARE(MonitorQueries::StateText(State(state)), text);
    }

    void timeLeftNeverNegative()
    {
        // 1790 seconds used and 100 since the heartbeat make 1890, which is 90 more than the limit
        // of 1800, so the result is held at 0.
        Attempt a = attempt(1, Now - 100);
        a.usedSeconds = 1790;
        QCOMPARE(MonitorQueries::SecondsLeft(a, Now), std::optional<int>(0));
        // No limit gives no value, which callers must keep apart from 0, the answer for time that
        // has run out.
        a.limit = {};
        QCOMPARE(MonitorQueries::SecondsLeft(a, Now), std::nullopt);
    }

    // --- The model -------------------------------------------------------------------------

    void modelRefreshesInPlaceKeepingTheSelection()
    {
        MonitorModel model;
        // The tester listens to the model's signals and checks its structure at each change; a
        // broken rule is reported as a failure of this test. The second tester does the same for
        // the proxy.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        MonitorFilterModel proxy(&model);
        QAbstractItemModelTester proxyTester(&proxy, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.Refresh({attempt(1, Now), attempt(2, Now), attempt(3, Now), attempt(4, Now)}, Now);
        QCOMPARE(idsInOrder(model), (QList<int>{1, 2, 3, 4}));

        QItemSelectionModel selection(&proxy);
        // The selection sits on the proxy, as it would in a sorted view, so the row found in the
        // source model has to be mapped before it can be used there.
        const int row3 = proxy.mapFromSource(model.index(model.RowOf(3), 0)).row();
        selection.select(proxy.index(row3, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        // The current index and the selection are separate things. NoUpdate moves the first
        // without touching the row just selected.
        selection.setCurrentIndex(proxy.index(row3, 0), QItemSelectionModel::NoUpdate);

        // The spies are set up after the first refresh, so the four inserted rows are not in their
        // counts.
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

        // The same attempts, one with a new answer, three seconds on: rows stay, data changes.
        Attempt moved = attempt(2, Now + 3);
        moved.answered = 1;
        model.Refresh({attempt(1, Now), moved, attempt(3, Now), attempt(4, Now)}, Now + 3);
        // A reset or a row taken out and put back would show the same ids but lose the selection,
        // so the absence of these signals is checked as well as the order.
        QCOMPARE(inserted.count() + removed.count() + reset.count(), 0);
        QCOMPARE(idsInOrder(model), (QList<int>{1, 2, 3, 4}));
        QVERIFY(changed.count() >= 1);
        // The helper leaves the number drawn at 0, hence the odd total; what matters is that the
        // new count of answers has arrived.
        QCOMPARE(cell(model, 1, MonitorModel::AnsweredColumn), QStringLiteral("1 of 0"));
        bool wholeRowOfTwo = false;
        // Other changes may be signalled in the same refresh because the clock moved too, so the
        // test looks through them all for one that covers row 1, attempt 2, from the first column
        // to the last.
        for (const QList<QVariant> &signal : std::as_const(changed)) {
            const auto from = signal.at(0).value<QModelIndex>(), to = signal.at(1).value<QModelIndex>();
            if (from.row() == 1 && from.column() == 0 && to.column() == MonitorModel::ColumnCount - 1)
                wholeRowOfTwo = true;
        }
        QVERIFY(wholeRowOfTwo);
        QVERIFY(selection.currentIndex().isValid());
        QCOMPARE(selection.currentIndex().data(MonitorModel::IdRole).toInt(), 3);

        // One goes from the middle, one comes: only those rows move.
        inserted.clear();
        removed.clear();
        // Attempt 3 goes and attempt 5 comes, each with a single signal. Attempt 4 changes its row
        // number without being removed and inserted again.
        model.Refresh({attempt(1, Now), moved, attempt(4, Now), attempt(5, Now)}, Now + 6);
        QCOMPARE(removed.count(), 1);
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(reset.count(), 0);
        QCOMPARE(idsInOrder(model), (QList<int>{1, 2, 4, 5}));
        // The selected attempt has gone, and its selection with it.
        QVERIFY(selection.selectedRows().isEmpty());
        // When the current row is removed, the current index may pass to a neighbour or become
        // invalid. An invalid index gives 0 as its id, so both outcomes pass.
        QVERIFY(selection.currentIndex().data(MonitorModel::IdRole).toInt() != 3);

        const int row4 = proxy.mapFromSource(model.index(model.RowOf(4), 0)).row();
        selection.setCurrentIndex(proxy.index(row4, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        // Attempts 1 and 2 leave from above the selected one, which moves from row 2 to row 0 in
        // the source model. The selection must follow the attempt and not stay at the row number.
        model.Refresh({attempt(4, Now), attempt(5, Now), attempt(6, Now)}, Now + 9);
        QCOMPARE(idsInOrder(model), (QList<int>{4, 5, 6}));
        QCOMPARE(selection.currentIndex().data(MonitorModel::IdRole).toInt(), 4);
        QCOMPARE(selection.selectedRows().size(), 1);

        // An empty reading is valid and takes out all the rows, with both testers still watching.
        model.Refresh({}, Now + 12);
        QCOMPARE(model.rowCount(), 0);
    }

    void modelClockTicksAStationIntoSilence()
    {
        MonitorModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        MonitorFilterModel proxy(&model);
        // The model hands these values back as given under the two colour roles, so the test can
        // compare them as texts.
        model.SetSilentColors(QStringLiteral("background"), QStringLiteral("foreground"));
        // Attempt 2's station beat 25 s ago; attempt 1's just now.
        Attempt quiet = attempt(2, Now - (Stale - 5));
        model.Refresh({attempt(1, Now), quiet}, Now);
        // The proxy is not told to sort anywhere in this test. The change to 2, 1 at the end
        // therefore comes from its default order and from its sorting again when the data changes.
        QCOMPARE(idsInOrder(proxy), (QList<int>{1, 2}));
        QCOMPARE(cell(model, 1, MonitorModel::StateColumn), QStringLiteral("running"));
        QVERIFY(!model.index(1, 0).data(Qt::BackgroundRole).isValid());
        const QString before = cell(model, 0, MonitorModel::TimeLeftColumn);

        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        // Each tick moves the model's clock on by one second without a new reading. After five,
        // attempt 2 is at an age of Stale - 5 + 5, exactly the limit for silence.
        for (int i = 0; i < 5; ++i)
            model.Tick();
        // One signal for each tick, however many rows there are to repaint.
        QCOMPARE(changed.count(), 5);
        QCOMPARE(model.Now(), Now + 5);
        // No new heartbeat has come, so the five ticks count as time used: 1800 - 0 - 5.
        QCOMPARE(cell(model, 0, MonitorModel::TimeLeftColumn), FormatSeconds(1800 - 5));
        QVERIFY(cell(model, 0, MonitorModel::TimeLeftColumn) != before);
        QCOMPARE(cell(model, 1, MonitorModel::StateColumn), QStringLiteral("silent"));
        QCOMPARE(model.index(1, MonitorModel::StudentColumn).data(Qt::BackgroundRole).toString(),
                 QStringLiteral("background"));
        QCOMPARE(model.index(1, MonitorModel::StudentColumn).data(Qt::ForegroundRole).toString(),
                 QStringLiteral("foreground"));
        // The colour belongs to the silent row alone; the other row still gives no value, which
        // leaves a view its normal background.
        QVERIFY(!model.index(0, 0).data(Qt::BackgroundRole).isValid());
        // Silent rows come first by default.
        QCOMPARE(idsInOrder(proxy), (QList<int>{2, 1}));
    }

    // The test gets the descending order by reversing the ascending one. That works because the
    // three values differ in each column; a tie would make the expected order uncertain.
    void modelSortsByAnyColumn_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QList<int>>("ascending");
        QTest::newRow("name") << int(MonitorModel::StudentColumn) << QList<int>{3, 1, 2};
        QTest::newRow("station") << int(MonitorModel::StationColumn) << QList<int>{1, 2, 3};
        // Attempt 2 has 1800 - 900 - 1 = 899 seconds left and attempt 1 has 1700. Attempt 3 has no
        // limit and counts as more than any time left, so it comes last.
        QTest::newRow("time left") << int(MonitorModel::TimeLeftColumn) << QList<int>{2, 1, 3};
        QTest::newRow("started") << int(MonitorModel::StartedColumn) << QList<int>{3, 2, 1};
        // The counts are 1, 2 and 12. Compared as texts, 12 would come before 2 and the order
        // would be 1, 2, 3.
        QTest::newRow("answered") << int(MonitorModel::AnsweredColumn) << QList<int>{1, 3, 2};
        QTest::newRow("state") << int(MonitorModel::StateColumn) << QList<int>{3, 2, 1}; // silent, resumed, running
        // Sorted by the moment of the heartbeat, so ascending puts the station heard longest ago
        // first.
        QTest::newRow("last heard") << int(MonitorModel::LastHeardColumn) << QList<int>{3, 2, 1};
    }
    void modelSortsByAnyColumn()
    {
        QFETCH(int, column);
        QFETCH(QList<int>, ascending);
        MonitorModel model;
        MonitorFilterModel proxy(&model);
        QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::QtTest);
        Attempt a = attempt(1, Now, QStringLiteral("Miller"));
        a.usedSeconds = 100;
        a.answered = 1;
        Attempt b = attempt(2, Now - 1, QStringLiteral("Zeller"));
        b.usedSeconds = 900;
        b.startedAt -= 60;
        b.answered = 12; // more than 9: numbers, not texts
        b.resumes = 1;
        // Silent by its heartbeat, first by name and start, and without a limit, so this one
        // attempt takes an end position in most of the orders.
        Attempt c = attempt(3, Now - Stale, QStringLiteral("Adams"));
        c.limit = {};
        c.startedAt -= 120;
        c.answered = 2;
        model.Refresh({a, b, c}, Now);
        proxy.sort(column, Qt::AscendingOrder);
        QCOMPARE(idsInOrder(proxy), ascending);
        proxy.sort(column, Qt::DescendingOrder);
        QList<int> descending(ascending.rbegin(), ascending.rend());
        QCOMPARE(idsInOrder(proxy), descending);
    }

    void filterByTestGroupAndStudentGroup()
    {
        MonitorModel model;
        MonitorFilterModel proxy(&model);
        QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.Refresh({attempt(1, Now, {}, 1, QStringLiteral("7A")), attempt(2, Now, {}, 2, QStringLiteral("7A")),
                       attempt(3, Now, {}, 1, QStringLiteral("7B")), attempt(4, Now, {}, 1, QString())},
                      Now);
        QCOMPARE(proxy.rowCount(), 4);
        proxy.SetTestGroup(1);
        QCOMPARE(idsInOrder(proxy), (QList<int>{1, 3, 4}));
        // Both filters apply at once: attempt 2 has the right student group but is still kept out
        // by the test group.
        proxy.SetStudentGroup(QStringLiteral("7A"));
        QCOMPARE(idsInOrder(proxy), (QList<int>{1}));
        proxy.SetStudentGroup(QStringLiteral("")); // typed in without a group
        QCOMPARE(idsInOrder(proxy), (QList<int>{4}));
        // A test group of 0 and a null student group each lift their filter, so all four attempts
        // are back.
        proxy.SetTestGroup(0);
        proxy.SetStudentGroup(QString());
        QCOMPARE(proxy.rowCount(), 4);
        // An attempt of the chosen group arriving later shows; one of another does not.
        proxy.SetTestGroup(2);
        // Attempts 3 and 4 go while 5 and 6 come, all with the filter set; the proxy must judge
        // the new rows as they are inserted, without the filter being set again.
        model.Refresh({attempt(1, Now, {}, 1), attempt(2, Now, {}, 2), attempt(5, Now, {}, 2), attempt(6, Now, {}, 1)},
                      Now + 3);
        QCOMPARE(idsInOrder(proxy), (QList<int>{2, 5}));
    }

    // --- Actions ---------------------------------------------------------------------------

    void addTimeChecks_data()
    {
        QTest::addColumn<int>("minutes");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("one") << 1 << QStringLiteral("late start") << true;
        // The range is 1 to 600 minutes with both ends allowed; the rows for 0 and 601 lie just
        // outside it.
        QTest::newRow("600") << 600 << QStringLiteral("x") << true;
        QTest::newRow("zero") << 0 << QStringLiteral("late start") << false;
        QTest::newRow("negative") << -5 << QStringLiteral("late start") << false;
        QTest::newRow("601") << 601 << QStringLiteral("late start") << false;
        QTest::newRow("no reason") << 10 << QString() << false;
        // A reason made of blanks and tabs counts as none.
        QTest::newRow("blank reason") << 10 << QStringLiteral("  \t ") << false;
    }
    void addTimeChecks()
    {
        QFETCH(int, minutes);
        QFETCH(QString, reason);
        QFETCH(bool, accepted);
        RunningAttempt r;
        r.testGroupId = exam;
        r.startedAt = Now - 60;
        r.beatAt = Now;
        const int id = StartAttempt(db->db(), r);
        const QString message = MonitorActions::CheckAddTime(minutes, reason);
        QCOMPARE(message.isEmpty(), accepted);
        if (!accepted)
            QVERIFY(message.contains(QStringLiteral("600")) || message.contains(QStringLiteral("reason")));
        // Called even for input that CheckAddTime has turned down: AddTime must refuse it by
        // itself and log nothing, so the log does not depend on the caller having checked first.
        const auto results = MonitorActions::AddTime(db->db(), {id}, minutes, reason, {QStringLiteral("admin"), Now});
        QCOMPARE(results.size(), 1);
        QCOMPARE(results.at(0).outcome, accepted ? MonitorActions::Outcome::Logged : MonitorActions::Outcome::Refused);
        actionCount(id, accepted ? 1 : 0);
        // The refusal carries the same wording as the check made beforehand, so the user reads one
        // message whichever of the two steps stopped the action.
        if (!accepted)
            QCOMPARE(MonitorActions::NotDoneMessage(results, [](int) { return QString(); }), message);
    }

    void addTimeLogsEachAttemptAndSkipsThoseFinishedMeanwhile()
    {
        const QSqlDatabase c = db->db();
        RunningAttempt r;
        r.testGroupId = exam;
        r.startedAt = Now - 60;
        r.beatAt = Now - 2;
        const int first = StartAttempt(c, r);
        r.lastName = QStringLiteral("Berg");
        const int finished = StartAttempt(c, r);
        const int third = StartAttempt(c, r);
        QString error;
        // The station finished the second between the monitor's read and its action.
        QVERIFY2(StationQueries::FinishAttempt(c, finished, SqlDates::TimeValue(QTime(10, 0)), 3, 1, true, &error),
                 qPrintable(error));

        // The ended attempt stands between two open ones, to show that it neither stops nor undoes
        // the others. The results come in the order of the ids given, and the blanks around the
        // reason are gone once it is logged.
        const auto results =
            MonitorActions::AddTime(c, {first, finished, third}, 15, QStringLiteral("  projector broke "), {QStringLiteral("kim"), Now});
        QCOMPARE(results.size(), 3);
        QCOMPARE(results.at(0).outcome, MonitorActions::Outcome::Logged);
        QCOMPARE(results.at(1).outcome, MonitorActions::Outcome::NotOpen);
        QCOMPARE(results.at(2).outcome, MonitorActions::Outcome::Logged);
        actionCount(finished, 0);
        // The 3 points stored by the station are still there: an attempt that is not open is left
        // as it was, besides getting no log entry.
        QCOMPARE(db->scalar(QStringLiteral("select result_earned_points from results_students where ID=?"), {finished}).toInt(), 3);

        const QList<AttemptActions::Action> logged = actionsOf(third);
        QCOMPARE(logged.size(), 1);
        QCOMPARE(logged.at(0).kind, AttemptActions::Kind::AddTime);
        QCOMPARE(logged.at(0).minutes, 15);
        QCOMPARE(logged.at(0).reason, QStringLiteral("projector broke"));
        QCOMPARE(logged.at(0).account, QStringLiteral("kim"));
        QCOMPARE(logged.at(0).at, Now);

        // The message speaks of the attempts that were not done and stays quiet about the two
        // logged ones. Names come from the caller's function, since the results carry ids.
        const QString told = MonitorActions::NotDoneMessage(results, [&](int id) {
            return id == finished ? QStringLiteral("Berg") : QStringLiteral("?");
        });
        QCOMPARE(told, QStringLiteral("Berg: the attempt has ended meanwhile; nothing was changed."));
    }

    void endOrdersARunningStationAndClosesASilentOne()
    {
        const QSqlDatabase c = db->db();
        RunningAttempt r;
        r.testGroupId = exam;
        r.startedAt = Now - 600;
        // One second short of silence, while the other attempt gets exactly Stale, so the two lie
        // on either side of the boundary at which End changes from ordering to closing.
        r.beatAt = Now - (Stale - 1);
        r.usedSeconds = 500;
        const int running = StartAttempt(c, r);
        RunningAttempt quiet = r;
        quiet.token = QStringLiteral("quiet-station");
        quiet.beatAt = Now - Stale;
        quiet.points = 3;
        quiet.answers = {true, false, true}; // two right answers of 3 points stored
        const int silent = StartAttempt(c, quiet);

        // End decides for each attempt by the age of its heartbeat, so one call can give different
        // outcomes. Logged means an order was left for the station, Closed that the attempt was
        // ended here.
        const auto results = MonitorActions::End(c, {running, silent}, {QStringLiteral("admin"), Now}, Stale);
        QCOMPARE(results.at(0).outcome, MonitorActions::Outcome::Logged);
        QCOMPARE(results.at(1).outcome, MonitorActions::Outcome::Closed);

        // The running station is told to end; nothing else changes until it does.
        QCOMPARE(actionsOf(running).size(), 1);
        QCOMPARE(actionsOf(running).at(0).kind, AttemptActions::Kind::End);
        QVERIFY(db->scalar(QStringLiteral("select result_finish_time from results_students where ID=?"), {running}).isNull());
        QCOMPARE(db->count(QStringLiteral("attempt_runs"), QStringLiteral("run_result_id=%1 and run_closed=0").arg(running)), 1);

        // The silent one is ended here as Stop ends it: the stored answers' points, not finished.
        QCOMPARE(actionsOf(silent).size(), 1);
        QCOMPARE(actionsOf(silent).at(0).kind, AttemptActions::Kind::Closed);
        QCOMPARE(actionsOf(silent).at(0).account, QStringLiteral("admin"));
        QVERIFY(!db->scalar(QStringLiteral("select result_finish_time from results_students where ID=?"), {silent}).isNull());
        // Two right answers at 3 points each make 6; the wrong one in between adds nothing.
        QCOMPARE(db->scalar(QStringLiteral("select result_earned_points from results_students where ID=?"), {silent}).toInt(), 6);
        QCOMPARE(db->scalar(QStringLiteral("select result_correct_tests from results_students where ID=?"), {silent}).toInt(), 2);
        QCOMPARE(db->scalar(QStringLiteral("select result_test_finished from results_students where ID=?"), {silent}).toInt(), 0);
        QCOMPARE(db->count(QStringLiteral("attempt_runs"), QStringLiteral("run_result_id=%1 and run_closed=1").arg(silent)), 1);
        // Closing gives the run another token. This is how the station, which still holds the old
        // one, finds out that the attempt has been taken from it.
        QVERIFY(db->scalar(QStringLiteral("select run_token from attempt_runs where run_result_id=?"), {silent}).toString() !=
                quiet.token);

        // The station comes back: its attempt is no longer its own, and it writes nothing.
        bool ours = true;
        QString error;
        // The call itself succeeds; losing the attempt is told through the flag, not as an error.
        // The flag starts as true so that the call has to clear it.
        QVERIFY2(AttemptTracking::Beat(c, silent, quiet.token, Now + 5, 700, &ours, &error), qPrintable(error));
        QVERIFY(!ours);
        std::optional<AttemptTracking::RunRow> run;
        // ReadRun takes a write unit, so this plain read is wrapped in one.
        QVERIFY(Sql::RunWriteUnit(c, [&](Sql::WriteUnit &unit) { return AttemptTracking::ReadRun(unit, silent, &run); },
                                  &error));
        QVERIFY(run);
        // The late heartbeat reported 700 seconds, and the stored 500 shows that none of it was
        // written.
        QCOMPARE(run->usedSeconds, 500);

        // Off the monitor now; ending it again changes nothing.
        QList<Attempt> attempts;
        QVERIFY2(MonitorQueries::ReadInProgress(c, Now, &attempts, &error), qPrintable(error));
        QCOMPARE(attempts.size(), 1);
        QCOMPARE(attempts.at(0).attemptId, running);
        QCOMPARE(MonitorQueries::StateOf(attempts.at(0), Now, Stale), State::Ended);
        // Closing twice is harmless: the second call finds no open attempt, and the log keeps its
        // single entry.
        const auto again = MonitorActions::End(c, {silent}, {QStringLiteral("admin"), Now + 10}, Stale);
        QCOMPARE(again.at(0).outcome, MonitorActions::Outcome::NotOpen);
        QCOMPARE(actionsOf(silent).size(), 1);
    }

    void twoMonitorsInOrderAndAnEndWinsOverLaterTime()
    {
        const QSqlDatabase c = db->db();
        // A second monitor: another connection to the same database.
        QString error;
        QVERIFY2(Database::Open(QStringLiteral("second monitor"), Database::Locate(db->folder()), &error), qPrintable(error));
        // The false says not to open the connection on this lookup, as it was opened just above
        // under the same name.
        const QSqlDatabase other = QSqlDatabase::database(QStringLiteral("second monitor"), false);
        RunningAttempt r;
        r.testGroupId = exam;
        r.sid = bo;
        r.startedAt = Now - 600;
        r.beatAt = Now;
        // Bo has no extra time, so the limit further down is the plain 30 minutes and what the
        // monitors add.
        const int id = StartAttempt(c, r);
        QCOMPARE(MonitorActions::AddTime(c, {id}, 5, QStringLiteral("first"), {QStringLiteral("kim"), Now}).at(0).outcome,
                 MonitorActions::Outcome::Logged);
        QCOMPARE(MonitorActions::AddTime(other, {id}, 7, QStringLiteral("second"), {QStringLiteral("lee"), Now}).at(0).outcome,
                 MonitorActions::Outcome::Logged);
        QCOMPARE(MonitorActions::End(c, {id}, {QStringLiteral("kim"), Now + 1}, Stale).at(0).outcome,
                 MonitorActions::Outcome::Logged);
        // Time added after an ordered end is still logged, because the attempt is open until the
        // station or a monitor ends it. It just has no effect on the orders.
        QCOMPARE(MonitorActions::AddTime(other, {id}, 9, QStringLiteral("too late"), {QStringLiteral("lee"), Now + 2}).at(0).outcome,
                 MonitorActions::Outcome::Logged);

        const QList<AttemptActions::Action> log = actionsOf(id);
        QCOMPARE(log.size(), 4);
        QCOMPARE(log.at(0).account, QStringLiteral("kim"));
        QCOMPARE(log.at(0).minutes, 5);
        QCOMPARE(log.at(1).account, QStringLiteral("lee"));
        QCOMPARE(log.at(1).minutes, 7);
        QCOMPARE(log.at(2).kind, AttemptActions::Kind::End);
        QCOMPARE(log.at(3).minutes, 9);
        // 5 + 7 = 12 minutes; the 9 stand after the end in the log and are not counted. The order
        // of the entries therefore matters, not just their sum.
        QCOMPARE(AttemptActions::OrdersOf(log), (AttemptActions::Orders{12, true}));

        QList<Attempt> attempts;
        // Read through the second connection, so the orders written by the first one must be
        // visible there.
        QVERIFY2(MonitorQueries::ReadInProgress(other, Now + 2, &attempts, &error), qPrintable(error));
        QCOMPARE(attempts.size(), 1);
        QCOMPARE(attempts.at(0).limit.seconds, (30 + 12) * 60);
        QCOMPARE(MonitorQueries::StateOf(attempts.at(0), Now + 2, Stale), State::Ended);

        // The station falls silent: one monitor closes the attempt, the other's time then
        // finds it ended and logs nothing.
        QCOMPARE(MonitorActions::End(c, {id}, {QStringLiteral("kim"), Now + Stale}, Stale).at(0).outcome,
                 MonitorActions::Outcome::Closed);
        const auto late = MonitorActions::AddTime(other, {id}, 3, QStringLiteral("after"), {QStringLiteral("lee"), Now + Stale});
        QCOMPARE(late.at(0).outcome, MonitorActions::Outcome::NotOpen);
        // The four entries from before and the closing one. The refused time has left no trace, or
        // there would be six.
        QCOMPARE(actionsOf(id).size(), 5);
        QCOMPARE(actionsOf(id).last().kind, AttemptActions::Kind::Closed);
        // This connection was opened by the test and not by the fixture, so the test closes it by
        // name.
        Database::Close(QStringLiteral("second monitor"));
    }
};

// The macro supplies the program's main function. The class is declared in a source file, so the
// output of moc for it has to be included below, or its signals and slots would not link.
QUORINTH_TEST_MAIN(MonitorTest)
#include "test_admin_base_monitor.moc"
