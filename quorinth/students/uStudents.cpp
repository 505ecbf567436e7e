/*
 * Runs the students page: a grid of students filtered by group, the notes of the current student,
 * and the commands on them. Two group choices are kept apart: the entry shown in cbGroups, and
 * m_listGroupId, by which the grid is loaded. PageShown and a choice by the user make them equal,
 * while refilling the box leaves m_listGroupId alone. The dialogs live as long as the page and
 * open without blocking, so their results come back through finished signals that reload the grid
 * or refill the filter.
 */
#include "AdminPage.h"
#include "uStudents.h"

#include "AdminDatabase.h"
#include "LocaleFormats.h"
#include "StudentRecords.h"
#include "uAddStudentGroup.h"
#include "uAddStudents.h"
#include "uExtraTime.h"
#include "uStudentGroups.h"
#include "ui/ReadOnlyTextView.h"
#include "ui/RecordGrid.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using P = Permissions::Permission;

TfrmStudents::TfrmStudents(const AdminPageContext &context, QWidget *parent) : AdminPage(context, parent)
{
    tbtnAddStudent = MakeCommandButton("tbtnAddStudent");
    tbtnEditStudent = MakeCommandButton("tbtnEditStudent");
    tbtnDeleteStudent = MakeCommandButton("tbtnDeleteStudent");
    tbtnExtraTime = MakeCommandButton("tbtnExtraTime", tr("Extra Time..."));
    cbGroups = new QComboBox;
    cbGroups->setObjectName(QStringLiteral("cbGroups"));
    cbGroups->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    cbGroups->setMinimumContentsLength(16);
    tbtnGroups = MakeCommandButton("tbtnGroups");

    students = new StudentRecords::StudentListModel(this);
    students->setDateFormat(LocaleFormats::Program().shortDate);
    gbStudents = new QGroupBox;
    gbStudents->setObjectName(QStringLiteral("gbStudents"));
    dbgStudents = new RecordGrid(QStringLiteral("dbgStudents"), QString());
    dbgStudents->setModel(students);
    // Several students at once for extra time (Ctrl/Shift and click or arrows).
    dbgStudents->setSelectionMode(QAbstractItemView::ExtendedSelection);
    dbgStudents->horizontalHeader()->setSectionResizeMode(StudentRecords::StudentListModel::NumberColumn,
                                                          QHeaderView::ResizeToContents);
    memMiscInfo = new QTextEdit;
    memMiscInfo->setObjectName(QStringLiteral("memMiscInfo"));
    memMiscInfo->setAccessibleName(tr("Miscellaneous Info"));
    memMiscInfo->setAcceptRichText(false);
    memMiscInfo->setTabChangesFocus(true);
    SetUpReadOnlyTextView(memMiscInfo);
    // The command for the selected students stands under their list, leaving the toolbar as
    // it is and the page as narrow.
    auto *selectionBar = new QHBoxLayout;
    selectionBar->addStretch();
    selectionBar->addWidget(tbtnExtraTime);
    auto *box = new QVBoxLayout(gbStudents);
    box->addWidget(dbgStudents, 3);
    box->addLayout(selectionBar);
    box->addWidget(memMiscInfo, 1);

    auto *toolbar = new QHBoxLayout;
    toolbar->addWidget(tbtnAddStudent);
    toolbar->addWidget(tbtnEditStudent);
    toolbar->addWidget(tbtnDeleteStudent);
    toolbar->addWidget(cbGroups);
    toolbar->addWidget(tbtnGroups);
    toolbar->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(toolbar);
    layout->addWidget(gbStudents, 1);

    frmAddStudents = new TfrmAddStudents(this);
    // Gets the page's own permit function, so the group commands ask the same source as the
    // student commands.
    frmStudentGroups = new TfrmStudentGroups(context.permit, this);
    frmExtraTime = new TfrmExtraTime(this);

    connect(tbtnAddStudent, &QToolButton::clicked, this, &TfrmStudents::AddStudent);
    connect(tbtnEditStudent, &QToolButton::clicked, this, &TfrmStudents::EditStudent);
    connect(tbtnDeleteStudent, &QToolButton::clicked, this, &TfrmStudents::DeleteStudent);
    connect(tbtnExtraTime, &QToolButton::clicked, this, &TfrmStudents::SetExtraTime);
    // The finished signal comes for OK and Cancel alike, so the list is read again in both cases,
    // at the same row.
    connect(frmExtraTime, &QDialog::finished, this, [this] { reloadStudents(dbgStudents->currentRow()); });
    connect(tbtnGroups, &QToolButton::clicked, this, &TfrmStudents::OpenGroups);
    // The activated signal is sent for a choice by the user and not for setCurrentIndex, so
    // refilling the box does not load the list.
    connect(cbGroups, &QComboBox::activated, this, &TfrmStudents::cbGroupsChange);
    connect(dbgStudents, &RecordGrid::enterPressed, this, &TfrmStudents::EditStudent);
    connect(dbgStudents, &RecordGrid::currentRowChanged, this, &TfrmStudents::showMiscInfo);
    connect(frmAddStudents, &QDialog::finished, this, [this] { reloadStudents(dbgStudents->currentRow()); });
    // Groups added, renamed or deleted show in the filter; the list stays as chosen.
    connect(frmStudentGroups, &QDialog::finished, this, &TfrmStudents::RefillGroupFilter);
    // While the groups window is visible, its own finished signal brings the refill later, so the
    // editor's signal is passed over.
    connect(frmStudentGroups->frmAddStudentGroup, &QDialog::finished, this, [this] {
        if (!frmStudentGroups->isVisible()) // added from the question of "Add student"
            RefillGroupFilter();
    });
    ApplyDesignations(m_words);
    updateCommands();
}

