// Drawing an attempt's tests, its point total and the row that opens it.

#include "StationConnection.h"
#include "TestingSession.h"
#include "core/SqlDates.h"
#include "fixtures/TempDatabase.h"
#include "fixtures/TestEnvironment.h"

#include <QSet>
#include <QSqlQuery>

namespace {
// Each database here is opened under the station's own connection name, so Station::Connection(),
// which the tests hand to the session, reaches the rows just built.
QString stationName()
{
    return QString::fromLatin1(Station::ConnectionName);
}

// A bank of `count` single-choice tests; returns its test IDs in order_no order.
QList<int> addBank(TempDatabase &db, const QString &name, int count, int *bankId, int points = 1)
{
    *bankId = db.addBank(name);
    QList<int> ids;
    for (int i = 0; i < count; ++i)
        ids << db.addChoiceTest(*bankId, 1, name + QString::number(i + 1), {QStringLiteral("*right"), QStringLiteral("wrong")}, points);
    return ids;
}

// Reverses order_no within a bank, so ID order and order_no order differ.
QList<int> reverseOrder(TempDatabase &db, int bankId, QList<int> ids)
{
    // Mirrors the numbers with size + 1 - order_no: in a bank of 3, order_no 1, 2, 3 becomes 3, 2,
    // 1. This relies on the bank being numbered from 1 without gaps.
    db.builder().exec(QStringLiteral("UPDATE tests SET order_no=? - order_no WHERE No_ID=?"), {int(ids.size()) + 1, bankId});
    // The list is turned round to match the update, so the result is again in order_no order while
    // the IDs now fall. The list came in by value, so the caller's own copy changes only if the
    // result is assigned back to it.
    std::reverse(ids.begin(), ids.end());
    return ids;
}

// True when the picked IDs stand in the same relative order as in `order`, gaps allowed. With
// order {1, 2, 5}, {1, 5} passes; {5, 2} fails, because after 5 is found at index 2 the search for
// 2 starts at index 3. No picks at all counts as in order, which is what a bank with quota 0
// gives.
bool isSubsequence(const QList<int> &picked, const QList<int> &order)
{
    qsizetype at = 0;
    for (int id : picked) {
        at = order.indexOf(id, at);
        if (at < 0)
            return false;
        // Steps past the match, so an ID picked twice is not matched twice against the same place.
        ++at;
    }
    return true;
}
} // namespace

