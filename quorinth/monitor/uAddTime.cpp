/*
 * Asks for the minutes and the reason of a time extension and hands them back, without touching
 * the database itself. A caller runs Prepare() before each showing, waits for accepted(), then
 * reads Minutes() and Reason(). OK passes through the overridden accept(), which lets the dialog
 * close only when MonitorActions::CheckAddTime has nothing to say against the two values.
 */
#include "uAddTime.h"

#include "AdminPage.h"
#include "MonitorActions.h"
#include "ui/ModalWindow.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {
constexpr int DefaultMinutes = 10;
}

TfrmAddTime::TfrmAddTime(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmAddTime"));
    setWindowTitle(tr("Add Time"));

    lblAttempts = new QLabel;
    lblAttempts->setObjectName(QStringLiteral("lblAttempts"));
    spnMinutes = new QSpinBox;
    spnMinutes->setObjectName(QStringLiteral("spnMinutes"));
    spnMinutes->setAccessibleName(tr("Minutes"));
    spnMinutes->setRange(AttemptActions::MinMinutes, AttemptActions::MaxMinutes);
    spnMinutes->setValue(DefaultMinutes);
    edtReason = new QLineEdit;
    edtReason->setObjectName(QStringLiteral("edtReason"));
    edtReason->setAccessibleName(tr("Reason"));

    btnOK = MakeDialogButton(tr("OK"), "btnOK", true);
    btnCancel = MakeDialogButton(tr("Cancel"), "btnCancel");
    connect(btnOK, &QPushButton::clicked, this, &TfrmAddTime::accept);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmAddTime::reject);

    auto *form = new QFormLayout;
    form->addRow(tr("&Minutes:"), spnMinutes);
    form->addRow(tr("&Reason:"), edtReason);
    // The widgets above were made without a parent; setting this layout on the dialog makes it
    // their owner.
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblAttempts);
    layout->addLayout(form);
    layout->addLayout(DialogButtonRow({btnOK, btnCancel}));
}

void TfrmAddTime::Prepare(int attempts)
{
    lblAttempts->setText(attempts == 1 ? tr("Add time to the chosen attempt.")
                                       : tr("Add time to each of the %1 chosen attempts.").arg(attempts));
    spnMinutes->setValue(DefaultMinutes);
    edtReason->clear();
    spnMinutes->setFocus();
    // With the number selected, typing replaces the default: 25 gives 25, not 1025.
    spnMinutes->selectAll();
}

int TfrmAddTime::Minutes() const
{
    return spnMinutes->value();
}

QString TfrmAddTime::Reason() const
{
    // A reason of nothing but spaces comes back empty and is treated as missing.
    return edtReason->text().trimmed();
}

void TfrmAddTime::accept()
{
    spnMinutes->interpretText(); // a number typed and not yet taken counts
    const QString refusal = MonitorActions::CheckAddTime(Minutes(), Reason());
    if (!refusal.isEmpty()) {
        AdminPage::Say(refusal, MessageKind::Warning);
        if (Reason().isEmpty())
            edtReason->setFocus();
        else
            spnMinutes->setFocus();
        // Leaving before QDialog::accept() keeps the dialog open with its entries, and accepted()
        // is not sent.
        return;
    }
    QDialog::accept();
}
