/*
 * Runs the station's SQL statements through the Sql helpers and turns the rows into plain values
 * and structs. Reads fill an output argument and return success separately. The recording
 * statements are shared constants, each used by two overloads: one runs it on a connection, the
 * other as part of a caller's write unit. An attempt has to be inserted first, because the finish
 * and answer statements refer to the ID it returns.
 */
#include "StationQueries.h"

#include "core/SqlAccess.h"

#include <QSqlRecord>

namespace StationQueries {

namespace {
int intOf(const QSqlRecord &r, const char *column)
{
    return r.value(QLatin1String(column)).toInt(); // NULL and text read as 0
}

// On failure *out keeps its old value, so it may be used only after true. A NULL becomes 0.
bool readInt(const QSqlDatabase &db, const QString &sql, const QVariantList &values, int *out, QString *error)
{
    QVariant v;
    if (!Sql::ReadValue(db, sql, values, &v, error))
        return false;
    *out = v.toInt();
    return true;
}

// Appends the first column of each row without clearing the list, which lets BankTestsAt gather
// the rows of several statements in one list. Callers that want only the new IDs clear it first.
bool readIds(const QSqlDatabase &db, const QString &sql, const QVariantList &values, QList<int> *ids, QString *error)
{
    QList<QSqlRecord> rows;
    if (!Sql::ReadRows(db, sql, values, &rows, error))
        return false;
    ids->reserve(ids->size() + rows.size());
    for (const QSqlRecord &r : rows)
        ids->append(r.value(0).toInt());
    return true;
}
} // namespace

// Only a stored 1 matches, so a group whose flag is 0 or NULL stays out of the list.
bool ActiveTestGroups(const QSqlDatabase &db, RecordSet *set, QString *error)
{
    return set->open(db, QStringLiteral("select * from test_groups where test_group_active=1 order by ID"), {}, error);
}

bool SystemSettings(const QSqlDatabase &db, RecordSet *set, QString *error)
{
    return set->open(db, QStringLiteral("select * from system_settings order by ID"), {}, error);
}

bool StudentGroupsOfTestGroup(const QSqlDatabase &db, int testGroupId, RecordSet *set, QString *error)
{
    // The IN subquery keeps a group that is linked twice from appearing twice; a plain join would
    // return it once per link.
    return set->open(db,
                     QStringLiteral("select * from student_groups where ID in"
                                    " (select test_group_student_group_ID from test_group_students where No_ID=?)"
                                    " order by ID"),
                     {testGroupId}, error);
}

bool StudentsOfGroup(const QSqlDatabase &db, int studentGroupId, RecordSet *set, QString *error)
{
    return set->open(db, QStringLiteral("select * from students where No_ID=? order by ID"), {studentGroupId}, error);
}

bool CountAttempts(const QSqlDatabase &db, int testGroupId, int studentId, int *count, QString *error)
{
    return readInt(db, QStringLiteral("select count(*) from results_students where test_group_ID=? AND SID=?"),
                   {testGroupId, studentId}, count, error);
}

bool StudentSingular(const QSqlDatabase &db, QString *word, QString *error)
{
    QVariant v;
    if (!Sql::ReadValue(db, QStringLiteral("select Student_S from system_settings order by ID limit 1"), {}, &v, error))
        return false;
    *word = v.toString();
    return true;
}

bool ReadTest(const QSqlDatabase &db, int testId, std::optional<TestRow> *test, QString *error)
{
    // Emptied before the read, so neither a failure nor a missing row leaves the previous test in
    // the caller's hands.
    test->reset();
    QList<QSqlRecord> rows;
    if (!Sql::ReadRows(db,
                       QStringLiteral("select ID, No_ID, test_type, test_point, test_explanation_mode, test_name,"
                                      " test_introduction, test_explanation_right, test_explanation_wrong"
                                      " from tests where ID=?"),
                       {testId}, &rows, error))
        return false;
    // A missing test counts as a successful read, so callers have to check the optional as well as
    // the result.
    if (rows.isEmpty())
        return true;
    const QSqlRecord &r = rows.first();
    TestRow t;
    t.id = intOf(r, "ID");
    t.bankId = intOf(r, "No_ID");
    t.type = intOf(r, "test_type");
    t.points = intOf(r, "test_point");
    t.explanationMode = intOf(r, "test_explanation_mode");
    // The rich text stays a QVariant, so a NULL column reaches the caller as NULL and not as an
    // empty string.
    t.name = r.value(QStringLiteral("test_name"));
    t.introduction = r.value(QStringLiteral("test_introduction"));
    t.explanationRight = r.value(QStringLiteral("test_explanation_right"));
    t.explanationWrong = r.value(QStringLiteral("test_explanation_wrong"));
    *test = t;
    return true;
}

// The limit applies after the ordering: with a limit of 4, a test with 6 answers gives the 4 with
// the lowest IDs. A test without answers gives an empty list and true.
bool ReadAnswers(const QSqlDatabase &db, int testId, int limit, QList<AnswerRow> *answers, QString *error)
{
    answers->clear();
    QList<QSqlRecord> rows;
    if (!Sql::ReadRows(db, QStringLiteral("select ID, correct, answer from answers where No_ID=? order by ID limit ?"),
                       {testId, limit}, &rows, error))
        return false;
    for (const QSqlRecord &r : rows)
        answers->append({intOf(r, "ID"), intOf(r, "correct"), r.value(QStringLiteral("answer"))});
    return true;
}

bool BankName(const QSqlDatabase &db, int bankId, QString *name, QString *error)
{
    QVariant v;
    if (!Sql::ReadValue(db, QStringLiteral("select test_bank_name from test_banks where ID=?"), {bankId}, &v, error))
        return false;
    *name = v.toString();
    return true;
}

bool LinkedBanks(const QSqlDatabase &db, int testGroupId, QList<int> *bankIds, QString *error)
{
    bankIds->clear();
    return readIds(db, QStringLiteral("select test_group_test_ID from test_group_tests where No_ID=? order by ID"),
                   {testGroupId}, bankIds, error);
}

bool BankSize(const QSqlDatabase &db, int bankId, int *size, QString *error)
{
    return readInt(db, QStringLiteral("select count(*) from tests where No_ID=?"), {bankId}, size, error);
}

// ID breaks ties between equal order_no values, so the order is the same on each read of unchanged
// rows. BankTestsAt sorts the same way, and index p of this list is therefore offset p there; the
// two orderings must be changed together.
bool BankTestIds(const QSqlDatabase &db, int bankId, QList<int> *ids, QString *error)
{
    ids->clear();
    return readIds(db, QStringLiteral("select ID from tests where No_ID=? order by order_no, ID"), {bankId}, ids, error);
}

bool BankTestsAt(const QSqlDatabase &db, int bankId, const QList<int> &positions, QList<int> *ids, QString *error)
{
    ids->clear();
    // One statement for each position, counted from 0, so the IDs come back in the order of the
    // positions: 3 then 0 gives the bank's fourth test and then its first. The first failure ends
    // the loop and leaves the IDs read so far in the list.
    for (int p : positions)
        if (!readIds(db, QStringLiteral("select ID from tests where No_ID=? order by order_no, ID limit 1 offset ?"),
                     {bankId, p}, ids, error))
            return false;
    return true;
}

// Adds up the slices in 64 bits. IN tests membership, so an ID repeated within a slice counts
// once; pass distinct IDs. After a failure *sum may hold the total of the earlier slices only.
bool SumPoints(const QSqlDatabase &db, const QList<int> &testIds, qint64 *sum, QString *error)
{
    // Bound values per statement stay far below the engine's limit.
    constexpr qsizetype Slice = 500;
    *sum = 0;
    // 1200 IDs make slices of 500, 500 and 200. An empty list runs no statement and leaves the sum
    // at 0.
    for (qsizetype from = 0; from < testIds.size(); from += Slice) {
        QVariantList ids;
        for (qsizetype i = from; i < qMin(from + Slice, testIds.size()); ++i)
            ids << testIds[i];
        QVariant v;
        if (!Sql::ReadValue(db,
                            QStringLiteral("select sum(test_point) from tests where ID in (%1)")
                                .arg(Sql::Placeholders(ids.size())),
                            ids, &v, error))
            return false;
        *sum += v.toLongLong(); // NULL reads as 0
    }
    return true;
}

namespace {
// Eleven placeholders, filled by attemptValues, and a literal 0: a new attempt starts as not
// finished.
const QString InsertAttemptSql = QStringLiteral(
    "insert into results_students (test_group_ID, SID, result_date, result_start_time,"
    " result_student_ID, result_last_name, result_first_name, result_group,"
    " result_test_group_name, result_max_points, result_tests_count,"
    " result_test_finished) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0)");
// The CASE lets the finished flag go from 0 to 1 but not back: when 0 is bound, the time and
// points are updated and the stored flag stays as it is.
const QString FinishAttemptSql = QStringLiteral(
    "update results_students set result_finish_time=?, result_earned_points=?,"
    " result_correct_tests=?, result_test_finished=case when ?=1 then 1"
    " else result_test_finished end where ID=?");
// Stores the names of the test and its bank instead of their IDs, so the result still reads the
// same after either is renamed or deleted.
const QString InsertTestAnswerSql = QStringLiteral(
    "insert into results_tests (No_ID, result_correct, result_point, result_time,"
    " result_test_name, result_test_bank) values (?, ?, ?, ?, ?, ?)");
// An essay goes in with its checked mark and score at 0; only the points value comes from the
// caller.
const QString InsertEssayAnswerSql = QStringLiteral(
    "insert into results_essay (No_ID, result_essay_question, result_essay_answer,"
    " result_essay_checkedup, result_essay_score, result_essay_points)"
    " values (?, ?, ?, 0, 0, ?)");

// Binding is by position, so this order has to match the column list of InsertAttemptSql. A column
// added there needs its value at the same place here.
QVariantList attemptValues(const AttemptStart &s)
{
    return {s.testGroupId, s.sid, s.date, s.startTime, s.studentId, s.lastName, s.firstName, s.group,
            s.testGroupName, s.maxPoints, s.testsCount};
}
} // namespace

// *attemptId is set only when the row was written; it is the key for the answers and for
// FinishAttempt.
bool InsertAttempt(const QSqlDatabase &db, const AttemptStart &s, int *attemptId, QString *error)
{
    QVariant id;
    if (!Sql::WriteOne(db, InsertAttemptSql, attemptValues(s), error, Sql::Rows::One, &id))
        return false;
    *attemptId = id.toInt();
    return true;
}

// Hands back the new ID while the unit is still being filled, so later statements of the same unit
// can refer to the attempt.
bool InsertAttempt(Sql::WriteUnit &unit, const AttemptStart &s, int *attemptId)
{
    QVariant id;
    if (!unit.exec(InsertAttemptSql, attemptValues(s), Sql::Rows::One, &id))
        return false;
    *attemptId = id.toInt();
    return true;
}

bool FinishAttempt(const QSqlDatabase &db, int attemptId, const QVariant &finishTime, int earnedPoints,
                   int correctTests, bool finished, QString *error)
{
    // In SQL an UPDATE that matches no row still succeeds. Asking for Rows::One makes it fail when
    // the attempt's row is gone.
    return Sql::WriteOne(db, FinishAttemptSql, {finishTime, earnedPoints, correctTests, finished ? 1 : 0, attemptId},
                         error, Sql::Rows::One);
}

// The values must keep the order of the statement's placeholders, with the ID last, as in the
// overload above.
bool FinishAttempt(Sql::WriteUnit &unit, int attemptId, const QVariant &finishTime, int earnedPoints, int correctTests,
                   bool finished)
{
    return unit.exec(FinishAttemptSql, {finishTime, earnedPoints, correctTests, finished ? 1 : 0, attemptId},
                     Sql::Rows::One);
}

bool InsertTestAnswer(const QSqlDatabase &db, int attemptId, bool correct, int point, const QVariant &time,
                      const QVariant &testName, const QString &bankName, QString *error)
{
    return Sql::WriteOne(db, InsertTestAnswerSql, {attemptId, correct ? 1 : 0, point, time, testName, bankName}, error,
                         Sql::Rows::One);
}

bool InsertTestAnswer(Sql::WriteUnit &unit, int attemptId, bool correct, int point, const QVariant &time,
                      const QVariant &testName, const QString &bankName)
{
    return unit.exec(InsertTestAnswerSql, {attemptId, correct ? 1 : 0, point, time, testName, bankName}, Sql::Rows::One);
}

bool InsertEssayAnswer(const QSqlDatabase &db, int attemptId, const QVariant &question, const QString &answerRtf,
                       int points, QString *error)
{
    return Sql::WriteOne(db, InsertEssayAnswerSql, {attemptId, question, answerRtf, points}, error, Sql::Rows::One);
}

bool InsertEssayAnswer(Sql::WriteUnit &unit, int attemptId, const QVariant &question, const QString &answerRtf,
                       int points)
{
    return unit.exec(InsertEssayAnswerSql, {attemptId, question, answerRtf, points}, Sql::Rows::One);
}

} // namespace StationQueries
