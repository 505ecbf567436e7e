/*
 * Runs the main window in which an author browses and writes the tests of one bank, with the list
 * on the left and the form on the right. Control hangs on m_state: opening a bank leads from
 * NoBank to Browse, New and Edit lead to Insert and Edit, and Save or Cancel lead back. While
 * browsing, a row change reaches recordChanged, which loads the stored test into the form and the
 * two rich-text windows; while writing it does nothing, so typed text survives a reload of the
 * list. SaveTest gathers the form and both windows into one TestForm and leaves the check and the
 * write to TestAuthoring. The flags m_bankGone and m_bankTaken carry a new test over to another
 * bank when its own has been removed.
 */
#include "uEditor.h"

#include "AdminDatabase.h"
#include "AdminPage.h"
#include "AuthoringListModels.h"
#include "ExternalPrograms.h"
#include "TestAuthoring.h"
#include "richtext/RichText.h"
#include "ui/CommandIcons.h"
#include "ui/FocusedEditorBars.h"
#include "ui/FolderChooser.h"
#include "ui/ModalWindow.h"
#include "ui/RecordGrid.h"
#include "ui/RichTextEditor.h"
#include "uExplanation.h"
#include "uExportTests.h"
#include "uQuestionExport.h"
#include "uQuestionImport.h"
#include "uMoveToTestBank.h"
#include "uRVEditor.h"
#include "uTestBanks.h"
#include "uTestForm.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

using EditorCommands::State;
using Permissions::Permission;
using TestAuthoring::WriteResult;

namespace {

QString leaveFirstMessage() { return QStringLiteral("Please save or discard changes."); }

} // namespace

// The order of construction matters. The form must exist before buildActions, which borrows its
// answer actions; the menus and the toolbar need the finished actions; the toolbar creates
// cbTestBanks, which is connected afterwards. The two rich-text windows must exist before
// clearTestForm, which resets their snapshots.
TfrmEditor::TfrmEditor(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmEditor"));
    setWindowTitle(tr("Test Editor"));
    resize(1000, 700);

    // The model gets the rich-text conversion as a function, so the list shows a stored question
    // as plain text.
    m_tests = new TestListModel([](const QVariant &stored) { return RichText::RichFieldPlainText(stored); }, this);

    pnlLeft = new QWidget;
    pnlLeft->setObjectName(QStringLiteral("pnlLeft"));
    auto *leftLayout = new QVBoxLayout(pnlLeft);
    leftLayout->setContentsMargins(2, 2, 2, 2);
    dbgTests = new RecordGrid(QStringLiteral("dbgTests"), tr("Tests"));
    dbgTests->setModel(m_tests);
    dbgTests->horizontalHeader()->setSectionResizeMode(TestListModel::NumberColumn, QHeaderView::Fixed);
    dbgTests->horizontalHeader()->resizeSection(TestListModel::NumberColumn, 25);
    dbgTests->horizontalHeader()->setStretchLastSection(true);
    dbgTests->setWordWrap(false);
    leftLayout->addWidget(dbgTests);

    frmTestForm = new TfrmTestForm;
    splEditor = new QSplitter(Qt::Horizontal);
    splEditor->setObjectName(QStringLiteral("splEditor"));
    splEditor->addWidget(pnlLeft);
    splEditor->addWidget(frmTestForm);
    // Only the form takes up extra width when the window grows; the list keeps the width it was
    // given.
    splEditor->setStretchFactor(1, 1);
    splEditor->setSizes({300, 700});
    setCentralWidget(splEditor);

    buildActions();
    buildMenus();
    buildToolBar();
    buildStatusBar();

    connect(dbgTests, &RecordGrid::currentRowChanged, this, &TfrmEditor::recordChanged);
    connect(dbgTests, &RecordGrid::enterPressed, this, &TfrmEditor::EditTest);
    connect(dbgTests, &QAbstractItemView::doubleClicked, this, &TfrmEditor::EditTest);
    // QComboBox emits activated only for a choice by the user, so the setCurrentIndex calls in
    // this file do not come back to bankChosen. It is also emitted when the same bank is chosen
    // again, which then rereads that bank.
    connect(cbTestBanks, &QComboBox::activated, this, &TfrmEditor::bankChosen);

    frmRVEditor = new TfrmRVEditor(this);
    frmExplanation = new TfrmExplanation(this);
    for (RichTextWindow *window : std::initializer_list<RichTextWindow *>{frmRVEditor, frmExplanation}) {
        connect(window, &RichTextWindow::helpRequested, this, &TfrmEditor::helpRequested);
        connect(window, &RichTextWindow::aboutRequested, this, &TfrmEditor::aboutRequested);
    }
    // The state is tested again here, next to the enabling in updateCommands, so the window opens
    // only for a test that is being written.
    connect(mnuQuestionIntroduction, &QAction::triggered, this, [this] {
        if (EditorCommands::IsWriting(m_state))
            frmRVEditor->ShowModal();
    });
    connect(mnuQuestionExplanation, &QAction::triggered, this, [this] {
        if (EditorCommands::IsWriting(m_state))
            frmExplanation->ShowModal();
    });

    frmExportTests = new TfrmExportTests(this);
    connect(frmExportTests, &QWizard::helpRequested, this, &TfrmEditor::helpRequested);

    frmMoveToTestBank = new TfrmMoveToTestBank(this);
    connect(frmMoveToTestBank, &TfrmMoveToTestBank::moved, this, [this] {
        // Runs before the list is reread, so the model still counts the test that has left: hence
        // rowCount() - 1. RowAfterMoveTo works with rows from 1, the grid with rows from 0. With
        // row 2 of 5 tests current, it is given 3 and 4, and its answer is lowered by 1 for
        // rereadList.
        const int row = TestAuthoring::RowAfterMoveTo(currentRow() + 1, m_tests->rowCount() - 1);
        rereadList(row - 1);
        showBankScore();
        focusList();
    });

    // Comes last, because setState goes through updateCommands, which touches the actions, the
    // selector, the grid and the status panes.
    clearTestForm();
    setState(State::NoBank);
}

// --- frame ----------------------------------------------------------------------------------

