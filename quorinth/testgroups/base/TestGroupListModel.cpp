/*
 * Fills the table of test groups from the database and answers cell requests for the name, the
 * activation flag and the row ID from the rows held.
 */
#include "TestGroupListModel.h"

TestGroupListModel::TestGroupListModel(QObject *parent) : RowListModel({tr("No."), tr("Test Group Name")}, parent) {}

bool TestGroupListModel::reload(const QSqlDatabase &db, QString *error)
{
    QList<TestGroupQueries::ListedTestGroup> rows;
    const bool ok = TestGroupQueries::ReadList(db, &rows, error);
    setRows(ok ? rows : QList<TestGroupQueries::ListedTestGroup>{});
    return ok;
}

QVariant TestGroupListModel::cell(int index, int column, int role) const
{
    const TestGroupQueries::ListedTestGroup &g = row(index);
    switch (role) {
    // Only the name column has its text here; the other roles answer alike for every column.
    case Qt::DisplayRole: return column == NameColumn ? QVariant(g.name) : QVariant();
    case IsActiveRole: return g.active;
    case TestGroupIdRole: return g.id;
    default: return {};
    }
}