void TfrmStudents::ApplyDesignations(const Designations &words)
{
    m_words = words;
    SetCommandText(tbtnAddStudent, tr("Add ") + words.studentSingular);
    SetCommandText(tbtnEditStudent, tr("Edit ") + words.studentSingular);
    SetCommandText(tbtnDeleteStudent, tr("Delete ") + words.studentSingular);
    SetCommandText(tbtnGroups, words.studentGroupPlural);
    cbGroups->setAccessibleName(words.studentGroupSingular);
    cbGroups->setToolTip(words.studentGroupSingular);
    gbStudents->setTitle(words.studentPlural);
    dbgStudents->setAccessibleName(words.studentPlural);
    students->setStudentWord(words.studentSingular);
    frmStudentGroups->ApplyDesignations(words);
}

void TfrmStudents::PageShown()
{
    Designations words;
    // If the words cannot be read, the previous ones stay and no message is shown.
    if (Designations::Read(AdminDatabase::Connection(), &words, nullptr))
        ApplyDesignations(words);
    // Has to come before FilterGroupId is asked below, as that reads the entry selected in the
    // box.
    RefillGroupFilter();
    // Shown afresh: the list follows what the filter shows now.
    m_listGroupId = FilterGroupId();
    reloadStudents(dbgStudents->currentRow());
}

// Empties what was read from the database; the next PageShown fills it again. With the box
// cleared, no earlier group choice is carried over to that refill.
void TfrmStudents::PagesClosed()
{
    cbGroups->clear();
    m_listGroupId.reset();
    students->clear();
    showMiscInfo(-1);
    updateCommands();
}

// Reports a failed read itself, so its callers simply return.
bool TfrmStudents::readGroups(QList<StudentQueries::Group> *groups)
{
    QString error;
    if (StudentQueries::ReadGroups(AdminDatabase::Connection(), groups, &error))
        return true;
    SayDatabaseError();
    return false;
}

// No value means that the entry has no group id or that the box is empty. The test is on the
// variant being valid, not on its number, so an id of 0 would still be returned as an id.
std::optional<int> TfrmStudents::FilterGroupId() const
{
    const QVariant id = cbGroups->currentData();
    return id.isValid() ? std::optional<int>(id.toInt()) : std::nullopt;
}

// Reads the groups before touching the box, so after a failed read the old entries and the choice
// remain.
void TfrmStudents::RefillGroupFilter()
{
    QList<StudentQueries::Group> groups;
    if (!readGroups(&groups))
        return;
    // Noted before the box is cleared, and as an id instead of an index, because added or deleted
    // groups shift the entries.
    const std::optional<int> chosen = FilterGroupId();
    const QSignalBlocker block(cbGroups);
    cbGroups->clear();
    // An entry without a group id stores an invalid variant, which FilterGroupId gives back as no
    // value.
    for (const StudentRecords::FilterEntry &entry : StudentRecords::FilterEntries(groups))
        cbGroups->addItem(entry.text, entry.groupId ? QVariant(*entry.groupId) : QVariant());
    cbGroups->setCurrentIndex(StudentRecords::RefilledFilterIndex(groups, chosen));
}

void TfrmStudents::cbGroupsChange(int index)
{
    if (index < 0)
        return;
    // The one place besides PageShown where the list takes over the choice in the box. The new
    // list starts at its first row, as the old row number means nothing in it.
    m_listGroupId = FilterGroupId();
    reloadStudents(0);
}

