/*
 * Offers the other banks in a drop-down list and moves one test to the bank chosen. ShowFor stores
 * the test's id, fills the list and opens the dialog; btnOKClick later uses that id for the write
 * and reports success through moved. ShowFor therefore has to run before each use.
 */
#include "uMoveToTestBank.h"

#include "AdminDatabase.h"
#include "AdminPage.h"
#include "TestAuthoring.h"
#include "ui/ModalWindow.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using TestAuthoring::WriteResult;

TfrmMoveToTestBank::TfrmMoveToTestBank(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmMoveToTestBank"));
    setWindowTitle(tr("Move To"));
    lblSelect = new QLabel(tr("Select the Test Bank:"));
    lblSelect->setObjectName(QStringLiteral("lblSelect"));
    cbTestBanks = new QComboBox;
    cbTestBanks->setObjectName(QStringLiteral("cbTestBanks"));
    cbTestBanks->setAccessibleName(lblSelect->text());
    lblSelect->setBuddy(cbTestBanks);
    btnOK = MakeDialogButton(tr("OK"), "btnOK", true);
    btnOK->setAccessibleName(btnOK->text());
    btnClose = MakeDialogButton(tr("Close"), "btnClose");
    btnClose->setAccessibleName(btnClose->text());

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblSelect);
    layout->addWidget(cbTestBanks);
    layout->addLayout(DialogButtonRow({btnOK, btnClose}));
    setMinimumWidth(320);

    // OK is offered exactly while a bank is chosen.
    connect(cbTestBanks, &QComboBox::currentIndexChanged, this, [this](int index) { btnOK->setEnabled(index >= 0); });
    connect(btnOK, &QPushButton::clicked, this, &TfrmMoveToTestBank::btnOKClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

bool TfrmMoveToTestBank::ShowFor(int testId, int currentBankId)
{
    m_testId = testId;
    cbTestBanks->clear();
    // Needed besides the index signal: clearing a list that already has no current item changes no
    // index, so nothing else would disable OK.
    btnOK->setEnabled(false);
    QList<AuthoringQueries::Bank> banks;
    QString error;
    if (!TestAuthoring::MoveToChoices(AdminDatabase::Connection(), currentBankId, &banks, &error)) {
        AdminPage::SayDatabaseError();
        return false;
    }
    if (banks.isEmpty()) {
        AdminPage::Say(TestAuthoring::NoOtherBankMessage(), MessageKind::Warning);
        return false;
    }
    for (const AuthoringQueries::Bank &bank : banks)
        cbTestBanks->addItem(bank.name, bank.id);
    // Adding the first item to an empty combo box makes it current and so enables OK. Going back
    // to -1 disables it again and makes the user choose a bank.
    cbTestBanks->setCurrentIndex(-1);
    ShowModalWindow(this);
    cbTestBanks->setFocus();
    return true;
}

void TfrmMoveToTestBank::btnOKClick()
{
    const int target = cbTestBanks->currentData().toInt();
    // The slot is public and can run without the button. With nothing chosen, currentData() is
    // invalid and converts to 0.
    if (cbTestBanks->currentIndex() < 0 || target == 0)
        return;
    const WriteResult result = TestAuthoring::MoveTestToBank(AdminDatabase::Connection(), m_testId, target);
    // After a failed write the dialog stays open with the choice kept, so OK can be tried again.
    if (!result.done()) {
        AdminPage::SayDatabaseError();
        return;
    }
    // Closes first, so that slots called directly by moved find the dialog already gone.
    accept();
    Q_EMIT moved(target);
}
