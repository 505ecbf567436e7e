#pragma once
// "Database in use" across processes and computers: every program that holds a connection
// holds a shared lock on a lock file beside the database ("Quorinth.mdb.lock"); backup and
// compaction need the exclusive lock, so they cannot run while anyone is connected.
//
// Advisory locks on a file of our own, never on the database file: on POSIX, closing any
// descriptor of a file drops the process's record locks on it, and SQLite keeps its own
// locks on the database file. The locks here are open-file-description locks (Linux) or
// LockFileEx (Windows), so two locks in one process conflict as they would between two
// processes, and closing one lock file does not drop another.

#include <QString>

#include <memory>

class DatabaseLock
{
public:
    enum class Mode { Shared, Exclusive };

    DatabaseLock();
    ~DatabaseLock();
    DatabaseLock(const DatabaseLock &) = delete;
    DatabaseLock &operator=(const DatabaseLock &) = delete;

    // The lock file of the database file at `databasePath`.
    static QString LockFilePath(const QString &databasePath);

    // Takes the lock without waiting. False when another holder's lock conflicts
    // (`*inUse` = true) or the lock file cannot be opened (`*inUse` = false, `error` says why).
    bool TryLock(const QString &databasePath, Mode mode, bool *inUse, QString *error = nullptr);
    void Unlock();
    bool IsLocked() const;

private:
    struct Handle;
    std::unique_ptr<Handle> m_handle;
};

// True when some program holds a connection to the database at `databasePath` (its shared
// lock is held), checked by trying the exclusive lock and letting it go at once.
bool IsDatabaseInUse(const QString &databasePath, QString *error = nullptr);
