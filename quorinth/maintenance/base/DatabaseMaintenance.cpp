#include "DatabaseMaintenance.h"

#include "FileReplace.h"
#include "core/Database.h"
#include "core/DatabaseLocation.h"
#include "core/DatabaseLock.h"
#include "core/Schema.h"
#include "core/SqlAccess.h"
#include "core/SqlDialect.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QRandomGenerator>
#include <QScopeGuard>

#include <filesystem>
#include <system_error>

namespace DatabaseMaintenance {

namespace {

const QString SourceConnection = QStringLiteral("quorinth-maintenance");
const QString CopyConnection = QStringLiteral("quorinth-maintenance-copy");

std::function<bool(Step)> &stepHook()
{
    static std::function<bool(Step)> hook;
    return hook;
}

bool fail(QString *error, const QString &message, const char *operation)
{
    return Sql::Fail(error, message, QString::fromLatin1(operation));
}

bool passStep(Step step, QString *error, const char *operation)
{
    if (!stepHook() || stepHook()(step))
        return true;
    return fail(error, QStringLiteral("Stopped between two steps."), operation);
}

// Closes a maintenance connection however the work ends.
struct ConnectionScope {
    QString name;
    ~ConnectionScope() { Database::Close(name); }
};

// The exclusive lock, or why not: InUse when another holder has the database.
std::optional<Result> takeExclusiveLock(DatabaseLock &lock, const QString &databaseFile, QString *error,
                                        const char *operation)
{
    bool inUse = false;
    if (lock.TryLock(databaseFile, DatabaseLock::Mode::Exclusive, &inUse, error))
        return std::nullopt;
    if (inUse)
        return Result::InUse; // a refusal, not a failure: nothing to log
    fail(error, *error, operation);
    return Result::Failed;
}

bool sameFolder(const QString &a, const QString &b)
{
#ifdef Q_OS_WIN
    return a.compare(b, Qt::CaseInsensitive) == 0;
#else
    return a == b;
#endif
}

// By path (canonical folders, the file name in any case) and, where the target exists, by
// file identity, which also catches links and case-blind file systems.
bool isTheDatabase(const QString &databaseFile, const QString &targetFolder, const QString &targetFile)
{
    const QFileInfo database(databaseFile);
    const QString databaseFolder = database.absoluteDir().canonicalPath();
    const QString folder = QDir(targetFolder).canonicalPath();
    if (!folder.isEmpty() && sameFolder(folder, databaseFolder) &&
        database.fileName().compare(QString::fromLatin1(Database::FileName), Qt::CaseInsensitive) == 0)
        return true;
    std::error_code ec;
    return QFileInfo::exists(targetFile) &&
           std::filesystem::equivalent(database.filesystemAbsoluteFilePath(), QFileInfo(targetFile).filesystemAbsoluteFilePath(), ec) &&
           !ec;
}

// A write that stopped half-way leaves a journal beside the database; opening the file
// lets the engine roll it back, so the bytes copied are a consistent database.
bool settleUnfinishedWrite(const QString &databaseFile, QString *error)
{
    if (!QFileInfo::exists(databaseFile + QStringLiteral("-journal")))
        return true;
    ConnectionScope scope{SourceConnection};
    return Database::OpenWithoutLock(SourceConnection, databaseFile, error) || fail(error, *error, "backup");
}

bool copyInto(const QString &databaseFile, const QString &targetFile, QString *error)
{
    const auto cannotWrite = [&](const QString &reason) {
        return fail(error, QStringLiteral("\"%1\" could not be written: %2").arg(targetFile, reason), "backup");
    };
    QFile source(databaseFile);
    if (!source.open(QIODevice::ReadOnly))
        return fail(error, QStringLiteral("\"%1\" could not be read: %2").arg(databaseFile, source.errorString()), "backup");
    QSaveFile target(targetFile); // a temporary file in the target folder until commit()
    // Unbuffered: a disk that fills up is reported at the write that meets it, with its reason.
    if (!target.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return cannotWrite(target.errorString());
    constexpr qint64 Chunk = 1 << 20;
    QString reason;
    while (!source.atEnd()) {
        const QByteArray bytes = source.read(Chunk);
        if (bytes.isEmpty() && source.error() != QFileDevice::NoError)
            return fail(error, QStringLiteral("\"%1\" could not be read: %2").arg(databaseFile, source.errorString()), "backup");
        if (!FileReplace::WriteAll(target, bytes, &reason))
            return cannotWrite(reason);
    }
    // The last place the system can refuse the data (a network share, a delayed allocation).
    if (!FileReplace::SyncOpen(target, &reason))
        return cannotWrite(reason);
    if (!passStep(Step::BackupWritten, error, "backup"))
        return false;
    if (!target.commit())
        return cannotWrite(target.errorString());
    return true;
}

bool removeFile(const QString &path, QString *error, const char *operation)
{
    QFile file(path);
    if (!file.exists() || file.remove())
        return true;
    return fail(error, QStringLiteral("\"%1\" could not be removed: %2").arg(path, file.errorString()), operation);
}

// A copy (and its journal) left by an earlier compaction that stopped half-way.
bool removeCopy(const QString &copy, QString *error)
{
    return removeFile(copy, error, "compaction") && removeFile(copy + QStringLiteral("-journal"), error, "compaction");
}

bool hasCurrentSchema(const QString &connection, const QString &file, QString *error,
                      const char *operation = "compaction")
{
    const QString version = Schema::VersionOf(QSqlDatabase::database(connection));
    if (version == QLatin1String(Schema::CurrentVersion))
        return true;
    return fail(error, QStringLiteral("\"%1\" is not a database of version %2 (its version: %3).")
                           .arg(file, QLatin1String(Schema::CurrentVersion), version),
                operation);
}

// An empty file under a name of its own in `folder`, for a copy to be written into; empty
// when it could not be made.
QString newTemporaryFile(const QString &folder, QString *error)
{
    // Made as any new file is (not private to this user, as a temporary file would be): it
    // becomes the shared database file as it is.
    QString reason;
    for (int attempt = 0; attempt < 8; ++attempt) {
        QFile file(QDir(folder).filePath(QStringLiteral("%1.%2.tmp")
                                             .arg(QString::fromLatin1(Database::FileName))
                                             .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'))));
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return file.fileName();
        reason = file.errorString();
    }
    fail(error, QStringLiteral("A new file could not be made in \"%1\": %2").arg(folder, reason), "backup");
    return {};
}

// The server's snapshot into the new file `copyFile` (an empty file: SQLite makes it a
// database), then onto the disk.
bool writeServerCopy(const QString &serverAddress, const QString &copyFile, QList<DatabaseCopy::TableSummary> *copied,
                     QString *error)
{
    {
        ConnectionScope source{SourceConnection};
        ConnectionScope copy{CopyConnection};
        if (!Database::Open(SourceConnection, serverAddress, error))
            return fail(error, *error, "backup");
        if (!hasCurrentSchema(SourceConnection, serverAddress, error, "backup"))
            return false;
        if (!Database::OpenWithoutLock(CopyConnection, copyFile, error) ||
            !DatabaseCopy::Copy(QSqlDatabase::database(SourceConnection), QSqlDatabase::database(CopyConnection), true,
                                copied, error))
            return fail(error, *error, "backup");
    }
    return FileReplace::Sync(copyFile, error) || fail(error, *error, "backup");
}

bool makeCompactCopy(const QString &databaseFile, const QString &copy, QString *error)
{
    ConnectionScope scope{SourceConnection};
    if (!Database::OpenWithoutLock(SourceConnection, databaseFile, error))
        return fail(error, *error, "compaction");
    if (!hasCurrentSchema(SourceConnection, databaseFile, error))
        return false;
    if (!SqlDialect::CompactInto(QSqlDatabase::database(SourceConnection), copy, error))
        return fail(error, *error, "compaction");
    return true;
}

bool checkCopy(const QString &copy, QString *error)
{
    ConnectionScope scope{CopyConnection};
    if (!Database::OpenWithoutLock(CopyConnection, copy, error) ||
        !SqlDialect::CheckIntegrity(QSqlDatabase::database(CopyConnection), error))
        return fail(error, *error, "compaction");
    return hasCurrentSchema(CopyConnection, copy, error);
}

std::optional<qint64> sizeOf(const QString &file)
{
    const QFileInfo info(file);
    return info.isFile() ? std::optional<qint64>(info.size()) : std::nullopt;
}

} // namespace

QString BackupFilePath(const QString &targetFolder)
{
    return Database::Locate(targetFolder);
}

Result BackupServerDatabase(const QString &serverAddress, const QString &targetFolder, bool overwrite,
                            QList<DatabaseCopy::TableSummary> *copied, QString *error)
{
    QString reason;
    if (!error)
        error = &reason;
    if (!QFileInfo(targetFolder).isDir()) {
        fail(error, QStringLiteral("The folder \"%1\" does not exist.").arg(targetFolder), "backup");
        return Result::Failed;
    }
    const QString targetFile = BackupFilePath(targetFolder);
    if (!overwrite && QFileInfo::exists(targetFile)) {
        *error = QStringLiteral("\"%1\" already exists.").arg(targetFile);
        return Result::TargetExists;
    }
    const QString copyFile = newTemporaryFile(targetFolder, error);
    if (copyFile.isEmpty())
        return Result::Failed;
    bool placed = false;
    // Whatever stops the backup, the half-written copy does not stay behind.
    const auto cleanUp = qScopeGuard([&] {
        if (!placed)
            removeCopy(copyFile, nullptr);
    });
    if (!writeServerCopy(serverAddress, copyFile, copied, error) || !passStep(Step::BackupWritten, error, "backup"))
        return Result::Failed;
    // Without overwriting, a rename that refuses an existing file: a backup made meanwhile
    // by someone else is not replaced.
    if (overwrite ? !FileReplace::Replace(copyFile, targetFile, error) : !QFile::rename(copyFile, targetFile)) {
        if (!overwrite)
            *error = QStringLiteral("\"%1\" could not be written.").arg(targetFile);
        fail(error, *error, "backup");
        return Result::Failed;
    }
    placed = true;
    return Result::Done;
}

Result BackupDatabase(const QString &databaseFile, const QString &targetFolder, bool overwrite, QString *error)
{
    if (Database::IsServerAddress(databaseFile))
        return BackupServerDatabase(databaseFile, targetFolder, overwrite, nullptr, error);
    QString reason; // the steps below pass the engine's text on through it
    if (!error)
        error = &reason;
    if (!QFileInfo(databaseFile).isFile()) {
        fail(error, QStringLiteral("The database file \"%1\" does not exist.").arg(databaseFile), "backup");
        return Result::Failed;
    }
    if (!QFileInfo(targetFolder).isDir()) {
        fail(error, QStringLiteral("The folder \"%1\" does not exist.").arg(targetFolder), "backup");
        return Result::Failed;
    }
    const QString targetFile = BackupFilePath(targetFolder);
    if (isTheDatabase(databaseFile, targetFolder, targetFile)) {
        *error = QStringLiteral("\"%1\" is the database itself.").arg(targetFile);
        return Result::TargetIsDatabase;
    }
    DatabaseLock lock;
    if (const auto refused = takeExclusiveLock(lock, databaseFile, error, "backup"))
        return *refused;
    if (!overwrite && QFileInfo::exists(targetFile)) {
        *error = QStringLiteral("\"%1\" already exists.").arg(targetFile);
        return Result::TargetExists;
    }
    if (!settleUnfinishedWrite(databaseFile, error) || !copyInto(databaseFile, targetFile, error))
        return Result::Failed;
    return Result::Done;
}

QString CompactionCopyPath(const QString &databaseFile)
{
    return databaseFile + QLatin1Char('x');
}

Result CompactDatabase(const QString &databaseFile, Sizes *sizes, QString *error)
{
    QString reason;
    if (!error)
        error = &reason;
    Sizes measured;
    if (!sizes)
        sizes = &measured;
    *sizes = {};
    if (Database::IsServerAddress(databaseFile)) {
        // Nothing to connect to, but a location that could never be opened is not passed as
        // done.
        if (!DatabaseLocation::Parse(databaseFile, error)) {
            fail(error, *error, "compaction");
            return Result::Failed;
        }
        *error = QString::fromLatin1(Texts::CompactLeftToServer);
        return Result::LeftToServer;
    }
    if (!QFileInfo(databaseFile).isFile()) {
        fail(error, QStringLiteral("The database file \"%1\" does not exist.").arg(databaseFile), "compaction");
        return Result::Failed;
    }
    DatabaseLock lock;
    if (const auto refused = takeExclusiveLock(lock, databaseFile, error, "compaction"))
        return *refused;
    sizes->before = sizeOf(databaseFile);
    const QString copy = CompactionCopyPath(databaseFile);
    if (!removeCopy(copy, error))
        return Result::Failed;
    // The copy is removed explicitly on failure rather than by a guard object: after a
    // crash there is no clean-up either, and the next run removes it (above).
    const bool replaced = makeCompactCopy(databaseFile, copy, error) && passStep(Step::CompactCopyMade, error, "compaction") &&
                          checkCopy(copy, error) && (FileReplace::Sync(copy, error) || fail(error, *error, "compaction")) &&
                          passStep(Step::CompactCopyChecked, error, "compaction") &&
                          (FileReplace::Replace(copy, databaseFile, error) || fail(error, *error, "compaction"));
    if (!replaced) {
        removeCopy(copy, nullptr);
        return Result::Failed;
    }
    sizes->after = sizeOf(databaseFile);
    return Result::Done;
}

qint64 SizeInKB(qint64 bytes)
{
    const qint64 whole = bytes / 1024;
    const qint64 rest = bytes % 1024;
    if (rest > 512 || (rest == 512 && whole % 2 != 0))
        return whole + 1;
    return whole;
}

QString CompactionReport(const Sizes &sizes)
{
    QString report = QString::fromLatin1(Texts::CompactDone);
    if (sizes.before)
        report += QStringLiteral("\r\n\r\nSize before compacting: %1 KB").arg(SizeInKB(*sizes.before));
    if (sizes.after)
        report += QStringLiteral("\r\nSize after compacting:    %1 KB").arg(SizeInKB(*sizes.after));
    return report;
}

void SetStepHookForTests(std::function<bool(Step)> hook)
{
    stepHook() = std::move(hook);
}

} // namespace DatabaseMaintenance
