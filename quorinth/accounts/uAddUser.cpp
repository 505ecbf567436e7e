/*
 * Shows one dialog for adding and editing accounts and hands what was typed to UserAccounts, which
 * holds the rules. ShowAdd and ShowEdit set the mode and the access to the controls, then open
 * fills everything from a form and shows the window. OK reads the controls back into a form and
 * saves it; a refusal leaves the dialog open with the focus on the control concerned. The dialog
 * is reused, so state from the last use has to be reset on opening. While code changes the lists,
 * `m_filling` keeps their change signal from starting the dependency rule.
 */
#include "uAddUser.h"

#include "AdminDatabase.h"
#include "AdminPage.h"
#include "uSetPassword.h"
#include "ui/ModalWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

using UserAccounts::Field;
using UserAccounts::PermissionSet;

namespace {
// Holds the permission number of a list item. Headings never get this data, which is how
// forEachItem tells them apart.
constexpr int PermissionRole = Qt::UserRole + 1;

// The accessible name gives screen readers the caption, as the edit itself carries no text of its
// own.
QLineEdit *lineEdit(QWidget *parent, const char *name, const QString &label)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setAccessibleName(label);
    return edit;
}

QCheckBox *checkBox(QWidget *parent, const char *name, const QString &text)
{
    auto *box = new QCheckBox(text, parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

// A numbered section heading: "1." in bold, then its text.
QWidget *sectionHeading(const QString &number, const QString &text)
{
    auto *heading = new QWidget;
    auto *layout = new QHBoxLayout(heading);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *num = new QLabel(number);
    QFont f = num->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.4);
    num->setFont(f);
    layout->addWidget(num);
    layout->addWidget(new QLabel(text), 1);
    return heading;
}
} // namespace

