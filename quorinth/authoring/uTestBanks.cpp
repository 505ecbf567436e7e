/*
 * Lists the test banks and runs the commands on the highlighted one. Each command finds its row
 * through currentRowInList, lets TestBankAuthoring or the add/edit dialog do the write, and then
 * rereads the list through reload, which also refreshes the buttons and details. m_changed
 * collects whether anything was altered since ShowFor, and decides on closing whether
 * closedAfterChanges is sent. m_editorBankId remembers the bank the editor has open, so that its
 * deletion can be reported at once.
 */
#include "uTestBanks.h"

#include "AdminDatabase.h"
#include "AdminPage.h"
#include "AuthoringListModels.h"
#include "TestBankAuthoring.h"
#include "uAddTestBank.h"
#include "ui/ModalWindow.h"
#include "ui/RecordGrid.h"

#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

using namespace TestBankAuthoring;
using P = Permissions::Permission;

TfrmTestBanks::TfrmTestBanks(std::function<bool(Permissions::Permission)> permit, QWidget *parent)
    : QDialog(parent), m_permit(std::move(permit))
{
    setObjectName(QStringLiteral("frmTestBanks"));
    setWindowTitle(tr("Test Banks"));
    const auto icon = [this](QStyle::StandardPixmap pixmap) { return style()->standardIcon(pixmap); };
    tbtnSelectTestBank =
        MakeCommandButton("tbtnSelectTestBank", tr("Select Test Bank"), icon(QStyle::SP_DialogApplyButton));
    tbtnMoveUp = MakeCommandButton("tbtnMoveUp", tr("Move Up Test Bank"), icon(QStyle::SP_ArrowUp));
    tbtnMoveDown = MakeCommandButton("tbtnMoveDown", tr("Move Down Test Bank"), icon(QStyle::SP_ArrowDown));
    tbtnAddTestBank = MakeCommandButton("tbtnAddTestBank", tr("Add Test Bank"), icon(QStyle::SP_FileDialogNewFolder));
    tbtnEditTestBank =
        MakeCommandButton("tbtnEditTestBank", tr("Edit Test Bank"), icon(QStyle::SP_FileDialogDetailedView));
    tbtnDeleteTestBank = MakeCommandButton("tbtnDeleteTestBank", tr("Delete Test Bank"), icon(QStyle::SP_TrashIcon));
    tbtnClose = MakeCommandButton("tbtnClose", tr("Close"), icon(QStyle::SP_DialogCloseButton));
    auto *toolbar = new QHBoxLayout;
    toolbar->addWidget(tbtnSelectTestBank);
    toolbar->addWidget(MakeToolbarSeparator());
    toolbar->addWidget(tbtnMoveUp);
    toolbar->addWidget(tbtnMoveDown);
    toolbar->addWidget(MakeToolbarSeparator());
    toolbar->addWidget(tbtnAddTestBank);
    toolbar->addWidget(tbtnEditTestBank);
    toolbar->addWidget(tbtnDeleteTestBank);
    toolbar->addWidget(MakeToolbarSeparator());
    toolbar->addWidget(tbtnClose);
    toolbar->addStretch();

    auto *menus = new QMenuBar;
    QMenu *file = menus->addMenu(tr("&File"));
    mnuClose = MakeMenuItem(file, "mnuClose", tr("Close"));
    QMenu *bank = menus->addMenu(tr("&Test Bank"));
    mnuSelect = MakeMenuItem(bank, "mnuSelect", tr("Select"));
    mnuMoveUp = MakeMenuItem(bank, "mnuMoveUp", tr("Move Up"));
    mnuMoveDown = MakeMenuItem(bank, "mnuMoveDown", tr("Move Down"));
    mnuAdd = MakeMenuItem(bank, "mnuAdd", tr("Add"));
    mnuEdit = MakeMenuItem(bank, "mnuEdit", tr("Edit"));
    mnuDelete = MakeMenuItem(bank, "mnuDelete", tr("Delete"));
    bank->addSeparator();
    mnuImportTests = MakeMenuItem(bank, "mnuImportTests", tr("Import Tests..."));
    mnuExportTests = MakeMenuItem(bank, "mnuExportTests", tr("Export Tests..."));
    connect(mnuImportTests, &QAction::triggered, this, &TfrmTestBanks::importRequested);
    connect(mnuExportTests, &QAction::triggered, this, &TfrmTestBanks::exportRequested);
    QMenu *help = menus->addMenu(tr("&Help"));
    mnuAbout = MakeMenuItem(help, "mnuAbout", tr("About"));

    m_model = new BankListModel(this);
    dbgTestBanks = new RecordGrid(QStringLiteral("dbgTestBanks"), tr("Test Banks"));
    dbgTestBanks->setModel(m_model);
    dbgTestBanks->horizontalHeader()->resizeSection(BankListModel::NumberColumn, 25);
    dbgTestBanks->horizontalHeader()->setStretchLastSection(true);

    QFormLayout *details = MakeAuthorAndDescription(&edtAuthor, &memDescription);

    auto *layout = new QVBoxLayout(this);
    layout->setMenuBar(menus);
    layout->addLayout(toolbar);
    layout->addWidget(dbgTestBanks, 1);
    layout->addLayout(details);
    setFixedSize(440, 460);

    frmAddTestBank = new TfrmAddTestBank(this);

    // Ties a button and its menu item to the same method. They remain separate controls, so
    // updateControls has to enable or disable both.
    const auto wire = [this](QToolButton *button, QAction *action, void (TfrmTestBanks::*command)()) {
        connect(button, &QToolButton::clicked, this, command);
        connect(action, &QAction::triggered, this, command);
    };
    wire(tbtnSelectTestBank, mnuSelect, &TfrmTestBanks::SelectBank);
    wire(tbtnMoveUp, mnuMoveUp, &TfrmTestBanks::MoveUp);
    wire(tbtnMoveDown, mnuMoveDown, &TfrmTestBanks::MoveDown);
    wire(tbtnAddTestBank, mnuAdd, &TfrmTestBanks::AddBank);
    wire(tbtnEditTestBank, mnuEdit, &TfrmTestBanks::EditBank);
    wire(tbtnDeleteTestBank, mnuDelete, &TfrmTestBanks::DeleteBank);
    connect(tbtnClose, &QToolButton::clicked, this, &QDialog::reject);
    connect(mnuClose, &QAction::triggered, this, &QDialog::reject);
    connect(mnuAbout, &QAction::triggered, this, &TfrmTestBanks::aboutRequested);
    // Enter edits, as the grids of the other lists do; Select has its own button.
    connect(dbgTestBanks, &RecordGrid::enterPressed, this, &TfrmTestBanks::EditBank);
    connect(dbgTestBanks, &RecordGrid::currentRowChanged, this, &TfrmTestBanks::updateControls);
    // A saved bank may be new or edited; rereading by its id highlights it wherever it now stands.
    connect(frmAddTestBank, &TfrmAddTestBank::saved, this, [this](int id) {
        m_changed = true;
        reload(id);
    });
    connect(frmAddTestBank, &QDialog::finished, dbgTestBanks, [this] { dbgTestBanks->setFocus(); });
    // QDialog emits finished for accept as well as reject, so this runs on every such closing.
    // SelectBank clears m_changed beforehand to keep it silent.
    connect(this, &QDialog::finished, this, [this] {
        if (m_changed)
            Q_EMIT closedAfterChanges();
    });
    // Sets the starting state: no list has been read yet, so Add is disabled until a reload
    // succeeds.
    updateControls();
}

