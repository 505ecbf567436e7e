/*
 * Keeps a snapshot of the accounts for a table view and answers the view from memory. reload() and
 * clear() both end in replaceRows(), which swaps the rows and works out the administrator flags
 * inside one model reset. m_rows and m_admin therefore have the same length and order whenever a
 * view asks, and data() indexes both with the same row.
 */
#include "UserListModel.h"

#include "core/Scramble.h"

UserListModel::UserListModel(QObject *parent) : QAbstractTableModel(parent) {}

bool UserListModel::reload(const QSqlDatabase &db, QString *error)
{
    QList<AccountQueries::ListedAccount> rows;
    const bool ok = AccountQueries::ReadList(db, &rows, error);
    // After a failed read, whatever `rows` holds is dropped, so a partial list is not shown.
    replaceRows(ok ? rows : QList<AccountQueries::ListedAccount>{});
    return ok;
}

void UserListModel::clear()
{
    replaceRows({});
}

void UserListModel::replaceRows(const QList<AccountQueries::ListedAccount> &rows)
{
    beginResetModel();
    m_rows = rows;
    // The flags are appended in the order of m_rows; entry i belongs to row i.
    m_admin.clear();
    for (const auto &a : m_rows)
        m_admin.append(Scramble::UnscrambleRole(a.scrambledRole, a.loginName) == Scramble::Role::Administrator);
    endResetModel();
}

int UserListModel::rowOf(int id) const
{
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows.at(i).id == id)
            return i;
    return -1;
}

int UserListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int UserListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant UserListModel::data(const QModelIndex &index, int role) const
{
    // Rejects invalid, foreign and out-of-range indexes, which keeps the at() calls below within
    // bounds.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const AccountQueries::ListedAccount &a = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        // The number is the row's position, not the account's ID: row 0 shows "1".
        case NumberColumn: return QString::number(index.row() + 1);
        case LoginNameColumn: return a.loginName;
        case FirstNameColumn: return a.firstName;
        case LastNameColumn: return a.lastName;
        default: return {};
        }
    case IsAdministratorRole: return bool(m_admin.at(index.row()));
    case IsActiveRole: return a.active;
    case AccountIdRole: return a.id;
    default: return {};
    }
}

QVariant UserListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= ColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    // The titles are only marked here and translated on each call, so the static array holds no
    // text of one language.
    static const char *const titles[ColumnCount] = {
        QT_TR_NOOP("No."), QT_TR_NOOP("Login Name"), QT_TR_NOOP("First Name"), QT_TR_NOOP("Last Name")};
    return tr(titles[section]);
}
