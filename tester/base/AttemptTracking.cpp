/*
 * Reads and writes the stored state of an attempt: the tests drawn for it, and the run row that
 * says which station holds it and how much time is used. The run is owned by token: heartbeat,
 * hold, take-over and close match on the token and on run_closed=0, and the count of affected rows
 * tells the caller whether the run was still its own. A lost run is therefore no error: the
 * function returns true and clears its out flag, while false means that a statement failed. A run
 * is inserted open, kept by heartbeats or holds, passed on by a change of token, and ends when it
 * is closed.
 */
#include "AttemptTracking.h"

#include "core/Schema.h"
#include "core/SqlAccess.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace AttemptTracking {

namespace {
// Rows per insert statement: four values each stays far below every engine's limit of bound
// values.
constexpr qsizetype DrawRowsPerStatement = 200;
// An ID costs one bound value where a draw row costs four, so 500 IDs bind fewer values than 200
// draw rows (800).
constexpr qsizetype IdsPerStatement = 500;

// The order is a contract: runOf reads the columns by index and InsertRun binds its values in the
// same order, with run_closed last. FindOpenRun also relies on each name starting with "run_".
const QString RunColumns = QStringLiteral(
    "run_result_id, run_station, run_token, run_started_at, run_beat_at, run_used_seconds, run_resumes,"
    " run_given_back_seconds, run_closed");

// Expects a record selected with RunColumns. Null columns read as 0 or as empty text.
RunRow runOf(const QSqlRecord &r)
{
    RunRow run;
    run.attemptId = r.value(0).toInt();
    run.station = r.value(1).toString();
    run.token = r.value(2).toString();
    run.startedAt = r.value(3).toLongLong();
    run.beatAt = r.value(4).toLongLong();
    run.usedSeconds = r.value(5).toInt();
    run.resumes = r.value(6).toInt();
    run.givenBackSeconds = r.value(7).toInt();
    run.closed = r.value(8).toInt() != 0;
    return run;
}
} // namespace

// Positions are the indexes in `draw`, counted from 0 across the statements. A draw of 450 tests
// goes out as 200, 200 and 50 rows, the last statement starting at position 400. An empty draw
// writes nothing and succeeds.
bool InsertDraw(Sql::WriteUnit &unit, int attemptId, const QList<DrawEntry> &draw)
{
    for (qsizetype from = 0; from < draw.size(); from += DrawRowsPerStatement) {
        const qsizetype count = qMin(DrawRowsPerStatement, draw.size() - from);
        QString sql = QStringLiteral("insert into attempt_draws (draw_result_id, draw_position, draw_test_id,"
                                     " draw_answer_ids) values ");
        QVariantList values;
        for (qsizetype i = 0; i < count; ++i) {
            const DrawEntry &e = draw[from + i];
            sql += i ? QStringLiteral(",(?,?,?,?)") : QStringLiteral("(?,?,?,?)");
            // The position is from + i, not i, which starts again at 0 in each statement. A test
            // without a stored answer order gets a null of string type instead of empty text.
            values << attemptId << int(from + i) << e.testId
                   << (e.answerIds.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(e.answerIds));
        }
        if (!unit.exec(sql, values))
            return false;
    }
    return true;
}

// The run is stored open whatever run.closed says, because the ninth value is a literal 0.
bool InsertRun(Sql::WriteUnit &unit, const RunRow &run)
{
    return unit.exec(QStringLiteral("insert into attempt_runs (%1) values (?, ?, ?, ?, ?, ?, ?, ?, 0)").arg(RunColumns),
                     {run.attemptId, run.station, run.token, run.startedAt, run.beatAt, run.usedSeconds, run.resumes,
                      run.givenBackSeconds},
                     Sql::Rows::One);
}

// Adds to `*ids` without clearing it, so the caller starts with an empty hash. A test that has no
// answers gets no entry at all.
bool AnswerIdsOfTests(const QSqlDatabase &db, const QList<int> &testIds, int limit, QHash<int, QList<int>> *ids,
                      QString *error)
{
    for (qsizetype from = 0; from < testIds.size(); from += IdsPerStatement) {
        const QList<int> slice = testIds.mid(from, IdsPerStatement);
        QVariantList values;
        for (int id : slice)
            values << id;
        const bool ok = Sql::ReadEach(
            db,
            QStringLiteral("select No_ID, ID from answers where No_ID in (%1) order by No_ID, ID")
                .arg(Sql::Placeholders(slice.size())),
            values,
            [&](const QSqlQuery &q) {
                // The limit is counted per test here, since a limit in the statement would cut the
                // whole result. Rows come in ID order, so with a limit of 4 a test with six
                // answers keeps its four lowest IDs.
                QList<int> &of = (*ids)[q.value(0).toInt()];
                if (of.size() < limit)
                    of << q.value(1).toInt();
            },
            error);
        if (!ok)
            return false;
    }
    return true;
}