class TestAttemptDraw : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The rows fix how max_tests is split: even shares over the banks, with what is left going to
    // the earlier banks that still have room. 10 over three banks is 3 each with 1 left, hence 4,
    // 3, 3.
    void quotas_data()
    {
        QTest::addColumn<QList<int>>("sizes");
        QTest::addColumn<bool>("showAll");
        QTest::addColumn<int>("maxTests");
        QTest::addColumn<QList<int>>("expected");
        QTest::newRow("10 over 3x10 raises the first") << QList<int>{10, 10, 10} << false << 10 << QList<int>{4, 3, 3};
        QTest::newRow("share 0 raised 1,1,0") << QList<int>{5, 5, 5} << false << 2 << QList<int>{1, 1, 0};
        QTest::newRow("7 over 10 and 20") << QList<int>{10, 20} << false << 7 << QList<int>{4, 3};
        // An even share of 7 would be 3 each, but the first bank holds only 2, so the second makes
        // up the difference with 5.
        QTest::newRow("raise passes over a full bank") << QList<int>{2, 20} << false << 7 << QList<int>{2, 5};
        QTest::newRow("more asked than held") << QList<int>{2, 3} << false << 100 << QList<int>{2, 3};
        // An empty bank keeps its place with a 0, so that quotas and banks still match by index.
        QTest::newRow("empty banks get nothing") << QList<int>{0, 0, 3} << false << 4 << QList<int>{0, 0, 3};
        QTest::newRow("max_tests 0") << QList<int>{10, 10} << false << 0 << QList<int>{0, 0};
        QTest::newRow("negative max_tests") << QList<int>{10, 10} << false << -5 << QList<int>{0, 0};
        QTest::newRow("no banks") << QList<int>{} << false << 5 << QList<int>{};
        // With showAll the quotas are simply the bank sizes, and max_tests plays no part, not even
        // as 0.
        QTest::newRow("all tests") << QList<int>{4, 6} << true << 0 << QList<int>{4, 6};
    }
    void quotas()
    {
        QFETCH(QList<int>, sizes);
        QFETCH(bool, showAll);
        QFETCH(int, maxTests);
        QFETCH(QList<int>, expected);
        QCOMPARE(ComputeQuotas(sizes, showAll, maxTests), expected);
    }

    void distinctPositions_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("count");
        QTest::newRow("few of many") << 2000 << 4;
        // Count equals size here, so the result has to hold each position from 0 to 19999 exactly
        // once.
        QTest::newRow("all of a large bank") << 20000 << 20000;
        QTest::newRow("none") << 10 << 0;
        QTest::newRow("more than there are") << 3 << 7;
    }
    void distinctPositions()
    {
        QFETCH(int, size);
        QFETCH(int, count);
        // A fixed seed makes the picks the same on each run, so a failure can be repeated.
        QRandomGenerator rng(7);
        const QList<int> picked = PickDistinctPositions(size, count, rng);
        // Asking for more than there is gives what there is: 7 out of 3 yields 3 positions.
        QCOMPARE(picked.size(), qMin(size, count));
        QSet<int> seen;
        for (int p : picked) {
            QVERIFY(p >= 0 && p < size);
            QVERIFY2(!seen.contains(p), "a position repeats");
            seen.insert(p);
        }
    }

    void allTestsInOrderNoOrder()
    {
        TempDatabase db(stationName());
        int b1 = 0, b2 = 0;
        QList<int> bank1 = addBank(db, QStringLiteral("A"), 3, &b1);
        // Only this bank is reversed. A draw that sorted by ID would still get bank B right but
        // would fail on this one.
        bank1 = reverseOrder(db, b1, bank1);
        const QList<int> bank2 = addBank(db, QStringLiteral("B"), 2, &b2);
        const int group = db.builder().addTestGroup(QStringLiteral("G"), {{QStringLiteral("show_all_tests"), 1}});
        db.builder().linkBank(group, b1);
        db.builder().linkBank(group, b2);

        TestingSession s;
        // The options are set by hand on the session's group, while the linked banks are found in
        // the database through this id.
        s.group.id = group;
        s.group.showAllTests = true;
        QVERIFY(s.DrawTests(Station::Connection()));
        QCOMPARE(s.bankIds, (QList<int>{b1, b2}));
        QCOMPARE(s.bankQuotas, (QList<int>{3, 2}));
        // Banks follow one another in link order, and inside each the tests go by order_no, so the
        // first three are bank A's IDs from highest to lowest.
        QCOMPARE(s.testsLeft, bank1 + bank2);
        // Right after a draw both lists are equal. The point total is taken from drawnTests, as
        // CreateAttempt shows further down.
        QCOMPARE(s.drawnTests, s.testsLeft);
        QCOMPARE(s.testsTotal(), 5);
    }

    void allTestsShuffledKeepBanksApart()
    {
        TempDatabase db(stationName());
        int b1 = 0, b2 = 0;
        const QList<int> bank1 = addBank(db, QStringLiteral("A"), 6, &b1);
        const QList<int> bank2 = addBank(db, QStringLiteral("B"), 6, &b2);
        const int group = db.builder().addTestGroup(QStringLiteral("G"));
        db.builder().linkBank(group, b1);
        db.builder().linkBank(group, b2);

        // One seed could by chance leave both banks as they were (1 in 720 x 720 for two banks of
        // 6), so a change is asked of the five seeds together, not of each.
        bool someOrderChanged = false;
        for (quint32 seed = 1; seed <= 5; ++seed) {
            TestingSession s;
            s.group.id = group;
            s.group.showAllTests = true;
            s.group.shuffleQuestions = true;
            s.setFixedSeed(seed);
            QVERIFY(s.DrawTests(Station::Connection()));
            // The draw carries the group's option over to the session's own flag.
            QVERIFY(s.shuffleQuestions);
            QCOMPARE(s.testsLeft.size(), 12);
            const QList<int> head = s.testsLeft.mid(0, 6), tail = s.testsLeft.mid(6);
            // Sets are compared because the order inside a bank is free. Together with the size of
            // 12 this also rules out repeats: six places have to cover six different IDs.
            QCOMPARE(QSet<int>(head.begin(), head.end()), QSet<int>(bank1.begin(), bank1.end()));
            QCOMPARE(QSet<int>(tail.begin(), tail.end()), QSet<int>(bank2.begin(), bank2.end()));
            someOrderChanged = someOrderChanged || head != bank1 || tail != bank2;
        }
        QVERIFY2(someOrderChanged, "shuffling never changed the order");
    }

    void quotaDraw_data()
    {
        QTest::addColumn<QList<int>>("sizes");
        QTest::addColumn<int>("maxTests");
        QTest::addColumn<bool>("shuffle");
        QTest::addColumn<QList<int>>("quotas");
        QTest::newRow("4,3,3 in order") << QList<int>{10, 10, 10} << 10 << false << QList<int>{4, 3, 3};
        QTest::newRow("4,3,3 shuffled") << QList<int>{10, 10, 10} << 10 << true << QList<int>{4, 3, 3};
        QTest::newRow("1,1,0") << QList<int>{4, 4, 4} << 2 << false << QList<int>{1, 1, 0};
        QTest::newRow("7 over 10 and 20") << QList<int>{10, 20} << 7 << false << QList<int>{4, 3};
        QTest::newRow("7 over 2 and 20") << QList<int>{2, 20} << 7 << false << QList<int>{2, 5};
        QTest::newRow("many picks in order") << QList<int>{40, 40} << 70 << false << QList<int>{35, 35};
        QTest::newRow("many picks shuffled") << QList<int>{40, 40} << 70 << true << QList<int>{35, 35};
    }
    void quotaDraw()
    {
        QFETCH(QList<int>, sizes);
        QFETCH(int, maxTests);
        QFETCH(bool, shuffle);
        QFETCH(QList<int>, quotas);
        TempDatabase db(stationName());
        // One transaction around the inserts spares a commit for each of them, up to 80 tests in
        // the largest rows. It is committed before the first draw.
        db.db().transaction();
        QList<QList<int>> banks;
        QList<int> bankIds;
        for (int i = 0; i < sizes.size(); ++i) {
            int id = 0;
            // order_no reversed, so "in order" means order_no order, not ID order
            const QList<int> ids = addBank(db, QStringLiteral("Bank %1").arg(i), sizes[i], &id);
            // Each entry lists a bank's IDs in order_no order, which is what the subsequence check
            // below compares against.
            banks << reverseOrder(db, id, ids);
            bankIds << id;
        }
        const int group = db.builder().addTestGroup(QStringLiteral("G"), {{QStringLiteral("show_all_tests"), 0},
                                                                          {QStringLiteral("max_tests"), maxTests}});
        for (int id : bankIds)
            db.builder().linkBank(group, id);
        db.db().commit();

        for (quint32 seed = 1; seed <= 3; ++seed) {
            TestingSession s;
            s.group.id = group;
            s.group.maxTests = maxTests;
            s.group.shuffleQuestions = shuffle;
            s.setFixedSeed(seed);
            QVERIFY(s.DrawTests(Station::Connection()));
            QCOMPARE(s.bankQuotas, quotas);
            // The announced total, the sum of the quotas, has to agree with the number of tests
            // really drawn.
            QCOMPARE(s.testsTotal(), int(s.testsLeft.size()));
            QSet<int> seen;
            // Start of the current bank's stretch in testsLeft. With quotas 4, 3, 3 the stretches
            // begin at 0, 4 and 7; a quota of 0 gives an empty stretch and leaves the start where
            // it is.
            qsizetype at = 0;
            for (qsizetype j = 0; j < banks.size(); ++j) {
                const QList<int> part = s.testsLeft.mid(at, quotas[j]);
                at += quotas[j];
                for (int id : part) {
                    QVERIFY2(banks[j].contains(id), "a test came from the wrong bank");
                    // `seen` is shared by all banks of one draw, so a repeat is caught across
                    // banks as well as within one.
                    QVERIFY2(!seen.contains(id), "a test repeats");
                    seen.insert(id);
                }
                // The picks need not be neighbours in the bank, only in rising order_no. Shuffled
                // rows skip this, since any order is allowed there.
                if (!shuffle)
                    QVERIFY2(isSubsequence(part, banks[j]), "tests of a bank not in order_no order");
            }
        }
    }

    void bankLinkedTwiceDrawsEachTestOnce()
    {
        TempDatabase db(stationName());
        int b1 = 0;
        const QList<int> bank1 = addBank(db, QStringLiteral("A"), 3, &b1);
        const int group = db.builder().addTestGroup(QStringLiteral("G"));
        db.builder().linkBank(group, b1);
        db.builder().linkBank(group, b1);
        TestingSession s;
        s.group.id = group;
        s.group.showAllTests = true;
        s.group.shuffleQuestions = true;
        QVERIFY(s.DrawTests(Station::Connection()));
        // The second link keeps its own entry but gets quota 0, because its tests were already
        // taken through the first.
        QCOMPARE(s.bankQuotas, (QList<int>{3, 0}));
        QCOMPARE(QSet<int>(s.testsLeft.begin(), s.testsLeft.end()), QSet<int>(bank1.begin(), bank1.end()));
        // The set comparison above would hide a repeated ID; the size check does not.
        QCOMPARE(s.testsLeft.size(), 3);
    }

    void redrawResetsEverything()
    {
        TempDatabase db(stationName());
        int b1 = 0;
        addBank(db, QStringLiteral("A"), 3, &b1);
        const int group = db.builder().addTestGroup(QStringLiteral("G"));
        db.builder().linkBank(group, b1);
        TestingSession s;
        s.group.id = group;
        s.group.showAllTests = true;
        // Leftovers as from an earlier attempt, which the draw has to clear and not add to.
        s.correctCount = 2;
        s.earnedPoints = 5;
        s.shownCount = 4;
        s.testsLeft = {999};
        QVERIFY(s.DrawTests(Station::Connection()));
        // Drawing twice in a row shows up appending: it would leave 6 tests and 2 bank entries in
        // place of 3 and 1.
        QVERIFY(s.DrawTests(Station::Connection()));
        QCOMPARE(s.testsLeft.size(), 3);
        QCOMPARE(s.bankIds.size(), 1);
        QCOMPARE(s.correctCount, 0);
        QCOMPARE(s.earnedPoints, 0);
        QCOMPARE(s.shownCount, 0);
    }

    void groupWithoutBanksDrawsNothing()
    {
        TempDatabase db(stationName());
        const int group = db.builder().addTestGroup(QStringLiteral("G"));
        TestingSession s;
        s.group.id = group;
        // Having nothing to draw is not an error: the call succeeds with an empty list, and the
        // caller has to look at the count.
        QVERIFY(s.DrawTests(Station::Connection()));
        QVERIFY(s.testsLeft.isEmpty());
        QCOMPARE(s.testsTotal(), 0);
        // No tests gives no total at all, which is distinct from a total of 0.
        QVERIFY(!TotalPoints(s.drawnTests, Station::Connection()).has_value());
    }

    void totalPoints()
    {
        TempDatabase db(stationName());
        const int bank = db.addBank(QStringLiteral("A"));
        const int t1 = db.addChoiceTest(bank, 1, QStringLiteral("q1"), {QStringLiteral("*a"), QStringLiteral("b")}, 3);
        const int t2 = db.addEssayTest(bank, QStringLiteral("q2"), 5);
        const int t3 = db.addChoiceTest(bank, 1, QStringLiteral("q3"), {QStringLiteral("*a"), QStringLiteral("b")}, 300);
        const int t4 = db.addChoiceTest(bank, 1, QStringLiteral("q4"), {QStringLiteral("*a"), QStringLiteral("b")});
        // A test without a point value has to count as 0 and must not turn the whole sum into
        // NULL.
        db.builder().exec(QStringLiteral("UPDATE tests SET test_point=NULL WHERE ID=?"), {t4});
        QCOMPARE(TotalPoints({t1, t2}, Station::Connection()), std::optional<int>(8));
        // 3 + 5 + 300 + 0. The 300 enters the total uncut, unlike the points of a recorded answer,
        // which stop at 255.
        QCOMPARE(TotalPoints({t1, t2, t3, t4}, Station::Connection()), std::optional<int>(308));
        // Even when the only test has NULL points there is a total, 0, because the list was not
        // empty.
        QCOMPARE(TotalPoints({t4}, Station::Connection()), std::optional<int>(0));
        QVERIFY(!TotalPoints({}, Station::Connection()).has_value());

        // A very large attempt (longer than one statement's slice) is summed whole.
        const int big = db.addBank(QStringLiteral("Big"));
        // The recursive query counts x from 1 to 1200 and inserts one 2-point test for each, far
        // quicker than 1200 separate calls.
        db.builder().exec(QStringLiteral("INSERT INTO tests (order_no, No_ID, test_type, test_point) WITH RECURSIVE c(x) AS "
                                         "(SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 1200) SELECT x, ?, 1, 2 FROM c"),
                          {big});
        QList<int> many;
        QSqlQuery q(Station::Connection());
        QVERIFY(q.exec(QStringLiteral("SELECT ID FROM tests WHERE No_ID=%1").arg(big)));
        while (q.next())
            many << q.value(0).toInt();
        QCOMPARE(many.size(), 1200);
        QCOMPARE(TotalPoints(many, Station::Connection()), std::optional<int>(2400));
    }

    void attemptRowOfTypedStudent()
    {
        TempDatabase db(stationName());
        const int bank = db.addBank(QStringLiteral("A"));
        const int t1 = db.addChoiceTest(bank, 1, QStringLiteral("q1"), {QStringLiteral("*a"), QStringLiteral("b")}, 3);
        const int t2 = db.addEssayTest(bank, QStringLiteral("q2"), 5);
        TestingSession s;
        s.group.id = 42;
        s.group.name = QStringLiteral("Final exam");
        // Spaces, the apostrophe and the SQL text have to come back from the row character for
        // character; nothing is trimmed or altered.
        s.student = {-1, QStringLiteral(" 007 "), QStringLiteral("O'Brien "), QStringLiteral(" Ann"), QStringLiteral("'; drop table x; --")};
        // The quotas announce 5 tests while only two are drawn, so the checks can tell the sources
        // apart: result_tests_count comes from the quotas (5), result_max_points from the drawn
        // tests (3 + 5 = 8).
        s.bankQuotas = {2, 3}; // announced 5
        s.drawnTests = {t1, t2};
        // The moment is passed in, not read from the clock, so date and time can be compared
        // exactly, down to the 589 ms.
        const QDateTime moment(QDate(2026, 3, 14), QTime(9, 26, 53, 589));
        QVERIFY(s.CreateAttempt(Station::Connection(), nullptr, moment));
        QVERIFY(s.attemptId > 0);
        QCOMPARE(s.maxPoints, 8);

        QSqlQuery q(Station::Connection());
        QVERIFY(q.exec(QStringLiteral("SELECT * FROM results_students WHERE ID=%1").arg(s.attemptId)) && q.next());
        QCOMPARE(q.value("test_group_ID").toInt(), 42);
        QCOMPARE(q.value("SID").toInt(), -1);
        QCOMPARE(q.value("result_student_ID").toString(), QStringLiteral(" 007 "));
        QCOMPARE(q.value("result_last_name").toString(), QStringLiteral("O'Brien "));
        QCOMPARE(q.value("result_first_name").toString(), QStringLiteral(" Ann"));
        QCOMPARE(q.value("result_group").toString(), QStringLiteral("'; drop table x; --"));
        QCOMPARE(q.value("result_test_group_name").toString(), QStringLiteral("Final exam"));
        QCOMPARE(SqlDates::ReadDate(q.value("result_date")), moment.date());
        QCOMPARE(SqlDates::ReadTime(q.value("result_start_time")), moment.time());
        QCOMPARE(q.value("result_max_points").toInt(), 8);
        QCOMPARE(q.value("result_tests_count").toInt(), 5);
        QCOMPARE(q.value("result_test_finished").toInt(), 0);
        // Until the attempt is finished, finish time and earned points stay NULL, not 0.
        QVERIFY(q.value("result_finish_time").isNull());
        QVERIFY(q.value("result_earned_points").isNull());

        s.earnedPoints = 3;
        s.correctCount = 1;
        // With true as the second argument the time and score are written but result_test_finished
        // stays 0; the later call with false sets it to 1 on the same row.
        QVERIFY(s.FinishAttemptRow(Station::Connection(), true, nullptr, QTime(9, 40, 1, 5)));
        QVERIFY(q.exec(QStringLiteral("SELECT * FROM results_students WHERE ID=%1").arg(s.attemptId)) && q.next());
        QCOMPARE(SqlDates::ReadTime(q.value("result_finish_time")), QTime(9, 40, 1, 5));
        QCOMPARE(q.value("result_earned_points").toInt(), 3);
        QCOMPARE(q.value("result_correct_tests").toInt(), 1);
        QCOMPARE(q.value("result_test_finished").toInt(), 0);
        QVERIFY(s.FinishAttemptRow(Station::Connection(), false));
        QCOMPARE(db.scalar(QStringLiteral("SELECT result_test_finished FROM results_students WHERE ID=?"), {s.attemptId}).toInt(), 1);
    }

    void longStudentGroupNameStartsTheAttempt()
    {
        // Student group names hold 255 characters, the attempt's copy 50: the copy is cut.
        TempDatabase db(stationName());
        const int bank = db.addBank(QStringLiteral("A"));
        const int t1 = db.addChoiceTest(bank, 1, QStringLiteral("q1"), {QStringLiteral("*a"), QStringLiteral("b")});
        // 254 letters g and a closing Z make exactly 255 characters, the longest name the column
        // holds.
        const int longGroup = db.builder().addStudentGroup(QString(254, QLatin1Char('g')) + QStringLiteral("Z"));
        TestingSession s;
        s.group.id = 1;
        // The name is read back from the database, so the attempt starts from what is really
        // stored there; the size check then proves that it was not cut on the way in.
        s.student = {1, QStringLiteral("7"), QStringLiteral("Lee"), QStringLiteral("Ann"),
                     db.scalar(QStringLiteral("SELECT group_name FROM student_groups WHERE ID=?"), {longGroup}).toString()};
        QCOMPARE(s.student.group.size(), 255);
        s.bankQuotas = {1};
        s.drawnTests = {t1};
        QString error;
        QVERIFY2(s.CreateAttempt(Station::Connection(), &error), qPrintable(error));
        QCOMPARE(db.scalar(QStringLiteral("SELECT result_group FROM results_students WHERE ID=?"), {s.attemptId}).toString(),
                 QString(50, QLatin1Char('g')));
    }

    void finishingAnAttemptSomeoneDeletedIsReported()
    {
        TempDatabase db(stationName());
        const int bank = db.addBank(QStringLiteral("A"));
        TestingSession s;
        s.bankQuotas = {1};
        s.drawnTests = {db.addChoiceTest(bank, 1, QStringLiteral("q1"), {QStringLiteral("*a"), QStringLiteral("b")})};
        QVERIFY(s.CreateAttempt(Station::Connection()));
        // The row disappears between start and finish. An UPDATE that matches no row is no SQL
        // error in itself, so the session has to notice it and report failure with a message.
        db.builder().exec(QStringLiteral("DELETE FROM results_students WHERE ID=?"), {s.attemptId});
        QString error;
        QVERIFY(!s.FinishAttemptRow(Station::Connection(), false, &error));
        QVERIFY(!error.isEmpty());
    }

    void answerRowsKeepWithinTheirColumns()
    {
        TempDatabase db(stationName());
        TestingSession s;
        // The ID is set by hand with no attempt row behind it; recording an answer does not need
        // one here.
        s.attemptId = 7;
        QString error;
        // 300 points are stored as 255, and 75 seconds go into result_time as a time of day,
        // 00:01:15.
        QVERIFY2(s.RecordTestAnswer(Station::Connection(), true, 300, 75, QStringLiteral("{\\rtf1 q}"), QStringLiteral("Bank"), &error),
                 qPrintable(error));
        // The lower bound: -4 points become 0. A null question and an empty bank name are accepted
        // as well.
        QVERIFY(s.RecordTestAnswer(Station::Connection(), false, -4, 0, QVariant(), QString(), &error));
        QSqlQuery q(Station::Connection());
        // Sorting by ID returns the rows in the order they were written, so the capped one comes
        // first.
        QVERIFY(q.exec(QStringLiteral("SELECT result_correct, result_point, result_time, result_test_name, result_test_bank FROM results_tests ORDER BY ID")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 1);
        QCOMPARE(q.value(1).toInt(), 255);
        QCOMPARE(SqlDates::ReadSecondsOfDay(q.value(2)), 75);
        QCOMPARE(q.value(3).toString(), QStringLiteral("{\\rtf1 q}"));
        QCOMPARE(q.value(4).toString(), QStringLiteral("Bank"));
        QVERIFY(q.next());
        QCOMPARE(q.value(1).toInt(), 0);
    }
};

// The moc include after this line is needed because the Q_OBJECT class is declared in a .cpp file;
// without it the class's meta-object code would be missing at link time.
QUORINTH_TEST_MAIN(TestAttemptDraw)
#include "test_attempt_draw.moc"
