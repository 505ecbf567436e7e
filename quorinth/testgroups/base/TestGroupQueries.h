#pragma once
// Every statement on test groups (test_groups) and their links (test_group_tests,
// test_group_students), and the two lists their choosers offer (test banks, student groups).
// Values are always bound; names are compared without regard to case, also for non-ASCII.

#include "core/SqlAccess.h"

#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QVariant>

#include <optional>

namespace TestGroupQueries {

// One row of the Test Groups page, in table (ID) order.
struct ListedTestGroup {
    int id = 0;
    bool active = false; // test_group_active reads "1"
    QString name, author, description;
};
bool ReadList(const QSqlDatabase &db, QList<ListedTestGroup> *rows, QString *error);

// The whole stored row of one test group (std::nullopt when it no longer exists).
bool ReadRow(const QSqlDatabase &db, int id, std::optional<QSqlRecord> *row, QString *error);
bool ReadRow(Sql::WriteUnit &unit, int id, std::optional<QSqlRecord> *row);

// A linked item (or one a chooser offers): its name and its ID.
struct Link {
    QString name;
    int id = 0;
    bool operator==(const Link &other) const = default;
};
// A stored link row: the row's own ID besides the linked item.
struct LinkRow {
    int rowId = 0;
    Link link;
};

enum class LinkTable { TestBanks, StudentGroups };
// The size of the name column of a link table (names are cut to it when copied).
int LinkNameSize(LinkTable table);

// The links of a test group in the order their rows were added.
bool ReadLinks(const QSqlDatabase &db, LinkTable table, int testGroupId, QList<LinkRow> *rows, QString *error);
bool ReadLinks(Sql::WriteUnit &unit, LinkTable table, int testGroupId, QList<LinkRow> *rows);
bool InsertLink(Sql::WriteUnit &unit, LinkTable table, int testGroupId, const Link &link);
bool DeleteLinkRow(Sql::WriteUnit &unit, LinkTable table, int rowId);

// What the choosers offer: the test banks by order_no, the student groups in table order.
bool ReadTestBanks(const QSqlDatabase &db, QList<Link> *banks, QString *error);
bool ReadStudentGroups(const QSqlDatabase &db, QList<Link> *groups, QString *error);

// Whether a test group is named `name`, ignoring case.
bool NameTaken(Sql::WriteUnit &unit, const QString &name, bool *taken);

// Column names with their values, in the order they are written.
using ColumnValues = QList<QPair<QString, QVariant>>;
bool InsertTestGroup(Sql::WriteUnit &unit, const ColumnValues &columns, int *id);
// A row another copy deleted fails the unit.
bool UpdateTestGroup(Sql::WriteUnit &unit, int id, const ColumnValues &columns);

// test_group_active of one row, by ID; a row already gone fails.
bool SetActive(const QSqlDatabase &db, int id, bool active, QString *error);

// The links of the test group, then its row (which must still exist).
bool DeleteTestGroup(Sql::WriteUnit &unit, int id);

} // namespace TestGroupQueries
