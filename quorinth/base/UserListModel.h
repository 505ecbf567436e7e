#pragma once
// The accounts of the users page as a table: "No.", "Login Name", "First Name", "Last Name",
// one row per account in ID order. Two roles tell the page which rows to draw bold
// (administrators) and gray (disabled accounts); the drawing itself is the page's.

#include "AccountQueries.h"

#include <QAbstractTableModel>
#include <QSqlDatabase>

class UserListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { NumberColumn, LoginNameColumn, FirstNameColumn, LastNameColumn, ColumnCount };
    enum Role {
        IsAdministratorRole = Qt::UserRole + 1,
        IsActiveRole,
        AccountIdRole,
    };

    explicit UserListModel(QObject *parent = nullptr);

    // Reads the accounts again from `db` (the connection open now: a page outlives
    // reconnections). On a failed read the model is left empty.
    bool reload(const QSqlDatabase &db, QString *error = nullptr);
    // Empties the model (the database is closed).
    void clear();

    const AccountQueries::ListedAccount &account(int row) const { return m_rows.at(row); }
    // The row of account `id`, or -1.
    int rowOf(int id) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    void replaceRows(const QList<AccountQueries::ListedAccount> &rows);

    QList<AccountQueries::ListedAccount> m_rows;
    QList<bool> m_admin; // decided once per read: unscrambling is not free
};
