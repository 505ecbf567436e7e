/*
 * Keeps the page's list, its buttons and the details below it in step with the stored test groups.
 * The command slots first check that the list is open and the permission is held, then work on the
 * database or open the editor. Changes come back through reload(), which reads the rows again,
 * chooses the current one and lets updateControls() derive buttons, author and description from
 * it. m_listOpen starts false, so the commands do nothing until PageShown() has read the list, and
 * again after PagesClosed().
 */
#include "AdminPage.h"
#include "uTestGroups.h"

#include "AdminDatabase.h"
#include "TestGroupListModel.h"
#include "TestGroupRecords.h"
#include "uAddTestGroup.h"
#include "ui/RecordGrid.h"

#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

using namespace TestGroupRecords;
using P = Permissions::Permission;

TfrmTestGroups::TfrmTestGroups(const AdminPageContext &context, QWidget *parent) : AdminPage(context, parent)
{
    setObjectName(QStringLiteral("frmTestGroups"));
    const auto icon = [this](QStyle::StandardPixmap pixmap) { return style()->standardIcon(pixmap); };
    tbtnEnableTestGroup =
        MakeCommandButton("tbtnEnableTestGroup", tr("Enable Test Group"), icon(QStyle::SP_DialogApplyButton));
    tbtnAddTestGroup = MakeCommandButton("tbtnAddTestGroup", tr("Add Test Group"), icon(QStyle::SP_FileDialogNewFolder));
    tbtnEditTestGroup =
        MakeCommandButton("tbtnEditTestGroup", tr("Edit Test Group"), icon(QStyle::SP_FileDialogDetailedView));
    tbtnDeleteTestGroup = MakeCommandButton("tbtnDeleteTestGroup", tr("Remove Test Group"), icon(QStyle::SP_TrashIcon));
    auto *separator = new QFrame;
    separator->setFrameShape(QFrame::VLine);
    separator->setFrameShadow(QFrame::Sunken);
    auto *toolbar = new QHBoxLayout;
    toolbar->addWidget(tbtnEnableTestGroup);
    toolbar->addWidget(separator);
    toolbar->addWidget(tbtnAddTestGroup);
    toolbar->addWidget(tbtnEditTestGroup);
    toolbar->addWidget(tbtnDeleteTestGroup);
    toolbar->addStretch();

    m_model = new TestGroupListModel(this);
    dbgTestGroups = new RecordGrid(QStringLiteral("dbgTestGroups"), tr("Test Groups"));
    dbgTestGroups->setModel(m_model);
    dbgTestGroups->setRowEmphasis(TestGroupListModel::IsActiveRole, TestGroupListModel::IsActiveRole);
    dbgTestGroups->horizontalHeader()->resizeSection(TestGroupListModel::NumberColumn, 48);

    QFormLayout *details = MakeAuthorAndDescription(&edtAuthor, &memDescription);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(toolbar);
    layout->addWidget(dbgTestGroups, 1);
    layout->addWidget(MakeGridLegend({{Qt::black, tr("- Activated"), true},
                                      {RecordGrid::InactiveColor(), tr("- Deactivated"), false}}));
    layout->addLayout(details);

    frmAddTestGroup = new TfrmAddTestGroup(this);

    connect(tbtnEnableTestGroup, &QToolButton::clicked, this, &TfrmTestGroups::tbtnEnableTestGroupClick);
    connect(tbtnAddTestGroup, &QToolButton::clicked, this, &TfrmTestGroups::tbtnAddTestGroupClick);
    connect(tbtnEditTestGroup, &QToolButton::clicked, this, &TfrmTestGroups::tbtnEditTestGroupClick);
    connect(tbtnDeleteTestGroup, &QToolButton::clicked, this, &TfrmTestGroups::tbtnDeleteTestGroupClick);
    connect(dbgTestGroups, &RecordGrid::enterPressed, this, &TfrmTestGroups::tbtnEditTestGroupClick);
    connect(dbgTestGroups, &RecordGrid::currentRowChanged, this, &TfrmTestGroups::updateControls);
    // The editor runs without a nested loop, so a finished add or edit is reported here rather
    // than to the slot that opened it. Reloading by id makes the written group current wherever it
    // now stands in the list.
    connect(frmAddTestGroup, &TfrmAddTestGroup::saved, this, [this](int id) { reload(id); });
    // No list has been read yet, so this first call leaves all four commands disabled.
    updateControls();
}

void TfrmTestGroups::PageShown()
{
    // Read into a local copy, so a failed read leaves the words already held in place.
    Designations words;
    if (Designations::Read(AdminDatabase::Connection(), &words, nullptr))
        m_words = words;
    // The current id is taken before the rows are replaced, so the selection follows the group
    // even when its position changes.
    reload(currentId());
}

void TfrmTestGroups::PagesClosed()
{
    // Lowered before the model is emptied, so an updateControls() set off by the clearing already
    // finds the list closed.
    m_listOpen = false;
    m_model->clear();
    updateControls();
}

void TfrmTestGroups::ApplyDesignations(const Designations &words)
{
    m_words = words;
}

void TfrmTestGroups::reload(int id, int fallbackRow)
{
    m_listOpen = m_model->reload(AdminDatabase::Connection());
    if (!m_listOpen)
        SayDatabaseError();
    // Looked up after the read, because ids last while row numbers shift. When the group is not in
    // the list, the fallback row is used instead.
    const int row = m_model->rowOf(id);
    dbgTestGroups->setCurrentRow(row >= 0 ? row : fallbackRow);
    // Called directly rather than left to currentRowChanged, because a row's contents can change
    // while its number stays the same.
    updateControls();
}

