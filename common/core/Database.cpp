/*
 * Opens, creates and closes named connections to a database file or a PostgreSQL server. Open,
 * OpenWithoutLock and Create end in openWith for a file and in openServer for a server address.
 * Both begin by closing the name, and both close it again when a step fails after the connection
 * was added, so a failed call leaves no connection behind. The locks of file connections sit in
 * one map keyed by connection name and guarded by a mutex; Close drops the entry together with the
 * connection.
 */
#include "core/Database.h"

#include "core/DatabaseLocation.h"
#include "core/DatabaseLock.h"
#include "core/Schema.h"
#include "core/SqlDialect.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSqlError>

#include <map>
#include <memory>

namespace Database {

namespace {

// The shared "connected" lock of each open connection, by connection name.
QMutex locksMutex;
// Callers hold locksMutex while they use the returned map. Destroying an entry is what gives its
// lock up.
std::map<QString, std::unique_ptr<DatabaseLock>> &connectionLocks()
{
    static std::map<QString, std::unique_ptr<DatabaseLock>> locks;
    return locks;
}

// Only an "in use" refusal is reworded for the user; for other failures the text from TryLock
// stands.
bool holdSharedLock(const QString &connectionName, const QString &filePath, QString *error)
{
    auto lock = std::make_unique<DatabaseLock>();
    bool inUse = false;
    if (!lock->TryLock(filePath, DatabaseLock::Mode::Shared, &inUse, error)) {
        if (inUse && error)
            *error = QStringLiteral("The database is being backed up or compacted; try again later.");
        return false;
    }
    // The mutex covers the map alone and is taken after TryLock has returned, so other connections
    // do not wait on the lock file.
    const QMutexLocker guard(&locksMutex);
    connectionLocks()[connectionName] = std::move(lock);
    return true;
}

void releaseSharedLock(const QString &connectionName)
{
    // Erasing a name without an entry does nothing, which is the case for server connections and
    // for those opened without the lock.
    const QMutexLocker guard(&locksMutex);
    connectionLocks().erase(connectionName);
}

std::function<void()> &openStepHook()
{
    static std::function<void()> hook;
    return hook;
}

bool openWith(const QString &connectionName, const QString &filePath, bool create, bool sharedLock, QString *error)
{
    // Must come before the lock is taken: Close also releases the lock stored under this name, so
    // a later call would drop the new one.
    Close(connectionName);
    // The lock first: a compaction renames a new file over the database while it holds the
    // exclusive lock, and a file opened before the shared lock is granted could be the one
    // replaced, read-only from then on. Held for as long as the connection is open, so backup
    // and compaction see it in use.
    if (sharedLock && !holdSharedLock(connectionName, filePath, error))
        return false;
    if (openStepHook())
        openStepHook()();
    QSqlDatabase db = SqlDialect::AddConnection(connectionName, filePath, create, BusyTimeoutMs);
    bool ok = db.open();
    // Read now, because the connection is removed further down on failure.
    if (!ok && error)
        *error = db.lastError().text();
    ok = ok && SqlDialect::PrepareConnection(db, error);
    // The journal mode is stored in the file: another program's database is read, never
    // changed, before the caller refuses it.
    const bool ours = create || (ok && Schema::VersionOf(db) == QLatin1String(Schema::CurrentVersion));
    // A file being created has no schema version to compare yet, so `create` alone makes it ours.
    // An existing file with another version skips this step and still opens.
    ok = ok && (!ours || SqlDialect::UseSharedJournal(db, error));
    if (!ok) {
        db = QSqlDatabase(); // release the handle before removing the connection
        // Also gives back the shared lock taken above, so a failed opening does not keep backup or
        // compaction out.
        Close(connectionName);
        // The engine says no more than "unable to open database file".
        const QString journal = create ? QString() : BlockingJournalExplanation(filePath);
        if (!journal.isEmpty() && error)
            *error = journal;
    }
    return ok;
}

// Create passes `mustBeEmpty` as true, Open as false. No shared lock is taken on this path.
bool openServer(const QString &connectionName, const QString &address, bool mustBeEmpty, QString *error)
{
    Close(connectionName);
    const std::optional<DatabaseLocation> location = DatabaseLocation::Parse(address, error);
    if (!location)
        return false;
    QSqlDatabase db = SqlDialect::AddServerConnection(connectionName, *location);
    bool ok = db.open();
    if (!ok && error)
        *error = db.lastError().text();
    ok = ok && SqlDialect::PrepareConnection(db, error);
    // Checked once connected, since only the server can tell. One existing table is enough to
    // refuse, and the connection is then closed below.
    if (ok && mustBeEmpty) {
        QList<SqlDialect::CatalogueTable> tables;
        ok = SqlDialect::ReadCatalogue(db, &tables, error);
        if (ok && !tables.isEmpty()) {
            ok = false;
            if (error)
                *error = QStringLiteral("The database \"%1\" already holds tables; it was left unchanged.")
                             .arg(location->ToString());
        }
    }
    if (!ok) {
        db = QSqlDatabase();
        Close(connectionName);
    }
    return ok;
}

} // namespace

bool IsServerAddress(const QString &address)
{
    const QString t = address.trimmed();
    return t.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive) ||
           t.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive);
}

