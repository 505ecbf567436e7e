/*
 * Reads attempts with their answers, deletes them, stores essay scores and phrases the traces of
 * resumption and monitor actions. Lists and counts build their SQL from one filter clause, whose
 * bound values come first and whose extra condition follows, so "?" marks and values stay in step.
 * Attempts are ordered by ID throughout, which lets paging start from any known ID and lets a row
 * number be found by counting smaller IDs. Reads return false with the error filled in by the SQL
 * layer. Deletions and score updates work inside a write unit, either the caller's or one opened
 * by the overload that takes a database.
 */
#include "ResultsQueries.h"

#include "core/AttemptActions.h"
#include "core/SchemaAdditions.h"
#include "core/SqlDates.h"

#include <QCoreApplication>
#include <QLocale>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <limits>

namespace ResultsQueries {

namespace {
// toAttempt reads these columns by position, so a column added, removed or moved here needs the
// same change in its indexes. The text stops before any condition, leaving whereSql and the
// ordering to be appended.
const QString AttemptColumns = QStringLiteral(
    "select ID, test_group_ID, SID, result_date, result_start_time, result_finish_time, result_student_ID, "
    "result_last_name, result_first_name, result_group, result_test_group_name, result_max_points, "
    "result_earned_points, result_tests_count, result_correct_tests, result_test_finished from results_students");
// Positions matter to toEssay in the same way; note that the score comes before the points.
// Callers append their own condition on No_ID (the attempt) or ID (the essay).
const QString EssayColumns =
    QStringLiteral("select ID, No_ID, result_essay_question, result_essay_answer, result_essay_comments, "
                   "result_essay_checkedup, result_essay_score, result_essay_points from results_essay");

// Large ID lists are deleted in slices, each well under the engine's limit of bound values.
constexpr int DeleteSlice = 500;

// " where <filter>" plus `extra` (already a condition), or nothing when neither is set.
QString whereSql(const ResultsFilter::Where &where, const QString &extra = {})
{
    // The filter goes before the extra condition, so callers must append the extra's value after
    // where.values. The clause is inserted as it stands: AND binds tighter than OR, so a clause
    // joined by OR has to arrive already in parentheses.
    QStringList parts;
    if (!where.isEmpty())
        parts << where.clause;
    if (!extra.isEmpty())
        parts << extra;
    return parts.isEmpty() ? QString() : QStringLiteral(" where ") + parts.join(QStringLiteral(" AND "));
}

Attempt toAttempt(const QSqlQuery &q)
{
    Attempt a;
    a.id = q.value(0).toInt();
    a.testGroupId = q.value(1).toInt();
    a.sid = q.value(2).toInt();
    a.date = SqlDates::ReadDate(q.value(3));
    a.startTime = SqlDates::ReadTime(q.value(4));
    a.finishTime = SqlDates::ReadTime(q.value(5));
    a.studentId = q.value(6).toString();
    a.lastName = q.value(7).toString();
    a.firstName = q.value(8).toString();
    a.group = q.value(9).toString();
    a.testGroupName = q.value(10).toString();
    a.maxPoints = q.value(11).toInt();
    a.earnedPoints = q.value(12).toInt();
    a.testsCount = q.value(13).toInt();
    a.correctTests = q.value(14).toInt();
    // Only a stored 1 counts as finished; a null or any other number reads as unfinished.
    a.finished = q.value(15).toInt() == 1;
    return a;
}

Essay toEssay(const QSqlQuery &q)
{
    Essay e;
    e.id = q.value(0).toInt();
    e.attemptId = q.value(1).toInt();
    // Question, answer and comments stay as the stored variants, without conversion to text, so
    // whoever shows them decides how to render them.
    e.question = q.value(2);
    e.answer = q.value(3);
    e.comments = q.value(4);
    e.checkedUp = q.value(5).toInt() == 1;
    e.score = q.value(6).toInt();
    e.points = q.value(7).toInt();
    return e;
}

bool readAttempts(const QSqlDatabase &db, const QString &sql, const QVariantList &values, QList<Attempt> *attempts,
                  QString *error)
{
    attempts->clear();
    const bool ok = Sql::ReadEach(db, sql, values, [attempts](const QSqlQuery &q) { attempts->append(toAttempt(q)); },
                                  error);
    // Rows are appended while the query runs, so a failure halfway would leave some behind.
    // Clearing them means a caller sees either the whole result or an empty list.
    if (!ok)
        attempts->clear();
    return ok;
}

bool readCount(const QSqlDatabase &db, const QString &sql, const QVariantList &values, int *count, QString *error)
{
    QVariant value;
    // On failure the count is left untouched, which is why CountAttempts zeroes its result before
    // calling and RowOfAttempt passes locals starting at 0.
    if (!Sql::ReadValue(db, sql, values, &value, error))
        return false;
    *count = value.toInt();
    return true;
}
} // namespace

// --- attempts ------------------------------------------------------------------------------

bool CountAttempts(const QSqlDatabase &db, const ResultsFilter::Where &where, int *count, QString *error)
{
    *count = 0;
    return readCount(db, QStringLiteral("select count(*) from results_students") + whereSql(where), where.values,
                     count, error);
}

// Pages forward from a known ID. For listed IDs 3, 7, 12, 15, an afterId of 3 with skip 1 and
// limit 2 gives 12 and 15. The skip counts listed attempts, not ID values, so gaps and
// filtered-out rows do not matter.
bool ReadAttemptsAfter(const QSqlDatabase &db, const ResultsFilter::Where &where, int afterId, int skip, int limit,
                       QList<Attempt> *attempts, QString *error)
{
    QVariantList values = where.values;
    // The order follows the "?" marks: filter, ID, limit, offset. Negative limits and skips become
    // 0, so a negative limit yields no rows.
    values << afterId << std::max(limit, 0) << std::max(skip, 0);
    return readAttempts(db, AttemptColumns + whereSql(where, QStringLiteral("ID>?")) +
                                QStringLiteral(" order by ID limit ? offset ?"),
                        values, attempts, error);
}

// Pages backward, yet returns rows in ascending order. For listed IDs 3, 7, 12, 15, a beforeId of
// 15 with skip 1 and limit 2 reads 7 then 3 and hands back 3, 7.
bool ReadAttemptsBefore(const QSqlDatabase &db, const ResultsFilter::Where &where, int beforeId, int skip, int limit,
                        QList<Attempt> *attempts, QString *error)
{
    QVariantList values = where.values;
    QString bound;
    // Without a positive beforeId there is no upper bound, and reading starts at the end of the
    // list. The condition and its value are added together, or the placeholders would no longer
    // match.
    if (beforeId > 0) {
        bound = QStringLiteral("ID<?");
        values << beforeId;
    }
    values << std::max(limit, 0) << std::max(skip, 0);
    if (!readAttempts(db, AttemptColumns + whereSql(where, bound) + QStringLiteral(" order by ID desc limit ? offset ?"),
                      values, attempts, error))
        return false;
    // Descending order was needed so that the limit keeps the rows nearest to the bound; this
    // restores list order.
    std::reverse(attempts->begin(), attempts->end());
    return true;
}

// Finds the zero-based row of an attempt in the filtered list. With listed IDs 3, 7, 12, ID 7 has
// one smaller ID and so is row 1.
bool RowOfAttempt(const QSqlDatabase &db, const ResultsFilter::Where &where, int id, std::optional<int> *row,
                  QString *error)
{
    row->reset();
    int listed = 0;
    if (!readCount(db, QStringLiteral("select count(*) from results_students") + whereSql(where, QStringLiteral("ID=?")),
                   where.values + QVariantList{id}, &listed, error))
        return false;
    // An attempt outside the filter is not an error: the result is true with no row set. Without
    // this check, ID 8 in the example would be given row 2, which belongs to 12.
    if (listed == 0)
        return true;
    int before = 0;
    if (!readCount(db, QStringLiteral("select count(*) from results_students") + whereSql(where, QStringLiteral("ID<?")),
                   where.values + QVariantList{id}, &before, error))
        return false;
    *row = before;
    return true;
}

// --- an attempt's answers ------------------------------------------------------------------

bool ReadAnsweredTests(const QSqlDatabase &db, int attemptId, QList<AnsweredTest> *tests, QString *error)
{
    tests->clear();
    const bool ok = Sql::ReadEach(
        db,
        QStringLiteral("select ID, result_correct, result_point, result_time, result_test_name, result_test_bank "
                       "from results_tests where No_ID=? order by ID"),
        {attemptId},
        [tests](const QSqlQuery &q) {
            // Values are given by position, so their order must follow the fields of AnsweredTest.
            // The test name stays a stored variant, while the bank becomes text.
            tests->append({q.value(0).toInt(), q.value(1).toInt() == 1, q.value(2).toInt(),
                           SqlDates::ReadSecondsOfDay(q.value(3)), q.value(4), q.value(5).toString()});
        },
        error);
    if (!ok)
        tests->clear();
    return ok;
}

bool ReadEssays(const QSqlDatabase &db, int attemptId, QList<Essay> *essays, QString *error)
{
    essays->clear();
    const bool ok = Sql::ReadEach(db, EssayColumns + QStringLiteral(" where No_ID=? order by ID"), {attemptId},
                                  [essays](const QSqlQuery &q) { essays->append(toEssay(q)); }, error);
    if (!ok)
        essays->clear();
    return ok;
}

// An ID that matches nothing leaves the optional empty, so callers must check it as well as the
// return value.
bool ReadEssay(const QSqlDatabase &db, int essayId, std::optional<Essay> *essay, QString *error)
{
    essay->reset();
    return Sql::ReadEach(db, EssayColumns + QStringLiteral(" where ID=?"), {essayId},
                         [essay](const QSqlQuery &q) { *essay = toEssay(q); }, error);
}

// --- deleting attempts ---------------------------------------------------------------------

namespace {
// What the stations and the monitor kept with an attempt (additions' tables), by the column
// that names the attempt. It goes with the attempt where the database has it.
const QList<std::pair<QString, QString>> AttemptAdditionRows = {
    {QStringLiteral("attempt_draws"), QStringLiteral("draw_result_id")},
    {QStringLiteral("attempt_runs"), QStringLiteral("run_result_id")},
    {QStringLiteral("attempt_actions"), QStringLiteral("action_result_id")},
    {QStringLiteral("attempt_signing_keys"), QStringLiteral("key_result_id")},
    {QStringLiteral("attempt_entries"), QStringLiteral("entry_result_id")},
    {QStringLiteral("attempt_kept"), QStringLiteral("kept_result_id")},
    {QStringLiteral("attempt_choices"), QStringLiteral("choice_result_id")},
};
} // namespace

// Deletes by explicit IDs in slices: 1,200 IDs go as 500, 500 and 200. It stops at the first
// failing statement, when earlier slices have already run in the unit, so the caller must not keep
// the unit's work after false. An empty list runs nothing and succeeds.
bool DeleteAttempts(Sql::WriteUnit &unit, const QList<int> &attemptIds)
{
    for (qsizetype start = 0; start < attemptIds.size(); start += DeleteSlice) {
        const QList<int> slice = attemptIds.mid(start, DeleteSlice);
        QVariantList values;
        for (int id : slice)
            values << id;
        for (const auto &[table, column] : AttemptAdditionRows)
            if (!SchemaAdditions::DeleteRowsOf(unit, table, column, slice))
                return false;
        const QString in = QStringLiteral(" in (") + Sql::Placeholders(slice.size()) + QLatin1Char(')');
        if (!unit.exec(QStringLiteral("delete from results_tests where No_ID") + in, values) ||
            !unit.exec(QStringLiteral("delete from results_essay where No_ID") + in, values) ||
            !unit.exec(QStringLiteral("delete from results_students where ID") + in, values))
            return false;
    }
    return true;
}

// Deletes whatever the filter lists at that moment. An empty filter adds no condition, so every
// attempt goes.
bool DeleteListedAttempts(Sql::WriteUnit &unit, const ResultsFilter::Where &where)
{
    // The children go by a sub-select on the same filter, so the statements stay the same size
    // however many attempts it lists.
    const QString listed = QStringLiteral(" where No_ID in (select ID from results_students") + whereSql(where) +
                           QLatin1Char(')');
    // The filter appears once in each statement, so where.values can be bound unchanged to all of
    // them.
    const QString attempts = QStringLiteral(" in (select ID from results_students") + whereSql(where) + QLatin1Char(')');
    for (const auto &[table, column] : AttemptAdditionRows) {
        bool held = false;
        if (!SchemaAdditions::HoldsTable(unit, table, &held))
            return false;
        // Names from the list above, never from outside.
        if (held && !unit.exec(QStringLiteral("delete from %1 where %2").arg(table, column) + attempts, where.values))
            return false;
    }
    // The attempts must go last: each sub-select finds its rows through results_students, and once
    // those were deleted the tests and essays would match nothing and stay behind.
    return unit.exec(QStringLiteral("delete from results_tests") + listed, where.values) &&
           unit.exec(QStringLiteral("delete from results_essay") + listed, where.values) &&
           unit.exec(QStringLiteral("delete from results_students") + whereSql(where), where.values);
}

bool DeleteAttempts(const QSqlDatabase &db, const QList<int> &attemptIds, QString *error)
{
    return Sql::RunWriteUnit(db, [&](Sql::WriteUnit &unit) { return DeleteAttempts(unit, attemptIds); }, error);
}

bool DeleteListedAttempts(const QSqlDatabase &db, const ResultsFilter::Where &where, QString *error)
{
    return Sql::RunWriteUnit(db, [&](Sql::WriteUnit &unit) { return DeleteListedAttempts(unit, where); }, error);
}

// --- scoring an essay ----------------------------------------------------------------------

bool ScoreOfText(const QString &text, int *score)
{
    const QString trimmed = text.trimmed();
    // A blank field is a valid score of 0, not a refusal.
    if (trimmed.isEmpty()) {
        *score = 0;
        return true;
    }
    bool ok = false;
    // The default locale is tried first, so digits and grouping typed the user's way win; the C
    // locale is the fallback. Decimals such as 1.5 are not whole numbers in C and fail there.
    for (const QLocale &locale : {QLocale(), QLocale::c()}) {
        const qlonglong value = locale.toLongLong(trimmed, &ok);
        // Parsing in 64 bits lets the range be checked before narrowing: 3000000000 parses but
        // does not fit an int, so it is refused. Negative numbers within range are accepted. On
        // refusal the score is left untouched.
        if (ok && value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max()) {
            *score = int(value);
            return true;
        }
    }
    return false;
}

// Saving marks the essay as checked up whatever the score, so a 0 from a blank field counts as
// checked too. The essay's points are not changed.
bool SaveEssayScore(Sql::WriteUnit &unit, int essayId, const EssayScore &score)
{
    return unit.exec(QStringLiteral("update results_essay set result_essay_answer=?, result_essay_comments=?, "
                                    "result_essay_score=?, result_essay_checkedup=1 where ID=?"),
                     {score.answer, score.comments, score.score, essayId}, Sql::Rows::One);
}

bool SaveEssayScore(const QSqlDatabase &db, int essayId, const EssayScore &score, QString *error)
{
    return Sql::RunWriteUnit(db, [&](Sql::WriteUnit &unit) { return SaveEssayScore(unit, essayId, score); }, error);
}

bool ReadResumption(const QSqlDatabase &db, int attemptId, Resumption *resumption, QString *error)
{
    *resumption = {};
    QString why;
    // The reason is dropped and the result is true with zeros, the same as for an attempt without
    // a row in attempt_runs. Callers cannot tell the two apart.
    if (!SchemaAdditions::Available(db, &why))
        return true; // nothing kept: shown as never resumed
    QList<QSqlRecord> rows;
    if (!Sql::ReadRows(db,
                       QStringLiteral("select run_resumes, run_given_back_seconds from attempt_runs where run_result_id=?"),
                       {attemptId}, &rows, error))
        return false;
    if (!rows.isEmpty()) {
        resumption->resumes = rows.first().value(0).toInt();
        resumption->givenBackSeconds = rows.first().value(1).toInt();
    }
    return true;
}

bool ReadMonitorActions(const QSqlDatabase &db, int attemptId, QStringList *lines, QString *error)
{
    lines->clear();
    QList<AttemptActions::Action> actions;
    if (!AttemptActions::Read(db, attemptId, &actions, error))
        return false;
    for (const AttemptActions::Action &a : std::as_const(actions))
        lines->append(AttemptActions::Describe(a));
    return true;
}

QString ResumptionText(const Resumption &resumption)
{
    // Without a resumption the text is empty, even if seconds were given back.
    if (resumption.resumes <= 0)
        return {};
    QString text = resumption.resumes == 1   ? QCoreApplication::translate("ResultsQueries", "Resumed once")
                   : resumption.resumes == 2 ? QCoreApplication::translate("ResultsQueries", "Resumed twice")
                                             : QCoreApplication::translate("ResultsQueries", "Resumed %1 times").arg(resumption.resumes);
    // Seconds are rounded up to whole minutes: 60 gives 1 and 61 gives 2, so even a single second
    // shows as 1 min rather than 0.
    if (resumption.givenBackSeconds > 0)
        text += QCoreApplication::translate("ResultsQueries", ", %1 min given back").arg((resumption.givenBackSeconds + 59) / 60);
    return text;
}

} // namespace ResultsQueries