// Loads the students of m_listGroupId and makes the given row current; row is a position in the
// list, not a student id. After a failed read it still goes on, so the grid, notes and buttons
// agree with what the model then holds.
void TfrmStudents::reloadStudents(int row)
{
    QString error;
    if (!students->reload(AdminDatabase::Connection(), m_listGroupId, &error))
        SayDatabaseError();
    // A row of -1, as when nothing was current, becomes 0.
    dbgStudents->setCurrentRow(std::max(row, 0));
    // The same row can now hold another student or changed notes without a change of row being
    // signalled.
    showMiscInfo(dbgStudents->currentRow());
    updateCommands();
}

void TfrmStudents::showMiscInfo(int row)
{
    memMiscInfo->setPlainText(row >= 0 && row < students->rowCount() ? students->student(row).miscInfo : QString());
}

void TfrmStudents::updateCommands()
{
    const bool any = students->rowCount() > 0;
    tbtnEditStudent->setEnabled(any);
    tbtnDeleteStudent->setEnabled(any);
    tbtnExtraTime->setEnabled(any);
}

// Gives the ids of the selected students in the order of the grid.
QList<int> TfrmStudents::SelectedStudentIds() const
{
    QList<int> rows;
    for (const QModelIndex &index : dbgStudents->selectionModel()->selectedRows())
        rows << index.row();
    // Ctrl and click can deselect the last selected row and leave it current; the command then
    // applies to that one student.
    if (rows.isEmpty() && dbgStudents->currentRow() >= 0)
        rows << dbgStudents->currentRow();
    // The selection model promises no order of rows. If rows 5 and 2 come in that sequence, the
    // ids are those of rows 2 and 5.
    std::sort(rows.begin(), rows.end());
    QList<int> ids;
    for (int row : std::as_const(rows))
        ids << students->student(row).id;
    return ids;
}

void TfrmStudents::SetExtraTime()
{
    const QList<int> ids = SelectedStudentIds();
    const int row = dbgStudents->currentRow();
    if (ids.isEmpty() || !permit(P::EditStudents))
        return;
    QString why;
    // Checked before opening, because this dialog has nothing else to offer; the student editor
    // opens regardless and disables just that field.
    if (!StudentRecords::ExtraTimeAvailable(AdminDatabase::Connection(), &why)) {
        Say(tr("Extra time cannot be kept in this database. %1").arg(why), MessageKind::Warning);
        return;
    }
    // The dialog starts from the allowance of the current student, though the others in ids may
    // have different ones. Without a current row it starts from a default allowance.
    frmExtraTime->ShowFor(ids, row >= 0 ? students->extraTime(row) : ExtraTime::Allowance{});
}

void TfrmStudents::AddStudent()
{
    if (!permit(P::AddStudents))
        return;
    QList<StudentQueries::Group> groups;
    if (!readGroups(&groups))
        return;
    // Asked only when there are no groups. Cancel does not end the command: it goes on to the
    // student editor with an empty group list.
    if (groups.isEmpty() &&
        Say(tr("Do you want to add the new group?"), MessageKind::Warning, mbOKCancel) == DialogResult::OK) {
        // The filter is refilled when the group editor closes.
        frmStudentGroups->AddGroup(m_words);
        // The group editor is still open at this point and the new group not yet written, so the
        // command ends here and has to be given again afterwards.
        return;
    }
    // The group preselected for the new student is worked out from the entry shown in the filter.
    frmAddStudents->ShowAdd(m_words, groups, StudentRecords::EditorGroupIndexForAdd(groups, FilterGroupId()));
}

void TfrmStudents::EditStudent()
{
    // Editing concerns the current row alone, even when several students are selected.
    const int row = dbgStudents->currentRow();
    if (row < 0 || !permit(P::EditStudents))
        return;
    // Read afresh for each edit, so the editor offers the groups as they are now and not as the
    // filter last showed them.
    QList<StudentQueries::Group> groups;
    if (!readGroups(&groups))
        return;
    frmAddStudents->ShowEdit(m_words, groups, students->student(row), students->extraTime(row));
}

void TfrmStudents::DeleteStudent()
{
    // Row and ids are both taken before the question, so the students deleted are those selected
    // when the command was given.
    const int row = dbgStudents->currentRow();
    const QList<int> ids = SelectedStudentIds();
    if (ids.isEmpty() || !permit(P::DeleteStudents))
        return;
    if (Say(tr("Are you sure you want to delete selected item?"), MessageKind::Confirmation, mbOKCancel) !=
        DialogResult::OK)
        return;
    // The students' results keep their own copies of their names and identifiers.
    if (!StudentRecords::DeleteStudents(AdminDatabase::Connection(), ids).done())
        SayDatabaseError();
    // Runs after a failed delete as well. After deleting the student in row 3, row 3 is asked for
    // again, where the next student now stands.
    reloadStudents(row);
}

void TfrmStudents::OpenGroups()
{
    // Returns while the window is open; the filter is refilled when the window closes.
    frmStudentGroups->ShowGroups(m_words);
}