void TfrmTestBanks::ShowFor(int currentBankId)
{
    m_changed = false;
    m_editorBankId = currentBankId;
    reload(currentBankId);
    ShowModalWindow(this);
    dbgTestBanks->setFocus();
}

// Bank id wins over row number. Callers that want a position rather than a bank pass id 0 and let
// fallbackRow decide. A failed read is reported, but the controls are still brought up to date.
void TfrmTestBanks::reload(int id, int fallbackRow)
{
    m_listOpen = m_model->reload(AdminDatabase::Connection());
    if (!m_listOpen)
        AdminPage::SayDatabaseError();
    const int row = m_model->rowOf(id);
    dbgTestBanks->setCurrentRow(row >= 0 ? row : fallbackRow);
    // Called outright because the row number can stay the same while another bank now stands in
    // that row.
    updateControls();
}

// The grid's row is checked against the model, so callers can pass the result to m_model->row()
// once it is not negative. With 4 banks, rows 0 to 3 are returned as they are and a grid row of 4
// gives -1.
int TfrmTestBanks::currentRowInList() const
{
    const int row = dbgTestBanks->currentRow();
    return row >= 0 && row < m_model->rowCount() ? row : -1;
}

// Keeps the position, not the bank; with no current row, -1 becomes 0 and the first row is asked
// for. m_changed is left alone, so a reread by itself does not cause closedAfterChanges.
void TfrmTestBanks::Reread()
{
    const int row = currentRowInList();
    reload(0, std::max(row, 0));
}