void TfrmEditor::buildActions()
{
    // Makes one action, wires it to a member function and stores it through `slot`, so the caller
    // passes the address of the member to fill. A command given no key passes an empty
    // QKeySequence, which means no shortcut. The hint serves three times: as tooltip, as the
    // status tip that event() puts in spHints, and as the accessible name of the toolbar button.
    auto command = [this](QAction **slot, const QString &text, const QString &hint, const char *name,
                          QStyle::StandardPixmap pixmap, void (TfrmEditor::*handler)(),
                          const QKeySequence &key = {}) {
        auto *a = new QAction(style()->standardIcon(pixmap), text, this);
        a->setObjectName(QString::fromLatin1(name));
        a->setToolTip(hint);
        a->setStatusTip(hint);
        a->setShortcut(key);
        connect(a, &QAction::triggered, this, handler);
        *slot = a;
    };
    command(&mnuNewTest, tr("New Test"), tr("Add Test"), "mnuNewTest", QStyle::SP_FileIcon, &TfrmEditor::NewTest,
            QKeySequence(Qt::CTRL | Qt::Key_N));
    command(&mnuEditTest, tr("Edit Test"), tr("Edit Test"), "mnuEditTest", QStyle::SP_FileDialogDetailedView,
            &TfrmEditor::EditTest, QKeySequence(Qt::CTRL | Qt::Key_E));
    command(&mnuSaveTest, tr("Save Test"), tr("Save Test"), "mnuSaveTest", QStyle::SP_DialogSaveButton,
            &TfrmEditor::SaveTest, QKeySequence(Qt::CTRL | Qt::Key_S));
    command(&mnuDeleteTest, tr("Delete Test"), tr("Remove Test"), "mnuDeleteTest", QStyle::SP_TrashIcon,
            &TfrmEditor::DeleteTest, QKeySequence(Qt::CTRL | Qt::Key_Delete));
    command(&mnuMoveUp, tr("Move Up"), tr("Move Up Test"), "mnuMoveUp", QStyle::SP_ArrowUp, &TfrmEditor::MoveUp);
    command(&mnuMoveDown, tr("Move Down"), tr("Move Down Test"), "mnuMoveDown", QStyle::SP_ArrowDown,
            &TfrmEditor::MoveDown);
    command(&mnuMoveTo, tr("Move To..."), tr("Move To..."), "mnuMoveTo", QStyle::SP_DirIcon, &TfrmEditor::MoveTo);
    command(&mnuPrior, tr("Previous Test"), tr("Previous Test"), "mnuPrior", QStyle::SP_ArrowBack,
            &TfrmEditor::PriorTest);
    command(&mnuNext, tr("Next Test"), tr("Next Test"), "mnuNext", QStyle::SP_ArrowForward, &TfrmEditor::NextTest);
    command(&mnuCancel, tr("Cancel"), tr("Cancel"), "mnuCancel", QStyle::SP_DialogCancelButton,
            &TfrmEditor::CancelTest);
    command(&mnuTestBanks, tr("Test Banks..."), tr("Test Banks"), "mnuTestBanks", QStyle::SP_DirOpenIcon,
            &TfrmEditor::ShowTestBanks, QKeySequence(Qt::CTRL | Qt::Key_T));
    mnuImportTests = new QAction(tr("Import Tests..."), this);
    mnuImportTests->setObjectName(QStringLiteral("mnuImportTests"));
    mnuImportTests->setStatusTip(tr("Import tests from GIFT, Moodle XML or QTI files"));
    // The lambda is needed because triggered carries a bool, while ImportTests takes a parent and
    // a callback; called bare, it works over this window with nothing to do afterwards.
    connect(mnuImportTests, &QAction::triggered, this, [this] { ImportTests(); });
    mnuExportTests = new QAction(tr("Export Tests..."), this);
    mnuExportTests->setObjectName(QStringLiteral("mnuExportTests"));
    mnuExportTests->setStatusTip(tr("Export test banks as GIFT, Moodle XML or QTI"));
    connect(mnuExportTests, &QAction::triggered, this, [this] { ExportTests(); });

    // The form owns Add/Delete Answer (their enabling is its rule); the window shows them.
    mnuAddAnswer = frmTestForm->actAddAnswer;
    // These are the form's own action objects, not copies, so the icon and tooltip set here show
    // wherever the form uses them too.
    mnuAddAnswer->setIcon(CommandIcons::SignIcon(QStringLiteral("+A")));
    mnuAddAnswer->setToolTip(tr("Add Answer"));
    mnuDeleteAnswer = frmTestForm->actDeleteAnswer;
    mnuDeleteAnswer->setIcon(CommandIcons::SignIcon(QStringLiteral("\u2212A")));
    mnuDeleteAnswer->setToolTip(tr("Remove Answer"));

    mnuQuestionIntroduction = new QAction(tr("Question Introduction..."), this);
    mnuQuestionIntroduction->setObjectName(QStringLiteral("mnuQuestionIntroduction"));
    mnuQuestionExplanation = new QAction(tr("Question Explanation..."), this);
    mnuQuestionExplanation->setObjectName(QStringLiteral("mnuQuestionExplanation"));
}