TfrmAddUser::TfrmAddUser(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmAddUser"));
    setWindowTitle(tr("Add User"));

    chbAdministrator = checkBox(this, "chbAdministrator", tr("This user has administrative access"));
    chbEnabled = checkBox(this, "chbEnabled", tr("This user account is enabled"));
    edtUserName = lineEdit(this, "edtUserName", tr("Username:"));
    chbUsePassword = checkBox(this, "chbUsePassword", tr("Use Password"));
    btnSetPassword = new QPushButton(tr("Set Password"), this);
    btnSetPassword->setObjectName(QStringLiteral("btnSetPassword"));
    // Buttons in a QDialog are auto-default unless told otherwise, so Enter in a field could press
    // this one instead of OK.
    btnSetPassword->setAutoDefault(false);
    cbFirstPage = new QComboBox(this);
    cbFirstPage->setObjectName(QStringLiteral("cbFirstPage"));
    cbFirstPage->setAccessibleName(tr("First Page:"));
    // The order is the stored value: index 0 is "Test Editor" and 1 is "Test Admin", as the first
    // page rules in CheckForm expect.
    cbFirstPage->addItems({tr("Test Editor"), tr("Test Admin")});
    edtFirstName = lineEdit(this, "edtFirstName", tr("First Name:"));
    edtLastName = lineEdit(this, "edtLastName", tr("Last Name:"));
    edtHomeAddress = lineEdit(this, "edtHomeAddress", tr("Home Address:"));
    edtPhone = lineEdit(this, "edtPhone", tr("Phone Number:"));
    edtEmail = lineEdit(this, "edtEmail", tr("E-Mail:"));
    memNotes = new QPlainTextEdit(this);
    memNotes->setObjectName(QStringLiteral("memNotes"));
    memNotes->setAccessibleName(tr("Notes:"));
    // Without this, Tab would type a tab character into the notes and keyboard users could not
    // move on.
    memNotes->setTabChangesFocus(true);
    memNotes->setFixedHeight(memNotes->fontMetrics().height() * 4);

    auto *userRow = new QHBoxLayout;
    userRow->addWidget(edtUserName, 1);
    userRow->addWidget(chbUsePassword);
    userRow->addWidget(btnSetPassword);
    auto *fields = new QFormLayout;
    fields->addRow(tr("Username:"), userRow);
    fields->addRow(tr("First Page:"), cbFirstPage);
    fields->addRow(tr("First Name:"), edtFirstName);
    fields->addRow(tr("Last Name:"), edtLastName);
    fields->addRow(tr("Home Address:"), edtHomeAddress);
    fields->addRow(tr("Phone Number:"), edtPhone);
    fields->addRow(tr("E-Mail:"), edtEmail);
    fields->addRow(tr("Notes:"), memNotes);
    auto *information = new QVBoxLayout;
    information->addWidget(sectionHeading(tr("1."), tr("Enter / Edit information for this user.")));
    information->addWidget(chbAdministrator);
    information->addWidget(chbEnabled);
    information->addLayout(fields);

    pcPermissions = new QTabWidget(this);
    pcPermissions->setObjectName(QStringLiteral("pcPermissions"));
    const std::pair<UserAccounts::ListPage, QString> pages[] = {{UserAccounts::ListPage::TestEditor, tr("Test Editor")},
                                                                {UserAccounts::ListPage::TestAdmin, tr("Test Admin")}};
    for (size_t i = 0; i < 2; ++i) {
        auto *list = new QListWidget;
        list->setObjectName(i == 0 ? QStringLiteral("lstTestEditor") : QStringLiteral("lstTestAdmin"));
        list->setAccessibleName(pages[i].second);
        for (const UserAccounts::ListItem &entry : UserAccounts::CheckListItems(pages[i].first)) {
            // Passing the list as parent appends the item to it and gives the list ownership.
            auto *item = new QListWidgetItem(entry.text, list);
            if (entry.heading) {
                QFont f = item->font();
                f.setBold(true);
                item->setFont(f);
                // Enabled keeps the heading from being drawn gray; leaving out the other flags
                // means it can be neither selected nor ticked.
                item->setFlags(Qt::ItemIsEnabled);
            } else {
                item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
                item->setData(PermissionRole, int(entry.permission));
                item->setCheckState(Qt::Unchecked);
            }
        }
        // Connected after the items were added, so building the list does not run the rule. Later
        // the signal comes for changes of flags as well as of check marks, hence the test of
        // `m_filling`.
        connect(list, &QListWidget::itemChanged, this, [this] {
            if (!m_filling)
                applyDependencies();
        });
        lstPermissions[i] = list;
        pcPermissions->addTab(list, pages[i].second);
    }
    auto *permissions = new QVBoxLayout;
    permissions->addWidget(sectionHeading(tr("2."), tr("Enable and disable permissions for the selected user.")));
    permissions->addWidget(pcPermissions, 1);

    btnOK = MakeDialogButton(tr("OK"), "btnOK", true);
    btnCancel = MakeDialogButton(tr("Cancel"), "btnCancel");
    auto *buttons = new QDialogButtonBox;
    buttons->addButton(btnOK, QDialogButtonBox::AcceptRole);
    buttons->addButton(btnCancel, QDialogButtonBox::RejectRole);

    auto *columns = new QHBoxLayout;
    columns->addLayout(information, 1);
    columns->addLayout(permissions, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(columns, 1);
    layout->addWidget(buttons);
    resize(820, 480);

    frmSetPassword = new TfrmSetPassword(this);
    connect(chbUsePassword, &QCheckBox::toggled, btnSetPassword, &QWidget::setEnabled);
    connect(btnSetPassword, &QPushButton::clicked, this, [this] { frmSetPassword->ShowFor(EditMode(), m_storedHash); });
    // The new hash is only remembered here and reaches the database with Save, so Cancel discards
    // it. `m_storedHash` stays as it was, because the stored password is still the old one until
    // then.
    connect(frmSetPassword, &TfrmSetPassword::passwordSet, this, [this](const QString &hash) {
        m_pendingPasswordHash = hash;
        m_passwordWasSet = true;
    });
    connect(chbAdministrator, &QCheckBox::toggled, this, &TfrmAddUser::administratorToggled);
    connect(btnOK, &QPushButton::clicked, this, &TfrmAddUser::okClicked);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// The edited ID 0 makes Save insert a new row instead of updating one.
void TfrmAddUser::ShowAdd(bool loggedInIsAdmin)
{
    m_editedId = 0;
    m_loggedInIsAdmin = loggedInIsAdmin;
    m_storedHash.clear();
    setWindowTitle(tr("Add User"));
    const UserAccounts::DialogAccess access = UserAccounts::AccessFor(false, false, loggedInIsAdmin);
    edtUserName->setEnabled(access.userName);
    chbEnabled->setEnabled(access.userName);
    chbAdministrator->setEnabled(access.administratorBox);
    chbUsePassword->setEnabled(access.usePassword);
    open(UserAccounts::FormForAdd(), true);
}

// The current index of the first page box is read before open changes it, so a stored page that is
// neither 0 nor 1 leaves the box as it stands.
void TfrmAddUser::ShowEdit(const AccountQueries::Account &account, const UserAccounts::EditFill &fill, bool ownAccount,
                           bool loggedInIsAdmin)
{
    m_editedId = account.id;
    m_loggedInIsAdmin = loggedInIsAdmin;
    m_storedHash = account.passwordHash;
    setWindowTitle(tr("Edit User"));
    const UserAccounts::DialogAccess access = UserAccounts::AccessFor(true, ownAccount, loggedInIsAdmin);
    edtUserName->setEnabled(access.userName);
    chbEnabled->setEnabled(access.userName);
    chbAdministrator->setEnabled(access.administratorBox);
    chbUsePassword->setEnabled(access.usePassword);
    open(UserAccounts::FormForEdit(account, fill, cbFirstPage->currentIndex()), fill.listsEnabled);
}

// The access rules must be applied before this call, because the state of "Set Password" is worked
// out from whether "Use Password" is enabled.
void TfrmAddUser::open(const UserAccounts::UserForm &form, bool listsEnabled)
{
    // A password confirmed in an earlier use of the dialog must not be saved into the account
    // opened now.
    m_passwordWasSet = false;
    m_pendingPasswordHash.clear();
    m_filling = true;
    {
        // administratorToggled would tick and lock the lists by itself; here both follow from
        // `form.checked` and `listsEnabled` further down.
        const QSignalBlocker block(chbAdministrator);
        chbAdministrator->setChecked(form.administrator);
    }
    chbEnabled->setChecked(form.enabled);
    edtUserName->setText(form.loginName);
    // toggled is emitted only when the state changes, and its handler ignores the access rule, so
    // the button is set explicitly afterwards.
    chbUsePassword->setChecked(form.usePassword);
    // "Set Password" follows "Use Password" whatever the access rule set.
    btnSetPassword->setEnabled(chbUsePassword->isEnabled() && form.usePassword);
    cbFirstPage->setCurrentIndex(form.firstPage);
    edtFirstName->setText(form.firstName);
    edtLastName->setText(form.lastName);
    edtHomeAddress->setText(form.homeAddress);
    edtPhone->setText(form.phone);
    edtEmail->setText(form.email);
    memNotes->setPlainText(form.notes);
    fillLists(form.checked);
    // The lists live on between uses and would otherwise still show the row highlighted last time.
    for (QListWidget *list : lstPermissions) {
        list->setEnabled(listsEnabled);
        list->clearSelection();
        list->setCurrentRow(-1);
    }
    m_filling = false;
    // The rule was held back while filling, so it runs once now, on the complete set of check
    // marks.
    applyDependencies();

    pcPermissions->setCurrentIndex(0);
    ShowModalWindow(this);
    (edtUserName->isEnabled() ? static_cast<QWidget *>(edtUserName) : cbFirstPage)->setFocus();
}

// Walks both lists, so callers need not know which page holds a permission.
void TfrmAddUser::forEachItem(const std::function<void(QListWidgetItem *, Permissions::Permission)> &visit) const
{
    for (QListWidget *list : lstPermissions)
        for (int i = 0; i < list->count(); ++i) {
            QListWidgetItem *item = list->item(i);
            const QVariant p = item->data(PermissionRole);
            if (p.isValid()) // headings carry no permission
                visit(item, Permissions::Permission(p.toInt()));
        }
}

void TfrmAddUser::fillLists(const PermissionSet &checked)
{
    // The old value is restored rather than set to false, because open calls this in the middle of
    // its own filling and needs the guard to stay on afterwards.
    const bool wasFilling = m_filling;
    m_filling = true;
    forEachItem([&](QListWidgetItem *item, Permissions::Permission p) {
        item->setCheckState(checked.has(p) ? Qt::Checked : Qt::Unchecked);
    });
    m_filling = wasFilling;
}

// Disabled items count too if they are ticked; dropping those whose view item is off is left to
// BuildFlags.
PermissionSet TfrmAddUser::checkedItems() const
{
    PermissionSet checked;
    forEachItem([&](QListWidgetItem *item, Permissions::Permission p) {
        if (item->checkState() == Qt::Checked)
            checked.set(p);
    });
    return checked;
}

// Only flags change here, not check marks. Unticking ViewTestGroups grays CreateTestGroups but
// leaves its mark, so ticking the view item again brings the earlier choice back.
void TfrmAddUser::applyDependencies()
{
    const PermissionSet enabled = UserAccounts::EnabledItems(checkedItems());
    const bool wasFilling = m_filling;
    // setFlags makes the list report a change for the item, and without the guard this function
    // would call itself again through that signal.
    m_filling = true;
    forEachItem([&](QListWidgetItem *item, Permissions::Permission p) {
        Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
        if (enabled.has(p))
            flags |= Qt::ItemIsEnabled;
        item->setFlags(flags);
    });
    m_filling = wasFilling;
}

// Unticking the box leaves every permission ticked, so the user starts from the full set and takes
// rights away.
void TfrmAddUser::administratorToggled(bool checked)
{
    if (checked)
        fillLists(PermissionSet::all());
    for (QListWidget *list : lstPermissions)
        list->setEnabled(!checked);
    // fillLists suppresses the change signal, so the dependency rule has to be run by hand.
    applyDependencies();
}

// Reads disabled controls as well, so values the user may not change go back as they were shown.
// CheckForm and the row written by Save rely on a complete form.
UserAccounts::UserForm TfrmAddUser::TypedForm() const
{
    UserAccounts::UserForm form;
    form.administrator = chbAdministrator->isChecked();
    form.enabled = chbEnabled->isChecked();
    form.loginName = edtUserName->text();
    form.usePassword = chbUsePassword->isChecked();
    form.passwordWasSet = m_passwordWasSet;
    form.pendingPasswordHash = m_pendingPasswordHash;
    form.firstPage = cbFirstPage->currentIndex();
    form.firstName = edtFirstName->text();
    form.lastName = edtLastName->text();
    form.homeAddress = edtHomeAddress->text();
    form.phone = edtPhone->text();
    form.email = edtEmail->text();
    form.notes = memNotes->toPlainText();
    form.checked = checkedItems();
    return form;
}

QWidget *TfrmAddUser::fieldOf(Field field) const
{
    switch (field) {
    case Field::AdministratorBox:
        return chbAdministrator;
    case Field::EnabledBox:
        return chbEnabled;
    case Field::UserName:
        return edtUserName;
    case Field::FirstName:
        return edtFirstName;
    case Field::LastName:
        return edtLastName;
    // Gives the list on the visible tab, since the focus cannot go to a list on a hidden page.
    case Field::PermissionLists:
        return pcPermissions->currentWidget();
    case Field::FirstPage:
        return cbFirstPage;
    }
    return edtUserName;
}

// A refused save is not done either, so the refusal is tested first; otherwise a broken rule would
// be shown as a database error. Both failures return before accept(), which keeps the typed values
// on screen for another try.
void TfrmAddUser::okClicked()
{
    const UserAccounts::UserForm form = TypedForm();
    const UserAccounts::WriteResult result =
        UserAccounts::Save(AdminDatabase::Connection(), form, m_editedId, m_loggedInIsAdmin);
    if (result.refusal) {
        AdminPage::Say(result.refusal->message, MessageKind::Warning);
        fieldOf(result.refusal->focus)->setFocus();
        return;
    }
    if (!result.done()) {
        AdminPage::SayDatabaseError(); // the engine's text is in the log
        return;
    }
    // The dialog closes before the signal goes out, so a directly connected receiver does not work
    // behind an open window. For a new account `result.id` is the ID from the insert, not
    // `m_editedId`, which is still 0.
    accept();
    Q_EMIT saved(result.id, form);
}
