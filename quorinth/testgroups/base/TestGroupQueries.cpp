/*
 * Builds and runs the SQL for test groups, their two link tables and the lists the choosers offer.
 * Plain reads and the activation switch run directly on a connection; the other changes, and the
 * reads they depend on, run in the caller's write unit. columnsOf gives the table and column names
 * for a LinkTable, so one set of link functions serves both tables. Except for the whole-row read,
 * records are taken apart by position, so a select list and its converter must agree.
 */
#include "TestGroupQueries.h"

#include "core/Schema.h"
#include "core/SqlDialect.h"

namespace TestGroupQueries {

namespace {
// ReadList takes these columns by position, so a change of their order must be made there too.
const QString SelectList = QStringLiteral(
    "select ID, test_group_active, test_group_name, test_group_author, test_group_description from test_groups "
    "order by ID");
const QString SelectRow = QStringLiteral("select * from test_groups where ID=?");

// The names that differ between the two link tables; the row's own ID and No_ID, which holds the
// test group's ID, are called the same in both.
struct LinkColumns {
    QString table, idColumn, nameColumn;
};
LinkColumns columnsOf(LinkTable table)
{
    if (table == LinkTable::TestBanks)
        return {QStringLiteral("test_group_tests"), QStringLiteral("test_group_test_ID"),
                QStringLiteral("test_group_test")};
    return {QStringLiteral("test_group_students"), QStringLiteral("test_group_student_group_ID"),
            QStringLiteral("test_group_student_group")};
}

// For TestBanks this gives "select ID, test_group_test, test_group_test_ID from test_group_tests
// where No_ID=? order by ID"; toLinkRows relies on that column order.
QString selectLinks(LinkTable table)
{
    const LinkColumns c = columnsOf(table);
    return QStringLiteral("select ID, %1, %2 from %3 where No_ID=? order by ID").arg(c.nameColumn, c.idColumn, c.table);
}

QList<LinkRow> toLinkRows(const QList<QSqlRecord> &records)
{
    QList<LinkRow> rows;
    for (const QSqlRecord &r : records)
        rows.append({r.value(0).toInt(), {r.value(1).toString(), r.value(2).toInt()}});
    return rows;
}

// Unlike link rows, the chooser lists come with the ID first and the name second, so the record 7,
// "Algebra" becomes the link {"Algebra", 7}.
QList<Link> toLinks(const QList<QSqlRecord> &records)
{
    QList<Link> links;
    for (const QSqlRecord &r : records)
        links.append({r.value(1).toString(), r.value(0).toInt()});
    return links;
}

// Null, empty text and "0" all count as off; trimming lets a padded "1 " count as on.
bool isOne(const QVariant &value)
{
    return value.toString().trimmed() == QLatin1String("1");
}
} // namespace

bool ReadList(const QSqlDatabase &db, QList<ListedTestGroup> *rows, QString *error)
{
    // Cleared before the read, so a failed read leaves an empty list rather than old rows.
    rows->clear();
    QList<QSqlRecord> records;
    if (!Sql::ReadRows(db, SelectList, {}, &records, error))
        return false;
    for (const QSqlRecord &r : records)
        rows->append({r.value(0).toInt(), isOne(r.value(1)), r.value(2).toString(), r.value(3).toString(),
                      r.value(4).toString()});
    return true;
}

// True with an empty `row` means the read worked but there is no such test group; false means the
// read itself failed.
bool ReadRow(const QSqlDatabase &db, int id, std::optional<QSqlRecord> *row, QString *error)
{
    row->reset();
    QList<QSqlRecord> records;
    if (!Sql::ReadRows(db, SelectRow, {id}, &records, error))
        return false;
    if (!records.isEmpty())
        *row = records.first();
    return true;
}

// The same read within a write unit, for a save that decides by the stored row before it writes.
bool ReadRow(Sql::WriteUnit &unit, int id, std::optional<QSqlRecord> *row)
{
    row->reset();
    QList<QSqlRecord> records;
    if (!unit.read(SelectRow, {id}, &records))
        return false;
    if (!records.isEmpty())
        *row = records.first();
    return true;
}

int LinkNameSize(LinkTable table)
{
    const LinkColumns c = columnsOf(table);
    return Schema::ColumnSize(c.table, c.nameColumn);
}

bool ReadLinks(const QSqlDatabase &db, LinkTable table, int testGroupId, QList<LinkRow> *rows, QString *error)
{
    rows->clear();
    QList<QSqlRecord> records;
    if (!Sql::ReadRows(db, selectLinks(table), {testGroupId}, &records, error))
        return false;
    *rows = toLinkRows(records);
    return true;
}

bool ReadLinks(Sql::WriteUnit &unit, LinkTable table, int testGroupId, QList<LinkRow> *rows)
{
    rows->clear();
    QList<QSqlRecord> records;
    if (!unit.read(selectLinks(table), {testGroupId}, &records))
        return false;
    *rows = toLinkRows(records);
    return true;
}

bool InsertLink(Sql::WriteUnit &unit, LinkTable table, int testGroupId, const Link &link)
{
    const LinkColumns c = columnsOf(table);
    // The name is a copy for reading; the link itself works by ID, so a longer name is cut.
    return unit.exec(QStringLiteral("insert into %1 (No_ID, %2, %3) values (?,?,?)").arg(c.table, c.idColumn, c.nameColumn),
                     {testGroupId, link.id, link.name.left(LinkNameSize(table))}, Sql::Rows::One);
}

bool DeleteLinkRow(Sql::WriteUnit &unit, LinkTable table, int rowId)
{
    return unit.exec(QStringLiteral("delete from %1 where ID=?").arg(columnsOf(table).table), {rowId},
                     Sql::Rows::One);
}

bool ReadTestBanks(const QSqlDatabase &db, QList<Link> *banks, QString *error)
{
    banks->clear();
    QList<QSqlRecord> records;
    // The ID settles the order of test banks with equal order_no.
    if (!Sql::ReadRows(db, QStringLiteral("select ID, test_bank_name from test_banks order by order_no, ID"), {},
                       &records, error))
        return false;
    *banks = toLinks(records);
    return true;
}

bool ReadStudentGroups(const QSqlDatabase &db, QList<Link> *groups, QString *error)
{
    groups->clear();
    QList<QSqlRecord> records;
    if (!Sql::ReadRows(db, QStringLiteral("select ID, group_name from student_groups order by ID"), {}, &records,
                       error))
        return false;
    *groups = toLinks(records);
    return true;
}

// The database folds both sides, so the stored name and `name` go through the same conversion.
bool NameTaken(Sql::WriteUnit &unit, const QString &name, bool *taken)
{
    QVariant count;
    if (!unit.readValue(QStringLiteral("select count(*) from test_groups where ") +
                            SqlDialect::FoldCase(QStringLiteral("test_group_name")) + QStringLiteral("=") +
                            SqlDialect::FoldCase(QStringLiteral("?")),
                        {name}, &count))
        return false;
    *taken = count.toInt() > 0;
    return true;
}

// The column names become part of the statement text, so they must come from the code and not from
// input; only the values are bound. `id` is set only after a successful insert.
bool InsertTestGroup(Sql::WriteUnit &unit, const ColumnValues &columns, int *id)
{
    QStringList names;
    QVariantList values;
    for (const auto &[name, value] : columns) {
        names << name;
        values << value;
    }
    QVariant newId;
    if (!unit.exec(QStringLiteral("insert into test_groups (") + names.join(QLatin1Char(',')) +
                       QStringLiteral(") values (") + Sql::Placeholders(names.size()) + QLatin1Char(')'),
                   values, Sql::Rows::One, &newId))
        return false;
    *id = newId.toInt();
    return true;
}

// For the columns a and b the text is "update test_groups set a=?,b=? where ID=?". The join
// supplies each "=?" but the last, so `columns` must not be empty; the ID is bound after the
// values.
bool UpdateTestGroup(Sql::WriteUnit &unit, int id, const ColumnValues &columns)
{
    QStringList names;
    QVariantList values;
    for (const auto &[name, value] : columns) {
        names << name;
        values << value;
    }
    values << id;
    return unit.exec(QStringLiteral("update test_groups set ") + names.join(QStringLiteral("=?,")) +
                         QStringLiteral("=? where ID=?"),
                     values, Sql::Rows::One);
}

bool SetActive(const QSqlDatabase &db, int id, bool active, QString *error)
{
    return Sql::WriteOne(db, QStringLiteral("update test_groups set test_group_active=? where ID=?"),
                         {active ? 1 : 0, id}, error, Sql::Rows::One);
}

// The link deletes demand no row, as a group may have no links; only the last delete does.
bool DeleteTestGroup(Sql::WriteUnit &unit, int id)
{
    return unit.exec(QStringLiteral("delete from test_group_tests where No_ID=?"), {id}) &&
           unit.exec(QStringLiteral("delete from test_group_students where No_ID=?"), {id}) &&
           unit.exec(QStringLiteral("delete from test_groups where ID=?"), {id}, Sql::Rows::One);
}

} // namespace TestGroupQueries
