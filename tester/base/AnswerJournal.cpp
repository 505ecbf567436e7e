/*
 * Stores signed entries in a local SQLite file and hands them back in the order they were added.
 * An entry is filled in and signed, appended as pending, read back by Pending, and then either
 * deleted by Remove or kept with a reason by SetAside. The journal holds no database handle: each
 * method looks its connection up by the name in m_connection, so Open must succeed before entries
 * can be stored or read. The signature is made and checked by the entry itself; the journal only
 * stores it.
 */
#include "AnswerJournal.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QMessageAuthenticationCode>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QUuid>

namespace {
Q_LOGGING_CATEGORY(lcJournal, "quorinth.journal")

constexpr int StatePending = 0;
// Both state values are written to the file, so changing them would misread the entries of
// existing journals.
constexpr int StateSetAside = 1;

// Logs the text even when the caller passes no `error`, and returns false so callers can return
// its result directly.
bool failWith(QString *error, const QString &text)
{
    qCWarning(lcJournal).noquote() << text;
    if (error)
        *error = text;
    return false;
}

bool failWith(QString *error, const QSqlQuery &q)
{
    return failWith(error, QStringLiteral("answer journal: %1").arg(q.lastError().text()));
}

// Reads by column position, so it must match the select list in Pending, column for column. A
// payload that does not parse becomes an empty object.
JournalEntry entryOf(const QSqlQuery &q)
{
    JournalEntry e;
    e.number = q.value(0).toLongLong();
    e.location = q.value(1).toString();
    e.attemptId = q.value(2).toInt();
    e.testId = q.value(3).toInt();
    e.sequence = q.value(4).toInt();
    e.kind = JournalEntry::Kind(q.value(5).toInt());
    e.token = q.value(6).toString();
    e.payload = QJsonDocument::fromJson(q.value(7).toByteArray()).object();
    e.signature = q.value(8).toByteArray();
    return e;
}
} // namespace

// Attempt 12, test 7, sequence 3, an answer with token "t" and an empty payload give
// "12|7|3|1|t|{}". The number is left out because it is known only after Append; the location is
// not covered either. Changing this format would make the signatures of entries still waiting
// fail. The token is filled in last, so a "%1" inside it is not taken for a placeholder.
QByteArray JournalEntry::SignedBytes() const
{
    // Compact JSON keeps the keys sorted, so the same payload gives the same bytes.
    return QStringLiteral("%1|%2|%3|%4|%5|")
               .arg(attemptId)
               .arg(testId)
               .arg(sequence)
               .arg(int(kind))
               .arg(token)
               .toUtf8() +
           QJsonDocument(payload).toJson(QJsonDocument::Compact);
}

// Call it after the covered fields are set; a later change to one of them makes SignedWith fail.
void JournalEntry::Sign(const QByteArray &key)
{
    signature = QMessageAuthenticationCode::hash(SignedBytes(), key, QCryptographicHash::Sha256).toHex();
}

bool JournalEntry::SignedWith(const QByteArray &key) const
{
    const QByteArray expected = QMessageAuthenticationCode::hash(SignedBytes(), key, QCryptographicHash::Sha256).toHex();
    // Compared in full whatever differs first: the time taken tells nothing of the key.
    if (expected.size() != signature.size())
        return false;
    char diff = 0;
    // Collects the differing bits of each pair of characters, so the result stays 0 only when the
    // two texts are equal.
    for (qsizetype i = 0; i < expected.size(); ++i)
        diff |= char(expected[i] ^ signature[i]);
    return diff == 0;
}

// Qt keeps connections by name for the whole process; the random part keeps two journals from
// taking over each other's connection.
AnswerJournal::AnswerJournal()
    : m_connection(QStringLiteral("answer-journal-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
{
}

AnswerJournal::~AnswerJournal()
{
    Close();
}

QString AnswerJournal::DefaultPath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation))
        .filePath(QStringLiteral("answer-journal.sqlite"));
}

// Closes a journal opened before, makes the folder when missing and prepares the table. On failure
// the connection is removed again, so isOpen is false and the object can be opened anew.
bool AnswerJournal::Open(const QString &path, QString *error)
{
    Close();
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return failWith(error, QStringLiteral("The folder of the answer journal %1 cannot be made.").arg(path));
    {
        // The inner block ends the life of the handle and the query, because a connection should
        // be removed only when nothing uses it any more.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
        db.setDatabaseName(path);
        if (!db.open()) {
            // The text is taken before the handle is dropped, since it comes from that handle.
            const QString why = db.lastError().text();
            db = {};
            QSqlDatabase::removeDatabase(m_connection);
            return failWith(error, QStringLiteral("The answer journal %1 cannot be opened: %2").arg(path, why));
        }
        // AUTOINCREMENT never gives a number out twice, even after the newest entry was removed,
        // so ordering by number stays the order of adding.
        QSqlQuery q(db);
        // Every commit reaches the disk before the answer counts as given.
        for (const QString &sql :
             {QStringLiteral("PRAGMA journal_mode=WAL"), QStringLiteral("PRAGMA synchronous=FULL"),
              QStringLiteral("PRAGMA busy_timeout=5000"),
              QStringLiteral("CREATE TABLE IF NOT EXISTS journal_entries ("
                             " entry_number INTEGER PRIMARY KEY AUTOINCREMENT, entry_location TEXT NOT NULL,"
                             " entry_attempt INTEGER NOT NULL, entry_test INTEGER NOT NULL,"
                             " entry_sequence INTEGER NOT NULL, entry_kind INTEGER NOT NULL,"
                             " entry_token TEXT NOT NULL, entry_payload TEXT NOT NULL,"
                             " entry_signature TEXT NOT NULL, entry_state INTEGER NOT NULL DEFAULT 0,"
                             " entry_reason TEXT)")}) {
            // SQLite reads the file only when first needed, so a file that is no database passes
            // open() and fails here.
            if (!q.exec(sql)) {
                const bool ok = failWith(error, QStringLiteral("The answer journal %1 cannot be used: %2")
                                                    .arg(path, q.lastError().text()));
                // The query holds on to the connection as well, so it is let go before the
                // connection is removed.
                q = QSqlQuery();
                db.close();
                db = {};
                QSqlDatabase::removeDatabase(m_connection);
                return ok;
            }
        }
    }
    m_path = path;
    return true;
}

