#pragma once
// The rules and writes of user management without windows: the two permission check lists,
// their dependency rule, the 29 flags they build, filling them from a stored account, the
// user dialog's OK rules and save, removal, and the password dialog's rule. The page and the
// dialogs only show what these decide.

#include "AccountQueries.h"
#include "Permissions.h"
#include "WriteOutcome.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <bitset>
#include <optional>

namespace UserAccounts {

using Permissions::Permission;

// Which items of the two lists are checked (or enabled), by permission.
class PermissionSet
{
public:
    bool has(Permission p) const { return m_bits.test(std::size_t(Permissions::Position(p))); }
    void set(Permission p, bool on = true) { m_bits.set(std::size_t(Permissions::Position(p)), on); }
    static PermissionSet all();
    static PermissionSet of(std::initializer_list<Permission> permissions);
    bool operator==(const PermissionSet &other) const = default;

private:
    std::bitset<Permissions::Count> m_bits;
};

// One item of a check list: a group heading (bold, no check box, shown without its "//") or
// an item with a check box that sets one flag.
struct ListItem {
    QString text; // as shown
    bool heading = false;
    Permission permission = Permission::ViewTestBanks; // items only
};
enum class ListPage { TestEditor, TestAdmin };
QList<ListItem> CheckListItems(ListPage page);

// Checked when "Add User" opens the dialog. "Print Test Banks" starts unchecked: printing is
// granted on purpose, not by default.
PermissionSet DefaultForAdd();

// The items enabled while `checked` is checked (both lists enabled): an item of a group only
// while the group's view item is checked; view items, "Print Test Banks" and the three
// system items always.
PermissionSet EnabledItems(const PermissionSet &checked);

// The 29-character flag text: a group whose view item is unchecked stores every flag "0".
QString BuildFlags(const PermissionSet &checked);

// The lists of "Edit User" filled from a stored account.
struct EditFill {
    enum class Outcome {
        Filled,      // show the dialog with `checked`
        Refused,     // show `message` as an error, no dialog
        DefineAgain, // show `message` as an error, then the dialog with nothing checked
    };
    Outcome outcome = Outcome::Filled;
    bool administrator = false; // "This user has administrative access" checked
    bool listsEnabled = true;
    PermissionSet checked;
    QString message;
};
EditFill FillForEdit(Scramble::Role storedRole, const QString &unscrambledFlags, bool loggedInIsAdmin);
EditFill FillForEdit(const AccountQueries::Account &account, bool loggedInIsAdmin);

// The user dialog as typed.
struct UserForm {
    bool administrator = false;
    bool enabled = true;
    QString loginName;
    bool usePassword = false;
    bool passwordWasSet = false; // "Set Password" confirmed in this use of the dialog
    QString pendingPasswordHash;
    int firstPage = 1; // 0 "Test Editor", 1 "Test Admin"
    QString firstName, lastName, homeAddress, phone, email, notes;
    PermissionSet checked;
};

// "Add User": an enabled account without password, first page "Test Admin", the default
// permissions.
UserForm FormForAdd();
// "Edit User": the fields of a stored account, the lists as `fill` decided. A stored first
// page other than 0 or 1 leaves `previousFirstPage` (what the list showed before).
UserForm FormForEdit(const AccountQueries::Account &account, const EditFill &fill, int previousFirstPage);

// Which controls of the user dialog take input.
struct DialogAccess {
    bool userName = true;          // also "This user account is enabled"
    bool administratorBox = false; // "This user has administrative access"
    bool usePassword = false;      // "Use Password"; "Set Password" follows its check mark
};
// Nobody renames or disables his own account; only administrators grant the role; only
// administrators set other accounts' passwords.
DialogAccess AccessFor(bool editing, bool ownAccount, bool loggedInIsAdmin);

// The control that gets the focus with a refusal.
enum class Field { AdministratorBox, EnabledBox, UserName, FirstName, LastName, PermissionLists, FirstPage };

struct Refusal {
    QString message; // Warning/OK
    Field focus = Field::UserName;
};

// What the OK rules need from the database, read by the caller (ReadFormFacts) and again
// inside the save's write unit.
struct FormFacts {
    int otherEnabledAdmins = 0;    // leaving out the edited account
    bool nameTaken = false;        // by another account, ignoring case
    bool editedIsAdmin = false;    // the stored role of the edited account
};

// The OK rules in order; the first that fails, or nothing when the form may be saved.
// `editing`: the dialog edits an existing account.
std::optional<Refusal> CheckForm(const UserForm &form, const FormFacts &facts, bool editing, bool loggedInIsAdmin);

// `editedId` 0: adding.
bool ReadFormFacts(const QSqlDatabase &db, const QString &loginName, int editedId, FormFacts *facts, QString *error);

// The account's ID when stored.
using WriteResult = WriteOutcome<Refusal>;
// One write unit: the OK rules again on what the database holds now, then the insert
// (`editedId` 0) or the update of that row.
WriteResult Save(const QSqlDatabase &db, const UserForm &form, int editedId, bool loggedInIsAdmin);


// "Remove User" on account `id`.
struct RemoveFacts {
    bool ownAccount = false;
    bool targetIsAdmin = false;
    bool targetActive = false;
    int otherEnabledAdmins = 0;
};
std::optional<QString> RemoveRefusal(const RemoveFacts &facts, bool loggedInIsAdmin);
bool ReadRemoveFacts(const QSqlDatabase &db, int id, const QString &loggedInName, RemoveFacts *facts,
                     QString *error);
// One write unit: the remove rules again, then the delete. A row already gone fails as row gone.
WriteResult Remove(const QSqlDatabase &db, int id, const QString &loggedInName, bool loggedInIsAdmin);

// OK in the password dialog. On refusal all three fields are emptied and "Current Password:"
// gets the focus.
struct PasswordCheck {
    bool accepted = false;
    QString message; // Warning/OK, on refusal
    QString hash;    // the new password's hash, on acceptance
};
PasswordCheck CheckPasswordDialog(bool editing, const QString &storedHash, const QString &current,
                                  const QString &newPassword, const QString &retyped);

} // namespace UserAccounts