// Check and write are one statement, so two senders of the same answer cannot both find the test
// unanswered. No matching row, be it answered already or not in the draw, fails the unit with the
// message below.
bool MarkAnswered(Sql::WriteUnit &unit, int attemptId, int position, bool correct, int points)
{
    int affected = 0;
    if (!unit.exec(QStringLiteral("update attempt_draws set draw_answered=1, draw_correct=?, draw_points=?"
                                  " where draw_result_id=? and draw_position=? and draw_answered=0"),
                   {correct ? 1 : 0, points, attemptId, position}, Sql::Rows::Any, nullptr, &affected))
        return false;
    return affected == 1 || unit.fail(QStringLiteral("This test has already been answered."));
}

bool StoreChoices(Sql::WriteUnit &unit, int attemptId, int testId, const QString &given)
{
    if (given.isEmpty())
        return true;
    return unit.exec(QStringLiteral("insert into attempt_choices (choice_result_id, choice_test_id, choice_given)"
                                    " values (?, ?, ?)"),
                     {attemptId, testId, given}, Sql::Rows::One);
}

// The used time is overwritten as given, unlike in Hold. `*ours` is set only when the statement
// succeeded, so look at the return value first.
bool Beat(Sql::WriteUnit &unit, int attemptId, const QString &token, qint64 now, int usedSeconds, bool *ours)
{
    int affected = 0;
    if (!unit.exec(QStringLiteral("update attempt_runs set run_beat_at=?, run_used_seconds=?"
                                  " where run_result_id=? and run_token=? and run_closed=0"),
                   {now, usedSeconds, attemptId, token}, Sql::Rows::Any, nullptr, &affected))
        return false;
    *ours = affected == 1;
    return true;
}

// Runs the heartbeat in a write unit of its own, for a caller that has nothing else to store with
// it.
bool Beat(const QSqlDatabase &db, int attemptId, const QString &token, qint64 now, int usedSeconds, bool *ours,
          QString *error)
{
    return Sql::RunWriteUnit(
        db, [&](Sql::WriteUnit &unit) { return Beat(unit, attemptId, token, now, usedSeconds, ours); }, error);
}

// The used time can only grow here: with 300 stored, an entry made at 240 leaves 300, and one made
// at 360 sets 360. The value is bound twice, once for the comparison and once for the result.
bool Hold(Sql::WriteUnit &unit, int attemptId, const QString &token, int usedSeconds, bool *ours)
{
    int affected = 0;
    if (!unit.exec(QStringLiteral("update attempt_runs set run_used_seconds=case when run_used_seconds<? then ?"
                                  " else run_used_seconds end where run_result_id=? and run_token=? and run_closed=0"),
                   {usedSeconds, usedSeconds, attemptId, token}, Sql::Rows::Any, nullptr, &affected))
        return false;
    *ours = affected == 1;
    return true;
}

// Once closed, the run matches no further Beat, Hold, TakeOver or Close, even with the right
// token. A second Close thus reports `*ours` false.
bool Close(Sql::WriteUnit &unit, int attemptId, const QString &token, int usedSeconds, bool *ours)
{
    int affected = 0;
    if (!unit.exec(QStringLiteral("update attempt_runs set run_closed=1, run_used_seconds=?"
                                  " where run_result_id=? and run_token=? and run_closed=0"),
                   {usedSeconds, attemptId, token}, Sql::Rows::Any, nullptr, &affected))
        return false;
    *ours = affected == 1;
    return true;
}

