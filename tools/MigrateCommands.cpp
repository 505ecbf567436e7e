/*
 * Copies the shared database from a folder to a server or back, then compares the two sides table
 * by table. MigrateCommand picks the direction from which argument is a server address. Each
 * direction checks the source's schema version before it creates or writes anything, makes the
 * copy, and reads the target back for the comparison. The copy step also returns summaries of its
 * tables, and the exit status is 0 only when these match what was read back.
 */
#include "MigrateCommands.h"

#include "DatabaseMaintenance.h"
#include "core/Database.h"
#include "core/DatabaseCopy.h"
#include "core/DatabaseLocation.h"
#include "core/Schema.h"
#include "core/SchemaAdditions.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QString SourceConnection = QStringLiteral("quorinthctl-migrate-source");
const QString TargetConnection = QStringLiteral("quorinthctl-migrate-target");

// Closes the named connection at the end of the scope, so the early returns below need no cleanup
// of their own. Declare it before opening the connection; Close then also runs when opening failed
// or was never tried.
struct ConnectionScope {
    QString name;
    ~ConnectionScope() { Database::Close(name); }
};

// Keeps a table without a sequence apart from one whose sequence is 0.
QString sequenceText(const std::optional<qint64> &sequence)
{
    return sequence ? QString::number(*sequence) : QStringLiteral("none");
}

// One line per table, both sides; true when every table agrees.
bool printComparison(const QList<DatabaseCopy::TableSummary> &source, const QList<DatabaseCopy::TableSummary> &target,
                     QTextStream &out)
{
    // The longest table name in the schema sets the width of the first column.
    qsizetype width = 0;
    for (const Schema::Table &t : Schema::Tables())
        width = std::max(width, qsizetype(qstrlen(t.name)));
    out << "table (source / target): rows, checksum (SHA-256), last ID" << Qt::endl;
    int differing = 0;
    for (qsizetype i = 0; i < source.size(); ++i) {
        const DatabaseCopy::TableSummary &s = source[i];
        // Tables are paired by position, so both lists must come in the same order. If the target
        // list is shorter, this empty summary stands in and is compared like any other.
        const DatabaseCopy::TableSummary none;
        const DatabaseCopy::TableSummary &t = i < target.size() ? target[i] : none;
        const bool same = s == t;
        differing += same ? 0 : 1;
        out << "  " << s.table.leftJustified(width + 1) << " rows " << s.rows << " / " << t.rows << ", checksum "
            << s.checksum << " / " << t.checksum << ", last ID " << sequenceText(s.sequence) << " / "
            << sequenceText(t.sequence) << "  " << (same ? "ok" : "MISMATCH") << Qt::endl;
    }
    if (differing == 0)
        out << "All " << source.size() << " tables agree." << Qt::endl;
    else
        out << differing << " of " << source.size() << " tables differ (MISMATCH)." << Qt::endl;
    return differing == 0;
}

// On a mismatch this writes the message itself, so callers only have to return.
bool isCurrentVersion(const QString &connection, const QString &shown, QTextStream &err)
{
    const QString version = Schema::VersionOf(QSqlDatabase::database(connection));
    if (version == QLatin1String(Schema::CurrentVersion))
        return true;
    err << "The database \"" << shown << "\" is of version " << version << ", not " << Schema::CurrentVersion
        << "; nothing was copied." << Qt::endl;
    return false;
}

// The additions' version of the open database (0 when it has none or they cannot be read).
int additionsOf(const QString &connection)
{
    int version = 0;
    SchemaAdditions::ReadVersion(QSqlDatabase::database(connection), &version, nullptr);
    return version;
}

// The copy holds the 2.5 tables only: said, so that nobody takes it for the whole database.
void sayAdditionsLeftOut(int version, QTextStream &out)
{
    if (version <= 0)
        return;
    out << "Not copied: the additions beside the " << Schema::CurrentVersion << " tables (version " << version
        << ": test group options and the stations' attempt draws and runs). quorinth adds them, empty, to a file it"
           " opens; quorinthctl init URL adds them on a server."
        << Qt::endl;
}

