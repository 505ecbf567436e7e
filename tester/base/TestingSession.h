#pragma once
// The station's one running attempt: the tests drawn for it, its counters and clocks, and
// the database rows that open and close it. Plain data and SQL, no windows.

#include "AnswerJudging.h"
#include "AttemptTiming.h"
#include "StationQueries.h"
#include "StationTypes.h"

#include <QList>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <optional>

// How many tests to draw from each bank of the given sizes. With showAllTests every test;
// otherwise maxTests shared evenly (integer share, a bank never above its size), then raised
// one at a time round the banks until maxTests is reached. The raise passes over banks that
// already hold all their tests, so the quotas never promise more than the banks hold and
// their sum is what the student is told, what is stored and what is drawn.
QList<int> ComputeQuotas(const QList<int> &bankSizes, bool showAllTests, int maxTests);

// `count` distinct positions out of 0..size-1 in random order (partial Fisher-Yates:
// linear in size, no "already picked?" scans).
QList<int> PickDistinctPositions(int size, int count, QRandomGenerator &rng);

// Sum of test_point over the tests (NULL points count 0). std::nullopt when there is no
// test to sum, or when the database fails (then `error` says why).
std::optional<int> TotalPoints(const QList<int> &testIds, const QSqlDatabase &db, QString *error = nullptr);

// result_point is a 0..255 column: the points an answer row of a test worth `testPoint` keeps, so
// a test worth more still leaves its row.
inline int ResultPoint(int testPoint)
{
    return qBound(0, testPoint, 255);
}

class TestingSession
{
public:
    // The attempt's source: the chosen test group as loaded, the student, earlier attempts.
    TestGroupRow group;
    StudentIdentity student;
    int retakeCount = 0;

    QList<int> bankIds;
    QList<int> bankQuotas;
    QList<int> testsLeft;
    QList<int> drawnTests;
    int currentIndex = 0;
    int shownCount = 0;
    int correctCount = 0;
    int earnedPoints = 0;

    // The test on screen.
    int currentPoints = 0;
    int currentType = 0;
    int answerCount = 0;
    QList<AnswerEntry> answerOrder;
    QString rightAnswersText;

    // Clocks.
    TimeMode timeMode = TimeMode::None;
    int secondsLeft = 0;
    int attemptSeconds = 0;
    int testSeconds = 0;
    bool timedOut = false;

    bool shuffleQuestions = false;
    bool shuffleAnswers = false;
    int attemptId = 0;
    int maxPoints = 0; // TotalPoints of drawnTests when the attempt row was written
    bool running = false;

    int testsTotal() const;

    // Random draws come from here: reseeded from the system at each draw, or from a fixed
    // seed when one is set (tests).
    QRandomGenerator rng;
    void setFixedSeed(std::optional<quint32> seed) { m_fixedSeed = seed; }

    // Fills bankIds, bankQuotas, testsLeft, drawnTests and the shuffle flags from `group`,
    // and resets the counters. False on a database error (`error` says why).
    bool DrawTests(const QSqlDatabase &db, QString *error = nullptr);

    // Resets the clocks and the position for a new start.
    void ResetForStart();

    // The attempt's row as CreateAttempt writes it (moment = now unless given).
    bool PrepareAttemptRow(const QSqlDatabase &db, StationQueries::AttemptStart *start, QString *error,
                           const QDateTime &moment = {}) const;
    // Appends the attempt's row to results_students (moment = now unless given) and sets
    // attemptId. Texts typed by the student are bound as they are.
    bool CreateAttempt(const QSqlDatabase &db, QString *error = nullptr, const QDateTime &moment = {});

    // Writes the attempt's end values; result_test_finished = 1 unless stopped.
    bool FinishAttemptRow(const QSqlDatabase &db, bool stopped, QString *error = nullptr,
                          const QTime &finishTime = {}) const;

    // Appends the answer row of a choice or ordered test (or of a test of unknown type).
    // result_point keeps the test's points within the column's 0..255, so a test worth
    // more still leaves its row.
    bool RecordTestAnswer(const QSqlDatabase &db, bool correct, int testPoint, int seconds,
                          const QVariant &testName, const QString &bankName, QString *error = nullptr) const;

    // Appends the answer row of an essay (answer as RTF; not yet scored).
    bool RecordEssayAnswer(const QSqlDatabase &db, const QVariant &question, const QString &answerRtf,
                           int testPoint, QString *error = nullptr) const;
    // The same two as statements of a larger write unit (a tracked attempt's answer).
    bool RecordTestAnswer(Sql::WriteUnit &unit, bool correct, int testPoint, int seconds, const QVariant &testName,
                          const QString &bankName) const;
    bool RecordEssayAnswer(Sql::WriteUnit &unit, const QVariant &question, const QString &answerRtf,
                           int testPoint) const;

private:
    std::optional<quint32> m_fixedSeed;
};
