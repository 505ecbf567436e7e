/*
 * Builds and runs the SQL for students and their groups and maps rows to Student and Group by
 * column position. The read functions take a database connection and fill lists that they empty
 * first; the others work on a write unit that the caller has opened, so several of them can be
 * combined into one change. Each function returns false when its statement failed, and the answer
 * itself, such as a count or an ID, comes back through a pointer.
 */
#include "StudentQueries.h"

#include "core/SqlDates.h"
#include "core/SqlDialect.h"

#include <QSqlRecord>

namespace StudentQueries {

namespace {
// toStudent() reads these by position, from ID at 0 to student_misc_info at 12. A column added or
// moved here must be added or moved there too.
const QString StudentColumns = QStringLiteral(
    "ID, No_ID, student_first_name, student_last_name, student_ID, student_birth_day, student_street_address,"
    " student_town, student_state, student_country, student_zip_code, student_phone, student_misc_info");

// The written columns, in the order of writtenValues().
const QStringList WrittenColumns{
    QStringLiteral("No_ID"),          QStringLiteral("student_first_name"),    QStringLiteral("student_last_name"),
    QStringLiteral("student_ID"),     QStringLiteral("student_birth_day"),     QStringLiteral("student_street_address"),
    QStringLiteral("student_town"),   QStringLiteral("student_state"),         QStringLiteral("student_country"),
    QStringLiteral("student_zip_code"), QStringLiteral("student_phone"),     QStringLiteral("student_misc_info")};

// The values are bound by position, so their order and number must match WrittenColumns. The row
// ID is left out: an insert gets it from the database, and UpdateStudent() appends it for its
// where clause. An invalid birth day becomes a null of string type, so the column is stored as
// null and not as some date.
QVariantList writtenValues(const Student &s)
{
    return {s.groupId, s.firstName, s.lastName, s.studentId,
            s.birthDay.isValid() ? SqlDates::DateValue(s.birthDay) : QVariant(QMetaType::fromType<QString>()),
            s.street, s.town, s.state, s.country, s.zip, s.phone, s.miscInfo};
}

Student toStudent(const QSqlRecord &r)
{
    Student s;
    s.id = r.value(0).toInt();
    s.groupId = r.value(1).toInt();
    s.firstName = r.value(2).toString();
    s.lastName = r.value(3).toString();
    s.studentId = r.value(4).toString();
    s.birthDay = SqlDates::ReadDate(r.value(5));
    s.street = r.value(6).toString();
    s.town = r.value(7).toString();
    s.state = r.value(8).toString();
    s.country = r.value(9).toString();
    s.zip = r.value(10).toString();
    s.phone = r.value(11).toString();
    s.miscInfo = r.value(12).toString();
    return s;
}
} // namespace

bool ReadGroups(const QSqlDatabase &db, QList<Group> *groups, QString *error)
{
    // Emptied before the read, so a failed one does not leave the groups of an earlier call
    // behind.
    groups->clear();
    QList<QSqlRecord> rows;
    if (!Sql::ReadRows(db, QStringLiteral("select ID, group_name, group_desc from student_groups order by ID"), {},
                       &rows, error))
        return false;
    for (const QSqlRecord &r : rows)
        groups->append({r.value(0).toInt(), r.value(1).toString(), r.value(2).toString()});
    return true;
}

bool ReadStudents(const QSqlDatabase &db, std::optional<int> groupId, QList<Student> *students, QString *error)
{
    students->clear();
    QList<QSqlRecord> rows;
    // Both forms share the column list and the ID order; only the where clause on No_ID and its
    // bound value differ.
    const bool ok = groupId ? Sql::ReadRows(db,
                                            QStringLiteral("select ") + StudentColumns +
                                                QStringLiteral(" from students where No_ID=? order by ID"),
                                            {*groupId}, &rows, error)
                            : Sql::ReadRows(db,
                                            QStringLiteral("select ") + StudentColumns +
                                                QStringLiteral(" from students order by ID"),
                                            {}, &rows, error);
    if (!ok)
        return false;
    for (const QSqlRecord &r : rows)
        students->append(toStudent(r));
    return true;
}

// The return value tells only whether the query ran. A row that is not there gives true with an
// empty `*student`, so callers must test both.
bool ReadStudent(const QSqlDatabase &db, int id, std::optional<Student> *student, QString *error)
{
    student->reset();
    QList<QSqlRecord> rows;
    if (!Sql::ReadRows(db, QStringLiteral("select ") + StudentColumns + QStringLiteral(" from students where ID=?"),
                       {id}, &rows, error))
        return false;
    if (!rows.isEmpty())
        *student = toStudent(rows.first());
    return true;
}

bool GroupExists(Sql::WriteUnit &unit, int groupId, bool *exists)
{
    QVariant count;
    // `*exists` is written only after a successful read; on false it keeps the caller's value.
    if (!unit.readValue(QStringLiteral("select count(*) from student_groups where ID=?"), {groupId}, &count))
        return false;
    *exists = count.toInt() > 0;
    return true;
}

// The column and the bound name go through the same SqlDialect::FoldCase expression, so the
// database folds both sides alike. Folding just one of them would miss names that differ in case.
// The name is compared as passed, without trimming.
bool GroupNameTaken(Sql::WriteUnit &unit, const QString &name, bool *taken)
{
    QVariant count;
    if (!unit.readValue(QStringLiteral("select count(*) from student_groups where ") +
                            SqlDialect::FoldCase(QStringLiteral("group_name")) + QStringLiteral("=") +
                            SqlDialect::FoldCase(QStringLiteral("?")),
                        {name}, &count))
        return false;
    *taken = count.toInt() > 0;
    return true;
}

bool CountStudentsOfGroup(Sql::WriteUnit &unit, int groupId, int *count)
{
    QVariant value;
    if (!unit.readValue(QStringLiteral("select count(*) from students where No_ID=?"), {groupId}, &value))
        return false;
    *count = value.toInt();
    return true;
}

// `*id` receives the new row's ID, which the caller needs for rows that refer to the student. It
// is left untouched when the insert fails.
bool InsertStudent(Sql::WriteUnit &unit, const Student &student, int *id)
{
    QVariant newId;
    if (!unit.exec(QStringLiteral("insert into students (") + WrittenColumns.join(QLatin1Char(',')) +
                       QStringLiteral(") values (") + Sql::Placeholders(WrittenColumns.size()) + QLatin1Char(')'),
                   writtenValues(student), Sql::Rows::One, &newId))
        return false;
    *id = newId.toInt();
    return true;
}

bool UpdateStudent(Sql::WriteUnit &unit, const Student &student)
{
    QVariantList values = writtenValues(student);
    // Last in the list, because the where clause holds the last placeholder.
    values << student.id;
    // The separator "=?," stands only between the names, giving "No_ID=?,student_first_name=?" and
    // so on up to a bare student_misc_info; the "=?" here completes that last column.
    return unit.exec(QStringLiteral("update students set ") + WrittenColumns.join(QStringLiteral("=?,")) +
                         QStringLiteral("=? where ID=?"),
                     values, Sql::Rows::One);
}

bool DeleteStudent(Sql::WriteUnit &unit, int id)
{
    return unit.exec(QStringLiteral("delete from students where ID=?"), {id}, Sql::Rows::One);
}

// The IDs should be distinct: "in" counts a row once however often its ID is repeated within a
// slice, but again for each further slice that names it. An empty list runs no statement and gives
// 0.
bool CountStudents(Sql::WriteUnit &unit, const QList<int> &ids, int *count)
{
    *count = 0;
    // In slices: an engine limits the bound values of one statement.
    constexpr qsizetype Slice = 500;
    // With 1200 IDs the slices hold 500, 500 and 200, and their counts are added up. If a later
    // slice fails, `*count` holds a partial sum and must not be used.
    for (qsizetype from = 0; from < ids.size(); from += Slice) {
        QVariantList values;
        for (int id : ids.mid(from, Slice))
            values << id;
        QVariant n;
        if (!unit.readValue(QStringLiteral("select count(*) from students where ID in (%1)").arg(Sql::Placeholders(values.size())),
                            values, &n))
            return false;
        *count += n.toInt();
    }
    return true;
}

bool InsertGroup(Sql::WriteUnit &unit, const QString &name, const QString &description, int *id)
{
    QVariant newId;
    if (!unit.exec(QStringLiteral("insert into student_groups (group_name, group_desc) values (?,?)"),
                   {name, description}, Sql::Rows::One, &newId))
        return false;
    *id = newId.toInt();
    return true;
}

bool UpdateGroup(Sql::WriteUnit &unit, int id, const QString &name, const QString &description)
{
    return unit.exec(QStringLiteral("update student_groups set group_name=?, group_desc=? where ID=?"),
                     {name, description, id}, Sql::Rows::One);
}

bool DeleteEmptyGroup(Sql::WriteUnit &unit, int id)
{
    // The ID is bound twice, once for the group's own row and once for the students that point to
    // it.
    return unit.exec(QStringLiteral("delete from student_groups where ID=?"
                                    " and not exists (select 1 from students where No_ID=?)"),
                     {id, id}, Sql::Rows::One);
}

} // namespace StudentQueries