int folderToServer(const QString &folder, const DatabaseLocation &server, QTextStream &out, QTextStream &err)
{
    const QString file = Database::Locate(folder);
    if (!QFileInfo(file).isFile()) {
        err << "There is no database file in \"" << folder << "\"." << Qt::endl;
        return 1;
    }
    // Both scopes stand before the first open, so any return from here on closes both connections.
    ConnectionScope source{SourceConnection};
    ConnectionScope target{TargetConnection};
    QString error;
    if (!Database::Open(SourceConnection, file, &error)) {
        err << "Could not open the database: " << error << Qt::endl;
        return 1;
    }
    if (!isCurrentVersion(SourceConnection, file, err))
        return 1;
    // Read while the source is at hand, but reported only after the copy has succeeded.
    const int additions = additionsOf(SourceConnection);
    // Refuses a database that holds tables, before anything is written.
    if (!Database::Create(TargetConnection, server.ToString(), &error)) {
        err << error << Qt::endl;
        return 1;
    }
    // Copy fills the first list while copying; the second is summarized from the target
    // afterwards, so the comparison covers what the server really holds.
    QList<DatabaseCopy::TableSummary> copied, written;
    if (!DatabaseCopy::Copy(QSqlDatabase::database(SourceConnection), QSqlDatabase::database(TargetConnection), true,
                            &copied, &error)) {
        err << "The copy failed and was undone: " << error << Qt::endl;
        return 1;
    }
    if (!DatabaseCopy::Summarize(QSqlDatabase::database(TargetConnection), &written, &error)) {
        err << "The copy could not be read back: " << error << Qt::endl;
        return 1;
    }
    out << "Copied " << QDir::toNativeSeparators(file) << " to " << server.ToString() << Qt::endl;
    const bool agree = printComparison(copied, written, out);
    sayAdditionsLeftOut(additions, out);
    return agree ? 0 : 1;
}

int serverToFolder(const DatabaseLocation &server, const QString &folder, QTextStream &out, QTextStream &err)
{
    QString error;
    int additions = 0;
    {
        // This connection serves only the version and additions checks. The block closes it before
        // the backup, which is given the server address and not this connection.
        ConnectionScope source{SourceConnection};
        if (!Database::Open(SourceConnection, server.ToString(), &error)) {
            err << "Could not open the database: " << error << Qt::endl;
            return 1;
        }
        if (!isCurrentVersion(SourceConnection, server.ToString(), err))
            return 1;
        additions = additionsOf(SourceConnection);
    }
    // Comes after the version check, so a refused source leaves no new folder behind. mkpath also
    // succeeds when the folder already exists.
    if (!QDir().mkpath(folder)) {
        err << "The folder \"" << folder << "\" could not be created." << Qt::endl;
        return 1;
    }
    QList<DatabaseCopy::TableSummary> copied, written;
    // The path is worked out here for the messages and for reopening the finished file; the backup
    // itself is given the folder.
    const QString file = DatabaseMaintenance::BackupFilePath(folder);
    switch (DatabaseMaintenance::BackupServerDatabase(server.ToString(), folder, false, &copied, &error)) {
    case DatabaseMaintenance::Result::Done:
        break;
    case DatabaseMaintenance::Result::TargetExists:
        err << "The database \"" << QDir::toNativeSeparators(file) << "\" already exists; it was left unchanged."
            << Qt::endl;
        return 1;
    // Every result other than Done and TargetExists ends here, with the reason in error.
    default:
        err << "The copy failed; nothing was written: " << error << Qt::endl;
        return 1;
    }
    ConnectionScope target{TargetConnection};
    // The new file is opened afresh to be read back. Summarize runs only if the open succeeded,
    // and either failure leaves its text in error.
    if (!Database::Open(TargetConnection, file, &error) ||
        !DatabaseCopy::Summarize(QSqlDatabase::database(TargetConnection), &written, &error)) {
        err << "The copy could not be read back: " << error << Qt::endl;
        return 1;
    }
    out << "Copied " << server.ToString() << " to " << QDir::toNativeSeparators(file) << Qt::endl;
    const bool agree = printComparison(copied, written, out);
    sayAdditionsLeftOut(additions, out);
    return agree ? 0 : 1;
}

} // namespace

int MigrateCommand(const QStringList &args, QTextStream &out, QTextStream &err)
{
    const bool fromServer = Database::IsServerAddress(args[0]);
    // Equal answers mean two folders or two servers. Two folders give false on both sides, so the
    // command ends with 2.
    if (fromServer == Database::IsServerAddress(args[1])) {
        err << "quorinthctl migrate: one of SOURCE and TARGET is a folder, the other a server URL"
               " (postgresql://user@host:port/dbname)."
            << Qt::endl;
        return 2;
    }
    // Parsed before anything else is done, so a URL with a password is refused and never
    // repeated in a message.
    QString error;
    const std::optional<DatabaseLocation> server = DatabaseLocation::Parse(fromServer ? args[0] : args[1], &error);
    if (!server || !server->isServer()) {
        err << "quorinthctl migrate: " << error << Qt::endl;
        return 1;
    }
    return fromServer ? serverToFolder(*server, args[1], out, err) : folderToServer(args[0], *server, out, err);
}
