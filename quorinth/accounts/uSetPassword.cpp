#include "uSetPassword.h"

#include "AdminPage.h"
#include "UserAccounts.h"
#include "ui/ModalWindow.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

TfrmSetPassword::TfrmSetPassword(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSetPassword"));
    setWindowTitle(tr("Set Password"));
    auto field = [this](const char *name, const QString &label) {
        auto *edit = new QLineEdit(this);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setEchoMode(QLineEdit::Password);
        edit->setAccessibleName(label);
        return edit;
    };
    edtCurrentPassword = field("edtCurrentPassword", tr("Current Password:"));
    edtNewPassword = field("edtNewPassword", tr("New Password:"));
    edtRetypePassword = field("edtRetypePassword", tr("Retype Password:"));
    auto *form = new QFormLayout;
    form->addRow(tr("Current Password:"), edtCurrentPassword);
    form->addRow(tr("New Password:"), edtNewPassword);
    form->addRow(tr("Retype Password:"), edtRetypePassword);

    btnOK = MakeDialogButton(tr("OK"), "btnOK", true);
    btnCancel = MakeDialogButton(tr("Cancel"), "btnCancel");
    auto *buttons = new QDialogButtonBox;
    buttons->addButton(btnOK, QDialogButtonBox::AcceptRole);
    buttons->addButton(btnCancel, QDialogButtonBox::RejectRole);
    connect(btnOK, &QPushButton::clicked, this, &TfrmSetPassword::okClicked);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    setMinimumWidth(340);
}

void TfrmSetPassword::ShowFor(bool editing, const QString &storedHash)
{
    m_editing = editing;
    m_storedHash = storedHash;
    // A new account has no current password to give.
    edtCurrentPassword->setEnabled(editing);
    clearFields();
    ShowModalWindow(this);
}

void TfrmSetPassword::clearFields()
{
    edtCurrentPassword->clear();
    edtNewPassword->clear();
    edtRetypePassword->clear();
    (m_editing ? edtCurrentPassword : edtNewPassword)->setFocus();
}

void TfrmSetPassword::okClicked()
{
    const UserAccounts::PasswordCheck check = UserAccounts::CheckPasswordDialog(
        m_editing, m_storedHash, edtCurrentPassword->text(), edtNewPassword->text(), edtRetypePassword->text());
    if (!check.accepted) {
        AdminPage::Say(check.message, MessageKind::Warning);
        clearFields();
        return;
    }
    accept();
    Q_EMIT passwordSet(check.hash);
}
