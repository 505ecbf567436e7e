#include "uUsers.h"

#include "AdminDatabase.h"
#include "UserAccounts.h"
#include "UserListModel.h"
#include "uAddUser.h"
#include "ui/RecordGrid.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using P = Permissions::Permission;

TfrmUsers::TfrmUsers(const AdminPageContext &context, QWidget *parent) : AdminPage(context, parent)
{
    adsUsers = new UserListModel(this);
    dbgUsers = new RecordGrid(QStringLiteral("dbgUsers"), tr("Users"));
    dbgUsers->setModel(adsUsers);
    dbgUsers->setRowEmphasis(UserListModel::IsAdministratorRole, UserListModel::IsActiveRole);
    dbgUsers->horizontalHeader()->resizeSection(UserListModel::NumberColumn, 48);
    for (int c : {UserListModel::LoginNameColumn, UserListModel::FirstNameColumn})
        dbgUsers->horizontalHeader()->resizeSection(c, 180);
    connect(dbgUsers, &RecordGrid::enterPressed, this, &TfrmUsers::EditUser);
    connect(dbgUsers, &QAbstractItemView::doubleClicked, this, &TfrmUsers::EditUser);

    auto *toolbar = new QToolBar;
    toolbar->setObjectName(QStringLiteral("tbUsers"));
    toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    tbtnAddUser = MakeCommandButton("tbtnAddUser", tr("Add User"));
    toolbar->addWidget(tbtnAddUser);
    tbtnEditUser = MakeCommandButton("tbtnEditUser", tr("Edit User"));
    toolbar->addWidget(tbtnEditUser);
    tbtnRemoveUser = MakeCommandButton("tbtnRemoveUser", tr("Remove User"));
    toolbar->addWidget(tbtnRemoveUser);
    connect(tbtnAddUser, &QToolButton::clicked, this, &TfrmUsers::AddUser);
    connect(tbtnEditUser, &QToolButton::clicked, this, &TfrmUsers::EditUser);
    connect(tbtnRemoveUser, &QToolButton::clicked, this, &TfrmUsers::RemoveUser);

    auto *box = new QGroupBox(tr("Users"));
    box->setObjectName(QStringLiteral("gbUsers"));
    auto *boxLayout = new QVBoxLayout(box);
    boxLayout->addWidget(dbgUsers, 1);
    boxLayout->addWidget(MakeGridLegend({{QColor(Qt::black), tr("Administrator"), true},
                                         {RecordGrid::InactiveColor(), tr("Inactive user"), false}}));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(toolbar);
    layout->addWidget(box, 1);

    frmAddUser = new TfrmAddUser(this);
    connect(frmAddUser, &TfrmAddUser::saved, this, [this](int id, const UserAccounts::UserForm &form) {
        accountSaved(id, form.loginName, form.lastName, form.firstName);
    });
}

void TfrmUsers::PageShown()
{
    reload(currentId());
    dbgUsers->setFocus();
}

void TfrmUsers::PagesClosed()
{
    adsUsers->clear();
}

int TfrmUsers::currentId() const
{
    const int row = dbgUsers->currentRow();
    return row < 0 ? 0 : adsUsers->account(row).id;
}

void TfrmUsers::reload(int id)
{
    const int oldRow = dbgUsers->currentRow();
    if (!adsUsers->reload(AdminDatabase::Connection())) {
        SayDatabaseError();
        return;
    }
    const int row = id ? adsUsers->rowOf(id) : -1;
    dbgUsers->setCurrentRow(row >= 0 ? row : std::max(oldRow, 0));
}

void TfrmUsers::AddUser()
{
    if (!permit(P::CreateUsers))
        return;
    reload(currentId());
    frmAddUser->ShowAdd(context().session->CurrentUserIsAdmin);
}

void TfrmUsers::EditUser()
{
    const int id = currentId();
    if (id == 0)
        return;
    if (!permit(P::EditUsers))
        return;
    std::optional<AccountQueries::Account> account;
    if (!AccountQueries::FindById(AdminDatabase::Connection(), id, &account, nullptr)) {
        SayDatabaseError();
        return;
    }
    if (!account) {
        // Another copy removed it since the list was read.
        Say(Sql::RowGoneMessage(), MessageKind::Warning);
        reload();
        return;
    }
    const bool loggedInIsAdmin = context().session->CurrentUserIsAdmin;
    const UserAccounts::EditFill fill = UserAccounts::FillForEdit(*account, loggedInIsAdmin);
    if (fill.outcome != UserAccounts::EditFill::Outcome::Filled)
        Say(fill.message, MessageKind::Error);
    if (fill.outcome == UserAccounts::EditFill::Outcome::Refused)
        return;
    const bool own = account->loginName == context().session->CurrentLoginName;
    frmAddUser->ShowEdit(*account, fill, own, loggedInIsAdmin);
}

void TfrmUsers::RemoveUser()
{
    const int id = currentId();
    if (id == 0)
        return;
    if (!permit(P::DeleteUsers))
        return;
    const AdminSession &session = *context().session;
    UserAccounts::RemoveFacts facts;
    if (!UserAccounts::ReadRemoveFacts(AdminDatabase::Connection(), id, session.CurrentLoginName, &facts, nullptr)) {
        SayDatabaseError();
        reload();
        return;
    }
    if (const std::optional<QString> refusal = UserAccounts::RemoveRefusal(facts, session.CurrentUserIsAdmin)) {
        Say(*refusal, MessageKind::Warning);
        return;
    }
    if (Say(tr("Remove this user?"), MessageKind::Confirmation, mbOKCancel) != DialogResult::OK)
        return;
    const UserAccounts::WriteResult result =
        UserAccounts::Remove(AdminDatabase::Connection(), id, session.CurrentLoginName, session.CurrentUserIsAdmin);
    if (result.refusal)
        Say(result.refusal->message, MessageKind::Warning);
    else if (!result.done())
        SayDatabaseError();
    reload();
}

void TfrmUsers::accountSaved(int id, const QString &loginName, const QString &lastName, const QString &firstName)
{
    if (loginName == context().session->CurrentLoginName && context().setStatusText)
        context().setStatusText(AdminSession::StatusTextFor(lastName, firstName));
    reload(id);
}