// Does nothing when there is no connection, so Open and the destructor can call it at any time.
// Entries stay in the file.
void AnswerJournal::Close()
{
    if (!QSqlDatabase::contains(m_connection))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
    m_path.clear();
}

// Passing false keeps Qt from opening a closed connection just because it is asked about.
bool AnswerJournal::isOpen() const
{
    return QSqlDatabase::contains(m_connection) && QSqlDatabase::database(m_connection, false).isOpen();
}

// The single insert is its own transaction, so true means it is committed. The state is left to
// the table's default, pending. The entry's number is set only on success.
bool AnswerJournal::Append(JournalEntry *entry, QString *error)
{
    if (!isOpen())
        return failWith(error, QStringLiteral("The answer journal is not open."));
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.prepare(QStringLiteral("INSERT INTO journal_entries (entry_location, entry_attempt, entry_test, entry_sequence,"
                             " entry_kind, entry_token, entry_payload, entry_signature) VALUES (?,?,?,?,?,?,?,?)"));
    q.addBindValue(entry->location);
    q.addBindValue(entry->attemptId);
    q.addBindValue(entry->testId);
    q.addBindValue(entry->sequence);
    q.addBindValue(int(entry->kind));
    q.addBindValue(entry->token);
    q.addBindValue(QString::fromUtf8(QJsonDocument(entry->payload).toJson(QJsonDocument::Compact)));
    q.addBindValue(QString::fromLatin1(entry->signature));
    if (!q.exec())
        return failWith(error, q);
    entry->number = q.lastInsertId().toLongLong();
    return true;
}

// The list is emptied first, so after a failure it holds no entries from an earlier call.
bool AnswerJournal::Pending(const QString &location, QList<JournalEntry> *entries, QString *error) const
{
    entries->clear();
    if (!isOpen())
        return failWith(error, QStringLiteral("The answer journal is not open."));
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT entry_number, entry_location, entry_attempt, entry_test, entry_sequence,"
                             " entry_kind, entry_token, entry_payload, entry_signature FROM journal_entries"
                             " WHERE entry_state=?%1 ORDER BY entry_number")
                  .arg(location.isEmpty() ? QString() : QStringLiteral(" AND entry_location=?")));
    // Bound in the order of the question marks: the state first, then the location when the filter
    // is there.
    q.addBindValue(StatePending);
    if (!location.isEmpty())
        q.addBindValue(location);
    if (!q.exec())
        return failWith(error, q);
    while (q.next())
        entries->append(entryOf(q));
    return true;
}

namespace {
// Returns 0 also when the journal is closed or the query fails, and a failed query is only logged.
// A count of 0 alone is therefore no proof that nothing waits.
int countOf(const QString &connection, const QString &where, const QVariantList &values)
{
    if (!QSqlDatabase::contains(connection))
        return 0;
    QSqlQuery q(QSqlDatabase::database(connection, false));
    q.prepare(QStringLiteral("SELECT count(*) FROM journal_entries WHERE ") + where);
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec() || !q.next()) {
        failWith(nullptr, q);
        return 0;
    }
    return q.value(0).toInt();
}
} // namespace

int AnswerJournal::PendingCount(const QString &location) const
{
    if (location.isEmpty())
        return countOf(m_connection, QStringLiteral("entry_state=?"), {StatePending});
    return countOf(m_connection, QStringLiteral("entry_state=? AND entry_location=?"), {StatePending, location});
}

// Counts by attempt number alone, whatever location the entries are meant for.
int AnswerJournal::PendingCountOf(int attemptId) const
{
    return countOf(m_connection, QStringLiteral("entry_state=? AND entry_attempt=?"), {StatePending, attemptId});
}

int AnswerJournal::SetAsideCount() const
{
    return countOf(m_connection, QStringLiteral("entry_state=?"), {StateSetAside});
}

// Deletes the row for good. A number that is not there is no error and gives true.
bool AnswerJournal::Remove(qint64 number, QString *error)
{
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.prepare(QStringLiteral("DELETE FROM journal_entries WHERE entry_number=?"));
    q.addBindValue(number);
    return q.exec() || failWith(error, q);
}

// The entry leaves Pending and PendingCount and is counted by SetAsideCount from then on.
bool AnswerJournal::SetAside(qint64 number, const QString &reason, QString *error)
{
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.prepare(QStringLiteral("UPDATE journal_entries SET entry_state=?, entry_reason=? WHERE entry_number=?"));
    q.addBindValue(StateSetAside);
    q.addBindValue(reason);
    q.addBindValue(number);
    return q.exec() || failWith(error, q);
}
