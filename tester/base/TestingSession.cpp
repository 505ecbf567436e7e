/*
 * Draws an attempt's tests and records its start, answers and end. DrawTests divides the wanted
 * number among the linked banks and picks from each; CreateAttempt then sums the points of the
 * drawn tests and inserts the attempt's row. The answer and finish calls use the ID of that row,
 * so they come after it. The generator is seeded at each draw, so a fixed seed over unchanged data
 * repeats the same draw.
 */
#include "TestingSession.h"

#include "StationClock.h"
#include "StationQueries.h"
#include "core/Schema.h"
#include "core/SqlDates.h"

#include <QScopeGuard>
#include <QSet>
#include <QVariant>

#include <algorithm>
#include <limits>
#include <numeric>

namespace {
bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

// Up to this many picks from one bank are read row by row; more read the whole bank once.
constexpr qsizetype FewPicks = 32;

// Totals are summed in 64 bits and held to the int range here, so a huge one becomes the largest
// int instead of wrapping to a negative number.
int clampToInt(qint64 n)
{
    return int(std::clamp<qint64>(n, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}
} // namespace

// Gives each bank an equal share, capped by its size, then deals out the rest one at a time in
// bank order. Sizes 2, 10 and 10 with maxTests 12 have a share of 4, giving 2, 4 and 4; the two
// still wanted go to the second and third banks, for 2, 5 and 5.
QList<int> ComputeQuotas(const QList<int> &bankSizes, bool showAllTests, int maxTests)
{
    QList<int> quotas;
    qint64 capacity = 0;
    for (int size : bankSizes)
        capacity += qMax(0, size);
    if (showAllTests) {
        for (int size : bankSizes)
            quotas << qMax(0, size);
        return quotas;
    }
    const qsizetype banks = bankSizes.size();
    if (banks == 0)
        return quotas;
    // Capping the target at the capacity is what ends the dealing loop: while the sum is below it,
    // some bank still has room.
    const qint64 target = qMin<qint64>(qMax(0, maxTests), capacity);
    const int share = int(qMax(0, maxTests) / banks);
    qint64 sum = 0;
    for (int size : bankSizes) {
        quotas << qMin(qMax(0, size), share);
        sum += quotas.last();
    }
    for (qsizetype k = 0; sum < target; k = (k + 1) % banks) {
        if (quotas[k] < bankSizes[k]) {
            ++quotas[k];
            ++sum;
        }
    }
    return quotas;
}

// A partial Fisher-Yates shuffle: step i swaps in a random entry from i to the end, so the first
// count entries are distinct and in random order. With size 5 and count 2, the first step chooses
// among 5 and the second among the remaining 4. A count equal to the size shuffles everything.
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

// An empty list gives no total and leaves *error untouched, so an attempt without tests is refused
// before a row is inserted.
std::optional<int> TotalPoints(const QList<int> &testIds, const QSqlDatabase &db, QString *error)
{
    if (testIds.isEmpty())
        return std::nullopt;
    qint64 total = 0;
    if (!StationQueries::SumPoints(db, testIds, &total, error))
        return std::nullopt;
    return clampToInt(total);
}

int TestingSession::testsTotal() const
{
    qint64 sum = 0;
    for (int q : bankQuotas)
        sum += q;
    return clampToInt(sum);
}

// Clears the previous draw before reading. A failure can leave testsLeft partly filled, but
// drawnTests is set only at the end and stays empty, so CreateAttempt then refuses.
bool TestingSession::DrawTests(const QSqlDatabase &db, QString *error)
{
    correctCount = 0;
    earnedPoints = 0;
    shownCount = 0;
    bankIds.clear();
    bankQuotas.clear();
    testsLeft.clear();
    drawnTests.clear();
    rng.seed(m_fixedSeed ? *m_fixedSeed : QRandomGenerator::system()->generate());

    QString why;
    if (!StationQueries::LinkedBanks(db, group.id, &bankIds, &why))
        return fail(error, why);

    // A bank linked twice offers its tests once: its later links count as empty, so no test
    // repeats and the sizes count only what can be drawn.
    QList<int> sizes;
    QSet<int> seenBanks;
    for (int bankId : bankIds) {
        int size = 0;
        if (!seenBanks.contains(bankId)) {
            seenBanks.insert(bankId);
            if (!StationQueries::BankSize(db, bankId, &size, &why))
                return fail(error, why);
        }
        // One size for each link, 0 for a repeat, keeps bankIds, sizes and bankQuotas matching
        // index for index.
        sizes << size;
    }

    bankQuotas = ComputeQuotas(sizes, group.showAllTests, group.maxTests);
    shuffleQuestions = group.shuffleQuestions;
    shuffleAnswers = group.shuffleAnswers;

    for (qsizetype j = 0; j < bankIds.size(); ++j) {
        // A bank edited between counting and drawing: its quota becomes what it gave, so the
        // announced count always equals the tests drawn.
        const qsizetype before = testsLeft.size();
        // Runs at the end of each pass, also on continue and return. If a quota of 5 yielded 3
        // tests, it becomes 3.
        const auto settle = qScopeGuard([&] { bankQuotas[j] = int(testsLeft.size() - before); });
        if (bankQuotas[j] <= 0)
            continue;
        const int bank = bankIds[j];
        if (group.showAllTests) {
            // Every test of the bank, in order_no order or shuffled.
            QList<int> ids;
            if (!StationQueries::BankTestIds(db, bank, &ids, &why))
                return fail(error, why);
            // A bank that grew since it was counted is cut back to its quota. The cut comes before
            // the shuffle, so it keeps the first tests in order_no order.
            ids.resize(qMin(ids.size(), qsizetype(bankQuotas[j])));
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
        if (!shuffleQuestions)
            std::sort(positions.begin(), positions.end());
        // 32 picks mean 32 single-row statements; 33 mean one read of the whole bank.
        if (positions.size() > FewPicks) {
            QList<int> ids;
            if (!StationQueries::BankTestIds(db, bank, &ids, &why))
                return fail(error, why);
            // The positions come from the earlier count, so one past the end of the list just read
            // is skipped. BankTestsAt does the same, as an offset past the end returns no row.
            for (int p : positions)
                if (p < ids.size())
                    testsLeft << ids[p];
            continue;
        }
        QList<int> picked;
        if (!StationQueries::BankTestsAt(db, bank, positions, &picked, &why))
            return fail(error, why);
        testsLeft << picked;
    }
    drawnTests = testsLeft;
    return true;
}

// Zeroes the counters and times but leaves the drawn tests and quotas alone, so calling it after
// DrawTests keeps the draw.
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

// Reads the points and fills *start without writing, so the caller can insert it with either
// InsertAttempt overload. An invalid moment means the station clock. Date and time come from the
// same reading and cannot fall on different sides of midnight.
bool TestingSession::PrepareAttemptRow(const QSqlDatabase &db, StationQueries::AttemptStart *start, QString *error,
                                       const QDateTime &moment) const
{
    const QDateTime now = moment.isValid() ? moment : StationClock::Now();
    const std::optional<int> total = TotalPoints(drawnTests, db, error);
    if (!total)
        return false;
    start->testGroupId = group.id;
    start->sid = student.sid;
    start->date = SqlDates::DateValue(now.date());
    start->startTime = SqlDates::TimeValue(now.time());
    start->studentId = student.studentId;
    start->lastName = student.lastName;
    start->firstName = student.firstName;
    // A copy for reading the result later; the attempt is linked to its sources by ID, so a
    // student group name longer than this column is cut rather than refused.
    start->group = student.group.left(Schema::ColumnSize(QStringLiteral("results_students"), QStringLiteral("result_group")));
    start->testGroupName = group.name;
    start->maxPoints = *total;
    // Taken from the quotas, which DrawTests has set to what each bank gave, so it agrees with the
    // tests whose points were summed.
    start->testsCount = testsTotal();
    return true;
}

bool TestingSession::CreateAttempt(const QSqlDatabase &db, QString *error, const QDateTime &moment)
{
    StationQueries::AttemptStart start;
    if (!PrepareAttemptRow(db, &start, error, moment) || !StationQueries::InsertAttempt(db, start, &attemptId, error))
        return false;
    // Set only once the row is stored, so a failed insert leaves the earlier maxPoints.
    maxPoints = start.maxPoints;
    return true;
}

// A stopped attempt also gets its finish time and points, but its finished flag is not set. An
// invalid finishTime means the system's current time.
bool TestingSession::FinishAttemptRow(const QSqlDatabase &db, bool stopped, QString *error, const QTime &finishTime) const
{
    return StationQueries::FinishAttempt(db, attemptId,
                                         SqlDates::TimeValue(finishTime.isValid() ? finishTime : QTime::currentTime()),
                                         earnedPoints, correctCount, !stopped, error);
}

// Stores the point that ResultPoint gives for testPoint, with the seconds converted to a time
// value. The overload for a write unit must convert both in the same way, or the two paths would
// record different results.
bool TestingSession::RecordTestAnswer(const QSqlDatabase &db, bool correct, int testPoint, int seconds,
                                      const QVariant &testName, const QString &bankName, QString *error) const
{
    return StationQueries::InsertTestAnswer(db, attemptId, correct, ResultPoint(testPoint),
                                            SqlDates::SecondsAsTimeValue(seconds), testName, bankName, error);
}

bool TestingSession::RecordTestAnswer(Sql::WriteUnit &unit, bool correct, int testPoint, int seconds,
                                      const QVariant &testName, const QString &bankName) const
{
    return StationQueries::InsertTestAnswer(unit, attemptId, correct, ResultPoint(testPoint),
                                            SqlDates::SecondsAsTimeValue(seconds), testName, bankName);
}

// Passes testPoint on unconverted, unlike RecordTestAnswer: the essay row keeps it beside a
// separate score that starts at 0.
bool TestingSession::RecordEssayAnswer(const QSqlDatabase &db, const QVariant &question, const QString &answerRtf,
                                       int testPoint, QString *error) const
{
    return StationQueries::InsertEssayAnswer(db, attemptId, question, answerRtf, testPoint, error);
}

bool TestingSession::RecordEssayAnswer(Sql::WriteUnit &unit, const QVariant &question, const QString &answerRtf,
                                       int testPoint) const
{
    return StationQueries::InsertEssayAnswer(unit, attemptId, question, answerRtf, testPoint);
}
