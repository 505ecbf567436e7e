/*
 * Lists the student groups with the description of the current one, and adds, edits and deletes
 * them. ShowGroups and the end of every command that got as far as the editor or the delete go
 * through reload, which reads the groups again and brings the current row, description and buttons
 * into line. Adding and editing are left to a TfrmAddStudentGroup that opens without blocking, so
 * its outcome arrives through its finished signal. Deleting runs to its end within DeleteGroup.
 */
#include "uStudentGroups.h"

#include "AdminDatabase.h"
#include "AdminPage.h"
#include "StudentRecords.h"
#include "uAddStudentGroup.h"
#include "ui/ModalWindow.h"
#include "ui/ReadOnlyTextView.h"
#include "ui/RecordGrid.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

using StudentRecords::WriteResult;

// An empty permit function allows every command, as the permit method tests it before calling it.
TfrmStudentGroups::TfrmStudentGroups(std::function<bool(Permissions::Permission)> permit, QWidget *parent)
    : QDialog(parent), m_permit(std::move(permit))
{
    setObjectName(QStringLiteral("frmStudentGroups"));
    tbtnAddGroup = MakeCommandButton("tbtnAddGroup");
    tbtnEditGroup = MakeCommandButton("tbtnEditGroup");
    tbtnDeleteGroup = MakeCommandButton("tbtnDeleteGroup");
    tbtnClose = MakeCommandButton("tbtnClose", tr("Close"));
    groups = new StudentRecords::GroupListModel(this);
    dbgGroups = new RecordGrid(QStringLiteral("dbgGroups"), tr("Groups"));
    dbgGroups->setModel(groups);
    dbgGroups->horizontalHeader()->setSectionResizeMode(StudentRecords::GroupListModel::NumberColumn,
                                                        QHeaderView::ResizeToContents);
    memDesc = new QTextEdit;
    memDesc->setObjectName(QStringLiteral("memDesc"));
    memDesc->setAccessibleName(tr("Description"));
    memDesc->setAcceptRichText(false);
    memDesc->setTabChangesFocus(true);
    SetUpReadOnlyTextView(memDesc);
    frmAddStudentGroup = new TfrmAddStudentGroup(this);

    auto *toolbar = new QHBoxLayout;
    for (QToolButton *b : {tbtnAddGroup, tbtnEditGroup, tbtnDeleteGroup, tbtnClose})
        toolbar->addWidget(b);
    toolbar->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(toolbar);
    layout->addWidget(dbgGroups, 3);
    layout->addWidget(memDesc, 1);
    setMinimumSize(460, 380);
    setTabOrder(dbgGroups, memDesc);

    connect(tbtnAddGroup, &QToolButton::clicked, this, [this] { AddGroup(m_words); });
    connect(tbtnEditGroup, &QToolButton::clicked, this, &TfrmStudentGroups::EditGroup);
    connect(tbtnDeleteGroup, &QToolButton::clicked, this, &TfrmStudentGroups::DeleteGroup);
    connect(tbtnClose, &QToolButton::clicked, this, &QDialog::accept);
    connect(dbgGroups, &RecordGrid::currentRowChanged, this, &TfrmStudentGroups::showDescription);
    connect(dbgGroups, &RecordGrid::enterPressed, this, &TfrmStudentGroups::EditGroup);
    // Comes after Cancel as well as OK. After OK the written group is found by its id, since a new
    // or renamed group may stand in another row; 0 keeps the row as it was.
    connect(frmAddStudentGroup, &QDialog::finished, this, [this](int result) {
        reload(result == QDialog::Accepted ? frmAddStudentGroup->SavedGroupId() : 0);
    });
    // Gives the title and buttons their first texts from the default words, until ShowGroups or
    // the students page supplies others.
    ApplyDesignations(m_words);
}

void TfrmStudentGroups::ApplyDesignations(const Designations &words)
{
    m_words = words;
    setWindowTitle(words.studentGroupPlural);
    SetCommandText(tbtnAddGroup, tr("Add ") + words.studentGroupSingular);
    SetCommandText(tbtnEditGroup, tr("Edit ") + words.studentGroupSingular);
    SetCommandText(tbtnDeleteGroup, tr("Delete ") + words.studentGroupSingular);
    dbgGroups->setAccessibleName(words.studentGroupPlural);
}