void TfrmEditor::buildMenus()
{
    QMenu *file = menuBar()->addMenu(tr("&File"));
    mnuSwitchUser = MakeMenuItem(file, "mnuSwitchUser", tr("Switch user..."));
    mnuPrint = MakeMenuItem(file, "mnuPrint", tr("Print..."), QKeySequence(Qt::CTRL | Qt::Key_P));
    file->addSeparator();
    mnuExit = MakeMenuItem(file, "mnuExit", tr("Exit"));
    mnuExit->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));
    // The request goes out only if no test is being written; MayLeave tells the author otherwise.
    connect(mnuSwitchUser, &QAction::triggered, this, [this] {
        if (MayLeave())
            Q_EMIT switchUserRequested();
    });
    connect(mnuPrint, &QAction::triggered, this, &TfrmEditor::Print);
    // Exit closes the window rather than quitting, so it passes through closeEvent and its
    // MayLeave question.
    connect(mnuExit, &QAction::triggered, this, &QWidget::close);

    QMenu *tests = menuBar()->addMenu(tr("&Tests"));
    tests->addActions({mnuNewTest, mnuEditTest, mnuSaveTest, mnuDeleteTest, mnuCancel});
    tests->addSeparator();
    tests->addActions({mnuMoveUp, mnuMoveDown, mnuMoveTo});
    tests->addSeparator();
    tests->addActions({mnuAddAnswer, mnuDeleteAnswer});
    mnuTestType = frmTestForm->typeMenu();
    mnuTestType->setObjectName(QStringLiteral("mnuTestType"));
    tests->addMenu(mnuTestType);
    tests->addSeparator();
    tests->addActions({mnuQuestionIntroduction, mnuQuestionExplanation});
    tests->addSeparator();
    tests->addAction(mnuTestBanks);
    tests->addActions({mnuImportTests, mnuExportTests});

    // The rich-text commands of the editor the author is in.
    const QList<std::pair<RichTextEditor::Menu, QString>> groups = {
        {RichTextEditor::Menu::Edit, tr("&Edit")},
        {RichTextEditor::Menu::Insert, tr("&Insert")},
        {RichTextEditor::Menu::Format, tr("F&ormat")},
        {RichTextEditor::Menu::Paragraph, tr("&Paragraph")},
        {RichTextEditor::Menu::Table, tr("&Table")},
    };
    // Each menu is handed to the form's editorBars, which is responsible for its contents, and is
    // kept in richTextMenus so that updateCommands can hide it while no test is being written.
    for (const auto &[group, title] : groups) {
        QMenu *menu = menuBar()->addMenu(title);
        frmTestForm->editorBars->setMenu(group, menu);
        richTextMenus << menu;
    }

    QMenu *view = menuBar()->addMenu(tr("&View"));
    mnuLeftPanel = MakeMenuItem(view, "mnuLeftPanel", tr("Left Panel"));
    mnuStatusBar = MakeMenuItem(view, "mnuStatusBar", tr("Status Bar"));
    for (QAction *a : {mnuLeftPanel, mnuStatusBar}) {
        a->setCheckable(true);
        a->setChecked(true);
    }
    // Connected to toggled, not triggered, so that setChecked in RestoreLayout shows or hides the
    // panel as well.
    connect(mnuLeftPanel, &QAction::toggled, pnlLeft, &QWidget::setVisible);
    connect(mnuStatusBar, &QAction::toggled, statusBar(), &QWidget::setVisible);

    QMenu *navigation = menuBar()->addMenu(tr("&Navigation"));
    navigation->addActions({mnuNext, mnuPrior});

    QMenu *mode = menuBar()->addMenu(tr("&Application Mode"));
    auto *modes = new QActionGroup(this);
    mnuTestEditor = MakeMenuItem(mode, "mnuTestEditor", tr("Test Editor"));
    mnuTestAdmin = MakeMenuItem(mode, "mnuTestAdmin", tr("Test Admin"));
    for (QAction *a : {mnuTestEditor, mnuTestAdmin}) {
        a->setCheckable(true);
        modes->addAction(a);
    }
    mnuTestEditor->setChecked(true);
    connect(mnuTestAdmin, &QAction::triggered, this, [this] {
        // Choosing Test Admin has just moved the check mark of the exclusive group; it is put back
        // because this window stands for the editor mode however the request ends. setChecked does
        // not emit triggered, so nothing runs twice.
        mnuTestEditor->setChecked(true);
        Q_EMIT testAdminRequested();
    });

    QMenu *tools = menuBar()->addMenu(tr("&Tools"));
    mnuCalculator = MakeMenuItem(tools, "mnuCalculator", tr("Calculator"));
    mnuLaunchTester = MakeMenuItem(tools, "mnuLaunchTester", tr("Launch Tester"));
    connect(mnuCalculator, &QAction::triggered, this, [] { ExternalPrograms::LaunchCalculator(); });
    connect(mnuLaunchTester, &QAction::triggered, this, [] { ExternalPrograms::LaunchTester(); });

    QMenu *help = menuBar()->addMenu(tr("&Help"));
    mnuHelp = MakeMenuItem(help, "mnuHelp", tr("Quorinth Help"));
    mnuHelp->setShortcut(QKeySequence::HelpContents);
    mnuAbout = MakeMenuItem(help, "mnuAbout", tr("About..."));
    connect(mnuHelp, &QAction::triggered, this, &TfrmEditor::helpRequested);
    connect(mnuAbout, &QAction::triggered, this, &TfrmEditor::aboutRequested);
}

void TfrmEditor::buildToolBar()
{
    tbMain = addToolBar(tr("Tests"));
    tbMain->setObjectName(QStringLiteral("tbMain"));
    tbMain->setMovable(false);
    tbMain->addActions({mnuNewTest, mnuEditTest, mnuSaveTest, mnuDeleteTest});
    tbMain->addSeparator();
    tbMain->addActions({mnuMoveUp, mnuMoveDown});
    tbMain->addSeparator();
    tbMain->addActions({mnuAddAnswer, mnuDeleteAnswer});
    tbMain->addSeparator();
    tbMain->addActions({mnuPrior, mnuNext});
    tbMain->addSeparator();
    tbMain->addAction(mnuCancel);
    tbMain->addSeparator();
    cbTestBanks = new QComboBox;
    cbTestBanks->setObjectName(QStringLiteral("cbTestBanks"));
    cbTestBanks->setAccessibleName(tr("Test Bank"));
    cbTestBanks->setToolTip(tr("Test Bank"));
    cbTestBanks->setMinimumContentsLength(24);
    // Holds the selector at about 24 characters, so that a long bank name does not widen the
    // toolbar.
    cbTestBanks->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    tbMain->addWidget(cbTestBanks);
    tbMain->addAction(mnuTestBanks);
    // Toolbar buttons are named as the Part's controls, for the keyboard and assistive tools.
    const QList<std::pair<QAction *, const char *>> names = {
        {mnuNewTest, "tbtnNewTest"},       {mnuEditTest, "tbtnEditTest"},   {mnuSaveTest, "tbtnSaveTest"},
        {mnuDeleteTest, "tbtnDeleteTest"}, {mnuMoveUp, "tbtnMoveUp"},       {mnuMoveDown, "tbtnMoveDown"},
        {mnuAddAnswer, "tbtnAddAnswer"},   {mnuDeleteAnswer, "tbtnDeleteAnswer"}, {mnuPrior, "tbtnPrior"},
        {mnuNext, "tbtnNext"},             {mnuCancel, "tbtnCancel"},       {mnuTestBanks, "tbtnTestBanks"},
    };
    // widgetForAction finds the button the toolbar made for an action, so this must run after the
    // actions were added. The accessible name is the tooltip, which is often clearer than the
    // action's text: "Remove Answer" for the button that shows only a sign.
    for (const auto &[action, name] : names)
        if (QWidget *button = tbMain->widgetForAction(action)) {
            button->setObjectName(QString::fromLatin1(name));
            button->setAccessibleName(action->toolTip());
        }
}