int TfrmTestGroups::currentId() const
{
    const int row = dbgTestGroups->currentRow();
    // The grid's row is checked against the model, so an empty list or no current row gives 0,
    // which the callers take as no group.
    return row >= 0 && row < m_model->rowCount() ? m_model->testGroup(row).id : 0;
}

void TfrmTestGroups::updateControls()
{
    // Add needs just an open list, since the first group is added to an empty one; the other three
    // commands also need rows.
    const bool rows = m_listOpen && m_model->rowCount() > 0;
    tbtnAddTestGroup->setEnabled(m_listOpen);
    tbtnEnableTestGroup->setEnabled(rows);
    tbtnEditTestGroup->setEnabled(rows);
    tbtnDeleteTestGroup->setEnabled(rows);
    const int row = dbgTestGroups->currentRow();
    // Kept apart from rows, because a filled list may have no current row. The details are then
    // blank and the button offers enabling.
    const bool current = rows && row >= 0 && row < m_model->rowCount();
    const bool active = current && m_model->testGroup(row).active;
    m_enableImage = active ? 1 : 0;
    const QString hint = active ? tr("Disable Test Group") : tr("Enable Test Group");
    SetCommandText(tbtnEnableTestGroup, hint);
    tbtnEnableTestGroup->setIcon(style()->standardIcon(active ? QStyle::SP_DialogCancelButton
                                                              : QStyle::SP_DialogApplyButton));
    edtAuthor->setText(current ? m_model->testGroup(row).author : QString());
    memDescription->setPlainText(current ? m_model->testGroup(row).description : QString());
}

void TfrmTestGroups::showEditor()
{
    frmAddTestGroup->ShowEditor(m_words.studentPlural, m_words.studentGroupPlural);
}

void TfrmTestGroups::tbtnAddTestGroupClick()
{
    if (!m_listOpen || !permit(P::CreateTestGroups))
        return;
    frmAddTestGroup->PrepareAdd();
    showEditor();
}

void TfrmTestGroups::tbtnEditTestGroupClick()
{
    // Enter in the grid arrives here without passing the button, so its disabled state protects
    // nothing and the conditions are tested again.
    if (!m_listOpen || m_model->rowCount() == 0 || !permit(P::EditTestGroups))
        return;
    const int id = currentId();
    if (id == 0)
        return;
    if (!frmAddTestGroup->PrepareEdit(id)) {
        // Also when another copy deleted it: the list then shows what is there now.
        SayDatabaseError();
        // If the group has gone, the fallback keeps the selection at the same position instead of
        // jumping to the top.
        reload(id, dbgTestGroups->currentRow());
        return;
    }
    // This returns while the editor is still open, so the warning below can follow at once.
    showEditor();
    // Over the editor, so the fields it names are in view.
    if (const QString warning = UnshownValuesWarning(frmAddTestGroup->Unshown()); !warning.isEmpty())
        Say(warning, MessageKind::Warning);
}

void TfrmTestGroups::tbtnDeleteTestGroupClick()
{
    if (!m_listOpen || !permit(P::DeleteTestGroups))
        return;
    const int row = dbgTestGroups->currentRow();
    if (row < 0 || row >= m_model->rowCount())
        return;
    // A copy taken before the question, so the group deleted is the one that was named, even if
    // the model's rows are replaced while the question waits.
    const TestGroupQueries::ListedTestGroup group = m_model->testGroup(row);
    if (Say(DeleteQuestion(group.name), MessageKind::Confirmation, mbOKCancel) != DialogResult::OK)
        return;
    if (!Delete(AdminDatabase::Connection(), group.id, nullptr))
        Say(tr("Error on delete."), MessageKind::Error);
    // Id 0 stands for no group, so the row decides: after deleting row 3, row 3 is chosen again
    // and holds the group that followed. A failed delete reloads too, showing what is stored.
    reload(0, row);
}

void TfrmTestGroups::tbtnEnableTestGroupClick()
{
    if (!m_listOpen || !permit(P::ActivateTestGroups))
        return;
    // Id and row are both noted before setRows() replaces the rows: the id finds the group again,
    // the row is where to return if that fails.
    const int chosenId = currentId();
    const int chosenRow = dbgTestGroups->currentRow();
    if (chosenId == 0)
        return;
    // The decision rests on rows read just now, not on the list as displayed, which may be out of
    // date. If the read fails, the old rows stay.
    QList<TestGroupQueries::ListedTestGroup> fresh;
    if (!TestGroupQueries::ReadList(AdminDatabase::Connection(), &fresh, nullptr)) {
        SayDatabaseError();
        return;
    }
    m_model->setRows(fresh);
    const Activation a = DecideActivation(fresh, chosenId);
    if (a.step == Activation::Step::ListChanged) {
        dbgTestGroups->setCurrentRow(chosenRow);
        Say(a.question, MessageKind::Warning);
        reload(0, chosenRow);
        return;
    }
    dbgTestGroups->setCurrentRow(a.row);
    // The group may have kept its row number but changed its state, so the controls are refreshed
    // before the question appears.
    updateControls();
    if (Say(a.question, MessageKind::Confirmation, mbOKCancel) != DialogResult::OK)
        return;
    // The value written follows the question just confirmed: AskEnable stores true, the other step
    // left here stores false.
    if (!TestGroupQueries::SetActive(AdminDatabase::Connection(), chosenId, a.step == Activation::Step::AskEnable,
                                     nullptr))
        SayDatabaseError();
    reload(chosenId, a.row);
}
