/*
 * Replaces the stored administrator password hash once the current password is right and the new
 * one has been typed twice alike. btnOKClick makes these checks in turn, and nothing is written
 * before both have passed. Every failure shows its message, empties the boxes through restart and
 * leaves the window open for another go.
 */
#include "ui/ModalWindow.h"
#include "core/ProgramNames.h"
#include "uChangePassword.h"

#include "StationSettings.h"
#include "core/Md5.h"
#include "ui/MessageDialogs.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Filled during static initialization, before main creates the application object, so
// StationCaption() has to work without one.
const QString Caption = ProgramNames::StationCaption();
}

TfrmChangePassword::TfrmChangePassword(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmChangePassword"));
    setWindowTitle(tr("Change Password"));
    // One builder for the three boxes, so that none of them can miss the password echo mode.
    auto edit = [](const char *name) {
        auto *e = new QLineEdit;
        e->setObjectName(QString::fromLatin1(name));
        e->setEchoMode(QLineEdit::Password);
        return e;
    };
    edtCurrent = edit("edtCurrent");
    edtNew = edit("edtNew");
    edtRepeat = edit("edtRepeat");
    btnOK = MakeDialogButton(tr("OK"), "btnOK", true);
    btnCancel = MakeDialogButton(tr("Cancel"), "btnCancel");
    connect(btnOK, &QPushButton::clicked, this, &TfrmChangePassword::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *form = new QFormLayout;
    form->addRow(tr("Currect password:"), edtCurrent);
    form->addRow(tr("New password:"), edtNew);
    form->addRow(tr("Repeat password:"), edtRepeat);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(DialogButtonRow({btnOK, btnCancel}));
    setMinimumWidth(320);
}

void TfrmChangePassword::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The window object is reused, so text left from a cancelled change is wiped at the next
    // showing.
    restart();
}

void TfrmChangePassword::restart()
{
    edtCurrent->clear();
    edtNew->clear();
    edtRepeat->clear();
    edtCurrent->setFocus();
}

void TfrmChangePassword::btnOKClick()
{
    // Read at each click, not when the window opens, so the check is made against the hash stored
    // at that moment.
    const QString stored = StationSettings::AdminPasswordHash();
    if (!PasswordMatches(edtCurrent->text(), stored)) {
        ShowMessageDialog(Caption, tr("The current password is wrong."), MessageKind::Warning, mbOK);
        restart();
        return;
    }
    // An exact comparison: a difference in case or a trailing space counts as a mismatch.
    if (edtNew->text() != edtRepeat->text()) {
        ShowMessageDialog(Caption, tr("The passwords entered are not the same. Please re-enter them."),
                          MessageKind::Warning, mbOK);
        restart();
        return;
    }
    QString error;
    // Only the hash is handed to the settings. If writing fails, the text that came back in error
    // is what the user sees.
    if (!StationSettings::WritePasswordHash(HashPassword(edtNew->text()), &error)) {
        ShowMessageDialog(Caption, error, MessageKind::Error, mbOK);
        restart();
        return;
    }
    ShowMessageDialog(Caption, tr("The password has changed."), MessageKind::Confirmation, mbOK);
    restart(); // no typed password stays in the reused window
    accept();
}
