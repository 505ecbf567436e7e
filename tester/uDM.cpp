/*
 * Connects the station to the database file of a folder and reads the active test groups and
 * system settings from it. A folder can be tried out first on a separate connection, which leaves
 * the station's own untouched. Both ways run the same test group query and leave their result text
 * in m_lastError.
 */
#include "uDM.h"

#include "StationConnection.h"
#include "core/Database.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {
const QString TestConnectionName = QStringLiteral("station-test");
const QString StationFileName = QStringLiteral("quorinth.mdb");
// Shared by the folder test and the real connection, so both give the same groups in the same ID
// order.
const QString ActiveTestGroupsSql = QStringLiteral("select * from test_groups where test_group_active=1 order by ID");
} // namespace

Tdm::Tdm(QObject *parent) : QObject(parent) {}

Tdm::~Tdm()
{
    CloseConnection();
    Database::Close(TestConnectionName);
}

QString Tdm::DatabaseFile(const QString &folder)
{
    return Database::LocateFile(folder, StationFileName);
}

bool Tdm::TestDatabaseFolder(const QString &folder)
{
    QStringList names;
    return ActiveTestGroupNames(folder, &names);
}

bool Tdm::ActiveTestGroupNames(const QString &folder, QStringList *names)
{
    names->clear();
    const QString path = DatabaseFile(folder);
    QString error;
    bool ok = Database::Open(TestConnectionName, path, &error);
    if (ok) {
        // The query lives in this inner block so that it is destroyed before Database::Close
        // below; Qt wants no query left on a connection that is being removed.
        QSqlQuery q(QSqlDatabase::database(TestConnectionName, false));
        ok = q.exec(ActiveTestGroupsSql);
        while (ok && q.next())
            names->append(q.value(QStringLiteral("test_group_name")).toString());
        if (!ok)
            error = q.lastError().text();
    }
    Database::Close(TestConnectionName);
    m_lastError = error;
    return ok;
}

bool Tdm::ConnectDatabase(const QString &folder)
{
    CloseConnection();
    QString error;
    bool ok = Database::Open(QString::fromLatin1(Station::ConnectionName), DatabaseFile(folder), &error);
    // The && chain skips the remaining steps after a failure, so error keeps the first reason.
    ok = ok && adsTestGroups.open(Station::Connection(), ActiveTestGroupsSql, {}, &error);
    ok = ok && adsSystem.open(Station::Connection(), QStringLiteral("select * from system_settings"), {}, &error);
    m_lastError = error;
    if (!ok)
        CloseConnection();
    return ok;
}

void Tdm::CloseConnection()
{
    adsTestGroups.close();
    adsSystem.close();
    adsStudentGroups.close();
    adsStudents.close();
    Database::Close(QString::fromLatin1(Station::ConnectionName));
}

bool Tdm::IsConnected() const
{
    return Station::Connection().isOpen();
}

QString Tdm::StudentSingular() const
{
    // Holds before a successful connect and after CloseConnection, when there is no row to read.
    if (adsSystem.isEmpty())
        return QStringLiteral("Student");
    return adsSystem.value(0, QStringLiteral("Student_S")).toString();
}
