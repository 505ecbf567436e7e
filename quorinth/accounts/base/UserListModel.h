#pragma once
// The accounts of the users page as a table: "No.", "Login Name", "First Name", "Last Name",
// one row per account in ID order. Two roles tell the page which rows to draw bold
// (administrators) and gray (disabled accounts); the drawing itself is the page's.

#include "AccountQueries.h"
#include "RowListModel.h"

#include <QSqlDatabase>

class UserListModel : public RowListModel<AccountQueries::ListedAccount>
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

    const AccountQueries::ListedAccount &account(int index) const { return row(index); }

protected:
    QVariant cell(int index, int column, int role) const override;
    void rowsReplaced() override;

private:
    QList<bool> m_admin; // decided once per read: unscrambling is not free
};
