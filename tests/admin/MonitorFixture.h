/*
 * Writes attempts that look half-way through into a test database, with no testing window or
 * station running. A RunningAttempt holds the values a caller may vary, and StartAttempt turns it
 * into the attempt's rows inside one write unit and hands back the new id. Both functions throw on
 * failure, so a suite stops at its setup instead of checking incomplete data.
 */
#pragma once
// Attempts in progress written as a station writes them (the attempt's row, its draw and its
// run in one unit), for the exam monitor's suites and benchmark.

#include "AttemptTracking.h"
#include "StationQueries.h"
#include "core/SchemaAdditions.h"
#include "core/SqlAccess.h"
#include "core/SqlDates.h"
#include "fixtures/TempDatabase.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QUuid>

#include <stdexcept>

struct RunningAttempt {
    int testGroupId = 0;
    QString testGroupName = QStringLiteral("Exam");
    int sid = -1;
    QString lastName = QStringLiteral("Adams"), firstName = QStringLiteral("Ada"), group = QStringLiteral("7A");
    QString station = QStringLiteral("ROOM-1");
    // Made afresh for each default-built object; a copied RunningAttempt keeps the token of its
    // source.
    QString token = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // startedAt counts seconds since the epoch; StartAttempt derives the stored date and time from
    // it.
    qint64 startedAt = 0, beatAt = 0;
    int usedSeconds = 0;
    int resumes = 0;
    int drawn = 4;
    // The drawn tests answered so far, in draw order: true for a counted right answer.
    QList<bool> answers;
    int points = 2; // each right answer's points
};

// InsertAttempt fills the id that the draw, run and answer rows then refer to, so it has to come
// first.
inline int StartAttempt(const QSqlDatabase &db, const RunningAttempt &r)
{
    int id = 0;
    QString error;
    const bool ok = Sql::RunWriteUnit(
        db,
        [&](Sql::WriteUnit &unit) {
            StationQueries::AttemptStart s;
            s.testGroupId = r.testGroupId;
            s.sid = r.sid;
            const QDateTime started = QDateTime::fromSecsSinceEpoch(r.startedAt).toLocalTime();
            s.date = SqlDates::DateValue(started.date());
            s.startTime = SqlDates::TimeValue(started.time());
            s.studentId = QStringLiteral("S1");
            s.lastName = r.lastName;
            s.firstName = r.firstName;
            s.group = r.group;
            s.testGroupName = r.testGroupName;
            // The defaults give 4 drawn tests of 2 points, a maximum of 8.
            s.maxPoints = r.drawn * r.points;
            s.testsCount = r.drawn;
            if (!StationQueries::InsertAttempt(unit, s, &id))
                return false;
            QList<AttemptTracking::DrawEntry> draw;
            for (int i = 0; i < r.drawn; ++i)
                draw.append(AttemptTracking::DrawEntry{1000 + i, QString()});
            AttemptTracking::RunRow run;
            run.attemptId = id;
            run.station = r.station;
            run.token = r.token;
            run.startedAt = r.startedAt;
            run.beatAt = r.beatAt;
            run.usedSeconds = r.usedSeconds;
            run.resumes = r.resumes;
            if (!AttemptTracking::InsertDraw(unit, id, draw) || !AttemptTracking::InsertRun(unit, run))
                return false;
            // With answers {true, false} and 2 points, position 0 is marked right with 2, position
            // 1 wrong with 0, and positions 2 and 3 stay unanswered.
            for (int i = 0; i < r.answers.size(); ++i)
                if (!AttemptTracking::MarkAnswered(unit, id, i, r.answers.at(i), r.answers.at(i) ? r.points : 0))
                    return false;
            return true;
        },
        &error);
    if (!ok)
        throw std::runtime_error(qPrintable(error));
    return id;
}

inline void ApplyAdditions(TempDatabase &db)
{
    QString error;
    if (!db.addAdditions(&error))
        throw std::runtime_error(qPrintable(error));
}
