/*
 * Serves a list of test groups to Qt views as a table with a running number and a name. New
 * contents, whether read by reload or handed in, pass through setRows, and the view methods answer
 * from the list kept there.
 */
#include "TestGroupListModel.h"

TestGroupListModel::TestGroupListModel(QObject *parent) : QAbstractTableModel(parent) {}

bool TestGroupListModel::reload(const QSqlDatabase &db, QString *error)
{
    QList<TestGroupQueries::ListedTestGroup> rows;
    const bool ok = TestGroupQueries::ReadList(db, &rows, error);
    // Rows that a failed read may have left behind are not shown.
    setRows(ok ? rows : QList<TestGroupQueries::ListedTestGroup>{});
    return ok;
}

void TestGroupListModel::setRows(const QList<TestGroupQueries::ListedTestGroup> &rows)
{
    // The list must change between these two calls, so that views drop their old indexes.
    beginResetModel();
    m_rows = rows;
    endResetModel();
}

void TestGroupListModel::clear()
{
    setRows({});
}

int TestGroupListModel::rowOf(int id) const
{
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows.at(i).id == id)
            return i;
    return -1;
}

int TestGroupListModel::rowCount(const QModelIndex &parent) const
{
    // Rows of a table have no children, so a valid parent gets 0.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int TestGroupListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TestGroupListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const TestGroupQueries::ListedTestGroup &g = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        // The number is the place in the list, not the id: row 0 shows "1".
        case NumberColumn: return QString::number(index.row() + 1);
        case NameColumn: return g.name;
        default: return {};
        }
    case IsActiveRole: return g.active;
    case TestGroupIdRole: return g.id;
    default: return {};
    }
}

QVariant TestGroupListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= ColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    static const char *const titles[ColumnCount] = {QT_TR_NOOP("No."), QT_TR_NOOP("Test Group Name")};
    // The titles are merely marked for translation above; the lookup happens here.
    return tr(titles[section]);
}
