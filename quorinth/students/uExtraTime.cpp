/*
 * Gives one extra time allowance to a list of students through a modal dialog. ShowFor keeps the
 * ids, states how many there are and shows a starting allowance; OK passes the ids and the entered
 * allowance to StudentRecords::SetExtraTime and accepts the dialog once that is done.
 */
#include "uExtraTime.h"

#include "AdminDatabase.h"
#include "AdminPage.h"
#include "ExtraTimeInput.h"
#include "StudentRecords.h"
#include "ui/ModalWindow.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TfrmExtraTime::TfrmExtraTime(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmExtraTime"));
    setWindowTitle(tr("Extra Time"));
    lblSelected = new QLabel;
    lblSelected->setObjectName(QStringLiteral("lblSelected"));
    extraTime = new ExtraTimeInput;
    extraTime->setObjectName(QStringLiteral("extraTime"));
    btnOK = MakeDialogButton(tr("OK"), "btnOK", true);
    btnCancel = MakeDialogButton(tr("Cancel"), "btnCancel");
    btnOK->setAccessibleName(tr("OK"));
    btnCancel->setAccessibleName(tr("Cancel"));
    connect(btnOK, &QPushButton::clicked, this, &TfrmExtraTime::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *fields = new QFormLayout;
    auto *label = new QLabel(tr("Extra time:"));
    label->setBuddy(extraTime->cbExtraKind);
    fields->addRow(label, extraTime);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblSelected);
    layout->addLayout(fields);
    layout->addLayout(DialogButtonRow({btnOK, btnCancel}));
    setMinimumWidth(320);
}

void TfrmExtraTime::ShowFor(const QList<int> &studentIds, const ExtraTime::Allowance &current)
{
    // Kept as the dialog's own list, so OK writes to the students selected at opening, even if the
    // selection on the page changes.
    m_studentIds = studentIds;
    // One id gives the singular sentence, three ids give "For the 3 selected students."
    lblSelected->setText(studentIds.size() == 1 ? tr("For the selected student.")
                                                : tr("For the %1 selected students.").arg(studentIds.size()));
    // Just a starting value: OK sends one allowance for the whole list, including students who had
    // a different one.
    extraTime->setAllowance(current);
    ShowModalWindow(this);
    extraTime->setFocus();
}

void TfrmExtraTime::btnOKClick()
{
    const StudentRecords::WriteResult result =
        StudentRecords::SetExtraTime(AdminDatabase::Connection(), m_studentIds, extraTime->allowance());
    // A refusal concerns the input, so the focus returns to the value to be corrected.
    if (result.refusal) {
        AdminPage::Say(result.refusal->message, MessageKind::Warning);
        extraTime->focusValue();
        return;
    }
    if (!result.done()) {
        AdminPage::SayDatabaseError(); // the input stays for another try
        return;
    }
    accept();
}
