#pragma once
// Every statement the station runs, with its column names: the wizard's lists, the test on
// screen, and the attempt's reads and writes. Values are always bound. Windows call these
// and never hold SQL text. Error convention: false, with the engine's text in `error`
// (already logged).

#include "RecordSet.h"

#include <QLatin1String>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <optional>

namespace Sql {
class WriteUnit;
}

namespace StationQueries {

// Columns the station's grids and lists show.
namespace Columns {
inline constexpr QLatin1String Id{"ID"};
inline constexpr QLatin1String TestGroupName{"test_group_name"};
inline constexpr QLatin1String TestGroupDescription{"test_group_description"};
inline constexpr QLatin1String GroupName{"group_name"};
inline constexpr QLatin1String StudentFirstName{"student_first_name"};
inline constexpr QLatin1String StudentLastName{"student_last_name"};
inline constexpr QLatin1String StudentId{"student_ID"};
inline constexpr QLatin1String StudentSingular{"Student_S"};
} // namespace Columns

// --- The wizard -------------------------------------------------------------------------

// The test groups a student may take, in ID order.
bool ActiveTestGroups(const QSqlDatabase &db, RecordSet *set, QString *error);
// The designations row(s).
bool SystemSettings(const QSqlDatabase &db, RecordSet *set, QString *error);
// The student groups linked to a test group, in ID order, each once. One statement however
// many groups are linked.
bool StudentGroupsOfTestGroup(const QSqlDatabase &db, int testGroupId, RecordSet *set, QString *error);
// The students of a student group, in ID order.
bool StudentsOfGroup(const QSqlDatabase &db, int studentGroupId, RecordSet *set, QString *error);
// Earlier attempts of a listed student at a test group, finished or stopped.
bool CountAttempts(const QSqlDatabase &db, int testGroupId, int studentId, int *count, QString *error);
// The word for one student (system_settings.Student_S of the first row); empty when none.
bool StudentSingular(const QSqlDatabase &db, QString *word, QString *error);

// --- The test on screen -----------------------------------------------------------------

struct TestRow {
    int id = 0;
    int bankId = 0;
    int type = 0;
    int points = 0;
    int explanationMode = 0;
    QVariant name; // rich text columns as stored
    QVariant introduction;
    QVariant explanationRight;
    QVariant explanationWrong;
};
// `*test` stays empty when the test no longer exists.
bool ReadTest(const QSqlDatabase &db, int testId, std::optional<TestRow> *test, QString *error);

struct AnswerRow {
    int id = 0;
    int correct = 0;
    QVariant text;
};
// The test's answers in ID order, at most `limit` of them.
bool ReadAnswers(const QSqlDatabase &db, int testId, int limit, QList<AnswerRow> *answers, QString *error);
// The bank's name; empty when the bank no longer exists.
bool BankName(const QSqlDatabase &db, int bankId, QString *name, QString *error);

// --- Drawing an attempt -----------------------------------------------------------------

// The banks linked to a test group, in link order (a bank linked twice appears twice).
bool LinkedBanks(const QSqlDatabase &db, int testGroupId, QList<int> *bankIds, QString *error);
bool BankSize(const QSqlDatabase &db, int bankId, int *size, QString *error);
// A bank's test IDs in order_no order.
bool BankTestIds(const QSqlDatabase &db, int bankId, QList<int> *ids, QString *error);
// The IDs at the given positions of a bank's order_no order, read row by row (for a few
// picks from a large bank). Positions past the end give nothing.
bool BankTestsAt(const QSqlDatabase &db, int bankId, const QList<int> &positions, QList<int> *ids, QString *error);
// Sum of test_point over the tests (NULL counts 0), in slices that keep every statement small.
bool SumPoints(const QSqlDatabase &db, const QList<int> &testIds, qint64 *sum, QString *error);

// --- Recording --------------------------------------------------------------------------

struct AttemptStart {
    int testGroupId = 0;
    int sid = -1;
    QVariant date, startTime; // SqlDates values
    QString studentId, lastName, firstName, group, testGroupName;
    int maxPoints = 0;
    int testsCount = 0;
};
bool InsertAttempt(const QSqlDatabase &db, const AttemptStart &start, int *attemptId, QString *error);
// Fails when the attempt's row no longer exists.
bool FinishAttempt(const QSqlDatabase &db, int attemptId, const QVariant &finishTime, int earnedPoints,
                   int correctTests, bool finished, QString *error);
bool InsertTestAnswer(const QSqlDatabase &db, int attemptId, bool correct, int point, const QVariant &time,
                      const QVariant &testName, const QString &bankName, QString *error);
bool InsertEssayAnswer(const QSqlDatabase &db, int attemptId, const QVariant &question, const QString &answerRtf,
                       int points, QString *error);
// The same four as statements of a larger write unit (an attempt tracked for resume writes
// its draw and heartbeat with them).
bool InsertAttempt(Sql::WriteUnit &unit, const AttemptStart &start, int *attemptId);
bool FinishAttempt(Sql::WriteUnit &unit, int attemptId, const QVariant &finishTime, int earnedPoints, int correctTests,
                   bool finished);
bool InsertTestAnswer(Sql::WriteUnit &unit, int attemptId, bool correct, int point, const QVariant &time,
                      const QVariant &testName, const QString &bankName);
bool InsertEssayAnswer(Sql::WriteUnit &unit, int attemptId, const QVariant &question, const QString &answerRtf,
                       int points);

} // namespace StationQueries