// Finding no run is a success with `*run` empty. On a failed read `*run` keeps its former value.
bool FindOpenRun(const QSqlDatabase &db, int testGroupId, const StudentIdentity &student, std::optional<RunRow> *run,
                 QString *error)
{
    QString sql = QStringLiteral("select %1 from attempt_runs r join results_students s on s.ID=r.run_result_id"
                                 " where r.run_closed=0 and s.result_finish_time is null and s.test_group_ID=?"
                                 " and s.SID=?")
                      .arg(QString(RunColumns).replace(QStringLiteral("run_"), QStringLiteral("r.run_")));
    QVariantList values{testGroupId, student.sid};
    // Typed students share one SID, so the typed identity has to tell them apart. The group is cut
    // to the size of its column, so that a longer typed one is compared at the length the column
    // has room for.
    if (student.sid < 0) {
        sql += QStringLiteral(" and s.result_student_ID=? and s.result_last_name=? and s.result_first_name=?"
                              " and s.result_group=?");
        values << student.studentId << student.lastName << student.firstName
               << student.group.left(Schema::ColumnSize(QStringLiteral("results_students"), QStringLiteral("result_group")));
    }
    // The highest attempt ID counts as the latest.
    sql += QStringLiteral(" order by r.run_result_id desc limit 1");
    QList<QSqlRecord> rows;
    if (!Sql::ReadRows(db, sql, values, &rows, error))
        return false;
    run->reset();
    if (!rows.isEmpty())
        *run = runOf(rows.first());
    return true;
}

// Reads within the caller's unit, so that a decision on the row and the update that follows belong
// together. A missing row gives true with `*run` empty.
bool ReadRun(Sql::WriteUnit &unit, int attemptId, std::optional<RunRow> *run)
{
    QList<QSqlRecord> rows;
    if (!unit.read(QStringLiteral("select %1 from attempt_runs where run_result_id=?").arg(RunColumns), {attemptId},
                   &rows))
        return false;
    run->reset();
    if (!rows.isEmpty())
        *run = runOf(rows.first());
    return true;
}

// Outside a write unit the row may change right after it is read, which is why TakeOver compares
// the token again.
bool ReadRun(const QSqlDatabase &db, int attemptId, std::optional<RunRow> *run, QString *error)
{
    QList<QSqlRecord> rows;
    if (!Sql::ReadRows(db, QStringLiteral("select %1 from attempt_runs where run_result_id=?").arg(RunColumns),
                       {attemptId}, &rows, error))
        return false;
    run->reset();
    if (!rows.isEmpty())
        *run = runOf(rows.first());
    return true;
}

// Of two stations that read the same token, the first update replaces it and the second matches no
// row. This works only if taken.token differs from old.token. The attempt ID comes from `old`, and
// the start time stays as stored.
bool TakeOver(Sql::WriteUnit &unit, const RunRow &old, const RunRow &taken, bool *won)
{
    int affected = 0;
    if (!unit.exec(QStringLiteral("update attempt_runs set run_station=?, run_token=?, run_beat_at=?,"
                                  " run_used_seconds=?, run_resumes=?, run_given_back_seconds=?"
                                  " where run_result_id=? and run_token=? and run_closed=0"),
                   {taken.station, taken.token, taken.beatAt, taken.usedSeconds, taken.resumes, taken.givenBackSeconds,
                    old.attemptId, old.token},
                   Sql::Rows::Any, nullptr, &affected))
        return false;
    *won = affected == 1;
    return true;
}

// The list is cleared first, so after a failure it does not hold the former draw and may be
// incomplete.
bool ReadDraw(const QSqlDatabase &db, int attemptId, QList<DrawRow> *draw, QString *error)
{
    draw->clear();
    return Sql::ReadEach(
        db,
        QStringLiteral("select draw_position, draw_test_id, draw_answer_ids, draw_answered, draw_correct, draw_points"
                       " from attempt_draws where draw_result_id=? order by draw_position"),
        {attemptId},
        [&](const QSqlQuery &q) {
            draw->append({q.value(0).toInt(), q.value(1).toInt(), q.value(2).toString(), q.value(3).toInt() != 0,
                          q.value(4).toInt() != 0, q.value(5).toInt()});
        },
        error);
}

// Matches on the attempt alone, whatever token the run has, and leaves the used time as last
// written. FindOpenRun does not return the run afterwards.
bool Abandon(const QSqlDatabase &db, int attemptId, QString *error)
{
    return Sql::WriteOne(db, QStringLiteral("update attempt_runs set run_closed=1 where run_result_id=?"), {attemptId},
                         error);
}

} // namespace AttemptTracking
