#pragma once
// The station's data module: its database connection and the data sets the wizard works on.
// The attempt reads and writes through the same connection (Station::Connection()).

#include "RecordSet.h"

#include <QObject>
#include <QStringList>

class Tdm : public QObject
{
    Q_OBJECT
public:
    explicit Tdm(QObject *parent = nullptr);
    ~Tdm() override;

    // The database file the station uses in `folder` ("quorinth.mdb", any case).
    static QString DatabaseFile(const QString &folder);

    // Tests a folder on a second connection, leaving the station's connection alone: the
    // file opens as a writable database (Database::Open refuses read-only files) and its
    // test groups can be read. No message.
    bool TestDatabaseFolder(const QString &folder);

    // The names of the active test groups of the database in `folder`, read on the second
    // connection. False on any database error.
    bool ActiveTestGroupNames(const QString &folder, QStringList *names);

    // (Re)opens the station's connection on `folder` and the standing data sets: the active
    // test groups and the designations. No message; false on any failure.
    bool ConnectDatabase(const QString &folder);
    void CloseConnection();
    bool IsConnected() const;
    // The folder (or server URL) last connected to: the answer journal's entries name it.
    QString location() const { return m_location; }

    // List mode: the student groups of a test group into adsStudentGroups (adsStudents
    // closed), and the students of one of them into adsStudents. False on a database error.
    bool OpenStudentGroupsOf(int testGroupId, QString *error);
    bool OpenStudentsOf(int studentGroupId, QString *error);
    // Earlier attempts of a listed student at a test group.
    bool CountAttempts(int testGroupId, int studentId, int *count, QString *error);

    // The word for one student (system_settings.Student_S), "Student" when unreadable.
    QString StudentSingular() const;

    QString lastError() const { return m_lastError; }

    RecordSet adsTestGroups;  // the active test groups, in ID order
    RecordSet adsSystem;      // the designations
    RecordSet adsStudentGroups; // student groups of the chosen test group (list mode)
    RecordSet adsStudents;    // students of the selected student group; current row = the student

private:
    QString m_lastError;
    QString m_location;
};