void TfrmEditor::buildStatusBar()
{
    statusBar()->setObjectName(QStringLiteral("sbTest"));
    // The label becomes a child of the status bar through addWidget. With stretch 0 a pane keeps
    // to its content or minimum width; spHints, with stretch 1, takes what is left.
    auto pane = [this](const char *name, int stretch) {
        auto *label = new QLabel;
        label->setObjectName(QString::fromLatin1(name));
        statusBar()->addWidget(label, stretch);
        return label;
    };
    spnlNo = pane("spnlNo", 0);
    spnlNo->setMinimumWidth(80);
    spnlMode = pane("spnlMode", 0);
    spnlMode->setMinimumWidth(60);
    spnlUserName = pane("spnlUserName", 0);
    spHints = pane("spHints", 1);
}

// The function is kept and asked anew by permit() at each guarded command, so a change in its
// answers counts at once. While none is set, permit() answers yes.
void TfrmEditor::setPermissionCheck(std::function<bool(Permission)> permit)
{
    m_permit = std::move(permit);
}

bool TfrmEditor::permit(Permission p)
{
    return !m_permit || m_permit(p);
}

void TfrmEditor::SetStatusText(const QString &text)
{
    spnlUserName->setText(text);
}

bool TfrmEditor::event(QEvent *event)
{
    // The hint of the button under the pointer goes to its own pane, not over the others.
    if (event->type() == QEvent::StatusTip) {
        // An empty tip, sent when the pointer leaves, clears the pane. Returning true ends the
        // handling here; QMainWindow would otherwise show the tip as a temporary message that
        // covers the panes added with addWidget.
        spHints->setText(static_cast<QStatusTipEvent *>(event)->tip());
        return true;
    }
    return QMainWindow::event(event);
}

void TfrmEditor::showEvent(QShowEvent *event)
{
    // Also sent when the minimised window is restored: the snapshots a revert goes back to
    // belong to the loaded test and are left alone here.
    mnuTestEditor->setChecked(true);
    // Only a window without an open bank is put back to its empty state; with a bank open, the
    // form and the state stay as they were.
    if (!m_listOpen) {
        clearTestForm();
        setState(State::NoBank);
    }
    QMainWindow::showEvent(event);
}

void TfrmEditor::closeEvent(QCloseEvent *event)
{
    // Closing would drop the test being written without a word.
    if (!MayLeave()) {
        event->ignore();
        return;
    }
    // closed() follows only when the window really closes; a refused close returns above without
    // it.
    QMainWindow::closeEvent(event);
    Q_EMIT closed();
}

// Each part of the layout is optional, and an absent one leaves the window as it stands. Setting
// the check marks is enough for the two panels, since their toggled signals do the showing and
// hiding.
void TfrmEditor::RestoreLayout(const AdminSettings::RestoredLayout &layout)
{
    // Gives the first pane `first` pixels and the second the rest. With 1000 in all and 300
    // stored, the sizes are 300 and 700; with 1200 stored, the rest would be -200 and becomes 1,
    // since a size of 0 would hide the second pane. QSplitter then scales the sizes to the room it
    // has.
    auto place = [](QSplitter *splitter, int first) {
        const QList<int> sizes = splitter->sizes();
        const int total = sizes.value(0) + sizes.value(1);
        splitter->setSizes({first, std::max(total - first, 1)});
    };
    if (layout.editorHorizontalSplitter)
        place(splEditor, std::max(0, *layout.editorHorizontalSplitter));
    if (layout.editorVerticalSplitter)
        place(frmTestForm->splTestForm, std::max(0, *layout.editorVerticalSplitter));
    if (layout.editorStatusBar)
        mnuStatusBar->setChecked(*layout.editorStatusBar);
    if (layout.editorLeftPane)
        mnuLeftPanel->setChecked(*layout.editorLeftPane);
}

void TfrmEditor::StoreLayout(AdminSettings::LayoutToSave *layout) const
{
    // A hidden pane has size 0 in QSplitter, so with the left panel switched off the stored width
    // is 0. In that case the vertical position is not written, and the caller's value in `layout`
    // stays.
    layout->editorHorizontalSplitter = splEditor->sizes().value(0);
    if (layout->editorHorizontalSplitter > 0)
        layout->editorVerticalSplitter = frmTestForm->splTestForm->sizes().value(0);
    layout->editorLeftPane = mnuLeftPanel->isChecked();
    layout->editorStatusBar = mnuStatusBar->isChecked();
}

// Asked before anything that would take the author away from an unfinished test: closing,
// switching user, the bank window, import, export and print. It offers no saving of its own; on
// false the caller must drop its action, as the message has already been shown.
bool TfrmEditor::MayLeave()
{
    if (!EditorCommands::IsWriting(m_state))
        return true;
    AdminPage::Say(leaveFirstMessage(), MessageKind::Warning);
    return false;
}

// The list of banks is read anew for the session, with none chosen. Neither this nor SessionEnded
// asks MayLeave, so a test still being written is dropped; a caller that wants the question must
// ask it first.
void TfrmEditor::SessionStarted()
{
    CloseTestBank();
    FillTestBankCombo(0);
}

void TfrmEditor::SessionEnded()
{
    CloseTestBank();
    const QSignalBlocker block(cbTestBanks);
    // The selector is left without even its "-- none --" entry; CloseTestBank allows for that by
    // choosing index -1 when there are no items.
    cbTestBanks->clear();
}

