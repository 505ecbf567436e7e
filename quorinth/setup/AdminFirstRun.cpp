/*
 * Turns a first-run choice and a typed location into a database the program is set to use. Apply
 * checks that the location fits the choice, makes the database for the two choices that need one,
 * and then hands the location to DatabaseSetup::StoreFolder with the store from Store. The setting
 * is written last, so a failed creation leaves it as it was. Apply writes through stored and error
 * without checking them, so both must be valid pointers.
 */
#include "AdminFirstRun.h"

#include "AdminSettings.h"
#include "DemoDatabase.h"
#include "core/Database.h"

#include <QDir>
#include <QStandardPaths>

namespace AdminFirstRun {

namespace {

// A new database's folder, made when missing (the commands expect it to exist).
bool makeFolder(const QString &folder, QString *error)
{
    // mkpath also makes missing parent folders and succeeds when the folder already exists.
    if (QDir().mkpath(folder))
        return true;
    *error = QStringLiteral("The folder \"%1\" could not be made.").arg(QDir::toNativeSeparators(folder));
    return false;
}

} // namespace

DatabaseSetup::FolderStore Store()
{
    return {DatabaseSetup::FolderHoldsCurrentSchema,
            [](const QString &folder, QString *error) { return AdminSettings::WriteDatabaseFolder(folder, error); }};
}

bool NeedsChoice()
{
    // A setting of blanks only counts as not set.
    return AdminSettings::DatabaseFolder().trimmed().isEmpty();
}

QString SuggestedFolder(Choice choice)
{
    const QDir home(QStandardPaths::writableLocation(QStandardPaths::HomeLocation));
    switch (choice) {
    case Choice::CreateNew:
        return QDir::toNativeSeparators(home.filePath(QStringLiteral("Quorinth")));
    case Choice::Demonstration:
        return QDir::toNativeSeparators(home.filePath(QStringLiteral("Quorinth-demo")));
    case Choice::OpenExisting:
    case Choice::ConnectServer:
        break;
    }
    return QString();
}

bool Apply(Choice choice, const QString &given, QString *stored, QString *error)
{
    const QString location = given.trimmed();
    const bool server = Database::IsServerAddress(location);
    if (location.isEmpty()) {
        *error = choice == Choice::ConnectServer ? QStringLiteral("Give the address of the database server.")
                                                 : QStringLiteral("Choose a folder.");
        return false;
    }
    if ((choice == Choice::ConnectServer) != server) {
        *error = server ? QStringLiteral("This is the address of a database server, not a folder.")
                        : QStringLiteral("A server address reads postgresql://user@host:port/dbname.");
        return false;
    }
    int before = 0, after = 0;
    switch (choice) {
    case Choice::CreateNew:
        if (!makeFolder(location, error) || !DatabaseSetup::CreateFolderDatabase(location, &before, &after, error))
            return false;
        break;
    case Choice::Demonstration:
        if (!makeFolder(location, error) || !CreateDemoDatabase(location, error))
            return false;
        break;
    case Choice::OpenExisting:
    case Choice::ConnectServer:
        break;
    }
    switch (DatabaseSetup::StoreFolder(Store(), location, stored, error)) {
    case DatabaseSetup::StoreResult::Stored:
        return true;
    // The old error text is read to build the new message before it is replaced. The two-argument
    // arg fills both places in one pass, so a "%2" inside the path stays as it is.
    case DatabaseSetup::StoreResult::Unusable:
        *error = QStringLiteral("Quorinth cannot use the database in %1: %2").arg(*stored, *error);
        return false;
    case DatabaseSetup::StoreResult::NotWritten:
        return false;
    }
    return false;
}

} // namespace AdminFirstRun
