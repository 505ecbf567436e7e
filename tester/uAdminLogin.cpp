/*
 * Asks for the administrator password, either on the way to the station settings or to confirm a
 * single action. Both entries end in btnLoginClick, where m_confirmOnly decides what follows a
 * right password or a third wrong one. showEvent renews the tries, so neither entry has to.
 */
#include "uAdminLogin.h"

#include "ui/ModalWindow.h"
#include "StationSettings.h"
#include "core/Md5.h"
#include "core/ProgramNames.h"
#include "uStationSettings.h"
#include "ui/MessageDialogs.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmAdminLogin::TfrmAdminLogin(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmAdminLogin"));
    setWindowTitle(tr("Login"));
    edtPassword = new QLineEdit;
    edtPassword->setObjectName(QStringLiteral("edtPassword"));
    edtPassword->setEchoMode(QLineEdit::Password);
    btnOK = MakeDialogButton(tr("OK"), "btnOK", true);
    btnCancel = MakeDialogButton(tr("Cancel"), "btnCancel");
    auto *buttons = new QDialogButtonBox;
    buttons->addButton(btnOK, QDialogButtonBox::AcceptRole);
    buttons->addButton(btnCancel, QDialogButtonBox::RejectRole);
    // OK checks the password itself; only Cancel (and Escape) close the window.
    disconnect(buttons, nullptr, this, nullptr);
    connect(btnOK, &QPushButton::clicked, this, &TfrmAdminLogin::btnLoginClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *form = new QFormLayout;
    form->addRow(tr("Password:"), edtPassword);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    setMinimumWidth(300);
}

void TfrmAdminLogin::ShowFromWizard()
{
    edtPassword->clear();
    ShowModalWindow(this);
}

bool TfrmAdminLogin::ConfirmAdministrator()
{
    edtPassword->clear();
    // Set before exec() because btnLoginClick runs inside its event loop and reads the flag. It is
    // cleared afterwards, or the next ShowFromWizard would accept the password without opening the
    // settings.
    m_confirmOnly = true;
    setWindowModality(Qt::ApplicationModal);
    const bool confirmed = exec() == QDialog::Accepted;
    m_confirmOnly = false;
    return confirmed;
}

void TfrmAdminLogin::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    m_triesLeft = 3;
    edtPassword->setFocus();
}

void TfrmAdminLogin::btnLoginClick()
{
    const QString stored = StationSettings::AdminPasswordHash();
    const StationSettings::Values values = StationSettings::Read();
    if (PasswordMatches(edtPassword->text(), stored)) {
        edtPassword->clear(); // nothing of the password stays in memory longer than needed
        // Hides this window before the settings appear; under ConfirmAdministrator it also ends
        // exec() with Accepted, which is the whole answer there.
        accept();
        if (m_settings && !m_confirmOnly)
            m_settings->ShowFromLogin(values);
        return;
    }
    // Wrong entries take the count from 3 to 2, 1 and 0; at 0 the window closes instead of asking
    // again.
    --m_triesLeft;
    ShowMessageDialog(ProgramNames::StationCaption(), tr("The password you have entered is invalid."), MessageKind::Warning,
                      mbOK);
    edtPassword->clear();
    if (m_triesLeft <= 0) {
        // In confirm mode this only makes ConfirmAdministrator return false. Opened from the
        // wizard, it is followed by the request to end the station.
        reject();
        if (!m_confirmOnly)
            Q_EMIT stationEndRequested();
        return;
    }
    edtPassword->setFocus();
}
