#pragma once
// The station's journal: every answer of an attempt, and its finish, written to a small SQLite
// file of the station's own (synced to disk) before the shared database, and left there until
// the database has committed it. When the database cannot be reached the attempt goes on and
// the journal keeps the answers until they can be sent (JournalSending).
//
// Each entry carries its key (attempt, test, sequence), which the database stores with it so an
// entry sent twice is stored once, and a signature made with a key issued for the attempt at its
// start and kept in the database: an entry changed outside the station is refused there. The
// signing key itself is never written here.

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

struct JournalEntry {
    enum class Kind { Answer = 1, Finish = 2 };
    qint64 number = 0;  // the journal's own order
    QString location;   // the database it is meant for (Database::Locate of the station's setting)
    int attemptId = 0;
    int testId = 0;     // 0 for the finish
    int sequence = 0;   // the answer's number within the attempt (the finish: one past the last)
    Kind kind = Kind::Answer;
    QString token;      // the run of the attempt the entry was made in
    QJsonObject payload; // what the write needs (see JournalSending)
    QByteArray signature; // hex HMAC-SHA256

    // The bytes the signature covers: every field the database write depends on.
    QByteArray SignedBytes() const;
    void Sign(const QByteArray &key);
    bool SignedWith(const QByteArray &key) const;
};

class AnswerJournal
{
public:
    AnswerJournal();
    ~AnswerJournal();
    AnswerJournal(const AnswerJournal &) = delete;
    AnswerJournal &operator=(const AnswerJournal &) = delete;

    // The station's journal: "answer-journal.sqlite" in the per-user data folder.
    static QString DefaultPath();

    // Opens (creating when missing) the journal at `path`. False with `error` when the file
    // cannot be opened or is not a journal.
    bool Open(const QString &path, QString *error);
    void Close();
    bool isOpen() const;
    QString path() const { return m_path; }

    // Appends and commits (synced to disk) `entry`, which must be signed; its number is set.
    bool Append(JournalEntry *entry, QString *error);
    // The entries not yet sent, in order: those meant for `location` (all when empty).
    bool Pending(const QString &location, QList<JournalEntry> *entries, QString *error) const;
    // How many entries wait: for `location` (all when empty), or for one attempt.
    int PendingCount(const QString &location = {}) const;
    int PendingCountOf(int attemptId) const;
    // The entry is in the database: it leaves the journal.
    bool Remove(qint64 number, QString *error);
    // The database refused the entry for good (changed outside the station, an attempt taken
    // over elsewhere): it stays in the file with the reason, and is not sent again.
    bool SetAside(qint64 number, const QString &reason, QString *error);
    // Entries set aside so far, with their reasons.
    int SetAsideCount() const;

private:
    QString m_connection;
    QString m_path;
};
