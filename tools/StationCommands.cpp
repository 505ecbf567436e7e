// quorinthctl station-db: the testing station's database folder (its `DB` setting, per user,
// organisation "Corvane", application "Tester"). Lets an installer or a start script point
// the station at a database without opening the settings dialog.

#include "core/Database.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QSqlQuery>
#include <QStringList>
#include <QTextStream>

namespace {

const QString CheckConnection = QStringLiteral("quorinthctl-station");

QSettings stationSettings()
{
    return QSettings(QSettings::UserScope, QStringLiteral("Corvane"), QStringLiteral("Tester"));
}

// The same test the station runs on a folder: the file opens as a writable database and its
// test groups can be read.
bool usableFolder(const QString &folder, QString *error)
{
    bool ok = Database::Open(CheckConnection, Database::LocateFile(folder, QStringLiteral("quorinth.mdb")), error);
    if (ok) {
        QSqlQuery q(QSqlDatabase::database(CheckConnection, false));
        ok = q.exec(QStringLiteral("select * from test_groups"));
        if (!ok && error)
            *error = QStringLiteral("The file is not a Quorinth database.");
    }
    Database::Close(CheckConnection);
    return ok;
}

} // namespace

// "--show": prints the folder; exit code 0 when the station can use it, 1 otherwise.
// FOLDER: stores FOLDER (made absolute) when it holds a usable database.
int StationDatabaseCommand(const QStringList &args, QTextStream &out, QTextStream &err)
{
    QString error;
    if (args[0] == QLatin1String("--show")) {
        const QString folder = stationSettings().value(QStringLiteral("DB")).toString();
        out << folder << Qt::endl;
        if (folder.isEmpty()) {
            err << "The station has no database folder set." << Qt::endl;
            return 1;
        }
        if (!usableFolder(folder, &error)) {
            err << "The station cannot use its database folder: " << error << Qt::endl;
            return 1;
        }
        return 0;
    }
    const QString folder = QDir::toNativeSeparators(QFileInfo(args[0]).absoluteFilePath());
    if (!usableFolder(folder, &error)) {
        err << "Not set: " << error << Qt::endl;
        return 1;
    }
    QSettings s = stationSettings();
    s.setValue(QStringLiteral("DB"), folder);
    s.sync();
    if (s.status() != QSettings::NoError) {
        err << "The station settings could not be saved in \"" << s.fileName() << "\"." << Qt::endl;
        return 1;
    }
    out << "The station uses the database in " << folder << Qt::endl;
    return 0;
}
