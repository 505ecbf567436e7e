#pragma once
// Every statement on the students and student_groups tables, with their column names. Values
// are always bound; group names are compared without regard to case, also for non-ASCII
// letters. Writes run inside a Sql::WriteUnit so that a check and the change it guards are one
// unit.

#include "core/SqlAccess.h"

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <optional>

namespace StudentQueries {

struct Group {
    int id = 0;
    QString name;
    QString description;
};

struct Student {
    int id = 0;
    int groupId = 0; // No_ID
    QString firstName, lastName;
    QString studentId; // the student's own identifier (student_ID), free text
    QDate birthDay;    // invalid when none is stored
    QString street, town, state, country, zip, phone;
    QString miscInfo;
};

// Every group in table order (ID order).
bool ReadGroups(const QSqlDatabase &db, QList<Group> *groups, QString *error);

// Every student (no group given) or the students of one group, in ID order.
bool ReadStudents(const QSqlDatabase &db, std::optional<int> groupId, QList<Student> *students, QString *error);
// `*student` stays empty when the row is gone.
bool ReadStudent(const QSqlDatabase &db, int id, std::optional<Student> *student, QString *error);

// --- inside a write unit -------------------------------------------------------------------

bool GroupExists(Sql::WriteUnit &unit, int groupId, bool *exists);
// Whether any group is named `name`, ignoring case.
bool GroupNameTaken(Sql::WriteUnit &unit, const QString &name, bool *taken);
bool CountStudentsOfGroup(Sql::WriteUnit &unit, int groupId, int *count);

bool InsertStudent(Sql::WriteUnit &unit, const Student &student, int *id);
// `student.id` names the row; a row another copy deleted fails the unit.
bool UpdateStudent(Sql::WriteUnit &unit, const Student &student);
bool DeleteStudent(Sql::WriteUnit &unit, int id);
// How many of `ids` name a student row now.
bool CountStudents(Sql::WriteUnit &unit, const QList<int> &ids, int *count);

bool InsertGroup(Sql::WriteUnit &unit, const QString &name, const QString &description, int *id);
bool UpdateGroup(Sql::WriteUnit &unit, int id, const QString &name, const QString &description);
// Deletes the group only while no student belongs to it (the statement itself checks). Zero
// rows changed fails the unit as a row gone.
bool DeleteEmptyGroup(Sql::WriteUnit &unit, int id);

} // namespace StudentQueries
