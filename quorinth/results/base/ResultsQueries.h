#pragma once
// Every statement on the results: attempts (results_students), their answered tests
// (results_tests) and their essays (results_essay). The attempt list of a filter is always in
// ID order and is read a page at a time: a results table grows for years, so a list never
// holds every row. A page starts after a known ID (keyset), optionally skipping rows from
// there, so the rows near the ones on screen come straight from the key; only a jump far from
// any row already read pays for the rows it skips. Attempt rows are only read and deleted here,
// never changed; essay scoring writes the essay row alone.

#include "ResultsFilter.h"
#include "core/SqlAccess.h"

#include <QDate>
#include <QList>
#include <QStringList>
#include <QSqlDatabase>
#include <QString>
#include <QTime>
#include <QVariant>

#include <optional>

namespace ResultsQueries {

// --- attempts ------------------------------------------------------------------------------

// One attempt as stored; NULL texts read as empty, NULL numbers as 0, invalid dates and times
// stay invalid.
struct Attempt {
    int id = 0;
    int testGroupId = 0;
    int sid = 0;
    QDate date;
    QTime startTime, finishTime;
    QString studentId, lastName, firstName, group, testGroupName;
    int maxPoints = 0, earnedPoints = 0, testsCount = 0, correctTests = 0;
    bool finished = false; // result_test_finished is 1
};

// How many attempts the filter lists.
bool CountAttempts(const QSqlDatabase &db, const ResultsFilter::Where &where, int *count, QString *error);

// At most `limit` listed attempts with an ID above `afterId` (0: from the first), after
// skipping the first `skip` of them; ascending by ID.
bool ReadAttemptsAfter(const QSqlDatabase &db, const ResultsFilter::Where &where, int afterId, int skip, int limit,
                       QList<Attempt> *attempts, QString *error);
// The same counted backwards: the `limit` listed attempts just before `beforeId` (0: from the
// end of the list), after passing over the `skip` nearest to it; returned ascending by ID.
bool ReadAttemptsBefore(const QSqlDatabase &db, const ResultsFilter::Where &where, int beforeId, int skip, int limit,
                        QList<Attempt> *attempts, QString *error);

// The 0-based row of attempt `id` in the filter's list; none when the filter does not list it
// (or it is gone). Used to make a remembered attempt current again after a new filter.
bool RowOfAttempt(const QSqlDatabase &db, const ResultsFilter::Where &where, int id, std::optional<int> *row,
                  QString *error);

// --- an attempt's answers ------------------------------------------------------------------

struct AnsweredTest {
    int id = 0;
    bool correct = false; // result_correct is 1
    int point = 0;
    int seconds = 0; // result_time: time spent, as a time of day from midnight
    QVariant testName; // rich text as stored
    QString testBank;
};
// The attempt's answered tests in ID order.
bool ReadAnsweredTests(const QSqlDatabase &db, int attemptId, QList<AnsweredTest> *tests, QString *error);

struct Essay {
    int id = 0;
    int attemptId = 0;
    QVariant question, answer, comments; // rich text as stored
    bool checkedUp = false; // result_essay_checkedup is 1
    int score = 0;
    int points = 0;
};
// The attempt's essays in ID order.
bool ReadEssays(const QSqlDatabase &db, int attemptId, QList<Essay> *essays, QString *error);
// One essay as stored now; none when another copy deleted it.
bool ReadEssay(const QSqlDatabase &db, int essayId, std::optional<Essay> *essay, QString *error);

// An attempt continued after its station failed: how often, and the time given back.
struct Resumption {
    int resumes = 0;
    int givenBackSeconds = 0;
};
// Nothing (no resume) where the attempt was never resumed or the database keeps no runs.
bool ReadResumption(const QSqlDatabase &db, int attemptId, Resumption *resumption, QString *error);
// "Resumed once, 3 min given back", "Resumed twice", ...; empty when never resumed. Time
// given back shows in whole minutes, rounded up, so a few seconds still show.
QString ResumptionText(const Resumption &resumption);

// What the exam monitor did to the attempt (time added, ended), one line each in the order
// done (AttemptActions::Describe); none where nothing was done or the database keeps no actions.
bool ReadMonitorActions(const QSqlDatabase &db, int attemptId, QStringList *lines, QString *error);

// --- deleting attempts ---------------------------------------------------------------------

// The attempts' answered tests, essays and rows, inside the caller's unit, with what a station
// kept to resume them (attempt_draws, attempt_runs) and the exam monitor's actions on them
// (attempt_actions) where the database has the additions. An
// attempt another copy deleted already is simply gone.
bool DeleteAttempts(Sql::WriteUnit &unit, const QList<int> &attemptIds);
// Every attempt the filter lists, with its answered tests and essays.
bool DeleteListedAttempts(Sql::WriteUnit &unit, const ResultsFilter::Where &where);
// Each as one write unit: all rows go, or none does.
bool DeleteAttempts(const QSqlDatabase &db, const QList<int> &attemptIds, QString *error);
bool DeleteListedAttempts(const QSqlDatabase &db, const ResultsFilter::Where &where, QString *error);

// --- scoring an essay ----------------------------------------------------------------------

// What a save writes into the essay row; it is always marked checked up as well. The attempt's
// totals are not touched: essay scores never enter them.
struct EssayScore {
    QVariant answer;   // the answer with the scorer's mark-up, rich text
    QVariant comments; // rich text
    int score = 0;
};
// The score stored for the text of the score field: blank gives 0; a whole number (sign
// allowed, the user's group separators too) is stored as entered, whatever the essay's
// points. False for any other text or a number outside the column's range.
bool ScoreOfText(const QString &text, int *score);
// A row another copy deleted fails the unit (Sql::RowGoneMessage()).
bool SaveEssayScore(Sql::WriteUnit &unit, int essayId, const EssayScore &score);
bool SaveEssayScore(const QSqlDatabase &db, int essayId, const EssayScore &score, QString *error);

} // namespace ResultsQueries
