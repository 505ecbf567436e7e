#pragma once
// Backup and compaction of the database file, for the administration window and for
// quorinthctl. Both work on the file given by the caller (the one it has open), never on a
// folder read from the settings here.
//
// Both take the database's exclusive lock first, so neither runs while any program holds
// a connection to the file. The caller must close its own connection before calling (it
// holds a shared lock too, and would make the database count as in use) and open it again
// afterwards. A database on a server has no such lock: its backup is a snapshot taken while
// others work, and its compaction is the server's own.

#include "core/DatabaseCopy.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace DatabaseMaintenance {

enum class Result {
    Done,
    InUse,            // some program is connected: nothing was done
    TargetIsDatabase, // backup: the target would be the database file itself: refused before
                      // anything is touched. It exists there too, so a window may ask its
                      // overwrite question first and then report the backup as failed.
    TargetExists,     // backup: the target folder holds a Quorinth.mdb already and overwriting
                      // was not asked for
    Failed,           // `error` says why; the database and any earlier backup are unchanged
    LeftToServer,     // compaction of a server database: the server does it itself, nothing
                      // was done (Texts::CompactLeftToServer)
};

// The file a backup into `targetFolder` writes: its Quorinth.mdb, in whatever case it is
// spelled there already.
QString BackupFilePath(const QString &targetFolder);

// Copies the database file byte for byte to Quorinth.mdb in `targetFolder`. The copy is
// written to a temporary file in that folder and takes the backup's name only when
// complete, so a failed copy leaves an earlier backup as it was. Order of the checks:
// target is the database, in use, target exists (only when !overwrite).
// A server address instead: BackupServerDatabase.
Result BackupDatabase(const QString &databaseFile, const QString &targetFolder, bool overwrite,
                      QString *error = nullptr);

// Writes one consistent snapshot of the server database at `serverAddress` (of version 2.5)
// as a new database file, Quorinth.mdb in `targetFolder`: every row with its ID and the ID
// sequences (DatabaseCopy). Written under a temporary name in that folder and renamed when
// complete, as a file backup is. A server backs up while in use, so there is no "in use"
// refusal; TargetExists when the folder holds a Quorinth.mdb and !overwrite. `copied` (may
// be null) receives the server's summary, read in the snapshot that was copied.
Result BackupServerDatabase(const QString &serverAddress, const QString &targetFolder, bool overwrite,
                            QList<DatabaseCopy::TableSummary> *copied, QString *error = nullptr);

struct Sizes {
    std::optional<qint64> before; // bytes; empty when there was no file to measure
    std::optional<qint64> after;
};

// The compacted copy's path while compacting: the database file's path with "x" appended.
QString CompactionCopyPath(const QString &databaseFile);

// Rewrites the database file without the space of deleted rows (row IDs and ID sequences
// kept). The compacted copy is made beside the database, checked (the engine's integrity
// check, schema version 2.5), written to the disk, and renamed over the original in one
// step. Until that rename the original is never touched; on any failure the copy is
// removed and the original stays as it was. A copy left by an earlier run that stopped
// half-way is removed first. `sizes` (may be null) receives the sizes before and after.
// A server address: LeftToServer, nothing done (`error` holds Texts::CompactLeftToServer).
Result CompactDatabase(const QString &databaseFile, Sizes *sizes, QString *error = nullptr);

// The size as messages give it: bytes / 1024, rounded to the nearest whole number, halves
// to the even neighbour.
qint64 SizeInKB(qint64 bytes);

// "Compacting completed successfully." and, for each size known, its line.
QString CompactionReport(const Sizes &sizes);

// The program's messages around these commands.
namespace Texts {
inline constexpr const char *BackupConfirm =
    "The Backup Database tool will save a copy of your database to a location that you specify. Continue?";
inline constexpr const char *CompactConfirm = "Compact database?";
inline constexpr const char *PathNotFound = "Database path not found.";
inline constexpr const char *BackupInUse = "Database file is in use, you cannot backup it.";
inline constexpr const char *CompactInUse = "Database file is in use, you cannot compact it.";
inline constexpr const char *BackupFolderTitle = "Backup Database";
inline constexpr const char *OverwriteQuestion = "The file alreary exisits.\r\nDo you wish to overwrite it?";
inline constexpr const char *BackupDone = "Backup created successfully.";
inline constexpr const char *BackupFailed = "Could not backup database.";
inline constexpr const char *CompactDone = "Compacting completed successfully.";
inline constexpr const char *CompactFailed = "Could not compact database.";
inline constexpr const char *CompactLeftToServer =
    "The database server compacts its own tables (VACUUM); nothing was done.";
} // namespace Texts

// For tests: called between the steps of a backup or compaction. Returning false makes the
// operation fail at that point as an error would. Throwing stops it as a crash would: the
// compacted copy stays where it is (the lock and the connections are let go, as the system
// lets them go when a process dies).
enum class Step {
    BackupWritten,      // the copy is in its temporary file (on the disk for a server's backup),
                        // not yet under the backup's name
    CompactCopyMade,    // the compacted copy exists, not yet checked
    CompactCopyChecked, // checked and on the disk, not yet renamed over the original
};
void SetStepHookForTests(std::function<bool(Step)> hook);

} // namespace DatabaseMaintenance