QString Locate(const QString &folder, const QString &name)
{
    if (IsServerAddress(folder)) {
        // The reason for a bad URL is dropped here. The text goes back unchanged, so it still
        // counts as a server address and openServer parses it again, this time reporting the
        // reason.
        const std::optional<DatabaseLocation> location = DatabaseLocation::Parse(folder, nullptr);
        return location ? location->ToString() : folder;
    }
    // An empty path would make QDir use the current directory, so the root is named explicitly.
    const QDir dir(folder.isEmpty() ? QStringLiteral("/") : folder);
    const QString exact = dir.filePath(name);
    // The exact spelling wins. Where a file system holds both "Quorinth.mdb" and "quorinth.mdb",
    // each name finds its own file.
    if (QFileInfo::exists(exact))
        return QDir::cleanPath(exact);
    // The name acts as a wildcard pattern here, so each hit is compared again as plain text below.
    // Sorting by name settles which file is taken when several differ only in case.
    const QStringList entries = dir.entryList({name}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name | QDir::IgnoreCase);
    for (const QString &entry : entries)
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return QDir::cleanPath(dir.filePath(entry));
    return QDir::cleanPath(exact);
}

namespace {
// isFile() also turns away a directory of that name, before the engine is asked to open anything.
bool openExisting(const QString &connectionName, const QString &filePath, bool sharedLock, QString *error)
{
    if (IsServerAddress(filePath))
        return openServer(connectionName, filePath, false, error);
    if (!QFileInfo(filePath).isFile()) {
        if (error) *error = QStringLiteral("The database file \"%1\" does not exist.").arg(filePath);
        return false;
    }
    return openWith(connectionName, filePath, false, sharedLock, error);
}
} // namespace

QString JournalFile(const QString &filePath)
{
    return filePath + QStringLiteral("-journal");
}

QString BlockingJournalExplanation(const QString &filePath)
{
    const QString journal = JournalFile(filePath);
    if (IsServerAddress(filePath) || !QFileInfo::exists(journal) || !SqlDialect::JournalBlocksReading(filePath))
        return {};
    // The journal is known to exist here, so opening it for reading and writing neither creates
    // nor truncates it. If the probe succeeds there is no system error to quote, and the general
    // reason is given instead.
    QFile probe(journal);
    const QString reason = probe.open(QIODevice::ReadWrite) ? QStringLiteral("the database engine cannot open it for writing")
                                                             : probe.errorString();
    const QString native = QDir::toNativeSeparators(journal);
    return QStringLiteral("The database \"%1\" cannot be opened: a write that stopped half-way left the rollback "
                          "journal \"%2\", which this program cannot open for writing (%3), so the write cannot be "
                          "rolled back. To recover, give the users of the programs write permission on \"%2\" and "
                          "on the folder \"%4\" again, then open the database: the database engine rolls the "
                          "unfinished write back and removes the journal itself. Do not delete or rename the "
                          "journal: the database would be left half-written.")
        .arg(QDir::toNativeSeparators(filePath), native, reason,
             QDir::toNativeSeparators(QFileInfo(filePath).absolutePath()));
}

bool Open(const QString &connectionName, const QString &filePath, QString *error)
{
    return openExisting(connectionName, filePath, true, error);
}

bool OpenWithoutLock(const QString &connectionName, const QString &filePath, QString *error)
{
    return openExisting(connectionName, filePath, false, error);
}

bool Create(const QString &connectionName, const QString &filePath, QString *error)
{
    if (IsServerAddress(filePath))
        return openServer(connectionName, filePath, true, error);
    // Anything at this path counts, including an empty file or a directory.
    if (QFileInfo::exists(filePath)) {
        if (error) *error = QStringLiteral("The file \"%1\" already exists; it was left unchanged.").arg(filePath);
        return false;
    }
    return openWith(connectionName, filePath, true, true, error);
}

void SetOpenStepHookForTests(std::function<void()> hook)
{
    // An empty function switches the hook off, as openWith tests it before calling.
    openStepHook() = std::move(hook);
}

void Close(const QString &connectionName)
{
    if (!QSqlDatabase::contains(connectionName)) {
        releaseSharedLock(connectionName); // taken before the connection was added
        return;
    }
    {
        // `false` keeps Qt from opening a closed connection just to close it. The inner block ends
        // this handle's life before removeDatabase, which expects no handle to be left.
        QSqlDatabase db = QSqlDatabase::database(connectionName, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(connectionName);
    // Released last, so the database does not look free to a backup or compaction while this
    // connection still has it open.
    releaseSharedLock(connectionName);
}

QString FoldCase(const QString &text)
{
    // "É" and "é" give the same text, so folded strings can be compared with plain equality.
    return text.toCaseFolded();
}

} // namespace Database