// --- banks ------------------------------------------------------------------------------------

void TfrmEditor::FillTestBankCombo(int index)
{
    // `index` is a position in the selector, not a bank id; the id is kept as the item's data,
    // with 0 for "-- none --". That first entry is there even when no database is open or the
    // banks cannot be read, so the range for the clamp is valid: with 3 items, index 5 becomes 2
    // and -1 becomes 0.
    const QSignalBlocker block(cbTestBanks);
    cbTestBanks->clear();
    cbTestBanks->addItem(tr("-- none --"), 0);
    QList<AuthoringQueries::Bank> banks;
    QString error;
    if (AdminDatabase::IsOpen() && AuthoringQueries::ReadBanks(AdminDatabase::Connection(), &banks, &error))
        for (const AuthoringQueries::Bank &bank : std::as_const(banks))
            cbTestBanks->addItem(bank.name, bank.id);
    cbTestBanks->setCurrentIndex(std::clamp(index, 0, cbTestBanks->count() - 1));
}

void TfrmEditor::bankChosen(int index)
{
    const int bankId = cbTestBanks->itemData(index).toInt();
    // A new test whose bank was removed is waiting for a place. A bank chosen now receives it, and
    // "-- none --" changes nothing, since closing here would lose what was typed.
    if (m_bankGone) {
        if (bankId > 0)
            takeBankForNewTest(bankId);
        return;
    }
    if (index <= 0 || bankId <= 0)
        CloseTestBank();
    else
        OpenTestBank(bankId);
    focusList();
}

// Puts the window into browsing the given bank, whatever it showed before, without asking about a
// test being written. Callers are the selector, the bank window and CancelTest.
void TfrmEditor::OpenTestBank(int bankId)
{
    m_bankGone = m_bankTaken = false;
    m_lastLoadedRow = -1;
    m_bankId = bankId;
    FillTestBankCombo(std::max(0, cbTestBanks->findData(bankId)));
    // The selector was filled afresh: find the bank there (another copy may have removed it).
    const int item = cbTestBanks->findData(bankId);
    // Index -1 means the bank is not in the list any more, and 0 is "-- none --"; either way there
    // is nothing to open.
    if (item <= 0) {
        CloseTestBank();
        return;
    }
    cbTestBanks->setCurrentIndex(item);
    setWindowTitle(tr("Test Editor - [") + cbTestBanks->itemText(item) + QLatin1Char(']'));
    // The open flag and the Browse state must be set before rereadList, because recordChanged
    // ignores rows while no list is open or a test is being written, and the form would stay
    // unfilled.
    m_listOpen = true;
    setState(State::Browse);
    rereadList(0);
    showBankScore();
}

void TfrmEditor::takeBankForNewTest(int bankId)
{
    // The test being written stays in the form; the list shows where it will go.
    m_bankId = bankId;
    m_bankGone = false;
    // Remembers for CancelTest that the list now belongs to a bank chosen during writing. The
    // state stays Insert, so the reload below cannot load a listed test over the typed one.
    m_bankTaken = true;
    setWindowTitle(tr("Test Editor - [") + cbTestBanks->currentText() + QLatin1Char(']'));
    QString error;
    if (!m_tests->reload(AdminDatabase::Connection(), m_bankId, &error))
        AdminPage::SayDatabaseError();
    // With m_bankGone cleared, the selector loses its exception and is enabled again only together
    // with navigation.
    updateCommands();
    frmTestForm->rvTest->setFocus();
}

void TfrmEditor::CloseTestBank()
{
    m_bankGone = m_bankTaken = false;
    // Cleared before the model is emptied, so that a row change caused by clear() is ignored by
    // recordChanged.
    m_listOpen = false;
    m_bankId = 0;
    m_lastLoadedRow = -1;
    m_editedId = 0;
    m_tests->clear();
    {
        const QSignalBlocker block(cbTestBanks);
        cbTestBanks->setCurrentIndex(cbTestBanks->count() > 0 ? 0 : -1);
    }
    setWindowTitle(tr("Test Editor"));
    clearTestForm();
    setState(State::NoBank);
}

void TfrmEditor::showBankScore()
{
    int score = 0;
    QString error;
    // An empty bank or a failed query leaves the label blank, with no message.
    if (m_tests->rowCount() > 0 && AuthoringQueries::BankScore(AdminDatabase::Connection(), m_bankId, &score, &error))
        frmTestForm->setBankScore(score);
    else
        frmTestForm->lblTestBankScoreView->clear();
}

void TfrmEditor::ShowTestBanks()
{
    if (!AdminDatabase::IsOpen() || !MayLeave())
        return;
    if (!frmTestBanks) {
        // Made on first use and kept. The permission check is passed as a call to this window's
        // permit(), so the bank window follows a check that is set later.
        frmTestBanks = new TfrmTestBanks([this](Permission p) { return permit(p); }, this);
        connect(frmTestBanks, &TfrmTestBanks::bankSelected, this, &TfrmEditor::OpenTestBank);
        connect(frmTestBanks, &TfrmTestBanks::closedAfterChanges, this, [this] {
            CloseTestBank();
            FillTestBankCombo(0);
        });
        connect(frmTestBanks, &TfrmTestBanks::currentBankDeleted, this, &TfrmEditor::CloseTestBank);
        connect(frmTestBanks, &TfrmTestBanks::aboutRequested, this, &TfrmEditor::aboutRequested);
        // An import started from the bank window opens over that window and has it reread its
        // banks when the import is finished.
        connect(frmTestBanks, &TfrmTestBanks::importRequested, this,
                [this] { ImportTests(frmTestBanks, [this] { frmTestBanks->Reread(); }); });
        connect(frmTestBanks, &TfrmTestBanks::exportRequested, this, [this] { ExportTests(frmTestBanks); });
    }
    frmTestBanks->ShowFor(m_bankId);
}

