#pragma once
// The "User Management" page: the accounts grid (administrators bold, disabled accounts gray)
// and the commands Add, Edit and Remove User.

#include "AdminPage.h"

class QToolButton;
class RecordGrid;
class TfrmAddUser;
class UserListModel;

class TfrmUsers : public AdminPage
{
    Q_OBJECT
public:
    explicit TfrmUsers(const AdminPageContext &context, QWidget *parent = nullptr);

    void PageShown() override;
    void PagesClosed() override;

    void AddUser();
    void EditUser();
    void RemoveUser();

    RecordGrid *dbgUsers = nullptr;
    QToolButton *tbtnAddUser = nullptr, *tbtnEditUser = nullptr, *tbtnRemoveUser = nullptr;
    UserListModel *adsUsers = nullptr;
    TfrmAddUser *frmAddUser = nullptr;

private:
    // Reads the accounts again and makes account `id` current (else the row that was).
    void reload(int id = 0);
    int currentId() const;
    void accountSaved(int id, const QString &loginName, const QString &lastName, const QString &firstName);
};
