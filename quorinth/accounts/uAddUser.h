#pragma once
// The user dialog ("Add User" / "Edit User"): the account's fields, its role, password and
// the two permission check lists. The rules are UserAccounts'; this only shows them.

#include "AccountQueries.h"
#include "UserAccounts.h"

#include <QDialog>

#include <array>
#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class TfrmSetPassword;

class TfrmAddUser : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmAddUser(QWidget *parent = nullptr);

    // Both open the dialog modal, without a nested loop; `saved` tells of a written account.
    void ShowAdd(bool loggedInIsAdmin);
    // `ownAccount`: the logged-in user's own row.
    void ShowEdit(const AccountQueries::Account &account, const UserAccounts::EditFill &fill, bool ownAccount,
                  bool loggedInIsAdmin);

    bool EditMode() const { return m_editedId != 0; }
    // The form as typed (what OK checks and writes).
    UserAccounts::UserForm TypedForm() const;

    QCheckBox *chbAdministrator = nullptr, *chbEnabled = nullptr, *chbUsePassword = nullptr;
    QLineEdit *edtUserName = nullptr, *edtFirstName = nullptr, *edtLastName = nullptr, *edtHomeAddress = nullptr,
              *edtPhone = nullptr, *edtEmail = nullptr;
    QPlainTextEdit *memNotes = nullptr;
    QComboBox *cbFirstPage = nullptr;
    QPushButton *btnSetPassword = nullptr, *btnOK = nullptr, *btnCancel = nullptr;
    QTabWidget *pcPermissions = nullptr;
    std::array<QListWidget *, 2> lstPermissions{}; // "Test Editor", "Test Admin"
    TfrmSetPassword *frmSetPassword = nullptr;

Q_SIGNALS:
    // The account was written (`id`); `form` is what was written.
    void saved(int id, const UserAccounts::UserForm &form);

private:
    void open(const UserAccounts::UserForm &form, bool listsEnabled);
    // Every item with a check box, with the permission it sets.
    void forEachItem(const std::function<void(QListWidgetItem *, Permissions::Permission)> &visit) const;
    void fillLists(const UserAccounts::PermissionSet &checked);
    UserAccounts::PermissionSet checkedItems() const;
    void applyDependencies();
    void administratorToggled(bool checked);
    void okClicked();
    QWidget *fieldOf(UserAccounts::Field field) const;

    int m_editedId = 0;
    bool m_loggedInIsAdmin = false;
    QString m_storedHash;
    bool m_passwordWasSet = false;
    QString m_pendingPasswordHash;
    bool m_filling = false;
};
