// quorinthctl simulate run as a program on the demonstration content: stations answering at
// once leave every answer they were told was stored exactly once, a killed run leaves what its
// journal says, and a server restart mid-run makes the stations wait instead of failing.

#include "CtlRun.h"
#include "PrivateCluster.h"
#include "SimulateCommands.h"
#include "StationSimulator.h"
#include "core/Database.h"
#include "core/DatabaseLocation.h"
#include "core/SchemaAdditions.h"
#include "core/SqlAccess.h"
#include "fixtures/TestEnvironment.h"

#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>

#include <memory>

namespace {

// The number after "label: " in the report, or -1.
qint64 figure(const QString &report, const QString &label)
{
    // The label is escaped so its characters match literally, and the first match in the report
    // counts: from "answers written: 42" the label "answers written" gives 42.
    const auto m = QRegularExpression(QRegularExpression::escape(label) + QStringLiteral(": (\\d+)")).match(report);
    // The pattern takes digits only, so -1 can't come from a printed figure. A missing line is
    // thereby told apart from a reported 0, and a comparison with 0 fails on it.
    return m.hasMatch() ? m.captured(1).toLongLong() : -1;
}

// Reads one number over a connection of its own, opened and closed within the call, so the check
// holds nothing open on the database afterwards. Gives -1 when the database can't be opened or the
// query fails, a value no count(*) returns.
qint64 count(const QString &location, const QString &sql)
{
    const QString name = QStringLiteral("simulate-test-count");
    QVariant n;
    if (!Database::Open(name, Database::Locate(location)) ||
        !Sql::ReadValue(QSqlDatabase::database(name, false), sql, {}, &n, nullptr))
        n = -1;
    // Reached after a failed open or read too, because the next call uses the same connection
    // name.
    Database::Close(name);
    return n.toLongLong();
}

// A clean run: something written, nothing lost, doubled or shown as an error, and the answers
// the report counts are the rows the database holds.
void verifyCleanRun(const Run &r, const QString &location)
{
    // The Qt Test macros return from this helper only. The test is marked as failed, but the
    // calling test function goes on with its own checks.
    QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
    // A report without this line fails here as well, since figure() then gives -1 rather than 0.
    QCOMPARE(figure(r.out, QStringLiteral("lost rows")), 0);
    QCOMPARE(figure(r.out, QStringLiteral("duplicated rows")), 0);
    QCOMPARE(figure(r.out, QStringLiteral("errors shown to a student")), 0);
    const qint64 answers = figure(r.out, QStringLiteral("answers written"));
    QVERIFY2(answers > 0, qPrintable(r.out));
    // Test answers and essays are kept in two tables, so their sum is what must match: 40 rows and
    // 5 essays need a report of 45. Whole tables are counted, so the database must hold no answers
    // from before the run.
    QCOMPARE(count(location, QStringLiteral("select (select count(*) from results_tests) + (select count(*) from results_essay)")),
             answers);
}

// Runs `statements` on QUORINTH_TEST_SERVER's database (one whose user may create databases).
bool onTestServer(const QStringList &statements)
{
    // The statements are run over the URL's own database because a database can't be dropped or
    // created from a connection to itself.
    const QString maintenance = QStringLiteral("simulate-test-maintenance");
    bool ok = Database::Open(maintenance, qEnvironmentVariable("QUORINTH_TEST_SERVER"));
    {
        // The inner block ends the query before the connection is closed; Qt wants no query alive
        // on a connection that goes away. After the first failing statement the rest are skipped,
        // so a failed DROP is not followed by its CREATE.
        QSqlQuery q(QSqlDatabase::database(maintenance, false));
        for (const QString &sql : statements)
            ok = ok && q.exec(sql);
    }
    Database::Close(maintenance);
    return ok;
}

// Adds the additions (the tables that keep an attempt for resuming) to the database at
// `location`, as the administrator program does when it opens it.
bool addAdditions(const QString &location)
{
    const QString name = QStringLiteral("simulate-test-additions");
    int before = 0, after = 0;
    QString error;
    // Apply runs only on an opened database, and whichever of the two steps fails leaves its
    // reason in `error` for the warning below.
    const bool ok = Database::Open(name, Database::Locate(location), &error) &&
                    SchemaAdditions::Apply(QSqlDatabase::database(name, false), &before, &after, &error);
    Database::Close(name);
    if (!ok)
        qWarning("%s", qPrintable(error));
    // Success of Apply alone is not enough: the version found afterwards must be at least the
    // latest one this program knows.
    return ok && after >= SchemaAdditions::LatestVersion;
}

// A database as the previous release left it: without the additions.
bool dropAdditions(const QString &location)
{
    const QString name = QStringLiteral("simulate-test-additions");
    bool ok = Database::Open(name, Database::Locate(location));
    if (ok) {
        // The query lives inside this block so that it is gone when the connection is closed
        // below. One table that can't be dropped stops the loop and makes the result false.
        QSqlQuery q(QSqlDatabase::database(name, false));
        for (const QString &table : SchemaAdditions::TableNames())
            ok = ok && q.exec(QStringLiteral("DROP TABLE %1").arg(table));
    }
    Database::Close(name);
    return ok;
}

QString serverUrl(const QString &database)
{
    // Host, user and the other parts of the test server's URL are kept and only the database is
    // replaced. An unusable URL gives an empty string.
    auto location = DatabaseLocation::Parse(qEnvironmentVariable("QUORINTH_TEST_SERVER"), nullptr);
    if (!location)
        return {};
    location->database = database;
    return location->ToString();
}

// Where a run with the additions takes place: `dir`, or (server) a fresh database on the test
// server named after `name`, dropped when the returned guard goes. Empty location: no server to
// run on.
struct RunLocation {
    QString location;
    // Holds no object, only a deleter that drops the database. As a shared_ptr it lets the struct
    // be copied and returned, and the drop happens once, when the last copy goes.
    std::shared_ptr<void> drop;
};
RunLocation demoWithAdditions(bool server, const QString &name, const QTemporaryDir &dir)
{
    // For a file the location is the temporary directory itself and the guard stays empty, since
    // QTemporaryDir removes its own files.
    RunLocation run{dir.path(), {}};
    if (server) {
        if (qEnvironmentVariableIsEmpty("QUORINTH_TEST_SERVER"))
            return {};
        // The process ID keeps two test programs on one server apart: name "kill" in process 4711
        // gives qtest_simulate_kill_4711. The name is all lower case, so it can stand unquoted in
        // the statements.
        const QString database = QStringLiteral("qtest_simulate_%1_%2").arg(name).arg(QCoreApplication::applicationPid());
        // FORCE ends sessions still connected to the database; without it a station connection
        // left behind would make the drop fail.
        const QString drop = QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(database);
        // The drop comes first in case an earlier process with the same ID left its database
        // behind.
        if (!onTestServer({drop, QStringLiteral("CREATE DATABASE %1").arg(database)}))
            return {};
        // A shared_ptr built from nullptr with a deleter still calls that deleter, which is what
        // makes it usable as a guard. The statement is captured by value because the lambda
        // outlives this function.
        run.drop = std::shared_ptr<void>(nullptr, [drop](void *) { onTestServer({drop}); });
        run.location = serverUrl(database);
    }
    // When the content or the additions can't be made, only the location is cleared. The guard
    // stays in the result, so a database already created is still dropped.
    if (ctl({QStringLiteral("demo"), run.location}).exitCode != 0 || !addAdditions(run.location))
        run.location.clear();
    return run;
}

} // namespace

class QuorinthctlSimulateTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The simulated student's answer is taken by the station (never "Please select the
    // answer.") and judged right exactly when it was meant to be, where the test allows it.
    void simulatedAnswersAreJudgedAsMeant_data()
    {
        QTest::addColumn<int>("type");
        // For single and multiple choice 1 marks a right row and 0 a wrong one; for an ordered set
        // the number is the row's place, so {3, 1, 4, 2} means that the second row shown comes
        // first.
        QTest::addColumn<QList<int>>("correct"); // per shown row
        QTest::addColumn<bool>("canBeRight");
        QTest::addColumn<bool>("canBeWrong");
        QTest::newRow("single, right in the middle") << int(QuestionTypes::Code::SingleChoice) << QList<int>{0, 0, 1, 0} << true << true;
        QTest::newRow("single, right first") << int(QuestionTypes::Code::SingleChoice) << QList<int>{1, 0} << true << true;
        // With one row that is right, any answer that counts as given is also right, so a wrong
        // one can't be asked for.
        QTest::newRow("single, one row") << int(QuestionTypes::Code::SingleChoice) << QList<int>{1} << true << false;
        QTest::newRow("single, no right row") << int(QuestionTypes::Code::SingleChoice) << QList<int>{0, 0, 0} << false << true;
        QTest::newRow("multiple, two right") << int(QuestionTypes::Code::MultipleChoice) << QList<int>{1, 0, 1, 0} << true << true;
        QTest::newRow("multiple, one right") << int(QuestionTypes::Code::MultipleChoice) << QList<int>{0, 1} << true << true;
        // Still answerable wrongly, because leaving out one of the three right rows is enough.
        QTest::newRow("multiple, all right") << int(QuestionTypes::Code::MultipleChoice) << QList<int>{1, 1, 1} << true << true;
        // An answer has to tick something, and the only row there is wrong, so it can't be right.
        QTest::newRow("multiple, one wrong row") << int(QuestionTypes::Code::MultipleChoice) << QList<int>{0} << false << true;
        QTest::newRow("ordered, four") << int(QuestionTypes::Code::OrderedSet) << QList<int>{3, 1, 4, 2} << true << true;
        QTest::newRow("ordered, two") << int(QuestionTypes::Code::OrderedSet) << QList<int>{2, 1} << true << true;
        // One row has only the place 1 to take, so the order can't be wrong.
        QTest::newRow("ordered, one") << int(QuestionTypes::Code::OrderedSet) << QList<int>{1} << true << false;
        // With no rows the answer is an empty list. It must still be accepted as given, and it is
        // judged wrong.
        QTest::newRow("no answers stored") << int(QuestionTypes::Code::SingleChoice) << QList<int>{} << false << true;
    }
    void simulatedAnswersAreJudgedAsMeant()
    {
        QFETCH(int, type);
        QFETCH(QList<int>, correct);
        QFETCH(bool, canBeRight);
        QFETCH(bool, canBeWrong);
        QList<AnswerEntry> order;
        // The entries are numbered from 1 in the order shown: {0, 1} becomes {1, 0} and {2, 1}.
        for (const int c : correct)
            order.append({int(order.size()) + 1, c});
        // A fixed seed makes the 50 rounds the same on each run, so a failure can be repeated.
        QRandomGenerator rng(7);
        for (int round = 0; round < 50; ++round)
            for (const bool right : {true, false}) {
                const QStringList given = StationSimulator::GivenAnswer(type, order, right, rng);
                // One value per shown row is expected, whatever the question type.
                QCOMPARE(given.size(), order.size());
                QVERIFY2(AnswerGiven(type, given), qPrintable(given.join(QLatin1Char(','))));
                const bool judged = JudgeAnswer(type, order, given).correct;
                // When the wish can't be met, the opposite judgement is expected. For the single
                // row {1} a wrong answer is asked for but canBeWrong is false, so `judged` must be
                // true; for {0, 0, 0} a right one is asked for and it must be false.
                QCOMPARE(judged, right ? canBeRight : !canBeWrong);
            }
    }

    void argumentsItCannotUseAreRefused_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("no stations") << QStringList{QStringLiteral("--minutes"), QStringLiteral("1")};
        QTest::newRow("no stations at all") << QStringList{QStringLiteral("--stations"), QStringLiteral("0")};
        QTest::newRow("not a number") << QStringList{QStringLiteral("--stations"), QStringLiteral("many")};
        QTest::newRow("unknown option") << QStringList{QStringLiteral("--stations"), QStringLiteral("2"),
                                                       QStringLiteral("--fast"), QStringLiteral("1")};
        // Checking a journal is a separate mode that starts no stations, so the two options
        // exclude each other.
        QTest::newRow("run and check at once") << QStringList{QStringLiteral("--stations"), QStringLiteral("2"),
                                                              QStringLiteral("--check-journal"), QStringLiteral("j")};
        // The staleness limit is about taking over killed stations, so it is refused without
        // --kill-every. The next row gives both and fails only because of the fraction.
        QTest::newRow("staleness without kills") << QStringList{QStringLiteral("--stations"), QStringLiteral("2"),
                                                                QStringLiteral("--stale-after"), QStringLiteral("5")};
        QTest::newRow("staleness in parts of seconds")
            << QStringList{QStringLiteral("--stations"), QStringLiteral("2"), QStringLiteral("--kill-every"),
                           QStringLiteral("5"), QStringLiteral("--stale-after"), QStringLiteral("1.5")};
        QTest::newRow("no kill interval") << QStringList{QStringLiteral("--stations"), QStringLiteral("2"),
                                                         QStringLiteral("--kill-every"), QStringLiteral("0")};
        // The value is a start and a length joined by a colon, as in "1:5"; "10" alone lacks the
        // second part.
        QTest::newRow("a cut-off without its length") << QStringList{QStringLiteral("--stations"), QStringLiteral("2"),
                                                                     QStringLiteral("--cut-off"), QStringLiteral("10")};
        QTest::newRow("journals neither on nor off") << QStringList{QStringLiteral("--stations"), QStringLiteral("2"),
                                                                    QStringLiteral("--journals"), QStringLiteral("yes")};
        // Both values are well formed here; it is their combination that is refused.
        QTest::newRow("a cut-off with kills")
            << QStringList{QStringLiteral("--stations"), QStringLiteral("2"), QStringLiteral("--kill-every"),
                           QStringLiteral("5"), QStringLiteral("--cut-off"), QStringLiteral("1:5")};
    }
    void argumentsItCannotUseAreRefused()
    {
        QFETCH(QStringList, arguments);
        QTemporaryDir dir;
        // The directory is empty, without demonstration content, so the exit code has to come from
        // the arguments and not from what a database holds.
        const Run r = ctl(QStringList{QStringLiteral("simulate"), dir.path()} + arguments);
        // 2 stands for arguments that can't be used. A run that was refused or went wrong for
        // another reason ends with 1, as the tests below expect.
        QCOMPARE(r.exitCode, 2);
        QVERIFY(r.err.contains(QLatin1String("simulate")));
    }

    void aShortRunOnAFileLosesNothing()
    {
        QTemporaryDir dir;
        QCOMPARE(ctl({QStringLiteral("demo"), dir.path()}).exitCode, 0);
        // 0.15 minutes are 9 seconds, with six stations writing to one file at the same time.
        const Run r = ctl({QStringLiteral("simulate"), dir.path(), QStringLiteral("--stations"), QStringLiteral("6"),
                           QStringLiteral("--minutes"), QStringLiteral("0.15"), QStringLiteral("--answer-every"),
                           QStringLiteral("0.1")});
        verifyCleanRun(r, dir.path());
        QVERIFY2(figure(r.out, QStringLiteral("attempts written")) > 0, qPrintable(r.out));
    }

    // The final check reads through --verify, not through the stations' location: pointed at
    // a copy taken before the run, it finds the run's answers missing; at the same database,
    // nothing.
    void theFinalCheckReadsThroughVerify()
    {
        QTemporaryDir dir, before;
        QCOMPARE(ctl({QStringLiteral("demo"), dir.path()}).exitCode, 0);
        const QString file = QStringLiteral("/Quorinth.mdb");
        QVERIFY(QFile::copy(dir.path() + file, before.path() + file));
        const QStringList run = {QStringLiteral("simulate"), dir.path(), QStringLiteral("--stations"), QStringLiteral("3"),
                                 QStringLiteral("--minutes"), QStringLiteral("0.05"), QStringLiteral("--answer-every"),
                                 QStringLiteral("0.1"), QStringLiteral("--verify")};
        const Run elsewhere = ctl(run + QStringList{before.path()});
        QCOMPARE(elsewhere.exitCode, 1);
        QVERIFY2(figure(elsewhere.out, QStringLiteral("lost rows")) > 0, qPrintable(elsewhere.out + elsewhere.err));
        // The first run's rows are there too: only this run's rows are compared.
        const Run same = ctl(run + QStringList{dir.path()});
        QVERIFY2(same.exitCode == 0, qPrintable(same.out + same.err));
        QCOMPARE(figure(same.out, QStringLiteral("lost rows")), 0);
        QCOMPARE(figure(same.out, QStringLiteral("duplicated rows")), 0);
    }

    // The run took place but the database cannot be compared at the end: the report of the run
    // is printed all the same, with the reason, and the exit code says something is wrong.
    void aFailedComparisonKeepsTheReport()
    {
        QTemporaryDir dir;
        QCOMPARE(ctl({QStringLiteral("demo"), dir.path()}).exitCode, 0);
        // Renaming the table after the stations are done leaves the run itself untouched and makes
        // only the comparison fail.
        StationSimulator::SetBeforeCompareHookForTests([](const QSqlDatabase &db) {
            QSqlQuery q(db);
            QVERIFY2(q.exec(QStringLiteral("ALTER TABLE results_essay RENAME TO results_essay_elsewhere")),
                     qPrintable(q.lastError().text()));
        });
        // The hook belongs to the whole process, so it is taken out on every way out of this test,
        // including a failed check that returns early. Otherwise a later in-process run would have
        // its tables changed.
        const auto noHook = qScopeGuard([] { StationSimulator::SetBeforeCompareHookForTests({}); });
        QString out, err;
        QTextStream outStream(&out), errStream(&err);
        const int code = SimulateCommand({dir.path(), QStringLiteral("--stations"), QStringLiteral("3"),
                                          QStringLiteral("--minutes"), QStringLiteral("0.05"),
                                          QStringLiteral("--answer-every"), QStringLiteral("0.1")},
                                         outStream, errStream);
        QCOMPARE(code, 1);
        // The figures of the run must be there although the comparison failed, so they can't
        // depend on it.
        QVERIFY2(figure(out, QStringLiteral("attempts written")) > 0, qPrintable(out + err));
        QVERIFY2(figure(out, QStringLiteral("answers written")) > 0, qPrintable(out + err));
        QCOMPARE(figure(out, QStringLiteral("errors shown to a student")), 0);
        QVERIFY2(out.contains(QLatin1String("answer write latency: p50 ")), qPrintable(out));
        QCOMPARE(figure(out, QStringLiteral("lost rows")), -1); // not known, so not given as 0
        QVERIFY2(err.contains(QLatin1String("could not be compared")) && err.contains(QLatin1String("results_essay")),
                 qPrintable(err));
    }

    // Without the tables that keep an attempt for resuming, a killed station could not be
    // replaced: the run is refused before any station starts, saying why.
    void killsNeedTheAdditions()
    {
        QTemporaryDir dir;
        QCOMPARE(ctl({QStringLiteral("demo"), dir.path()}).exitCode, 0);
        QVERIFY(dropAdditions(dir.path()));
        const Run r = ctl({QStringLiteral("simulate"), dir.path(), QStringLiteral("--stations"), QStringLiteral("2"),
                           QStringLiteral("--minutes"), QStringLiteral("0.05"), QStringLiteral("--kill-every"),
                           QStringLiteral("1")});
        // The arguments are well formed and it is the database that doesn't fit them, hence 1 and
        // not 2.
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(QLatin1String("--kill-every")) && r.err.contains(QLatin1String("additions")),
                 qPrintable(r.err));
        // The demonstration content holds no attempts, so a single row here would mean that a
        // station had already begun.
        QCOMPARE(count(dir.path(), QStringLiteral("select count(*) from results_students")), 0);
    }

    // Stations die mid-attempt again and again; each time a new one takes the attempt over
    // once it is stale and takes it to its end. Nothing is lost or stored twice, each attempt
    // holds one answer per test it was told of, and every one is finished.
    void killedStationsAreResumed_data()
    {
        QTest::addColumn<bool>("server");
        QTest::newRow("file") << false;
        QTest::newRow("server") << true;
    }
    void killedStationsAreResumed()
    {
        QFETCH(bool, server);
        // Checked before the location is made, because an empty location counts as a failure below
        // and a missing server should only skip the row.
        if (server && qEnvironmentVariableIsEmpty("QUORINTH_TEST_SERVER"))
            QSKIP("QUORINTH_TEST_SERVER is not set");
        QTemporaryDir dir;
        // `run` has to stay alive to the end of the test: on the server its guard drops the
        // database that the checks below still read.
        const RunLocation run = demoWithAdditions(server, QStringLiteral("kill"), dir);
        QVERIFY(!run.location.isEmpty());
        const QString &location = run.location;

        // The run lasts 15 seconds with a kill every 2, which leaves room for about seven. An
        // abandoned attempt becomes stale after 1 second, so it can be taken over well before the
        // run ends.
        const Run r = ctl({QStringLiteral("simulate"), location, QStringLiteral("--stations"), QStringLiteral("3"),
                           QStringLiteral("--minutes"), QStringLiteral("0.25"), QStringLiteral("--answer-every"),
                           QStringLiteral("0.2"), QStringLiteral("--kill-every"), QStringLiteral("2"),
                           QStringLiteral("--stale-after"), QStringLiteral("1")});
        verifyCleanRun(r, location);
        const qint64 killed = figure(r.out, QStringLiteral("stations killed mid-attempt"));
        // Fewer kills than the interval allows are accepted for a slow machine, but without some
        // the comparisons below would prove nothing.
        QVERIFY2(killed >= 3, qPrintable(r.out));
        QCOMPARE(figure(r.out, QStringLiteral("attempts resumed")), killed);
        QCOMPARE(figure(r.out, QStringLiteral("attempts not finished")), 0);

        // The database agrees: one run per attempt, taken over as often as stations died, closed.
        QCOMPARE(count(location, QStringLiteral("select count(*) from results_students where result_test_finished <> 1"
                                                " or result_test_finished is null")),
                 0);
        // The sum over no rows is null, which coalesce turns into 0 so that a number is compared
        // in that case too.
        QCOMPARE(count(location, QStringLiteral("select coalesce(sum(run_resumes), 0) from attempt_runs")), killed);
        QCOMPARE(count(location, QStringLiteral("select count(*) from attempt_runs where run_closed <> 1")), 0);
        QCOMPARE(count(location, QStringLiteral("select count(*) from attempt_runs")),
                 count(location, QStringLiteral("select count(*) from results_students")));
        // Every drawn test answered once.
        QCOMPARE(count(location, QStringLiteral("select count(*) from results_students s where result_tests_count <>"
                                                " (select count(*) from results_tests t where t.No_ID = s.ID) +"
                                                " (select count(*) from results_essay e where e.No_ID = s.ID)")),
                 0);
        QCOMPARE(count(location, QStringLiteral("select count(*) from attempt_draws where draw_answered <> 1")), 0);
    }

    // Every station loses the database for a while: answers are kept on the stations, no
    // error is shown, and once it is back everything arrives once.
    void cutOffStationsKeepTheirAnswers_data()
    {
        QTest::addColumn<bool>("server");
        QTest::newRow("file") << false;
        QTest::newRow("server") << true;
    }
    void cutOffStationsKeepTheirAnswers()
    {
        QFETCH(bool, server);
        if (server && qEnvironmentVariableIsEmpty("QUORINTH_TEST_SERVER"))
            QSKIP("QUORINTH_TEST_SERVER is not set");
        QTemporaryDir dir;
        const RunLocation run = demoWithAdditions(server, QStringLiteral("cut"), dir);
        QVERIFY(!run.location.isEmpty());
        const QString &location = run.location;

        // The connection is cut from 3 on for a length of 6, so it is back at 9 of the run's 15
        // seconds and time is left to send what was kept.
        const Run r = ctl({QStringLiteral("simulate"), location, QStringLiteral("--stations"), QStringLiteral("4"),
                           QStringLiteral("--minutes"), QStringLiteral("0.25"), QStringLiteral("--answer-every"),
                           QStringLiteral("0.3"), QStringLiteral("--cut-off"), QStringLiteral("3:6")});
        verifyCleanRun(r, location);
        // Proves that the cut took place while stations were answering; without kept answers the
        // other checks would pass on an ordinary run.
        QVERIFY2(figure(r.out, QStringLiteral("answers kept on the stations while cut off")) > 0, qPrintable(r.out));
        QCOMPARE(figure(r.out, QStringLiteral("stations still keeping answers at the end")), 0);
        QVERIFY2(figure(r.out, QStringLiteral("seconds from the return until every kept answer was stored")) <= 30,
                 qPrintable(r.out));
        // Each answer's key stored once with it.
        QCOMPARE(count(location, QStringLiteral("select count(*) from attempt_entries e where e.entry_test_id <> 0")),
                 figure(r.out, QStringLiteral("answers written")));
    }

    // An attempt of the run found open at the end (here one made so just before the check)
    // is counted and makes the run fail.
    void aKillRunWithAnAttemptLeftOpenFails()
    {
        QTemporaryDir dir;
        QCOMPARE(ctl({QStringLiteral("demo"), dir.path()}).exitCode, 0);
        QVERIFY(addAdditions(dir.path()));
        // Reopens the newest attempt after the stations are done and before the comparison, so
        // exactly one is open when the check looks.
        StationSimulator::SetBeforeCompareHookForTests([](const QSqlDatabase &db) {
            QSqlQuery q(db);
            QVERIFY2(q.exec(QStringLiteral("update results_students set result_test_finished=0, result_finish_time=null"
                                           " where ID=(select max(ID) from results_students)")),
                     qPrintable(q.lastError().text()));
        });
        const auto noHook = qScopeGuard([] { StationSimulator::SetBeforeCompareHookForTests({}); });
        QString out, err;
        QTextStream outStream(&out), errStream(&err);
        // With an interval of 60 in a run of 3 seconds no station is killed. The option is given
        // because it makes this a kill run, whose open attempts count as a failure.
        const int code = SimulateCommand({dir.path(), QStringLiteral("--stations"), QStringLiteral("2"),
                                          QStringLiteral("--minutes"), QStringLiteral("0.05"),
                                          QStringLiteral("--answer-every"), QStringLiteral("0.1"),
                                          QStringLiteral("--kill-every"), QStringLiteral("60")},
                                         outStream, errStream);
        QCOMPARE(code, 1);
        QCOMPARE(figure(out, QStringLiteral("attempts not finished")), 1);
        QCOMPARE(figure(out, QStringLiteral("errors shown to a student")), 0);
    }

    void aShortRunOnTheServerLosesNothing()
    {
        if (qEnvironmentVariableIsEmpty("QUORINTH_TEST_SERVER"))
            QSKIP("QUORINTH_TEST_SERVER is not set");
        const QString name = QStringLiteral("qtest_simulate_%1").arg(QCoreApplication::applicationPid());
        const QString drop = QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name);
        QVERIFY(onTestServer({drop, QStringLiteral("CREATE DATABASE %1").arg(name)}));
        // Set as soon as the database exists, so a check that fails below still drops it. It
        // refers to `drop`, which is declared earlier and therefore still alive when the guard
        // runs.
        const auto dropAfter = qScopeGuard([&] { onTestServer({drop}); });
        const QString url = serverUrl(name);
        QCOMPARE(ctl({QStringLiteral("demo"), url}).exitCode, 0);
        const Run r = ctl({QStringLiteral("simulate"), url, QStringLiteral("--stations"), QStringLiteral("10"),
                           QStringLiteral("--minutes"), QStringLiteral("0.15"), QStringLiteral("--answer-every"),
                           QStringLiteral("0.1")});
        verifyCleanRun(r, url);
    }

    // kill -9 in the middle of attempts: every answer the journal holds is stored once, and
    // the attempts it shows unfinished are unfinished (a station may have finished one as the
    // process died).
    void aKilledRunLeavesWhatItsJournalSays()
    {
        QTemporaryDir dir;
        QCOMPARE(ctl({QStringLiteral("demo"), dir.path()}).exitCode, 0);
        const QString journal = dir.filePath(QStringLiteral("journal.txt"));
        const int stations = 3;
        QProcess p;
        // No --minutes is given, since the process is killed as soon as its journal is long
        // enough.
        p.start(QStringLiteral(QUORINTHCTL_PATH),
                {QStringLiteral("simulate"), dir.path(), QStringLiteral("--stations"), QString::number(stations),
                 QStringLiteral("--answer-every"), QStringLiteral("0.05"), QStringLiteral("--journal"), journal});
        QVERIFY(p.waitForStarted());
        const auto answersJournaled = [&] {
            QFile f(journal);
            // Counts lines beginning with "W "; the newline in the pattern keeps the same letters
            // inside a line from counting. A journal that is not there yet gives 0, so the wait
            // below simply goes on.
            return f.open(QIODevice::ReadOnly) ? f.readAll().count("\nW ") : 0;
        };
        QTRY_VERIFY_WITH_TIMEOUT(answersJournaled() >= 40, 30000);
        // On Unix this is SIGKILL, which the process can't catch, so it has no chance to finish
        // attempts or write a last line.
        p.kill();
        QVERIFY(p.waitForFinished());

        // The second process knows the run only from the journal and compares it with the rows in
        // the database.
        const Run check = ctl({QStringLiteral("simulate"), dir.path(), QStringLiteral("--check-journal"), journal});
        QVERIFY2(check.exitCode == 0, qPrintable(check.out + check.err));
        QCOMPARE(figure(check.out, QStringLiteral("lost rows")), 0);
        QCOMPARE(figure(check.out, QStringLiteral("duplicated rows")), 0);

        QFile f(journal);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QSet<QByteArray> started, finished;
        // "A 17" notes that attempt 17 was started and "F 17" that it was finished; mid(2) leaves
        // the bare ID, so both lines give the same key.
        for (const QByteArray &line : f.readAll().split('\n')) {
            if (line.startsWith("A "))
                started << line.mid(2);
            else if (line.startsWith("F "))
                finished << line.mid(2);
        }
        const QSet<QByteArray> open = started - finished;
        // Needed for the test to mean anything, and also for the query below, whose `in ()` would
        // not be valid SQL with an empty list.
        QVERIFY(!open.isEmpty());
        QStringList ids;
        for (const QByteArray &id : open)
            ids << QString::fromLatin1(id);
        const qint64 stillOpen = count(dir.path(), QStringLiteral("select count(*) from results_students where"
                                                                  " result_test_finished = 0 and ID in (%1)")
                                                       .arg(ids.join(QLatin1Char(','))));
        // One fewer is allowed for the attempt that was finished in the database before its
        // journal line was written. With three open in the journal, two or three open rows pass.
        QVERIFY2(stillOpen >= open.size() - 1 && stillOpen <= open.size(), qPrintable(check.out));
    }

    // The server restarts while stations answer: they wait for it and go on; nothing is lost,
    // doubled or shown as an error.
    void aServerRestartMidRunMakesStationsWait()
    {
        QUORINTH_REQUIRE_INPUT(PrivateCluster::ServerProgramsPresent(), "the PostgreSQL server programs",
                               "install postgresql-15");
        PrivateCluster cluster;
        QString error;
        QVERIFY2(cluster.start(&error), qPrintable(error));
        QVERIFY2(cluster.createDatabase(QStringLiteral("simulated"), &error), qPrintable(error));
        const QString url = cluster.url(QStringLiteral("simulated"));
        const Run demo = ctl({QStringLiteral("demo"), url});
        QVERIFY2(demo.exitCode == 0, qPrintable(demo.err));

        QProcess p;
        // 24 seconds of run with the restart after about 6, so stations are in the middle of
        // attempts when the server goes and have time to go on after it returns.
        p.start(QStringLiteral(QUORINTHCTL_PATH),
                {QStringLiteral("simulate"), url, QStringLiteral("--stations"), QStringLiteral("20"),
                 QStringLiteral("--minutes"), QStringLiteral("0.4"), QStringLiteral("--answer-every"),
                 QStringLiteral("0.2")});
        QVERIFY(p.waitForStarted());
        QThread::sleep(6);
        QVERIFY2(cluster.restart(&error), qPrintable(error));
        // Much longer than the run, to leave room for the waiting and for the comparison at the
        // end.
        QVERIFY(p.waitForFinished(120000));
        Run r;
        // The exit code of a crashed process means nothing, so a crash is turned into -1, which
        // verifyCleanRun refuses.
        r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = QString::fromUtf8(p.readAllStandardOutput());
        r.err = QString::fromUtf8(p.readAllStandardError());
        verifyCleanRun(r, url);
        // Shows that stations really met the restart; a clean run alone could also mean that none
        // of them noticed.
        QVERIFY2(figure(r.out, QStringLiteral("reconnect notices")) > 0, qPrintable(r.out));
    }
};

QUORINTH_TEST_MAIN(QuorinthctlSimulateTest)
#include "test_quorinthctl_simulate.moc"
