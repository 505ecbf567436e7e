/*
 * Loads the accounts into the table and answers its cell requests. rowsReplaced builds `m_admin`
 * in the order of rows(), and cell looks both up with the same index, so the two must be replaced
 * together.
 */
#include "UserListModel.h"

#include "core/Scramble.h"

UserListModel::UserListModel(QObject *parent)
    : RowListModel({tr("No."), tr("Login Name"), tr("First Name"), tr("Last Name")}, parent)
{
}

bool UserListModel::reload(const QSqlDatabase &db, QString *error)
{
    QList<AccountQueries::ListedAccount> rows;
    const bool ok = AccountQueries::ReadList(db, &rows, error);
    // Rows collected before a read failed are dropped, so a partial list never passes for the
    // whole.
    setRows(ok ? rows : QList<AccountQueries::ListedAccount>{});
    return ok;
}

void UserListModel::rowsReplaced()
{
    m_admin.clear();
    for (const auto &a : rows())
        m_admin.append(Scramble::UnscrambleRole(a.scrambledRole, a.loginName) == Scramble::Role::Administrator);
}

QVariant UserListModel::cell(int index, int column, int role) const
{
    // The "No." column has no case here and yields an empty value.
    const AccountQueries::ListedAccount &a = row(index);
    switch (role) {
    case Qt::DisplayRole:
        switch (column) {
        case LoginNameColumn: return a.loginName;
        case FirstNameColumn: return a.firstName;
        case LastNameColumn: return a.lastName;
        default: return {};
        }
    case IsAdministratorRole: return bool(m_admin.at(index));
    case IsActiveRole: return a.active;
    case AccountIdRole: return a.id;
    default: return {};
    }
}
