/*
 * Draws an attempt's tests from the banks linked to a test group, then writes the attempt and its
 * answers to the database. DrawTests settles the quotas and fills drawnTests; CreateAttempt sums
 * and counts that draw into a results_students row and keeps the new row's ID in attemptId. The
 * finish and answer writes use that ID as their key, so they come after CreateAttempt, which
 * itself comes after DrawTests. Inserts and updates go through ExecWrite, which waits and tries
 * again while the database is busy. Failures come back as false or no value, with the engine's
 * message in `error`.
 */
#include "TestingSession.h"

#include "core/SqlDates.h"

#include <QScopeGuard>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QVariant>

#include <algorithm>
#include <limits>
#include <numeric>

namespace {
QString idText(int id)
{
    return QString::number(id);
}

// Returns false whatever happens, so a caller can report and leave in one statement; `error` may
// be null.
bool fail(QString *error, const QSqlQuery &q)
{
    if (error)
        *error = q.lastError().text();
    return false;
}

bool isBusy(const QSqlError &e)
{
    // SQLite's SQLITE_BUSY (5) and SQLITE_LOCKED (6): another station holds the file.
    const QString code = e.nativeErrorCode();
    return code == QLatin1String("5") || code == QLatin1String("6");
}

// Up to this many picks from one bank are read row by row; more read the whole bank once.
constexpr qsizetype FewPicks = 32;

// A bank's test IDs in order_no order.
bool readBank(QSqlQuery &q, const QString &bankId, QList<int> *ids)
{
    // The ID breaks ties in order_no, so a position means the same test here as in the offset
    // query of DrawTests.
    if (!q.exec(QStringLiteral("select ID from tests where No_ID=") + bankId + QStringLiteral(" order by order_no, ID")))
        return false;
    while (q.next())
        *ids << q.value(0).toInt();
    return true;
}

// Sums are kept in 64 bits and cut to the int range only at the end, so a huge total stops at the
// limit instead of wrapping.
int clampToInt(qint64 n)
{
    return int(std::clamp<qint64>(n, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}
} // namespace

// Gives each bank an equal share, then hands what is missing round the banks one test at a time.
// Sizes 10, 2, 5 with maxTests 12: the share is 4, the quotas start as 4, 2, 4 (sum 10), the first
// and third bank take one more each, and the result is 5, 2, 5.
QList<int> ComputeQuotas(const QList<int> &bankSizes, bool showAllTests, int maxTests)
{
    QList<int> quotas;
    qint64 capacity = 0;
    for (int size : bankSizes)
        capacity += qMax(0, size);
    // Showing all tests ignores maxTests: each quota is the whole bank.
    if (showAllTests) {
        for (int size : bankSizes)
            quotas << qMax(0, size);
        return quotas;
    }
    const qsizetype banks = bankSizes.size();
    // Must come before the share is computed, which divides by the number of banks.
    if (banks == 0)
        return quotas;
    // Capped by the capacity, which is what lets the loop below end: while the sum is under the
    // target, some bank still has room.
    const qint64 target = qMin<qint64>(qMax(0, maxTests), capacity);
    const int share = int(qMax(0, maxTests) / banks);
    qint64 sum = 0;
    for (int size : bankSizes) {
        quotas << qMin(qMax(0, size), share);
        sum += quotas.last();
    }
    // Full banks are passed over. Earlier banks get the leftovers first, so the order of the banks
    // matters.
    for (qsizetype k = 0; sum < target; k = (k + 1) % banks) {
        if (quotas[k] < bankSizes[k]) {
            ++quotas[k];
            ++sum;
        }
    }
    return quotas;
}

// A shuffle stopped after `count` steps: step i swaps a random one of the positions i..size-1 into
// slot i, so the first `count` slots are distinct and in random order. Size 5 and count 2 draw
// from slots 0..4, then 1..4. A count above the size is cut to the size, which also keeps the
// bound passed to the generator at 1 or more.
QList<int> PickDistinctPositions(int size, int count, QRandomGenerator &rng)
{
    size = qMax(0, size);
    count = qBound(0, count, size);
    QList<int> positions(size);
    std::iota(positions.begin(), positions.end(), 0);
    for (int i = 0; i < count; ++i)
        positions.swapItemsAt(i, i + qsizetype(rng.bounded(quint32(size - i))));
    positions.resize(count);
    return positions;
}

// An empty list gives no value and leaves `error` as it was, so CreateAttempt writes no row for an
// attempt without tests. IDs whose test is gone add nothing to the sum.
std::optional<int> TotalPoints(const QList<int> &testIds, const QSqlDatabase &db, QString *error)
{
    if (testIds.isEmpty())
        return std::nullopt;
    // In slices, so that a very large attempt stays within the engine's statement length.
    constexpr qsizetype Slice = 500;
    qint64 total = 0;
    for (qsizetype from = 0; from < testIds.size(); from += Slice) {
        QStringList ids;
        for (qsizetype i = from; i < qMin(from + Slice, testIds.size()); ++i)
            ids << idText(testIds[i]);
        QSqlQuery q(db);
        q.setForwardOnly(true);
        if (!q.exec(QStringLiteral("select sum(test_point) from tests where ID IN (") + ids.join(QLatin1Char(',')) +
                    QLatin1Char(')')) ||
            !q.next()) {
            fail(error, q);
            return std::nullopt;
        }
        total += q.value(0).toLongLong(); // NULL reads as 0
    }
    return clampToInt(total);
}

// Makes up to four tries, 200 ms apart, and only while the error says the file is busy; other
// errors return at once. The sleep blocks the calling thread. `insertedId` is set only on success.
bool ExecWrite(const QSqlDatabase &db, const QString &sql, const QVariantList &values, QString *error, QVariant *insertedId)
{
    constexpr int ExtraTries = 3;
    for (int attempt = 0;; ++attempt) {
        // A new query for each try, so no values bound for the failed one are carried over.
        QSqlQuery q(db);
        bool ok = q.prepare(sql);
        if (ok) {
            for (const QVariant &v : values)
                q.addBindValue(v);
            ok = q.exec();
        }
        if (ok) {
            if (insertedId)
                *insertedId = q.lastInsertId();
            return true;
        }
        if (!isBusy(q.lastError()) || attempt == ExtraTries)
            return fail(error, q);
        QThread::msleep(200);
    }
}

// DrawTests has already lowered each quota to what its bank gave, so this is the number of tests
// drawn, not the number asked for.
int TestingSession::testsTotal() const
{
    qint64 sum = 0;
    for (int q : bankQuotas)
        sum += q;
    return clampToInt(sum);
}

// Clears the last draw, reads the linked banks, counts them, computes the quotas and then draws
// bank by bank. A failure part way returns false with the lists partly filled, so the draw is
// usable only after true.
bool TestingSession::DrawTests(const QSqlDatabase &db, QString *error)
{
    correctCount = 0;
    earnedPoints = 0;
    shownCount = 0;
    bankIds.clear();
    bankQuotas.clear();
    testsLeft.clear();
    drawnTests.clear();
    // With a fixed seed, unchanged banks and options give the same draw again.
    rng.seed(m_fixedSeed ? *m_fixedSeed : QRandomGenerator::system()->generate());

    QSqlQuery q(db);
    q.setForwardOnly(true);
    QSqlQuery pick(db);
    pick.setForwardOnly(true);
    if (!q.exec(QStringLiteral("select * from test_group_tests where No_ID=") + idText(group.id) +
                QStringLiteral(" order by ID")))
        return fail(error, q);
    // The order of the link rows decides which banks get the leftover tests in ComputeQuotas and
    // in which order banks follow each other in the draw.
    while (q.next())
        bankIds << q.value(QStringLiteral("test_group_test_ID")).toInt();

    // A bank linked twice offers its tests once: its later links count as empty, so no test
    // repeats and the sizes count only what can be drawn.
    QList<int> sizes;
    QSet<int> seenBanks;
    for (int bankId : bankIds) {
        int size = 0;
        if (!seenBanks.contains(bankId)) {
            seenBanks.insert(bankId);
            // Reuses `q`, which is possible only because the link rows have been read to the end
            // above.
            if (!q.exec(QStringLiteral("select count(*) from tests where No_ID=") + idText(bankId)) || !q.next())
                return fail(error, q);
            size = q.value(0).toInt();
        }
        sizes << size;
    }

    bankQuotas = ComputeQuotas(sizes, group.showAllTests, group.maxTests);
    shuffleQuestions = group.shuffleQuestions;
    shuffleAnswers = group.shuffleAnswers;

    for (qsizetype j = 0; j < bankIds.size(); ++j) {
        // A bank edited between counting and drawing: its quota becomes what it gave, so the
        // announced count always equals the tests drawn.
        const qsizetype before = testsLeft.size();
        // Runs at the end of each pass, also on `continue` and on a failed return. A quota of 5
        // from a bank that gave 3 becomes 3. The code below must therefore read the quota before
        // the pass ends.
        const auto settle = qScopeGuard([&] { bankQuotas[j] = int(testsLeft.size() - before); });
        if (bankQuotas[j] <= 0)
            continue;
        const QString bank = idText(bankIds[j]);
        if (group.showAllTests) {
            // Every test of the bank, in order_no order or shuffled.
            QList<int> ids;
            if (!readBank(q, bank, &ids))
                return fail(error, q);
            // The bank may have grown since it was counted; the quota still holds. The smaller of
            // the two is taken, so the list is never padded with zeros.
            ids.resize(qMin(ids.size(), qsizetype(bankQuotas[j])));
            // Picking as many positions as there are IDs gives a full random permutation.
            if (shuffleQuestions)
                for (const int p : PickDistinctPositions(int(ids.size()), int(ids.size()), rng))
                    testsLeft << ids[p];
            else
                testsLeft << ids;
            continue;
        }
        // Random positions in the bank's order_no order (random whatever the shuffle option
        // says); without shuffling they keep order_no order. A few picks read only their own
        // rows; many picks read the bank once. A bank that shrank since it was counted gives fewer.
        QList<int> positions = PickDistinctPositions(sizes[j], bankQuotas[j], rng);
        // The picks come in random order: 7, 2, 5 becomes 2, 5, 7, so the tests follow the bank's
        // own order.
        if (!shuffleQuestions)
            std::sort(positions.begin(), positions.end());
        if (positions.size() > FewPicks) {
            QList<int> ids;
            if (!readBank(q, bank, &ids))
                return fail(error, q);
            for (int p : positions)
                if (p < ids.size())
                    testsLeft << ids[p];
            continue;
        }
        // Prepared once per bank and run once per pick with a new offset. Its ordering must stay
        // the same as in readBank, or few and many picks would number the tests differently.
        if (!pick.prepare(QStringLiteral("select ID from tests where No_ID=") + bank +
                          QStringLiteral(" order by order_no, ID limit 1 offset ?")))
            return fail(error, pick);
        for (int p : positions) {
            pick.bindValue(0, p);
            if (!pick.exec())
                return fail(error, pick);
            // An offset past the end of a shrunken bank gives no row, and the pick is dropped.
            if (pick.next())
                testsLeft << pick.value(0).toInt();
        }
    }
    drawnTests = testsLeft;
    return true;
}

// Resets clocks, counters and the time-out mark but leaves the drawn tests and quotas alone, so it
// does not undo a DrawTests done before it.
void TestingSession::ResetForStart()
{
    attemptSeconds = 0;
    testSeconds = 0;
    currentIndex = 0;
    timedOut = false;
    correctCount = 0;
    earnedPoints = 0;
    shownCount = 0;
}

// The points are summed before the insert, so a failure there leaves no row behind. attemptId and
// maxPoints change only once the row is written. The row starts with result_test_finished 0.
bool TestingSession::CreateAttempt(const QSqlDatabase &db, QString *error, const QDateTime &moment)
{
    // Date and start time come from this one reading, so they cannot fall on different sides of
    // midnight.
    const QDateTime now = moment.isValid() ? moment : QDateTime::currentDateTime();
    const std::optional<int> total = TotalPoints(drawnTests, db, error);
    if (!total)
        return false;
    QVariant id;
    if (!ExecWrite(db,
                   QStringLiteral("insert into results_students (test_group_ID, SID, result_date, result_start_time,"
                                  " result_student_ID, result_last_name, result_first_name, result_group,"
                                  " result_test_group_name, result_max_points, result_tests_count, result_test_finished)"
                                  " values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0)"),
                   {group.id, student.sid, SqlDates::DateValue(now.date()), SqlDates::TimeValue(now.time()),
                    student.studentId, student.lastName, student.firstName, student.group, group.name, *total,
                    testsTotal()},
                   error, &id))
        return false;
    attemptId = id.toInt();
    maxPoints = *total;
    return true;
}

// Writes the counters as they stand now. A stopped attempt gets its time and points too, but its
// finished mark keeps the 0 from CreateAttempt. An invalid `finishTime` means the current time.
bool TestingSession::FinishAttemptRow(const QSqlDatabase &db, bool stopped, QString *error, const QTime &finishTime) const
{
    return ExecWrite(db,
                     QStringLiteral("update results_students set result_finish_time=?, result_earned_points=?,"
                                    " result_correct_tests=?") +
                         (stopped ? QString() : QStringLiteral(", result_test_finished=1")) +
                         QStringLiteral(" where ID=") + idText(attemptId),
                     {SqlDates::TimeValue(finishTime.isValid() ? finishTime : QTime::currentTime()), earnedPoints,
                      correctCount},
                     error);
}

// Stores one answer under attemptId and leaves the session's own counters untouched. The point is
// held to 0..255: 300 is stored as 255, -1 as 0.
bool TestingSession::RecordTestAnswer(const QSqlDatabase &db, bool correct, int testPoint, int seconds,
                                      const QVariant &testName, const QString &bankName, QString *error) const
{
    return ExecWrite(db,
                     QStringLiteral("insert into results_tests (No_ID, result_correct, result_point, result_time,"
                                    " result_test_name, result_test_bank) values (?, ?, ?, ?, ?, ?)"),
                     {attemptId, correct ? 1 : 0, qBound(0, testPoint, 255), SqlDates::SecondsAsTimeValue(seconds),
                      testName, bankName},
                     error);
}

// The answer is stored as not yet checked and with score 0; `testPoint` goes into
// result_essay_points beside it.
bool TestingSession::RecordEssayAnswer(const QSqlDatabase &db, const QVariant &question, const QString &answerRtf,
                                       int testPoint, QString *error) const
{
    return ExecWrite(db,
                     QStringLiteral("insert into results_essay (No_ID, result_essay_question, result_essay_answer,"
                                    " result_essay_checkedup, result_essay_score, result_essay_points)"
                                    " values (?, ?, ?, 0, 0, ?)"),
                     {attemptId, question, answerRtf, testPoint}, error);
}