void TfrmEditor::ImportTests(QWidget *parent, const std::function<void()> &done)
{
    // MayLeave stands last because it shows a message: without a database or the permission, the
    // author is not told to save first.
    if (!AdminDatabase::IsOpen() || !permit(Permission::CreateTests) || !MayLeave())
        return;
    QWidget *over = parent ? parent : this;
    const QString path = ChooseFileToOpen(over, tr("Import Tests"),
                                          tr("Question files (*.xml *.gift *.txt *.zip);;All files (*)"));
    if (path.isEmpty())
        return;
    auto *dialog = new TfrmQuestionImport(over);
    // The dialog is shown only once the file has been read; if that fails, it is deleted here, as
    // nothing else will use it.
    if (!dialog->Load(path)) {
        delete dialog;
        return;
    }
    // `done` is captured as a copy, because the import may end after this method has returned and
    // its reference parameter is gone.
    connect(dialog, &TfrmQuestionImport::imported, this, [this, done] {
        // New banks join the list; the open bank shows its new tests.
        const int bankId = m_bankId;
        FillTestBankCombo(0);
        // The selector was rebuilt and new banks may have shifted the positions, so the open bank
        // is found again by its id. With no bank open the id is 0, which finds "-- none --".
        const int index = cbTestBanks->findData(bankId);
        {
            const QSignalBlocker block(cbTestBanks);
            cbTestBanks->setCurrentIndex(std::max(index, 0));
        }
        if (bankId > 0 && m_listOpen)
            rereadList(currentRow());
        if (done)
            done();
    });
    ShowModalWindow(dialog);
}

void TfrmEditor::ExportTests(QWidget *parent)
{
    if (!AdminDatabase::IsOpen() || !permit(Permission::ViewTestBanks) || !MayLeave())
        return;
    auto *dialog = new TfrmQuestionExport(parent ? parent : this);
    // The open bank is passed on as the starting point; m_bankId is 0 when none is open.
    if (!dialog->Load(m_bankId)) {
        delete dialog;
        return;
    }
    ShowModalWindow(dialog);
}

void TfrmEditor::Print()
{
    if (!AdminDatabase::IsOpen() || !permit(Permission::PrintTestBanks) || !MayLeave())
        return;
    frmExportTests->ShowWizard(cbTestBanks->currentData().toInt());
}

// --- list and form ----------------------------------------------------------------------------

int TfrmEditor::currentRow() const
{
    return dbgTests->currentRow();
}

void TfrmEditor::rereadList(int row)
{
    // Forgetting the last loaded row forces a fresh load: after a reread, the same row number may
    // hold another test.
    m_lastLoadedRow = -1;
    QString error;
    const bool ok = m_tests->reload(AdminDatabase::Connection(), m_bankId, &error);
    if (!ok)
        AdminPage::SayDatabaseError();
    // Keeps the wanted row within the list. If the last of 5 tests was deleted, row 4 becomes 3; a
    // row further up stays and now shows the test that followed.
    if (m_tests->rowCount() > 0)
        dbgTests->setCurrentRow(std::clamp(row, 0, m_tests->rowCount() - 1));
    // Called directly because the grid need not signal when the row number is unchanged, or when
    // the list is empty. If it did signal, m_lastLoadedRow already equals the row and the test is
    // not read twice.
    recordChanged();
}

void TfrmEditor::recordChanged()
{
    // Protects the typed text: while a test is being written, the list may be reloaded or cleared,
    // but no row may replace the form.
    if (!m_listOpen || EditorCommands::IsWriting(m_state))
        return;
    const int row = currentRow();
    if (row < 0) {
        clearTestForm();
    } else if (row != m_lastLoadedRow) {
        loadTestIntoForm(row, false);
    }
    updateCommands();
}

// Reads the test afresh and fills the form and the rich-text windows. True means that the form
// holds the test and, with `writing`, that editing may begin. On a database error m_lastLoadedRow
// stays as it was, so a later recordChanged tries the row again.
bool TfrmEditor::loadTestIntoForm(int row, bool writing)
{
    const int id = m_tests->row(row).id;
    std::optional<TestAuthoring::LoadedTest> test;
    QString error;
    if (!TestAuthoring::ReadForEdit(AdminDatabase::Connection(), id, &test, &error)) {
        AdminPage::SayDatabaseError();
        return false;
    }
    if (!test) {
        // Another copy removed it: say so and show the list as it is now.
        AdminPage::Say(Sql::RowGoneMessage(), MessageKind::Warning);
        // This comes back here through recordChanged for the test that now stands in the row. The
        // false below still ends an attempt to edit, so the author does not find another test open
        // for writing.
        rereadList(row);
        return false;
    }
    m_lastLoadedRow = row;
    m_shownTestId = id;
    frmTestForm->setEditing(writing);
    frmTestForm->setForm(test->form);
    loadTextsOf(test->form);
    if (!writing)
        resetSnapshots(); // writing takes them from the texts just loaded
    // The explanation counts as present if either text has content: an empty right one beside a
    // filled wrong one gives true.
    frmTestForm->setPresence(true, !RichText::IsRichFieldEmpty(test->form.introductionRtf),
                             !RichText::IsRichFieldEmpty(test->form.explanationRightRtf) ||
                                 !RichText::IsRichFieldEmpty(test->form.explanationWrongRtf));
    // A test with more stored answers than the form holds can be looked at but not edited. The
    // form goes back to read-only and EditTest stops before the state changes.
    if (writing && test->moreAnswersStored) {
        AdminPage::Say(TestAuthoring::TooManyStoredAnswersMessage(), MessageKind::Warning);
        frmTestForm->setEditing(false);
        return false;
    }
    // Only a notice: unlike the case above, editing goes on.
    if (writing && test->form.storedPoints)
        AdminPage::Say(TestAuthoring::StoredPointsMessage(*test->form.storedPoints), MessageKind::Warning);
    return true;
}

void TfrmEditor::loadTextsOf(const TestAuthoring::TestForm &form)
{
    frmRVEditor->LoadIntroduction(form.introductionRtf);
    frmExplanation->LoadExplanations(form.explanationRightRtf, form.explanationWrongRtf);
    // A test stored without a mode keeps the one chosen last.
    if (form.explanationMode != TestAuthoring::ExplanationMode::None)
        frmExplanation->SelectMode(form.explanationMode);
}

// Called when writing begins, after the windows have been filled or cleared, so that a revert goes
// back to the text the author started from.
void TfrmEditor::takeSnapshots()
{
    frmRVEditor->TakeSnapshot();
    frmExplanation->TakeSnapshots();
}

