/*
 * Creates folder databases with their additions, checks a database's version and stores a checked
 * location in a program's setting. The functions that reach a database each open a connection
 * under a fixed name of their own and close it before returning. QSqlDatabase handles appear only
 * as temporaries inside expressions, so none is still held when the connection is closed.
 */
#include "DatabaseSetup.h"

#include "Database.h"
#include "InitialDatabase.h"
#include "Schema.h"
#include "SchemaAdditions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace DatabaseSetup {

bool AddAdditions(const QString &location, int *before, int *after, QString *error)
{
    const QString connection = QStringLiteral("quorinth-setup-additions");
    QString why;
    const bool ok = Database::Open(connection, Database::Locate(location), &why) &&
                    SchemaAdditions::Apply(QSqlDatabase::database(connection), before, after, &why);
    // Reached on success and failure alike, because the chain above keeps its outcome in `ok`
    // instead of returning early.
    Database::Close(connection);
    if (!ok)
        *error = QStringLiteral("The additions could not be added: ") + why;
    return ok;
}

bool CreateFolderDatabase(const QString &folder, int *additionsBefore, int *additionsAfter, QString *error)
{
    // Create refuses an existing file, so past this point the file is this call's own and may be
    // removed.
    if (!InitialDatabase::Create(folder, error))
        return false;
    if (!AddAdditions(folder, additionsBefore, additionsAfter, error)) {
        // A new file is all or nothing, as without the additions.
        QFile::remove(QDir(folder).filePath(QString::fromLatin1(Database::FileName)));
        return false;
    }
    return true;
}

bool FolderHoldsCurrentSchema(const QString &folder, QString *error)
{
    const QString connection = QStringLiteral("quorinth-setup-folder-check");
    if (!Database::Open(connection, Database::Locate(folder), error))
        return false;
    // The `false` keeps database() from reopening the connection; the version is taken as text
    // before the close.
    const QString version = Schema::VersionOf(QSqlDatabase::database(connection, false));
    Database::Close(connection);
    if (version == QLatin1String(Schema::CurrentVersion))
        return true;
    *error = QStringLiteral("the database is of version %1, not %2.").arg(version, QLatin1String(Schema::CurrentVersion));
    return false;
}

QString StoredForm(const QString &given)
{
    return Database::IsServerAddress(given) ? Database::Locate(given)
                                            : QDir::toNativeSeparators(QFileInfo(given).absoluteFilePath());
}

StoreResult StoreFolder(const FolderStore &store, const QString &given, QString *stored, QString *error)
{
    *stored = StoredForm(given);
    // The check gets the stored form, not the typed one, so what was tested is exactly what is
    // written. An unusable location leaves the setting untouched.
    if (!store.usable(*stored, error))
        return StoreResult::Unusable;
    if (!store.write(*stored, error))
        return StoreResult::NotWritten;
    return StoreResult::Stored;
}

} // namespace DatabaseSetup
