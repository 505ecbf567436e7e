#pragma once
// Sends the answer journal's entries to the shared database, in order, each in one write unit
// that checks the entry's signature and key there: an entry already stored (its first sending
// lost the answer to its commit, or the station died before taking it off the journal) is
// stored once. What the station, `quorinthctl send-journal` and the tests use alike.
//
// The database must hold the additions (signing keys and stored entries); without them the
// station writes straight to the database, as it always did.

#include "AnswerJournal.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace Sql {
class WriteUnit;
}

namespace JournalSending {

// --- What an entry holds --------------------------------------------------------------------

struct AnswerWrite {
    bool essay = false;
    int position = -1; // in the attempt's draw; -1 when not drawn (nothing to mark)
    bool correct = false;
    int resultPoint = 0;  // the answer row's points (0..255)
    int countedPoints = 0; // the draw's points of a counted answer
    int seconds = 0;
    QVariant question; // the test's text as stored
    QString bankName;
    QString essayRtf;
    QString given; // AnswerChoices of a judged choice or ordered test; empty otherwise
    int usedSeconds = 0; // attempt time when given
};
struct FinishWrite {
    QString finishTime; // SqlDates::TimeValue
    int earnedPoints = 0;
    int correctTests = 0;
    bool finished = false; // not stopped
    int usedSeconds = 0;
};
JournalEntry AnswerEntry(int attemptId, int testId, int sequence, const QString &token, const AnswerWrite &write);
JournalEntry FinishEntry(int attemptId, int sequence, const QString &token, const FinishWrite &write);

// --- The key -----------------------------------------------------------------------------------

// A new random signing key (hex).
QByteArray NewKey();
// Stores the attempt's key in the unit that starts (or first journals) it.
bool InsertKey(Sql::WriteUnit &unit, int attemptId, const QByteArray &key);
// The attempt's key; empty when it has none (or, on a server, when it is not this session's).
bool ReadKey(Sql::WriteUnit &unit, int attemptId, QByteArray *key);

// --- Sending -----------------------------------------------------------------------------------

enum class Result {
    Stored,        // written now
    AlreadyStored, // found stored by an earlier sending: nothing written
    Refused,       // never to be stored (`why`): set aside
    Offline,       // the database cannot be reached now: the entry waits
    Wait,          // another failure, or the attempt's run not yet free: the entry waits
};

// The attempt this process runs: its entries count as its heartbeat (the shared clock's now).
struct Live {
    int attemptId = 0;
    qint64 now = 0;
};

Result SendEntry(const QSqlDatabase &db, const JournalEntry &entry, const Live &live, QString *why);

struct Outcome {
    int stored = 0;
    int alreadyStored = 0;
    int refused = 0;
    int waiting = 0;        // left in the journal
    bool offline = false;   // stopped at an entry the database could not take now
    QString lastFailure;    // why the last entry waits
    QStringList refusals;   // "attempt 12, test 5: reason"
    QList<qint64> refusedNumbers;
};
// Sends the journal's pending entries for `location` (all when empty) in order, taking each
// off the journal once the database holds it. Stops at the first that must wait: later entries
// of the same attempt must not overtake it.
Outcome SendPending(const QSqlDatabase &db, AnswerJournal &journal, const QString &location, const Live &live = {});

// Writes the number of answers the station keeps for the attempt (the exam monitor shows it),
// in the unit of its heartbeat.
bool NoteKept(Sql::WriteUnit &unit, int attemptId, int count, qint64 now);

} // namespace JournalSending