void TfrmEditor::resetSnapshots()
{
    frmRVEditor->ResetSnapshot();
    frmExplanation->ResetSnapshots();
}

// Shows a form without a test. The snapshots are left alone while the state is still one of
// writing.
void TfrmEditor::clearTestForm()
{
    if (!EditorCommands::IsWriting(m_state))
        resetSnapshots();
    m_shownTestId = 0;
    frmTestForm->setEditing(false);
    TestAuthoring::TestForm empty = TestAuthoring::NewTestForm();
    // A new test's form is used as the blank, so what belongs to a new test must be taken away:
    // its answers here, then the answer box and the labels for points and type, after setForm has
    // run.
    empty.answers.clear();
    frmTestForm->setForm(empty);
    frmTestForm->gbAnswers->hide();
    frmTestForm->lblTestPointsView->clear();
    frmTestForm->lblTestTypeView->clear();
    frmTestForm->setPresence(false, false, false);
}

// Change the state through this method: assigning m_state alone would leave the mode pane and the
// commands showing the old one. It is stored first because updateCommands reads it.
void TfrmEditor::setState(State state)
{
    m_state = state;
    spnlMode->setText(EditorCommands::StateWord(state));
    updateCommands();
}

// Works out all enabling afresh from the state, the current row and the number of tests, so it
// must follow a change in any of these or in m_bankGone.
void TfrmEditor::updateCommands()
{
    const int row = currentRow();
    const int count = m_tests->rowCount();
    // Without a current row, order number 0 and row 0 are passed on, since rows count from 1
    // there: grid row -1 gives 0, and grid row 2 gives 3.
    const int orderNo = row >= 0 ? m_tests->row(row).orderNo : 0;
    const EditorCommands::Enabled e =
        EditorCommands::EnabledFor(m_state, TestAuthoring::RecordCommandsFor(row + 1, orderNo, count));
    mnuNewTest->setEnabled(e.newTest);
    mnuEditTest->setEnabled(e.edit);
    mnuSaveTest->setEnabled(e.save);
    mnuDeleteTest->setEnabled(e.remove);
    mnuMoveUp->setEnabled(e.moveUp);
    mnuMoveDown->setEnabled(e.moveDown);
    mnuMoveTo->setEnabled(e.moveTo);
    mnuPrior->setEnabled(e.previous);
    mnuNext->setEnabled(e.next);
    mnuCancel->setEnabled(e.cancel);
    mnuQuestionIntroduction->setEnabled(e.writingTools);
    mnuQuestionExplanation->setEnabled(e.writingTools);
    mnuTestType->menuAction()->setEnabled(e.writingTools);
    for (QMenu *menu : std::as_const(richTextMenus))
        menu->menuAction()->setVisible(e.writingTools);
    mnuTestBanks->setEnabled(e.navigation);
    mnuPrint->setEnabled(e.navigation);
    // The selector is the one exception during writing: a test whose bank is gone needs it for
    // choosing a new bank.
    cbTestBanks->setEnabled(e.navigation || m_bankGone);
    dbgTests->setEnabled(e.navigation);
    spnlNo->setText(TestAuthoring::RowStatus(row + 1, count));
}

void TfrmEditor::focusList()
{
    if (pnlLeft->isVisible())
        dbgTests->setFocus();
}

void TfrmEditor::PriorTest()
{
    // At the first row, or without a current one, nothing happens. Otherwise the grid's own row
    // signal loads the test.
    if (m_listOpen && !EditorCommands::IsWriting(m_state) && currentRow() > 0)
        dbgTests->setCurrentRow(currentRow() - 1);
}

void TfrmEditor::NextTest()
{
    // In a list of 5, row 4 is the end, as 5 < 5 fails. Without a current row, -1 + 1 gives the
    // first row.
    if (m_listOpen && !EditorCommands::IsWriting(m_state) && currentRow() + 1 < m_tests->rowCount())
        dbgTests->setCurrentRow(currentRow() + 1);
}

// --- writing ----------------------------------------------------------------------------------

void TfrmEditor::NewTest()
{
    if (!m_listOpen || m_state != State::Browse || !permit(Permission::CreateTests))
        return;
    // An edited id of 0 is what makes SaveTest add a test instead of changing one, and what makes
    // it read a missing row as a missing bank.
    m_editedId = 0;
    m_shownTestId = 0;
    frmTestForm->setEditing(true);
    frmTestForm->setForm(TestAuthoring::NewTestForm());
    frmTestForm->setPresence(false, false, false);
    frmRVEditor->ClearIntroduction();
    frmExplanation->ClearExplanations();
    frmExplanation->SelectMode(TestAuthoring::ExplanationMode::Simple);
    // Taken after both windows were cleared, so a revert in a new test goes back to empty texts
    // and not to those of the test shown before.
    takeSnapshots();
    setState(State::Insert);
    frmTestForm->rvTest->setFocus();
}

void TfrmEditor::EditTest()
{
    if (!m_listOpen || m_state != State::Browse || currentRow() < 0 || !permit(Permission::EditTests))
        return;
    // The test is read again although it is already on show, so that editing starts from what is
    // stored now. The state is still Browse here; on false it stays so.
    if (!loadTestIntoForm(currentRow(), true))
        return;
    m_editedId = m_shownTestId;
    takeSnapshots();
    setState(State::Edit);
    frmTestForm->rvTest->setFocus();
}

