/*
 * Decides how accounts are filled in for editing, which forms may be saved and which accounts may
 * be removed, then writes the accepted change. A stored account passes through FillForEdit and
 * FormForEdit to become a form; on OK, Save checks that form and turns it into a row whose flag
 * text comes from BuildFlags. The checks need the whole account list, because they count the other
 * enabled administrators. A dialog can read the facts ahead of time, but Save and Remove read them
 * again inside their own write unit and decide on those. No state is kept here between calls.
 */
#include "UserAccounts.h"

#include "AdminSession.h"
#include "core/Database.h"
#include "core/Md5.h"
#include "core/Scramble.h"
#include "core/SqlDialect.h"

#include <QCoreApplication>

namespace UserAccounts {

namespace {
using P = Permission;

// Free functions have no QObject::tr, so the translation context is named here; the
// QT_TRANSLATE_NOOP marks below must use the same context or their texts stay untranslated.
QString tr(const char *text)
{
    return QCoreApplication::translate("UserAccounts", text);
}

constexpr P ViewItems[] = {P::ViewTestBanks, P::ViewStudentGroups, P::ViewTestGroups, P::ViewUsers,
                           P::ViewTestResults};

// The stored role is scrambled together with the login name, so both must come from the same row;
// a role paired with another name cannot be relied on to read back.
bool isAdmin(const AccountQueries::ListedAccount &a)
{
    return Scramble::UnscrambleRole(a.scrambledRole, a.loginName) == Scramble::Role::Administrator;
}

// Leaves out `exceptId` because its stored state is about to change or vanish. With enabled
// administrators 1 and 2, asking for 1 gives 1; if 2 is disabled, it gives 0 and account 1 is the
// last one.
int enabledAdminsExcept(const QList<AccountQueries::ListedAccount> &accounts, int exceptId)
{
    int count = 0;
    for (const auto &a : accounts)
        if (a.id != exceptId && a.active && isAdmin(a))
            ++count;
    return count;
}

// When adding, `editedId` is 0 and matches no stored account, so every enabled administrator
// counts as another one and `editedIsAdmin` stays false.
FormFacts formFacts(const QList<AccountQueries::ListedAccount> &accounts, int editedId, bool nameTaken)
{
    FormFacts f;
    f.otherEnabledAdmins = enabledAdminsExcept(accounts, editedId);
    f.nameTaken = nameTaken;
    for (const auto &a : accounts)
        if (a.id == editedId)
            f.editedIsAdmin = isAdmin(a);
    return f;
}

// Gives nothing when `id` is not in the list, which means the row went away after the page was
// read. The two callers treat that differently: ReadRemoveFacts reports an error, Remove lets the
// delete report it.
std::optional<RemoveFacts> removeFacts(const QList<AccountQueries::ListedAccount> &accounts, int id,
                                       const QString &loggedInName)
{
    for (const auto &a : accounts) {
        if (a.id != id)
            continue;
        RemoveFacts f;
        // Both names are folded, so a user who logged in with different capitals is still
        // recognised as the owner of the account.
        f.ownAccount = Database::FoldCase(a.loginName) == Database::FoldCase(loggedInName);
        f.targetIsAdmin = isAdmin(a);
        f.targetActive = a.active;
        f.otherEnabledAdmins = enabledAdminsExcept(accounts, id);
        return f;
    }
    return std::nullopt;
}
} // namespace

PermissionSet PermissionSet::all()
{
    PermissionSet s;
    s.m_bits.set();
    return s;
}

PermissionSet PermissionSet::of(std::initializer_list<Permission> permissions)
{
    PermissionSet s;
    for (Permission p : permissions)
        s.set(p);
    return s;
}

QList<ListItem> CheckListItems(ListPage page)
{
    // The heading texts reach tr() through a variable, so they are marked with QT_TRANSLATE_NOOP
    // where they are written. The permission put into a heading is only filler and must not be
    // read.
    const auto heading = [](const char *text) { return ListItem{tr(text), true, P::ViewTestBanks}; };
    const auto item = [](P p) { return ListItem{Permissions::ItemLabel(p), false, p}; };
    if (page == ListPage::TestEditor)
        return {heading(QT_TRANSLATE_NOOP("UserAccounts", "Test Banks")), item(P::ViewTestBanks),
                item(P::CreateTestBanks), item(P::EditTestBanks), item(P::DeleteTestBanks),
                heading(QT_TRANSLATE_NOOP("UserAccounts", "Tests")), item(P::CreateTests), item(P::EditTests),
                item(P::DeleteTests), heading(QT_TRANSLATE_NOOP("UserAccounts", "Print")), item(P::PrintTestBanks)};
    return {heading(QT_TRANSLATE_NOOP("UserAccounts", "Students")), item(P::ViewStudentGroups),
            item(P::CreateStudentGroups), item(P::EditStudentGroups), item(P::DeleteStudentGroups),
            item(P::AddStudents), item(P::EditStudents), item(P::DeleteStudents),
            heading(QT_TRANSLATE_NOOP("UserAccounts", "Test Groups")), item(P::ViewTestGroups),
            item(P::ActivateTestGroups), item(P::CreateTestGroups), item(P::EditTestGroups),
            item(P::DeleteTestGroups), heading(QT_TRANSLATE_NOOP("UserAccounts", "Users")), item(P::ViewUsers),
            item(P::CreateUsers), item(P::EditUsers), item(P::DeleteUsers),
            heading(QT_TRANSLATE_NOOP("UserAccounts", "Test Results")), item(P::ViewTestResults),
            item(P::DeleteTestResults), heading(QT_TRANSLATE_NOOP("UserAccounts", "System Settings")),
            item(P::BackupDatabase), item(P::CompactDatabase), item(P::ChangeSettings)};
}

// This set has to pass CheckForm together with the preset first page 1: ViewStudentGroups,
// ViewTestGroups and ViewUsers each satisfy the "Test Admin" rule. Rights over test results, the
// changing of users and the system items are left for the administrator to tick.
PermissionSet DefaultForAdd()
{
    return PermissionSet::of({P::ViewTestBanks, P::CreateTestBanks, P::EditTestBanks, P::DeleteTestBanks,
                              P::CreateTests, P::EditTests, P::DeleteTests, P::ViewStudentGroups,
                              P::CreateStudentGroups, P::EditStudentGroups, P::DeleteStudentGroups, P::AddStudents,
                              P::EditStudents, P::DeleteStudents, P::ViewTestGroups, P::ActivateTestGroups,
                              P::ViewUsers});
}

// Looks only at the view items in `checked`, so the result does not depend on whether the
// dependent items are ticked themselves.
PermissionSet EnabledItems(const PermissionSet &checked)
{
    PermissionSet enabled;
    for (int i = 0; i < Permissions::Count; ++i) {
        const P p = P(i);
        const P head = Permissions::GroupHead(p);
        // Printing stays enabled although its flag belongs to the test bank group.
        enabled.set(p, head == p || p == P::PrintTestBanks || checked.has(head));
    }
    return enabled;
}

// Position i of the text is the permission with value i, so the enum order is the storage format
// and must not change. With ViewTestBanks, EditTestBanks and CreateStudentGroups checked, the text
// starts "101" and the other 26 characters are "0": CreateStudentGroups is dropped because
// ViewStudentGroups is unchecked.
QString BuildFlags(const PermissionSet &checked)
{
    QString flags;
    for (int i = 0; i < Permissions::Count; ++i) {
        const P p = P(i);
        const bool on = checked.has(Permissions::GroupHead(p)) && checked.has(p);
        flags += QLatin1Char(on ? '1' : '0');
    }
    return flags;
}

// The administrator role is tested first, so an administrator's flag text is never looked at and
// cannot block the dialog. For other accounts a damaged text stops a non-administrator, while an
// administrator may go on and repair it.
EditFill FillForEdit(Scramble::Role storedRole, const QString &flags, bool loggedInIsAdmin)
{
    EditFill fill;
    if (storedRole == Scramble::Role::Administrator) {
        fill.administrator = true;
        fill.listsEnabled = false;
        fill.checked = PermissionSet::all();
        return fill;
    }
    const QString contact = tr("Permissions for this user are damaged. Contact your administrator.");
    if (flags.size() != Permissions::Count && !loggedInIsAdmin) {
        fill.outcome = EditFill::Outcome::Refused;
        fill.message = contact;
        return fill;
    }
    // Runs over the whole text, including characters past the 29th, so a stray character there
    // counts as damage too.
    for (QChar c : flags) {
        if (c == QLatin1Char('0') || c == QLatin1Char('1'))
            continue;
        // `checked` is still empty at this point, so with DefineAgain the lists open with nothing
        // ticked instead of half of a damaged text.
        fill.outcome = loggedInIsAdmin ? EditFill::Outcome::DefineAgain : EditFill::Outcome::Refused;
        fill.message = loggedInIsAdmin ? tr("Permissions for this user are damaged. Please define them again.")
                                       : contact;
        return fill;
    }
    // A shorter text fills from the flags present; the rest stays unchecked.
    for (int i = 0; i < Permissions::Count && i < flags.size(); ++i)
        fill.checked.set(P(i), flags.at(i) == QLatin1Char('1'));
    return fill;
}

// Role and flags are unscrambled here, so the overload above works on plain values alone.
EditFill FillForEdit(const AccountQueries::Account &account, bool loggedInIsAdmin)
{
    return FillForEdit(AdminSession::RoleOf(account), AdminSession::UnscrambledFlags(account), loggedInIsAdmin);
}

UserForm FormForAdd()
{
    UserForm form;
    form.checked = DefaultForAdd();
    return form;
}

UserForm FormForEdit(const AccountQueries::Account &account, const EditFill &fill, int previousFirstPage)
{
    UserForm form;
    form.administrator = fill.administrator;
    form.enabled = account.active;
    form.loginName = account.loginName;
    form.usePassword = account.usePassword;
    // The value becomes a combo box index, where 0 and 1 are the two entries. A stored 7, for
    // example, is replaced by the page passed in.
    form.firstPage = account.firstPage == 0 || account.firstPage == 1 ? account.firstPage : previousFirstPage;
    form.firstName = account.firstName;
    form.lastName = account.lastName;
    form.homeAddress = account.homeAddress;
    form.phone = account.phone;
    form.email = account.email;
    form.notes = account.notes;
    form.checked = fill.checked;
    return form;
}

// Someone editing his own account without being an administrator can change his password but
// neither his name nor the role; the same person editing another account gets the name but not the
// password.
DialogAccess AccessFor(bool editing, bool ownAccount, bool loggedInIsAdmin)
{
    DialogAccess access;
    access.userName = !(editing && ownAccount);
    access.administratorBox = loggedInIsAdmin;
    access.usePassword = !editing || loggedInIsAdmin || ownAccount;
    return access;
}

// The order matters, since the first failing rule is the one shown. The administrator rules come
// first and also cover adding: with no accounts stored, `otherEnabledAdmins` is 0, so the first
// account must be an enabled administrator.
std::optional<Refusal> CheckForm(const UserForm &form, const FormFacts &facts, bool editing, bool loggedInIsAdmin)
{
    const QString lastAdmin = tr("You should create at last one user with administrative rights,\r\nplease select "
                                 "the \"This user has administrative access\" check box.");
    // Only enabled administrators count: a disabled one cannot log in to manage accounts.
    if (!form.administrator && facts.otherEnabledAdmins == 0)
        return Refusal{lastAdmin, Field::AdministratorBox};
    // Disabling the last enabled administrator locks everyone out just as removing the role does.
    if (!form.enabled && facts.otherEnabledAdmins == 0)
        return Refusal{lastAdmin, Field::EnabledBox};
    // The role box is closed to non-administrators; the enabled box must not lock an administrator out either.
    if (editing && facts.editedIsAdmin && !loggedInIsAdmin && !form.enabled)
        return Refusal{tr("You cannot disable this user."), Field::EnabledBox};
    // Trimming serves this test only: a name made of spaces counts as empty, but the form itself
    // is not altered.
    if (form.loginName.trimmed().isEmpty())
        return Refusal{tr("Please enter the username."), Field::UserName};
    if (facts.nameTaken)
        return Refusal{tr("This username already in use. Please enter another."), Field::UserName};
    if (form.firstName.trimmed().isEmpty())
        return Refusal{tr("Please enter the first name."), Field::FirstName};
    if (form.lastName.trimmed().isEmpty())
        return Refusal{tr("Please enter the last name."), Field::LastName};
    const auto any = [&](std::initializer_list<P> ps) {
        for (P p : ps)
            if (form.checked.has(p))
                return true;
        return false;
    };
    // Only view rights count, because BuildFlags writes "0" for a group without its view item.
    // Ticking nothing but BackupDatabase is therefore refused as well.
    if (!any({P::ViewTestBanks, P::ViewStudentGroups, P::ViewTestGroups, P::ViewUsers, P::ViewTestResults}))
        return Refusal{tr("You have not set any rights."), Field::PermissionLists};
    // The first page must be one the user can open. ViewTestBanks alone with page 1 passes the
    // rule above but is refused below, and ViewUsers alone with page 0 is refused here.
    if (form.firstPage == 0 && !form.checked.has(P::ViewTestBanks))
        return Refusal{tr("Please choose Test Admin, or set the rights to use Test Editor."), Field::FirstPage};
    if (form.firstPage == 1 && !any({P::ViewStudentGroups, P::ViewTestGroups, P::ViewUsers, P::ViewTestResults}))
        return Refusal{tr("Please choose Test Editor or set the rights to use Test Admin."), Field::FirstPage};
    return std::nullopt;
}

// `*facts` is written only after both reads succeeded, so on false the caller's value is
// unchanged.
bool ReadFormFacts(const QSqlDatabase &db, const QString &loginName, int editedId, FormFacts *facts, QString *error)
{
    QList<AccountQueries::ListedAccount> accounts;
    bool taken = false;
    if (!AccountQueries::ReadList(db, &accounts, error) ||
        !AccountQueries::NameTaken(db, loginName, editedId, &taken, error))
        return false;
    *facts = formFacts(accounts, editedId, taken);
    return true;
}

namespace {
// The row the form writes. Role and flags are scrambled with the typed name.
AccountQueries::AccountRow rowFor(const UserForm &form, bool editing, bool *keepPassword)
{
    AccountQueries::AccountRow row;
    row.active = form.enabled;
    row.loginName = form.loginName;
    row.firstPage = form.firstPage;
    row.usePassword = form.usePassword;
    *keepPassword = false;
    // The order of the branches decides: switching the password off wins over one just set in the
    // dialog, and a newly set one wins over the stored one. `keepPassword` becomes true only when
    // an existing account keeps using a password that was not set again.
    if (!form.usePassword)
        row.passwordHash = HashPassword(QString());
    else if (form.passwordWasSet)
        row.passwordHash = form.pendingPasswordHash;
    else if (editing)
        *keepPassword = true;
    else
        row.passwordHash = QVariant(QMetaType::fromType<QString>()); // no password matches NULL
    row.firstName = form.firstName;
    row.lastName = form.lastName;
    row.homeAddress = form.homeAddress;
    row.phone = form.phone;
    row.email = form.email;
    row.notes = form.notes;
    // Both values depend on the login name, so a rename must rewrite them along with it. That is
    // why they are rebuilt on every save, even when no permission changed.
    row.scrambledFlags = Scramble::ScrambleText(BuildFlags(form.checked), form.loginName);
    row.scrambledRole = Scramble::ScrambleRole(
        form.administrator ? Scramble::Role::Administrator : Scramble::Role::User, form.loginName);
    return row;
}
} // namespace

// Facts, check and write share one unit, so the decision rests on the same data that the write
// changes.
WriteResult Save(const QSqlDatabase &db, const UserForm &form, int editedId, bool loggedInIsAdmin)
{
    WriteResult result;
    const bool editing = editedId != 0;
    Sql::Failure failure;
    const bool ok = Sql::RunWriteUnit(
        db,
        [&](Sql::WriteUnit &unit) {
            // Should this function run more than once, a refusal from an earlier run must not
            // survive into a later one that succeeds.
            result.refusal.reset();
            // Another copy may have changed the accounts since the dialog's own check.
            QList<AccountQueries::ListedAccount> accounts;
            bool taken = false;
            if (!AccountQueries::ReadList(unit, &accounts) ||
                !AccountQueries::NameTaken(unit, form.loginName, editedId, &taken))
                return false;
            result.refusal = CheckForm(form, formFacts(accounts, editedId, taken), editing, loggedInIsAdmin);
            // The refusal is kept in `result` besides failing the unit, so that the caller can
            // tell a broken rule from a database error and knows which control to focus.
            if (result.refusal)
                return unit.fail(result.refusal->message);
            bool keepPassword = false;
            const AccountQueries::AccountRow row = rowFor(form, editing, &keepPassword);
            if (!editing)
                return AccountQueries::InsertAccount(unit, row, &result.id);
            result.id = editedId;
            return AccountQueries::UpdateAccount(unit, editedId, row, keepPassword);
        },
        &failure);
    result.settle(ok, failure);
    return result;
}

// The last rule can still matter to an administrator removing somebody else: if his own account
// was disabled or lost the role meanwhile, the target may be the only enabled administrator left.
// A disabled administrator may be removed, as that leaves the count unchanged.
std::optional<QString> RemoveRefusal(const RemoveFacts &facts, bool loggedInIsAdmin)
{
    if (facts.ownAccount)
        return tr("You cannot delete current user.");
    if (facts.targetIsAdmin && !loggedInIsAdmin)
        return tr("You cannot remove this user.");
    // Without an enabled administrator nobody could grant the role again.
    if (facts.targetIsAdmin && facts.targetActive && facts.otherEnabledAdmins == 0)
        return tr("You cannot remove the last administrator.");
    return std::nullopt;
}

// Serves the question before the removal; its answer may be outdated by the time Remove runs,
// which is why Remove does not take these facts as an argument.
bool ReadRemoveFacts(const QSqlDatabase &db, int id, const QString &loggedInName, RemoveFacts *facts,
                     QString *error)
{
    QList<AccountQueries::ListedAccount> accounts;
    if (!AccountQueries::ReadList(db, &accounts, error))
        return false;
    const std::optional<RemoveFacts> f = removeFacts(accounts, id, loggedInName);
    if (!f)
        return Sql::Fail(error, Sql::RowGoneMessage(), QStringLiteral("remove user"));
    *facts = *f;
    return true;
}

WriteResult Remove(const QSqlDatabase &db, int id, const QString &loggedInName, bool loggedInIsAdmin)
{
    WriteResult result;
    result.id = id;
    Sql::Failure failure;
    const bool ok = Sql::RunWriteUnit(
        db,
        [&](Sql::WriteUnit &unit) {
            result.refusal.reset();
            QList<AccountQueries::ListedAccount> accounts;
            if (!AccountQueries::ReadList(unit, &accounts))
                return false;
            // The refusal names UserName merely because Refusal needs a field; removal has no form
            // to focus.
            if (const std::optional<RemoveFacts> f = removeFacts(accounts, id, loggedInName)) {
                if (const std::optional<QString> refusal = RemoveRefusal(*f, loggedInIsAdmin)) {
                    result.refusal = Refusal{*refusal, Field::UserName};
                    return unit.fail(*refusal);
                }
            }
            // A row already gone is reported by the delete itself.
            return AccountQueries::DeleteAccount(unit, id);
        },
        &failure);
    result.settle(ok, failure);
    return result;
}

// The current password is compared by hash, and only when editing, since a new account has none.
// It is tested before the retyped one, so with both wrong the user hears about the current
// password.
PasswordCheck CheckPasswordDialog(bool editing, const QString &storedHash, const QString &current,
                                  const QString &newPassword, const QString &retyped)
{
    PasswordCheck check;
    if (editing && HashPassword(current) != storedHash)
        check.message = tr("The current password is wrong.");
    else if (newPassword != retyped)
        check.message = tr("The passwords entered are not the same. Please re-enter them.");
    else {
        check.accepted = true;
        check.hash = HashPassword(newPassword);
    }
    return check;
}

} // namespace UserAccounts
