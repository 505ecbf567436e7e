#pragma once
// Many stations at once against one database, each on its own connection in its own thread,
// running the station's own attempt object (AttemptController, as the testing window does) on
// the demonstration content: a listed student takes a test group, answers one test every few
// seconds and starts another attempt when one is done. Each station keeps what it believes it wrote; at the end the
// database is compared with those beliefs, so a lost or doubled row shows.

#include "AnswerJudging.h"
#include "AttemptController.h"

#include <QHash>
#include <QList>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>

namespace StationSimulator {

struct Options {
    QString address;             // Database::Locate() of the location
    // When set: another location of the same database (Database::Locate()), used only for the
    // final comparison. The stations may log in as a station role, which cannot read every
    // row of the run; the check then reads them as the owner, say.
    QString verifyAddress;
    int stations = 1;
    double minutes = 1;
    double answerEverySeconds = 5; // each pause drawn from 0.5x..1.5x of this
    QString journalPath;         // when set: every write a station believes done, flushed at once
    // When above 0: every so many seconds (drawn 0.5x..1.5x per station) a station dies
    // mid-attempt, as a killed process, and is started again on a new connection to resume
    // the attempt once its heartbeat is older than `staleAfterSeconds`. Needs the additions.
    // A student then sits at one station at a time (stations beyond the students wait), and
    // the attempts still open when the time is up are taken to their end.
    double killEverySeconds = 0;
    int staleAfterSeconds = AttemptController::DefaultStaleAfterSeconds;
    // When cutOffSeconds is above 0: at cutOffAtSeconds into the run every station loses the
    // database (its connection gives nothing) for cutOffSeconds, then gets it back. Stations
    // then keep their answers in journals of their own (as real stations do) and go on
    // offline; after the run they send what is still kept. Needs the additions; not with kills.
    double cutOffAtSeconds = 0;
    double cutOffSeconds = 0;
    // Stations keep journals (as real ones do) without being cut off here: for runs whose
    // outage comes from outside (a server stopped, a folder moved away). On with a cut-off.
    bool journals = false;
};

// What the stations believe they wrote, by attempt ID: the answer rows as keys (kind and
// question, see AnswerKey) and whether the attempt was finished. `firstNewId`: attempts from
// this ID on were made by the run.
struct Beliefs {
    struct Attempt {
        bool finished = false;
        QStringList answers;
    };
    int firstNewId = 1;
    int stations = 0;
    QHash<int, Attempt> attempts;
};

// An answer row as compared: "T:" or "E:" (test or essay row) and a digest of its question.
QString AnswerKey(bool essay, const QVariant &question);

// What a simulated student gives on the test on screen (see AnswerGiven): the right answer,
// or one the judge takes as wrong; either way an answer the station accepts. Built from the
// answers in display order; a test with a single row can only be answered right.
QStringList GivenAnswer(int testType, const QList<AnswerEntry> &answerOrder, bool right, QRandomGenerator &rng);

struct Comparison {
    qint64 storedAttempts = 0;
    qint64 storedAnswers = 0;
    qint64 lostRows = 0;       // believed written, not in the database (an attempt, an answer, a finish)
    qint64 duplicatedRows = 0; // in the database more often than believed
    qint64 unrecordedRows = 0; // within the slack allowed after a kill: written, not yet recorded
};

// Compares the rows the run made (attempts from firstNewId on and their answers) with the
// beliefs. `afterKill`: the process was killed, so each attempt may hold one more answer than
// recorded, each station one more attempt, and an attempt may be finished unrecorded.
bool Compare(const QSqlDatabase &db, const Beliefs &beliefs, bool afterKill, Comparison *result, QString *error);

// Reads a journal written by a run (see Options::journalPath).
bool ReadJournal(const QString &path, Beliefs *beliefs, QString *error);

struct Report {
    qint64 attemptsStarted = 0;
    qint64 attemptsFinished = 0;
    qint64 answersWritten = 0;
    qint64 errorsShown = 0;      // failures a student would have been shown
    QStringList errorSamples;    // the first few of them
    qint64 reconnectNotices = 0;
    QList<double> answerLatencyMs; // every answer write, sorted
    double loginSeconds = 0;   // until every station had logged in (or failed to)
    double elapsedSeconds = 0; // from then on
    Comparison comparison;
    QString comparisonError; // why the database could not be compared (then `comparison` is empty)
    bool killing = false;    // stations were killed (Options::killEverySeconds)
    qint64 killed = 0;
    qint64 resumed = 0;
    qint64 attemptsNotFinished = 0; // with kills: attempts of the run whose end says not finished
    bool cuttingOff = false;        // the stations were cut off (Options::cutOffSeconds)
    bool journaling = false;        // the stations kept journals (a cut-off, or Options::journals)
    qint64 answersKept = 0;         // given while cut off: kept on the station first
    qint64 startsRefused = 0;       // attempts that could not start while cut off (as the station says)
    qint64 stationsStillKeeping = 0; // stations whose journal was not empty at the very end
    double slowestSendSeconds = 0;   // from the return until the last station had sent everything

    double LatencyPercentile(double p) const;
    bool Clean() const
    {
        return comparisonError.isEmpty() && comparison.lostRows == 0 && comparison.duplicatedRows == 0 &&
               errorsShown == 0 &&
               (!killing || (resumed == killed && attemptsNotFinished == 0 && attemptsFinished == attemptsStarted)) &&
               stationsStillKeeping == 0;
    }
};

// Runs the stations until the time is up, then compares. False when the run could not start
// (no database, no usable content), with `error` saying why. A run that took place is reported
// even when the final comparison fails (Report::comparisonError). `progress` is called about
// every ten seconds with the answers written so far.
bool Run(const Options &options, Report *report, QString *error, const std::function<void(qint64)> &progress = {});

// For tests: called with the run's own connection after the stations have stopped, just before
// the comparison.
void SetBeforeCompareHookForTests(std::function<void(const QSqlDatabase &)> hook);

} // namespace StationSimulator
