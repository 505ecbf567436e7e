#pragma once
// The station's answers on their way to the shared database: kept in the journal first, then
// sent. When the database cannot be reached the outbox goes offline: answers are only kept,
// and it tries again once a second's tick finds the pause over, the pauses growing up to
// MaxPauseSeconds. One outbox per station (the testing window's attempts and the start-up
// sending of a journal left by an earlier run share it); the load simulator has one per
// simulated station.

#include "AnswerJournal.h"
#include "JournalSending.h"

#include <QSqlDatabase>
#include <QString>

#include <functional>

class AnswerOutbox
{
public:
    // `db` gives the connection and `location` the database the station uses, at each call
    // (only that database's entries are sent).
    AnswerOutbox(AnswerJournal *journal, std::function<QSqlDatabase()> db, std::function<QString()> location);

    AnswerJournal &journal() { return *m_journal; }
    QString location() const { return m_location(); }

    // Signs `entry` with `key` and writes it to the journal (synced). False when the station's
    // own disk fails: the caller then writes to the database directly.
    bool Keep(JournalEntry *entry, const QByteArray &key, QString *error);

    // Sends what waits now (an answer was just kept). While offline nothing is tried here: the
    // ticks try again when the pause is over.
    JournalSending::Outcome SendNow(const JournalSending::Live &live = {});

    // Once a second. True when this tick tried to send (`*outcome` says how it went).
    bool Tick(JournalSending::Outcome *outcome = nullptr);

    bool offline() const { return m_offline; }
    // Something else found the database out of reach (an attempt that could not start): the
    // outbox goes offline as if a send had failed, and tries again on its pauses.
    void NoteUnreachable();
    int pending() const;
    int pendingOf(int attemptId) const { return m_journal->PendingCountOf(attemptId); }

    static constexpr int FirstPauseSeconds = 2;
    static constexpr int MaxPauseSeconds = 15;

private:
    JournalSending::Outcome send(const JournalSending::Live &live);

    AnswerJournal *m_journal;
    std::function<QSqlDatabase()> m_db;
    std::function<QString()> m_location;
    bool m_offline = false;
    int m_pauseSeconds = FirstPauseSeconds;
    int m_secondsToTry = 0;
};
