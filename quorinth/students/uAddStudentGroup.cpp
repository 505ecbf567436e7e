/*
 * Edits the name and description of one student group in a modal dialog that is refilled at each
 * opening. ShowAdd and ShowEdit note the id being edited, 0 for a new group, and pass on to open,
 * which fills the fields. OK hands the typed text and that id to StudentRecords::SaveGroup; the
 * dialog is accepted only after a completed save, and SavedGroupId then gives the id of the
 * written group.
 */
#include "uAddStudentGroup.h"

#include "AdminDatabase.h"
#include "AdminPage.h"
#include "StudentRecords.h"
#include "ui/ModalWindow.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmAddStudentGroup::TfrmAddStudentGroup(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmAddStudentGroup"));
    edtGroup = new QLineEdit;
    edtGroup->setObjectName(QStringLiteral("edtGroup"));
    memDesc = new QPlainTextEdit;
    memDesc->setObjectName(QStringLiteral("memDesc"));
    // Tab leaves the description for the next control instead of typing a tab character into it.
    memDesc->setTabChangesFocus(true);
    lblGroup = new QLabel;
    lblGroup->setObjectName(QStringLiteral("lblGroup"));
    lblGroup->setBuddy(edtGroup);
    lblDescription = new QLabel(tr("Description:"));
    lblDescription->setObjectName(QStringLiteral("lblDescription"));
    lblDescription->setBuddy(memDesc);
    memDesc->setAccessibleName(tr("Description:"));

    btnOK = MakeDialogButton(tr("OK"), "btnOK", true);
    btnCancel = MakeDialogButton(tr("Cancel"), "btnCancel");
    btnOK->setAccessibleName(tr("OK"));
    btnCancel->setAccessibleName(tr("Cancel"));
    connect(btnOK, &QPushButton::clicked, this, &TfrmAddStudentGroup::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *fields = new QFormLayout;
    fields->addRow(lblGroup, edtGroup);
    fields->addRow(lblDescription, memDesc);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(DialogButtonRow({btnOK, btnCancel}));
    setMinimumWidth(420);
}

void TfrmAddStudentGroup::ShowAdd(const Designations &words)
{
    // Without this reset, an add that follows an edit would carry the id of the group edited
    // before.
    m_editedId = 0;
    open(tr("Add ") + words.studentGroupSingular, words, {});
}

void TfrmAddStudentGroup::ShowEdit(const Designations &words, const StudentQueries::Group &group)
{
    m_editedId = group.id;
    open(tr("Edit ") + words.studentGroupSingular, words, group);
}

void TfrmAddStudentGroup::open(const QString &caption, const Designations &words, const StudentQueries::Group &group)
{
    setWindowTitle(caption);
    lblGroup->setText(words.studentGroupSingular + QLatin1Char(':'));
    edtGroup->setAccessibleName(lblGroup->text());
    edtGroup->setText(group.name);
    memDesc->setPlainText(group.description);
    // Cleared at each opening, so that after Cancel the id of an earlier save is not taken for a
    // new one.
    m_savedId = 0;
    ShowModalWindow(this);
    // Runs while the dialog is open, as ShowModalWindow does not wait for it to close.
    edtGroup->setFocus();
}

void TfrmAddStudentGroup::btnOKClick()
{
    const StudentRecords::GroupForm form{edtGroup->text(), memDesc->toPlainText()};
    const StudentRecords::WriteResult result = StudentRecords::SaveGroup(AdminDatabase::Connection(), form, m_editedId);
    // A refusal brings its own message and is tested first; what is neither refused nor done
    // counts as a database error.
    if (result.refusal) {
        AdminPage::Say(result.refusal->message, MessageKind::Warning);
        edtGroup->setFocus();
        return;
    }
    if (!result.done()) {
        AdminPage::SayDatabaseError(); // the input stays for another try
        return;
    }
    m_savedId = result.id;
    accept();
}