void TfrmEditor::SaveTest()
{
    if (!EditorCommands::IsWriting(m_state))
        return;
    // Saving cannot go on without a bank, so the author is sent to the selector. Choosing a bank
    // there clears the flag through takeBankForNewTest.
    if (m_bankGone) { // no bank chosen yet for the test
        AdminPage::Say(BankGoneMessage(), MessageKind::Warning);
        cbTestBanks->setFocus();
        return;
    }
    // The form delivers only its own fields; the introduction and the explanations live in their
    // two windows and are added here.
    TestAuthoring::TestForm form = frmTestForm->typedForm();
    form.introductionRtf = frmRVEditor->Introduction();
    form.explanationMode = frmExplanation->Mode();
    form.explanationRightRtf = frmExplanation->RightExplanation();
    form.explanationWrongRtf = frmExplanation->WrongExplanation(); // written in Extended mode only
    const WriteResult result = TestAuthoring::SaveTest(AdminDatabase::Connection(), form, m_bankId, m_editedId);
    // A refusal means that the input did not pass the check. The state does not change, so the
    // author can correct the test and save again.
    if (result.refusal) {
        AdminPage::Say(result.refusal->message, MessageKind::Warning);
        if (result.refusal->focus == TestAuthoring::Field::Points)
            frmTestForm->edtTestPointsEdit->setFocus();
        return;
    }
    if (!result.done()) {
        if (result.failedAs(Sql::Failure::Kind::RowGone) && m_editedId == 0) {
            bankGone(); // a new test has no row of its own yet: the bank is what is gone
            return;
        }
        if (result.failedAs(Sql::Failure::Kind::RowGone) && m_editedId != 0) {
            // Another copy removed the test while it was edited: the text stays, and a
            // second Save adds it to the bank as a new test.
            AdminPage::Say(Sql::RowGoneMessage(), MessageKind::Warning);
            m_editedId = 0;
            setState(State::Insert);
            // Safe for the typed text, because the state is Insert and recordChanged therefore
            // loads nothing.
            m_tests->reload(AdminDatabase::Connection(), m_bankId);
            return;
        }
        AdminPage::Say(TestAuthoring::DatabaseErrorMessage(), MessageKind::Error);
        return; // still writing: the author's input stays
    }
    m_editedId = 0;
    m_bankTaken = false;
    // Browse must come before the list is touched, or recordChanged would not show the saved test.
    setState(State::Browse);
    m_tests->reload(AdminDatabase::Connection(), m_bankId);
    // Reset after the reload, which may itself have loaded a row, so that the saved test is read
    // back from the database. It is found by its id; if it is not in the list, the first row is
    // taken.
    m_lastLoadedRow = -1;
    dbgTests->setCurrentRow(std::max(0, m_tests->rowOf(result.id)));
    recordChanged();
    showBankScore();
    focusList();
}

void TfrmEditor::bankGone()
{
    // Another copy removed the bank of the new test: the test stays as typed, and the
    // selector, read afresh, offers the banks there are to save it in.
    AdminPage::Say(BankGoneMessage(), MessageKind::Warning);
    // The state stays Insert and m_listOpen stays true, which CancelTest needs in order to work.
    // From here the author either picks a bank, which leads to takeBankForNewTest and another
    // Save, or cancels.
    m_bankId = 0;
    m_bankGone = true;
    m_tests->clear();
    FillTestBankCombo(0);
    setWindowTitle(tr("Test Editor"));
    // Must follow the setting of m_bankGone: it enables the selector, and a disabled widget could
    // not take the focus given below.
    updateCommands();
    cbTestBanks->setFocus();
}

QString TfrmEditor::BankGoneMessage()
{
    return tr("The test bank of this test no longer exists: it was removed meanwhile.\n"
              "Choose another test bank for the test in the list of test banks and save it again.");
}

void TfrmEditor::CancelTest()
{
    if (!m_listOpen || !EditorCommands::IsWriting(m_state))
        return;
    m_editedId = 0;
    // The row has usually not changed since writing began, so without this recordChanged would
    // take the test as already loaded and leave the discarded text in the form.
    m_lastLoadedRow = -1;
    if (m_bankGone || m_bankTaken) {
        // The bank the test was written for is gone: browse the one chosen since, or none.
        setState(State::Browse);
        if (m_bankGone)
            CloseTestBank();
        else
            OpenTestBank(m_bankId);
        focusList();
        return;
    }
    setState(State::Browse);
    recordChanged(); // shows the current test again, or the empty form
    focusList();
}

void TfrmEditor::DeleteTest()
{
    if (!m_listOpen || m_state != State::Browse || currentRow() < 0 || !permit(Permission::DeleteTests))
        return;
    const int row = currentRow();
    // The list's plain text of the question is quoted in the confirmation, so the author sees
    // which test is meant.
    const QString question = m_tests->data(m_tests->index(row, TestListModel::TestColumn)).toString();
    if (AdminPage::Say(TestAuthoring::DeleteQuestion(question), MessageKind::Confirmation, mbOKCancel) !=
        DialogResult::OK)
        return;
    const WriteResult result = TestAuthoring::DeleteTest(AdminDatabase::Connection(), m_tests->row(row).id);
    if (!result.done())
        AdminPage::Say(TestAuthoring::DeleteErrorMessage(), MessageKind::Error);
    // Deleted or not (another copy may have removed it first), the list shows what is stored.
    rereadList(row); // an emptied list empties the form
    showBankScore();
    focusList();
}

void TfrmEditor::move(bool up)
{
    if (!m_listOpen || m_state != State::Browse || currentRow() < 0)
        return;
    const int row = currentRow();
    const WriteResult result = TestAuthoring::MoveTest(AdminDatabase::Connection(), m_tests->row(row).id,
                                                       up ? TestAuthoring::Direction::Up : TestAuthoring::Direction::Down);
    // The test had nowhere to go; the list is still right, so there is neither a message nor a
    // reread.
    if (result.notMoved)
        return;
    if (!result.done())
        AdminPage::SayDatabaseError();
    // The id is noted before the reread, because afterwards the old row holds the neighbour. If
    // the test with id 17 moves up from row 3, row 3 then shows the other test, rowOf(17) gives 2,
    // and the selection follows it there.
    const int id = m_tests->row(row).id;
    rereadList(row);
    const int moved = m_tests->rowOf(id);
    if (moved >= 0)
        dbgTests->setCurrentRow(moved);
}

void TfrmEditor::MoveUp() { move(true); }
void TfrmEditor::MoveDown() { move(false); }

void TfrmEditor::MoveTo()
{
    if (!m_listOpen || m_state != State::Browse || currentRow() < 0)
        return;
    // The window does the move itself and reports it with its moved signal; the handler set in the
    // constructor then rereads the list.
    frmMoveToTestBank->ShowFor(m_tests->row(currentRow()).id, m_bankId);
}