void TfrmStudentGroups::ShowGroups(const Designations &words)
{
    ApplyDesignations(words);
    // Read afresh: another copy may have changed the groups since the page last did.
    reload(0);
    ShowModalWindow(this);
    dbgGroups->setFocus();
}

// Reads the groups again and makes a row current: that of selectId if it is given and found,
// otherwise the row that was current before. A failed read is reported here, so callers need no
// message of their own.
bool TfrmStudentGroups::reload(int selectId)
{
    // Noted before the model reloads, because a model reset makes a Qt view lose its current row.
    const int previous = dbgGroups->currentRow();
    QString error;
    const bool ok = groups->reload(AdminDatabase::Connection(), &error);
    if (!ok)
        AdminPage::SayDatabaseError();
    const int row = selectId ? groups->rowOf(selectId) : -1;
    // With row 4 current and selectId 0, row is -1 and row 4 is chosen again. With nothing
    // current, previous is -1 and becomes 0, the first row.
    dbgGroups->setCurrentRow(row >= 0 ? row : std::max(previous, 0));
    // Called directly, because the row number can be the same as before while the group in it is
    // another, and a change of row need not be signalled then.
    showDescription(dbgGroups->currentRow());
    updateCommands();
    return ok;
}

// A row outside the list, such as -1 when nothing is current, empties the text.
void TfrmStudentGroups::showDescription(int row)
{
    memDesc->setPlainText(row >= 0 && row < groups->rowCount() ? groups->group(row).description : QString());
}

void TfrmStudentGroups::updateCommands()
{
    const bool any = groups->rowCount() > 0;
    tbtnEditGroup->setEnabled(any);
    tbtnDeleteGroup->setEnabled(any);
}

// Takes the words as a parameter because the students page also calls it without ShowGroups; the
// editor then opens while this window is hidden.
void TfrmStudentGroups::AddGroup(const Designations &words)
{
    if (!permit(Permissions::Permission::CreateStudentGroups))
        return;
    frmAddStudentGroup->ShowAdd(words);
}

void TfrmStudentGroups::EditGroup()
{
    const int row = dbgGroups->currentRow();
    // Enter in the grid leads here without passing the button that updateCommands disables, so the
    // row is tested here too. It comes first, so no permission is asked when there is nothing to
    // edit.
    if (row < 0 || !permit(Permissions::Permission::EditStudentGroups))
        return;
    frmAddStudentGroup->ShowEdit(m_words, groups->group(row));
}

void TfrmStudentGroups::DeleteGroup()
{
    const int row = dbgGroups->currentRow();
    if (row < 0 || !permit(Permissions::Permission::DeleteStudentGroups))
        return;
    // Copied before the question, so the delete applies to the group the user was asked about,
    // even if the list changes meanwhile.
    const StudentQueries::Group group = groups->group(row);
    bool hasStudents = false;
    QString error;
    // Looked up before the confirmation, so the user is not asked to confirm a delete that would
    // be refused.
    if (!StudentRecords::GroupHasStudents(AdminDatabase::Connection(), group.id, &hasStudents, &error)) {
        AdminPage::SayDatabaseError();
        return;
    }
    if (hasStudents) {
        AdminPage::Say(StudentRecords::GroupHasStudentsMessage(group.name), MessageKind::Warning);
        return;
    }
    if (AdminPage::Say(tr("Are you sure you want to delete selected item?"), MessageKind::Confirmation, mbOKCancel) !=
        DialogResult::OK)
        return;
    // Checked again with the delete: a student may have been added since the question.
    const WriteResult result = StudentRecords::DeleteGroup(AdminDatabase::Connection(), group.id, group.name);
    if (result.refusal)
        AdminPage::Say(result.refusal->message, MessageKind::Warning);
    else if (!result.done())
        AdminPage::SayDatabaseError();
    // Done after a refusal or an error too, as the list may be out of date by then. After deleting
    // row 2, row 2 is chosen again, where the following group now stands.
    reload(0);
}
