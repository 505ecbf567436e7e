/*
 * Loads and stores the four designations in system_settings and finds the first one left blank.
 * Read and Write choose their row separately but by the same rule, the lowest ID, so what one
 * writes the other reads back.
 */
#include "Designations.h"

#include "core/SqlAccess.h"

#include <QSqlRecord>

int Designations::FirstEmpty() const
{
    // The order is part of the result: the settings window uses the index to focus the matching
    // field. Trimming serves the test only and changes no value.
    const QString *fields[] = {&studentGroupSingular, &studentGroupPlural, &studentSingular, &studentPlural};
    for (int i = 0; i < 4; ++i)
        if (fields[i]->trimmed().isEmpty())
            return i;
    return -1;
}

bool Designations::Read(const QSqlDatabase &db, Designations *out, QString *error)
{
    QList<QSqlRecord> rows;
    if (!Sql::ReadRows(db,
                       QStringLiteral("select StudentGroup_S, StudentGroup_P, Student_S, Student_P from system_settings"
                                      " order by ID limit 1"),
                       {}, &rows, error))
        return false;
    if (rows.isEmpty())
        return Sql::Fail(error, QStringLiteral("The settings row of the database is missing."), QStringLiteral("designations"));
    // `out` is filled only from here on, so after a failure it still holds the caller's earlier
    // words. The column numbers follow the select list.
    const QSqlRecord &r = rows.first();
    out->studentGroupSingular = r.value(0).toString();
    out->studentGroupPlural = r.value(1).toString();
    out->studentSingular = r.value(2).toString();
    out->studentPlural = r.value(3).toString();
    return true;
}

bool Designations::Write(const QSqlDatabase &db, QString *error) const
{
    return Sql::WriteOne(db,
                         QStringLiteral("update system_settings set StudentGroup_S=?, StudentGroup_P=?, Student_S=?,"
                                        " Student_P=? where ID=(select min(ID) from system_settings)"),
                         {studentGroupSingular, studentGroupPlural, studentSingular, studentPlural}, error,
                         Sql::Rows::One);
}
