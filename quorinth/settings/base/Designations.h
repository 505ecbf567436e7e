#pragma once
// The words the whole system uses for "student" and "student group", kept in the one row of
// system_settings so that every copy of both programs uses the same.

#include <QSqlDatabase>
#include <QString>

struct Designations {
    QString studentGroupSingular = QStringLiteral("Group");   // StudentGroup_S
    QString studentGroupPlural = QStringLiteral("Groups");    // StudentGroup_P
    QString studentSingular = QStringLiteral("Student");      // Student_S
    QString studentPlural = QStringLiteral("Students");       // Student_P

    // The values "Reset" puts into the fields.
    static Designations ResetValues() { return {}; }

    // Index (0..3, in the order above) of the first value that is empty after trimming, or -1.
    int FirstEmpty() const;

    // The first row of system_settings. False on a database error.
    static bool Read(const QSqlDatabase &db, Designations *out, QString *error);
    // Writes the values as typed into that row; a missing row is an error, not a silent no-op.
    bool Write(const QSqlDatabase &db, QString *error) const;
};
