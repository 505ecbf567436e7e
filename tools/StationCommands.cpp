// quorinthctl station-db: the testing station's database folder (its `DB` setting). Lets an
// installer or a start script point the station at a database without opening the settings
// dialog. The settings and the folder check are the station's own.

#include "StationSettings.h"
#include "uDM.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <QTextStream>

namespace {

// The same test the station runs on a folder: the file opens as a writable database and its
// test groups can be read.
bool usableFolder(const QString &folder, QString *error)
{
    Tdm dm;
    if (dm.TestDatabaseFolder(folder))
        return true;
    *error = dm.lastError();
    return false;
}

} // namespace

// "--show": prints the folder; exit code 0 when the station can use it, 1 otherwise.
// FOLDER: stores FOLDER (made absolute) when it holds a usable database.
int StationDatabaseCommand(const QStringList &args, QTextStream &out, QTextStream &err)
{
    QString error;
    if (args[0] == QLatin1String("--show")) {
        const QString folder = StationSettings::Read().db;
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
    if (!StationSettings::WriteDatabaseFolder(folder, &error)) {
        err << error << Qt::endl;
        return 1;
    }
    out << "The station uses the database in " << folder << Qt::endl;
    return 0;
}
