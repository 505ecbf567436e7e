#pragma once
// The statements of an attempt tracked for resume, on the additions' tables: its draw
// (attempt_draws) and its run (attempt_runs: where it runs, its heartbeat, the time used).
// The 2.5 rows of the attempt are written by StationQueries, in the same write units.

#include "StationTypes.h"

#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <optional>

namespace Sql {
class WriteUnit;
}

namespace AttemptTracking {

struct DrawEntry {
    int testId = 0;
    QString answerIds; // "12,5,9": display order of a shuffled test's answers; empty otherwise
};

struct DrawRow {
    int position = 0;
    int testId = 0;
    QString answerIds;
    bool answered = false;
    bool correct = false;
    int points = 0; // the full points of a counted right answer
};

struct RunRow {
    int attemptId = 0;
    QString station;
    QString token; // changes at each take-over, so a station knows the attempt is still its own
    qint64 startedAt = 0; // shared clock, seconds since the epoch
    qint64 beatAt = 0;
    int usedSeconds = 0;
    int resumes = 0;
    int givenBackSeconds = 0;
    bool closed = false;
};

// --- Starting (in the unit that writes the attempt's row) ------------------------------
bool InsertDraw(Sql::WriteUnit &unit, int attemptId, const QList<DrawEntry> &draw);
bool InsertRun(Sql::WriteUnit &unit, const RunRow &run);
// The IDs of each test's first `limit` answers in ID order (what the station shows).
bool AnswerIdsOfTests(const QSqlDatabase &db, const QList<int> &testIds, int limit, QHash<int, QList<int>> *ids,
                      QString *error);

// --- Running ---------------------------------------------------------------------------
// Marks a drawn test answered; fails the unit (Refused) when it already was, so an answer is
// never stored twice.
bool MarkAnswered(Sql::WriteUnit &unit, int attemptId, int position, bool correct, int points);
// Keeps what the student gave on the test (AnswerChoices; nothing to do when empty), in the
// unit that stores the answer.
bool StoreChoices(Sql::WriteUnit &unit, int attemptId, int testId, const QString &given);
// The heartbeat. `*ours` false: another station has taken the attempt over (or it was closed).
bool Beat(Sql::WriteUnit &unit, int attemptId, const QString &token, qint64 now, int usedSeconds, bool *ours);
bool Beat(const QSqlDatabase &db, int attemptId, const QString &token, qint64 now, int usedSeconds, bool *ours,
          QString *error);
// The run is still `token`'s (`*ours`), without a heartbeat: answers sent later keep the time
// they were given at, and the run still looks as silent as it is.
bool Hold(Sql::WriteUnit &unit, int attemptId, const QString &token, int usedSeconds, bool *ours);
// The attempt ended (finished or stopped) on this station: it is no longer offered.
bool Close(Sql::WriteUnit &unit, int attemptId, const QString &token, int usedSeconds, bool *ours);

// --- Resuming --------------------------------------------------------------------------
// The latest open run of the student at the test group whose attempt has no end written:
// listed students by ID, typed ones (sid -1) by the identity they typed.
bool FindOpenRun(const QSqlDatabase &db, int testGroupId, const StudentIdentity &student,
                 std::optional<RunRow> *run, QString *error);
bool ReadRun(Sql::WriteUnit &unit, int attemptId, std::optional<RunRow> *run);
bool ReadRun(const QSqlDatabase &db, int attemptId, std::optional<RunRow> *run, QString *error);
// Takes the run over from `old` (unchanged since read): `*won` false when another station
// took it first.
bool TakeOver(Sql::WriteUnit &unit, const RunRow &old, const RunRow &taken, bool *won);
bool ReadDraw(const QSqlDatabase &db, int attemptId, QList<DrawRow> *draw, QString *error);
// The student declined to continue: closed without an end.
bool Abandon(const QSqlDatabase &db, int attemptId, QString *error);

} // namespace AttemptTracking
