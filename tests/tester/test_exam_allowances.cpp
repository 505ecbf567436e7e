// What an attempt gets beyond the test group's limits: a student's extra time (its range, how
// it extends each kind of limit, where it is kept) and the exam monitor's orders (minutes added
// until an end, the notice, the log's order).

#include "AttemptTiming.h"
#include "StationTypes.h"
#include "core/AttemptActions.h"
#include "core/ExtraTime.h"
#include "core/SchemaAdditions.h"
#include "core/SqlAccess.h"
#include "fixtures/TempDatabase.h"
#include "fixtures/TestEnvironment.h"

#include <QtTest>

namespace {
using ExtraTime::Allowance;
using ExtraTime::Kind;
using AttemptActions::Action;

// Builds a group with one limit for the whole attempt. The value is text in minutes, so "60" comes
// out of SetupTimeLimit as 3600 seconds, and text that is no number can be passed to see how it is
// read.
TestGroupRow wholeAttempt(const QString &minutes)
{
    TestGroupRow g;
    // The general switch is set together with the one for the kind of limit, here and in perTest;
    // a group with none of them set is the "no limit" row.
    g.timeLimit = g.groupTimeLimit = true;
    g.groupTimeLimitValue = minutes;
    return g;
}

// The per-test counterpart. Its text is in seconds, not minutes: "40" means 40 seconds for one
// test.
TestGroupRow perTest(const QString &seconds)
{
    TestGroupRow g;
    g.timeLimit = g.testTimeLimit = true;
    g.testTimeLimitValue = seconds;
    return g;
}

// Makes an order for attempt 1 without account or reason, which is enough for OrdersOf; the log
// test fills in both before it inserts. The minutes stay 0 for the orders that add no time.
Action action(AttemptActions::Kind kind, int minutes = 0)
{
    Action a;
    a.attemptId = 1;
    a.kind = kind;
    a.minutes = minutes;
    return a;
}
} // namespace

// Lets the data table carry a TestGroupRow as a column. The macro specializes a Qt template, so it
// has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(TestGroupRow)

