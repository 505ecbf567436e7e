/*
 * Lets the user enter or edit a test bank's name, author and description in a dialog. ShowAdd and
 * ShowEdit set m_editedId and then fill and show the window through open; btnOkClick passes the
 * fields and that ID to SaveBank. The dialog closes with the saved signal only after a successful
 * write, and otherwise stays open with its input.
 */
#include "uAddTestBank.h"

#include "AdminDatabase.h"
#include "AdminPage.h"
#include "TestBankAuthoring.h"
#include "ui/ModalWindow.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

using TestBankAuthoring::WriteResult;

TfrmAddTestBank::TfrmAddTestBank(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmAddTestBank"));
    edtTestBankName = new QLineEdit;
    edtTestBankName->setObjectName(QStringLiteral("edtTestBankName"));
    edtTestBankName->setAccessibleName(tr("Name:"));
    edtTestBankAuthor = new QLineEdit;
    edtTestBankAuthor->setObjectName(QStringLiteral("edtTestBankAuthor"));
    edtTestBankAuthor->setAccessibleName(tr("Author:"));
    memTestBankDescription = new QPlainTextEdit;
    memTestBankDescription->setObjectName(QStringLiteral("memTestBankDescription"));
    memTestBankDescription->setAccessibleName(tr("Description:"));
    memTestBankDescription->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab leaves the box: the dialog is worked with the keyboard alone.
    memTestBankDescription->setTabChangesFocus(true);

    btnOk = MakeDialogButton(tr("Ok"), "btnOk", true);
    btnOk->setAccessibleName(btnOk->text());
    btnCancel = MakeDialogButton(tr("Cancel"), "btnCancel");
    btnCancel->setAccessibleName(btnCancel->text());
    connect(btnOk, &QPushButton::clicked, this, &TfrmAddTestBank::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *fields = new QFormLayout;
    fields->addRow(tr("Name:"), edtTestBankName);
    fields->addRow(tr("Author:"), edtTestBankAuthor);
    fields->addRow(tr("Description:"), memTestBankDescription);
    // The fields and buttons are created without a parent; installing this layout on the dialog
    // makes the dialog their owner, so they are not deleted by hand.
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(DialogButtonRow({btnOk, btnCancel}));
    setMinimumWidth(400);
}

void TfrmAddTestBank::ShowAdd()
{
    // An ID of 0 makes SaveBank insert a new bank. It has to be set on each opening, because the
    // same dialog may have edited a bank before.
    m_editedId = 0;
    open(tr("Add Test Bank"), {});
}

void TfrmAddTestBank::ShowEdit(const AuthoringQueries::Bank &bank)
{
    m_editedId = bank.id;
    open(tr("Edit Test Bank"), bank);
}

// All three fields are overwritten each time, so nothing typed in an earlier, cancelled round
// comes back; an empty Bank clears them.
void TfrmAddTestBank::open(const QString &caption, const AuthoringQueries::Bank &bank)
{
    setWindowTitle(caption);
    edtTestBankName->setText(bank.name);
    edtTestBankAuthor->setText(bank.author);
    memTestBankDescription->setPlainText(bank.description);
    ShowModalWindow(this);
    edtTestBankName->setFocus();
}

void TfrmAddTestBank::btnOkClick()
{
    const TestBankAuthoring::BankForm form{edtTestBankName->text(), edtTestBankAuthor->text(),
                                           memTestBankDescription->toPlainText()};
    const WriteResult result = TestBankAuthoring::SaveBank(AdminDatabase::Connection(), form, m_editedId);
    // A refusal is tested before done(), since it is something the user can correct: the name is
    // the only field checked, so it gets the focus.
    if (result.refusal) {
        AdminPage::Say(result.refusal->message, MessageKind::Warning);
        edtTestBankName->setFocus();
        return;
    }
    if (!result.done()) {
        AdminPage::SayDatabaseError(); // the input stays for another try
        return;
    }
    // The dialog is closed before the signal goes out, so receivers run with it already hidden.
    // The ID is the new bank's after an insert and the edited one otherwise.
    accept();
    Q_EMIT saved(result.id);
}
