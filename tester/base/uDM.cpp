/*
 * Opens the station's database and loads the record sets the wizard works on. Two named
 * connections are kept apart: the station's own, which the student lists and attempt counts read
 * through, and a short-lived one on which a folder is tried out. ConnectDatabase has to succeed
 * before those lists or counts are asked for.
 */
#include "uDM.h"

#include "StationConnection.h"
#include "StationQueries.h"
#include "core/Database.h"
#include "core/SqlAccess.h"

namespace {
const QString TestConnectionName = QStringLiteral("station-test");
} // namespace

Tdm::Tdm(QObject *parent) : QObject(parent) {}

Tdm::~Tdm()
{
    CloseConnection();
    Database::Close(TestConnectionName);
}

QString Tdm::DatabaseFile(const QString &folder)
{
    return Database::Locate(folder, QString::fromLatin1(Database::FileName));
}

bool Tdm::TestDatabaseFolder(const QString &folder)
{
    QStringList names;
    return ActiveTestGroupNames(folder, &names);
}

bool Tdm::ActiveTestGroupNames(const QString &folder, QStringList *names)
{
    // Emptied first and filled only once the query has succeeded, so a failure leaves an empty
    // list instead of the names of an earlier folder.
    names->clear();
    const QString path = DatabaseFile(folder);
    QString error;
    bool ok = Database::Open(TestConnectionName, path, &error);
    if (ok) {
        RecordSet groups;
        // The false stops QSqlDatabase::database from opening the connection itself;
        // Database::Open has already done so.
        ok = StationQueries::ActiveTestGroups(QSqlDatabase::database(TestConnectionName, false), &groups, &error);
        for (int row = 0; ok && row < groups.size(); ++row)
            names->append(groups.value(row, StationQueries::Columns::TestGroupName).toString());
    }
    Database::Close(TestConnectionName);
    m_lastError = error;
    if (!ok) // the student is told only that there is no database; the reason is for the log
        Sql::Fail(nullptr, error, QStringLiteral("station database test"));
    return ok;
}

bool Tdm::ConnectDatabase(const QString &folder)
{
    CloseConnection();
    m_location = folder;
    QString error;
    bool ok = Database::Open(QString::fromLatin1(Station::ConnectionName), DatabaseFile(folder), &error);
    // Each step runs only if the one before succeeded, so error describes the first failure.
    ok = ok && StationQueries::ActiveTestGroups(Station::Connection(), &adsTestGroups, &error);
    ok = ok && StationQueries::SystemSettings(Station::Connection(), &adsSystem, &error);
    m_lastError = error;
    if (!ok) {
        Sql::Fail(nullptr, error, QStringLiteral("station connection"));
        // Undoes a half-finished connect: if the settings query fails, the test groups already
        // loaded are closed too. m_location still names the folder that was tried.
        CloseConnection();
    }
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

bool Tdm::OpenStudentGroupsOf(int testGroupId, QString *error)
{
    // The listed students belong to a group of the previous choice, so they go before the query
    // and stay gone even if it fails.
    adsStudents.close();
    return StationQueries::StudentGroupsOfTestGroup(Station::Connection(), testGroupId, &adsStudentGroups, error);
}

bool Tdm::OpenStudentsOf(int studentGroupId, QString *error)
{
    return StationQueries::StudentsOfGroup(Station::Connection(), studentGroupId, &adsStudents, error);
}

bool Tdm::CountAttempts(int testGroupId, int studentId, int *count, QString *error)
{
    return StationQueries::CountAttempts(Station::Connection(), testGroupId, studentId, count, error);
}

QString Tdm::StudentSingular() const
{
    if (adsSystem.isEmpty())
        return QStringLiteral("Student");
    return adsSystem.value(0, StationQueries::Columns::StudentSingular).toString();
}