class TestExamAllowances : public QObject
{
    Q_OBJECT

private slots:
    // An empty message means the allowance is accepted. The upper ends 300 and 600 pass while 301
    // and 601 fail, so the limits are inclusive.
    void theRangesAreNamedWhenLeft_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("message");
        const QString percent = QStringLiteral("Extra time must be a percentage from 1 to 300.");
        const QString minutes = QStringLiteral("Extra time must be from 1 to 600 minutes.");
        // Without a kind there is no range to leave: the 0 that is refused for a percentage or for
        // minutes is accepted here.
        QTest::newRow("none") << int(Kind::None) << 0 << QString();
        QTest::newRow("1 %") << int(Kind::Percent) << 1 << QString();
        QTest::newRow("300 %") << int(Kind::Percent) << 300 << QString();
        QTest::newRow("0 %") << int(Kind::Percent) << 0 << percent;
        QTest::newRow("301 %") << int(Kind::Percent) << 301 << percent;
        // A negative percentage gets the range message too; it is not taken as a way to shorten
        // the time.
        QTest::newRow("-25 %") << int(Kind::Percent) << -25 << percent;
        QTest::newRow("600 min") << int(Kind::Minutes) << 600 << QString();
        QTest::newRow("601 min") << int(Kind::Minutes) << 601 << minutes;
        QTest::newRow("0 min") << int(Kind::Minutes) << 0 << minutes;
    }
    void theRangesAreNamedWhenLeft()
    {
        QFETCH(int, kind);
        QFETCH(int, value);
        QFETCH(QString, message);
        // The kind travels through the table as an int and is cast back here. The full text is
        // compared, so a change of wording has to be made in the table as well.
        QCOMPARE(ExtraTime::Check({Kind(kind), value}), message);
    }

    // Expected seconds follow from the limit, the student's extra time and the monitor's minutes.
    // A fraction is rounded up: 1 % on 60 seconds makes 60.6, which is given as 61.
    void limitsWithExtraTimeAndAddedMinutes_data()
    {
        QTest::addColumn<TestGroupRow>("group");
        // The rows write the kind as a bare number: 0 for none, 1 for a percentage, 2 for minutes.
        // Renumbering ExtraTime::Kind would silently change what they test.
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("added");
        QTest::addColumn<int>("tests");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("seconds");
        const int whole = int(TimeMode::WholeAttempt), each = int(TimeMode::PerTest);
        QTest::newRow("60 min, none") << wholeAttempt(QStringLiteral("60")) << 0 << 0 << 0 << 10 << whole << 3600;
        QTest::newRow("60 min, 50 %") << wholeAttempt(QStringLiteral("60")) << 1 << 50 << 0 << 10 << whole << 5400;
        QTest::newRow("60 min, 20 min") << wholeAttempt(QStringLiteral("60")) << 2 << 20 << 0 << 10 << whole << 4800;
        // The percentage applies to the group's own limit and the monitor's minutes come on top:
        // 3600 × 1.25 = 4500, plus 600 makes 5100. Extending the added minutes as well would give
        // 5250.
        QTest::newRow("60 min, 25 %, 10 added") << wholeAttempt(QStringLiteral("60")) << 1 << 25 << 10 << 10 << whole << 5100;
        // A started second is given, never taken.
        QTest::newRow("1 min, 1 %") << wholeAttempt(QStringLiteral("1")) << 1 << 1 << 0 << 1 << whole << 61;
        // A percentage lengthens the limit of one test directly, 40 × 1.5 = 60, so the number of
        // tests plays no part.
        QTest::newRow("40 s per test, 50 %") << perTest(QStringLiteral("40")) << 1 << 50 << 0 << 8 << each << 60;
        // Fixed minutes are the whole attempt's: each of 8 tests gets an eighth of 10 minutes.
        QTest::newRow("40 s per test, 10 min over 8") << perTest(QStringLiteral("40")) << 2 << 10 << 0 << 8 << each << 115;
        // The monitor's minutes are added to the test on screen when they arrive, not to each.
        QTest::newRow("40 s per test, 10 added") << perTest(QStringLiteral("40")) << 0 << 0 << 10 << 8 << each << 40;
        // An allowance extends a limit but does not create one: 100 % and 10 added minutes still
        // leave the attempt without a limit.
        QTest::newRow("no limit") << TestGroupRow() << 1 << 100 << 10 << 8 << int(TimeMode::None) << 0;
        // A damaged value reads as the default (120 min), then extended.
        QTest::newRow("damaged, 100 %") << wholeAttempt(QStringLiteral("x")) << 1 << 100 << 0 << 1 << whole << 14400;
    }
    void limitsWithExtraTimeAndAddedMinutes()
    {
        QFETCH(TestGroupRow, group);
        QFETCH(int, kind);
        QFETCH(int, value);
        QFETCH(int, added);
        QFETCH(int, tests);
        QFETCH(int, mode);
        QFETCH(int, seconds);
        // The test count is needed to share out fixed extra minutes when the limit is per test.
        const TimeLimit limit = SetupTimeLimit(group, AttemptAllowance{{Kind(kind), value}, added, tests});
        QCOMPARE(int(limit.mode), mode);
        QCOMPARE(limit.seconds, seconds);
    }

    // OrdersOf reduces the list, in its order, to a sum of minutes and an ended flag, so the
    // position of an entry matters as well as its content.
    void ordersCountEveryMinuteUntilAnEnd()
    {
        using K = AttemptActions::Kind;
        QCOMPARE(AttemptActions::OrdersOf({}), (AttemptActions::Orders{0, false}));
        QCOMPARE(AttemptActions::OrdersOf({action(K::AddTime, 10), action(K::AddTime, 5)}), (AttemptActions::Orders{15, false}));
        // Two monitors: an end wins over time added after it, not over time added before.
        QCOMPARE(AttemptActions::OrdersOf({action(K::AddTime, 10), action(K::End), action(K::AddTime, 5)}),
                 (AttemptActions::Orders{10, true}));
        // A closed attempt counts as ended even when no End order came before it.
        QCOMPARE(AttemptActions::OrdersOf({action(K::Closed)}), (AttemptActions::Orders{0, true}));
        QCOMPARE(AttemptActions::AddedNotice(10), QStringLiteral("10 minutes added"));
        QCOMPARE(AttemptActions::AddedNotice(1), QStringLiteral("1 minute added"));
    }

    // Follows one table through its states: absent, written, replaced, refused, emptied, and
    // holding a row that Write would not have accepted.
    void extraTimeIsKeptBesideTheStudent()
    {
        TempDatabase db;
        QString error;
        // Starts as a real allowance, so that none() below proves Read has overwritten it and not
        // merely left it alone.
        Allowance read{Kind::Percent, 1};
        // Without the additions: none, and nowhere to write.
        QVERIFY2(ExtraTime::Read(db.db(), 5, &read, &error), qPrintable(error));
        QVERIFY(read.none());
        // Reading tolerates the absent table, writing does not: the callback's false makes the
        // whole unit fail and the error says what is lacking.
        QVERIFY(!Sql::RunWriteUnit(db.db(), [](Sql::WriteUnit &u) { return ExtraTime::Write(u, {5}, {Kind::Percent, 50}); },
                                   &error));
        QVERIFY(error.contains(QStringLiteral("additions")));

        QVERIFY(db.addAdditions());
        QVERIFY2(Sql::RunWriteUnit(db.db(), [](Sql::WriteUnit &u) { return ExtraTime::Write(u, {5, 6}, {Kind::Percent, 50}); },
                                   &error),
                 qPrintable(error));
        // Writing again for student 6 replaces the percentage with minutes, while student 5,
        // written in the same unit before, keeps 50 %.
        QVERIFY2(Sql::RunWriteUnit(db.db(), [](Sql::WriteUnit &u) { return ExtraTime::Write(u, {6}, {Kind::Minutes, 20}); },
                                   &error),
                 qPrintable(error));
        QHash<int, Allowance> all;
        QVERIFY2(ExtraTime::ReadAll(db.db(), &all, &error), qPrintable(error));
        QCOMPARE(all.value(5), (Allowance{Kind::Percent, 50}));
        QCOMPARE(all.value(6), (Allowance{Kind::Minutes, 20}));
        QCOMPARE(ExtraTime::Describe(all.value(6)), QStringLiteral("20 min"));
        // Out of range: the unit fails with the range's message and nothing changes.
        QVERIFY(!Sql::RunWriteUnit(db.db(), [](Sql::WriteUnit &u) { return ExtraTime::Write(u, {5}, {Kind::Percent, 400}); },
                                   &error));
        // Write refuses with the very text Check gives, so both report a range in the same words.
        QCOMPARE(error, ExtraTime::Check({Kind::Percent, 400}));
        QVERIFY2(ExtraTime::Read(db.db(), 5, &read, &error), qPrintable(error));
        QCOMPARE(read, (Allowance{Kind::Percent, 50}));
        // None removes the row; so does deleting the student.
        QVERIFY(Sql::RunWriteUnit(db.db(), [](Sql::WriteUnit &u) { return ExtraTime::Write(u, {5}, {}); }, &error));
        QVERIFY(Sql::RunWriteUnit(db.db(), [](Sql::WriteUnit &u) { return ExtraTime::Delete(u, {6}); }, &error));
        // Student 5 went by writing none, student 6 by Delete; zero rows shows that both ways
        // remove the row.
        QCOMPARE(db.count(QStringLiteral("student_extra_time")), 0);
        // A row another tool wrote out of range reads as none.
        db.builder().exec(QStringLiteral("INSERT INTO student_extra_time VALUES (7, 1, 5000)"));
        // Read succeeds here: 5000 with kind 1 lies beyond 300 %, and such a row is treated as no
        // allowance, not as an error. The variable still held 50 % from the last read.
        QVERIFY2(ExtraTime::Read(db.db(), 7, &read, &error), qPrintable(error));
        QVERIFY(read.none());
    }

    // Writes orders of two attempts in one unit and reads them back, singly and for several
    // attempts at once.
    void theLogKeepsTheOrderOfEachAttempt()
    {
        TempDatabase db;
        QVERIFY(db.addAdditions());
        using K = AttemptActions::Kind;
        QString error;
        const QList<Action> written = {action(K::AddTime, 10), action(K::End), action(K::AddTime, 5)};
        QVERIFY2(Sql::RunWriteUnit(db.db(),
                                   [&](Sql::WriteUnit &u) {
                                       // Copied by value because the list is const and the account
                                       // and reason have yet to be filled in.
                                       for (Action a : written) {
                                           a.account = QStringLiteral("admin");
                                           a.reason = QStringLiteral("fire alarm");
                                           if (!AttemptActions::Insert(u, a))
                                               return false;
                                       }
                                       // An order of attempt 2 in the same table, which must not
                                       // show up when attempt 1 is read.
                                       Action other = action(K::AddTime, 7);
                                       other.attemptId = 2;
                                       other.account = QStringLiteral("head");
                                       return AttemptActions::Insert(u, other);
                                   },
                                   &error),
                 qPrintable(error));
        QList<Action> read;
        QVERIFY2(AttemptActions::Read(db.db(), 1, &read, &error), qPrintable(error));
        QCOMPARE(read.size(), 3);
        QCOMPARE(read.at(1).kind, K::End);
        QCOMPARE(read.at(2).minutes, 5);
        // Depends on the order read back: 10 minutes, then the end, then 5 that no longer count.
        // With the end last the sum would be 15.
        QCOMPARE(AttemptActions::OrdersOf(read), (AttemptActions::Orders{10, true}));
        // Just the tail is compared; whatever Describe puts before the account is left open.
        QVERIFY(AttemptActions::Describe(read.first()).endsWith(QStringLiteral("admin: 10 minutes added (fire alarm)")));
        QHash<int, QList<Action>> many;
        QVERIFY2(AttemptActions::ReadMany(db.db(), {1, 2, 3}, &many, &error), qPrintable(error));
        QCOMPARE(many.value(1).size(), 3);
        QCOMPARE(many.value(2).size(), 1);
        // An attempt without orders gets no entry at all, so a caller has to expect a missing key
        // and not an empty list.
        QVERIFY(!many.contains(3));
    }
};

QUORINTH_TEST_MAIN(TestExamAllowances)
#include "test_exam_allowances.moc"
