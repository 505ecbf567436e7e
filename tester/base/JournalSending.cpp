/*
 * Turns answers and finishes into journal entries and later writes them to the database, once each
 * and only while the run still has the token of the entry. SendPending passes the kept entries one
 * by one to SendEntry, which in a single write unit checks the signature, looks for a receipt in
 * attempt_entries, holds the run and writes the rows together with a new receipt. The result
 * decides what becomes of an entry: stored ones are removed from the journal, refused ones set
 * aside, and the others stay for a later pass. An attempt needs its key in attempt_signing_keys
 * before an entry of it can be sent.
 */
#include "JournalSending.h"

#include "AttemptTracking.h"
#include "StationQueries.h"
#include "core/SqlAccess.h"
#include "core/SqlDialect.h"
#include "core/SqlDates.h"

#include <QJsonValue>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QSet>

namespace JournalSending {

namespace {
// Refused entries are logged here with their reason.
Q_LOGGING_CATEGORY(lcSend, "quorinth.journal")

// A rich text column is text on every engine we write; bytes are kept as base64 all the same.
QJsonValue variantToJson(const QVariant &v)
{
    // Null is tested first and kept as JSON null, so it does not come back as empty text.
    if (v.isNull())
        return QJsonValue::Null;
    // The object around the base64 text lets jsonToVariant tell bytes from ordinary text.
    if (v.typeId() == QMetaType::QByteArray)
        return QJsonObject{{QStringLiteral("base64"), QString::fromLatin1(v.toByteArray().toBase64())}};
    return v.toString();
}

// Reverses variantToJson for nulls, bytes and text; other types come back as text. A key missing
// from the payload reads as null.
QVariant jsonToVariant(const QJsonValue &v)
{
    if (v.isNull() || v.isUndefined())
        return QVariant(QMetaType(QMetaType::QString));
    if (v.isObject())
        return QByteArray::fromBase64(v.toObject().value(QStringLiteral("base64")).toString().toLatin1());
    return v.toString();
}

QString changedMessage()
{
    return QStringLiteral("The kept answer was changed outside the station.");
}

QString takenOverMessage()
{
    return QStringLiteral("The attempt was taken over by another station.");
}

// The attempt is its own, the run unchanged since the entry was made; a write to the run also
// says it is alive (`live`) or keeps the time used.
bool holdRun(Sql::WriteUnit &unit, const JournalEntry &e, const Live &live, int used, bool *ours)
{
    // Tested before `live`, so a finish closes the run of the attempt on screen too. Later entries
    // with this token no longer find an open run, so the finish has to be the last entry of its
    // attempt.
    if (e.kind == JournalEntry::Kind::Finish)
        return AttemptTracking::Close(unit, e.attemptId, e.token, used, ours);
    // Only the attempt now running on this station may renew its heartbeat. Entries of other
    // attempts go through Hold, or a dead run would look alive while its leftovers are sent.
    if (live.attemptId == e.attemptId)
        return AttemptTracking::Beat(unit, e.attemptId, e.token, live.now, used, ours);
    return AttemptTracking::Hold(unit, e.attemptId, e.token, used, ours);
}

// Expects the run to be held already in the same unit. The payload keys must be spelled as in
// AnswerEntry and FinishEntry, since a misspelled one reads as 0, false or empty without an error.
bool writeEntry(Sql::WriteUnit &unit, const JournalEntry &e)
{
    const QJsonObject &p = e.payload;
    bool ok = false;
    if (e.kind == JournalEntry::Kind::Finish) {
        ok = StationQueries::FinishAttempt(unit, e.attemptId, p.value(QStringLiteral("time")).toString(),
                                           p.value(QStringLiteral("earned")).toInt(),
                                           p.value(QStringLiteral("correct")).toInt(),
                                           p.value(QStringLiteral("finished")).toBool());
    } else {
        const QVariant question = jsonToVariant(p.value(QStringLiteral("question")));
        const bool counted = p.value(QStringLiteral("correct")).toBool();
        // An essay and a test answer go to different statements. Only the test answer carries the
        // correct flag, the time and the bank name.
        ok = p.value(QStringLiteral("essay")).toBool()
                 ? StationQueries::InsertEssayAnswer(unit, e.attemptId, question,
                                                     p.value(QStringLiteral("essayRtf")).toString(),
                                                     p.value(QStringLiteral("point")).toInt())
                 : StationQueries::InsertTestAnswer(unit, e.attemptId, counted, p.value(QStringLiteral("point")).toInt(),
                                                    p.value(QStringLiteral("time")).toString(), question,
                                                    p.value(QStringLiteral("bank")).toString());
        // Position 0 is the first drawn test, so a missing position has to read as -1 and not as
        // 0.
        const int position = p.value(QStringLiteral("position")).toInt(-1);
        // With a negative position no draw row is marked. Otherwise MarkAnswered fails the unit
        // when the test was answered before, and the answer row inserted just above is not kept
        // either.
        ok = ok &&
             (position < 0 || AttemptTracking::MarkAnswered(unit, e.attemptId, position, counted,
                                                            p.value(QStringLiteral("counted")).toInt())) &&
             AttemptTracking::StoreChoices(unit, e.attemptId, e.testId, p.value(QStringLiteral("given")).toString());
    }
    // The receipt is written in the same unit as the rows, so neither exists without the other.
    // SendEntry looks for these three values when an entry is sent again.
    return ok && unit.exec(QStringLiteral("insert into attempt_entries (entry_result_id, entry_test_id, entry_sequence)"
                                          " values (?, ?, ?)"),
                           {e.attemptId, e.testId, e.sequence}, Sql::Rows::One);
}

// On a server the rows of an attempt are written only by the session that owns it. A station
// started again after it died, or a copy of its journal sent from elsewhere, owns nothing: it
// takes the run over as a resume does (lost, by the server's clock) and gives the token back,
// so the attempt is its own and every entry still matches. False: not (yet) possible.
bool claimRun(const QSqlDatabase &db, const JournalEntry &e, bool *claimed, QString *error)
{
    *claimed = false;
    return Sql::RunWriteUnit(
        db,
        [&](Sql::WriteUnit &unit) {
            *claimed = false;
            std::optional<AttemptTracking::RunRow> run;
            if (!AttemptTracking::ReadRun(unit, e.attemptId, &run))
                return false;
            // Nothing to claim: the run is missing, closed or held under another token. This ends
            // the unit normally with `*claimed` false, and SendEntry finds out the reason.
            if (!run || run->closed || run->token != e.token)
                return true;
            // Both steps write back the station, times and counters just read, so a claim changes
            // neither the used time nor the number of resumes.
            AttemptTracking::RunRow passing = *run;
            // TakeOver needs a new token to tell winner from loser, so the run passes through a
            // temporary one.
            passing.token = e.token + QStringLiteral("-claim");
            bool won = false;
            if (!AttemptTracking::TakeOver(unit, *run, passing, &won))
                return false;
            if (!won)
                return true; // not lost yet: its owner may still be running it
            // Puts the original token back, because the kept entries carry it and would no longer
            // match the run. Both steps share one unit, so the temporary token does not remain if
            // the second fails.
            return AttemptTracking::TakeOver(unit, passing, *run, claimed);
        },
        error);
}
} // namespace

namespace {
// Fills what both kinds of entry share. The journal number is not set here.
JournalEntry entryOf(JournalEntry::Kind kind, int attemptId, int testId, int sequence, const QString &token,
                     const QJsonObject &payload)
{
    JournalEntry e;
    e.kind = kind;
    e.attemptId = attemptId;
    e.testId = testId;
    e.sequence = sequence;
    e.token = token;
    e.payload = payload;
    return e;
}
} // namespace

// The payload has to hold all that writeEntry needs, as the station may have been restarted by the
// time it is sent. "point" goes into the answer row and "counted" into the draw row. "used" is
// read by SendEntry for the run.
JournalEntry AnswerEntry(int attemptId, int testId, int sequence, const QString &token, const AnswerWrite &w)
{
    return entryOf(JournalEntry::Kind::Answer, attemptId, testId, sequence, token, {
        {QStringLiteral("essay"), w.essay},
        {QStringLiteral("position"), w.position},
        {QStringLiteral("correct"), w.correct},
        {QStringLiteral("point"), w.resultPoint},
        {QStringLiteral("counted"), w.countedPoints},
        {QStringLiteral("time"), SqlDates::SecondsAsTimeValue(w.seconds).toString()},
        {QStringLiteral("question"), variantToJson(w.question)},
        {QStringLiteral("bank"), w.bankName},
        {QStringLiteral("essayRtf"), w.essayRtf},
        {QStringLiteral("given"), w.given},
        {QStringLiteral("used"), w.usedSeconds},
    });
}

// A finish belongs to no test and takes test ID 0, so its receipt is the attempt, 0 and the
// sequence.
JournalEntry FinishEntry(int attemptId, int sequence, const QString &token, const FinishWrite &w)
{
    return entryOf(JournalEntry::Kind::Finish, attemptId, 0, sequence, token, {
        {QStringLiteral("time"), w.finishTime},
        {QStringLiteral("earned"), w.earnedPoints},
        {QStringLiteral("correct"), w.correctTests},
        {QStringLiteral("finished"), w.finished},
        {QStringLiteral("used"), w.usedSeconds},
    });
}

// Gives 64 hexadecimal characters for 32 random bytes. As plain Latin-1 text the key passes
// through a text column unchanged.
QByteArray NewKey()
{
    QByteArray bytes(32, Qt::Uninitialized);
    // Fills eight 32-bit numbers, which is the whole uninitialized buffer. The byte count has to
    // stay a multiple of four, or the last bytes would be left unset.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
    return bytes.toHex();
}

bool InsertKey(Sql::WriteUnit &unit, int attemptId, const QByteArray &key)
{
    return unit.exec(QStringLiteral("insert into attempt_signing_keys (key_result_id, key_secret) values (?, ?)"),
                     {attemptId, QString::fromLatin1(key)}, Sql::Rows::One);
}

// True with an empty key means that no key could be seen, so callers have to test for that apart
// from a failed read.
bool ReadKey(Sql::WriteUnit &unit, int attemptId, QByteArray *key)
{
    QVariant value;
    if (!unit.readValue(QStringLiteral("select key_secret from attempt_signing_keys where key_result_id=?"), {attemptId},
                        &value))
        return false;
    *key = value.toString().toLatin1();
    return true;
}

// `*why` is set for results other than Stored and AlreadyStored. Wait concerns this attempt only,
// while Offline makes SendPending stop the whole pass.
Result SendEntry(const QSqlDatabase &db, const JournalEntry &entry, const Live &live, QString *why)
{
    const int used = entry.payload.value(QStringLiteral("used")).toInt();
    // Runs at most twice, as the second round comes only after a successful claim and cannot claim
    // again.
    for (int round = 0;; ++round) {
        Result result = Result::Stored;
        bool ours = true;
        Sql::Failure failure;
        const bool ok = Sql::RunWriteUnit(
            db,
            [&](Sql::WriteUnit &unit) {
                // Set anew inside the unit, so that a repeated run of this body would not start
                // with values left by the one before.
                result = Result::Stored;
                ours = true;
                QByteArray key;
                QVariant seen;
                if (!ReadKey(unit, entry.attemptId, &key))
                    return false;
                if (key.isEmpty()) {
                    // Not there, or (on a server) not yet this session's to read.
                    ours = false;
                    return true;
                }
                // Checked before anything is written. The failure comes out as Refused, since
                // sending the same entry again cannot change it.
                if (!entry.SignedWith(key))
                    return unit.fail(changedMessage());
                // The receipt is looked up before the run is held. If a finish was stored but the
                // station never heard of it, the run is closed by now, and holding it first would
                // report a take-over instead of AlreadyStored.
                if (!unit.readValue(QStringLiteral("select count(*) from attempt_entries where entry_result_id=? and"
                                                   " entry_test_id=? and entry_sequence=?"),
                                    {entry.attemptId, entry.testId, entry.sequence}, &seen))
                    return false;
                if (seen.toInt() > 0) {
                    result = Result::AlreadyStored;
                    return true;
                }
                if (!holdRun(unit, entry, live, used, &ours))
                    return false;
                // When the run is not ours, the unit ends as a success with nothing written. The
                // cause is then looked up outside it.
                return !ours || writeEntry(unit, entry);
            },
            &failure);
        if (ok && ours)
            return result;
        if (ok) {
            // Not this run's, or not this session's (a server owns attempts by session).
            bool claimed = false;
            QString claimError;
            // A claim is tried once, and only on a server, where rows belong to a session. If it
            // fails, its error is dropped and the run read below decides the result.
            if (round == 0 && SqlDialect::IsServer(db) && claimRun(db, entry, &claimed, &claimError) && claimed)
                continue;
            std::optional<AttemptTracking::RunRow> run;
            if (!AttemptTracking::ReadRun(db, entry.attemptId, &run, why))
                return Result::Wait;
            // No run row means that waiting would not help, so the entry is refused.
            if (!run) {
                *why = QStringLiteral("The attempt of the kept answer is not in this database.");
                return Result::Refused;
            }
            // The token still matches but the rows could not be written, so a later pass may
            // succeed once the old session counts as lost.
            if (!run->closed && run->token == entry.token) {
                *why = QStringLiteral("The attempt is still held by its last session.");
                return Result::Wait;
            }
            *why = takenOverMessage();
            return Result::Refused;
        }
        *why = failure.text;
        // Refused and RowGone would fail the same way again. Offline and Busy concern the
        // connection or the database as a whole. Engine and Cancelled leave the entry for a later
        // try.
        switch (failure.kind) {
        case Sql::Failure::Kind::Refused:
        case Sql::Failure::Kind::RowGone:
            return Result::Refused;
        case Sql::Failure::Kind::Offline:
        case Sql::Failure::Kind::Busy:
            return Result::Offline;
        case Sql::Failure::Kind::Engine:
        case Sql::Failure::Kind::Cancelled:
            return Result::Wait;
        }
        return Result::Wait;
    }
}

// Every pending entry is counted once, as stored, alreadyStored, refused or waiting. If the
// journal itself cannot be read, the counts stay untouched and only lastFailure tells of it.
Outcome SendPending(const QSqlDatabase &db, AnswerJournal &journal, const QString &location, const Live &live)
{
    Outcome out;
    QList<JournalEntry> entries;
    QString error;
    if (!journal.Pending(location, &entries, &error)) {
        out.lastFailure = error;
        return out;
    }
    QSet<int> held; // attempts with an entry that waits: their later entries wait behind it
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const JournalEntry &e = entries[i];
        // Keeps the order within an attempt without blocking others. With entries A1, B1, A2 and
        // A1 waiting, B1 is still sent and A2 waits, which makes two waiting.
        if (held.contains(e.attemptId)) {
            ++out.waiting;
            continue;
        }
        QString why;
        const Result result = SendEntry(db, e, live, &why);
        switch (result) {
        case Result::Stored:
        case Result::AlreadyStored:
            // An entry leaves the journal only after the database has it, so a crash in between
            // leads to a second sending and not to a lost answer.
            if (!journal.Remove(e.number, &error)) {
                // Stored: sent again later, it is found stored and not written twice.
                out.waiting += int(entries.size() - i);
                out.lastFailure = error;
                return out;
            }
            ++(result == Result::Stored ? out.stored : out.alreadyStored);
            continue;
        case Result::Refused:
            qCWarning(lcSend).noquote() << "kept entry of attempt" << e.attemptId << "test" << e.testId
                                        << "refused:" << why;
            // A refused entry is moved out of the way and does not hold back later entries of its
            // attempt. Its number is handed to the caller along with the text.
            journal.SetAside(e.number, why, nullptr);
            ++out.refused;
            out.refusals << QStringLiteral("attempt %1, test %2: %3").arg(e.attemptId).arg(e.testId).arg(why);
            out.refusedNumbers << e.number;
            continue;
        case Result::Offline:
            out.offline = true;
            // Counts this entry and all after it: of five entries, stopping at index 2 leaves
            // three waiting.
            out.waiting += int(entries.size() - i);
            out.lastFailure = why;
            return out;
        case Result::Wait:
            // From here on, later entries of this attempt are skipped in this pass.
            held.insert(e.attemptId);
            ++out.waiting;
            out.lastFailure = why;
            continue;
        }
    }
    return out;
}

// Keeps one row per attempt. A second call replaces count and time and does not add to them: 3 and
// then 1 leaves 1.
bool NoteKept(Sql::WriteUnit &unit, int attemptId, int count, qint64 now)
{
    return unit.exec(QStringLiteral("insert into attempt_kept (kept_result_id, kept_count, kept_at) values (?, ?, ?)"
                                    " on conflict (kept_result_id) do update set kept_count=excluded.kept_count,"
                                    " kept_at=excluded.kept_at"),
                     {attemptId, count, now});
}

} // namespace JournalSending