void TfrmTestBanks::updateControls()
{
    const int row = currentRowInList();
    const int count = m_model->rowCount();
    // The rules count positions from 1: row 2 of 5 is passed as position 3, and no row (-1) as
    // position 0 with order number 0.
    const BankCommands c = BankCommandsFor(row + 1, row >= 0 ? m_model->row(row).orderNo : 0, count);
    tbtnSelectTestBank->setEnabled(c.select);
    mnuSelect->setEnabled(c.select);
    tbtnEditTestBank->setEnabled(c.edit);
    mnuEdit->setEnabled(c.edit);
    tbtnDeleteTestBank->setEnabled(c.remove);
    mnuDelete->setEnabled(c.remove);
    tbtnMoveUp->setEnabled(c.moveUp);
    mnuMoveUp->setEnabled(c.moveUp);
    tbtnMoveDown->setEnabled(c.moveDown);
    mnuMoveDown->setEnabled(c.moveDown);
    // Add needs no highlighted bank, only a list that was read, so it works on an empty list too.
    tbtnAddTestBank->setEnabled(m_listOpen);
    mnuAdd->setEnabled(m_listOpen);
    edtAuthor->setText(row >= 0 ? m_model->row(row).author : QString());
    memDescription->setPlainText(row >= 0 ? m_model->row(row).description : QString());
}

void TfrmTestBanks::SelectBank()
{
    const int row = currentRowInList();
    if (!m_listOpen || row < 0)
        return;
    // Must precede accept(), which emits finished: otherwise closedAfterChanges would go out just
    // before bankSelected. The id is also read while the dialog is still open.
    m_changed = false;
    const int id = m_model->row(row).id;
    accept();
    Q_EMIT bankSelected(id);
}

void TfrmTestBanks::move(bool up)
{
    const int row = currentRowInList();
    if (row < 0)
        return;
    const int id = m_model->row(row).id;
    const WriteResult result = MoveBank(AdminDatabase::Connection(), id, up ? Direction::Up : Direction::Down);
    // Nothing was written, so there is no message, no reread and no change to record.
    if (result.notMoved)
        return;
    if (result.done())
        m_changed = true;
    else
        AdminPage::SayDatabaseError();
    // Runs after a failure too, to show what is stored now. The highlight follows the moved bank
    // by id, with its old row as the fallback.
    reload(id, row);
}

void TfrmTestBanks::MoveUp()
{
    move(true);
}

void TfrmTestBanks::MoveDown()
{
    move(false);
}

void TfrmTestBanks::AddBank()
{
    if (!permit(P::CreateTestBanks) || !m_listOpen)
        return;
    // The result arrives through the dialog's saved signal, connected in the constructor, not from
    // this call.
    frmAddTestBank->ShowAdd();
}

// Also reached by Enter in the grid, which a disabled Edit button does not stop, so the row is
// checked here as well.
void TfrmTestBanks::EditBank()
{
    if (!permit(P::EditTestBanks))
        return;
    const int row = currentRowInList();
    if (row < 0)
        return;
    frmAddTestBank->ShowEdit(m_model->row(row));
}

void TfrmTestBanks::DeleteBank()
{
    if (!permit(P::DeleteTestBanks))
        return;
    const int row = currentRowInList();
    if (row < 0)
        return;
    // A copy, because the name and id are still needed after the question has been answered.
    const AuthoringQueries::Bank bank = m_model->row(row);
    if (AdminPage::Say(DeleteQuestion(bank.name), MessageKind::Confirmation, mbOKCancel) != DialogResult::OK)
        return;
    // Set before the attempt, so a failed delete counts as a change as well, unlike a failed move.
    m_changed = true;
    // The namespace must be written out: inside this class a plain DeleteBank means the method
    // itself.
    if (!TestBankAuthoring::DeleteBank(AdminDatabase::Connection(), bank.id).done())
        AdminPage::Say(DeleteErrorMessage(), MessageKind::Error);
    else if (bank.id == m_editorBankId) {
        // Forgets the editor's bank, so currentBankDeleted is sent once for it.
        m_editorBankId = 0;
        Q_EMIT currentBankDeleted();
    }
    // Id 0 leaves the choice to the row: after deleting row 1 of 4, row 1 is highlighted again and
    // now holds the bank that followed.
    reload(0, row);
    dbgTestBanks->setFocus();
}
