#pragma once
// The main window of the "Test Editor" mode: the bank selector, the numbered list of the open
// bank's tests on the left, the test form on the right, and the commands that browse, write,
// save, delete and reorder tests. What a command writes and which commands are enabled are
// decided by TestAuthoring and EditorCommands; this window shows the outcome.

#include "AdminSettings.h"
#include "EditorCommands.h"
#include "Permissions.h"
#include "TestAuthoring.h"

#include <QMainWindow>

#include <functional>
#include <optional>

class QAction;
class QComboBox;
class QLabel;
class QSplitter;
class QToolBar;
class RecordGrid;
class TestListModel;
class TfrmExplanation;
class TfrmExportTests;
class TfrmMoveToTestBank;
class TfrmRVEditor;
class TfrmTestBanks;
class TfrmTestForm;

class TfrmEditor : public QMainWindow
{
    Q_OBJECT
public:
    explicit TfrmEditor(QWidget *parent = nullptr);

    // The check of every gated command (with its messages); all is allowed until it is set.
    void setPermissionCheck(std::function<bool(Permissions::Permission)> permit);
    void SetStatusText(const QString &text);

    // The splitters, the left pane and the status bar as saved, and for saving.
    void RestoreLayout(const AdminSettings::RestoredLayout &layout);
    void StoreLayout(AdminSettings::LayoutToSave *layout) const;

    // A user logged in (the database is open): no bank is open, the selector lists the banks.
    void SessionStarted();
    // The user logs out: the list and the form are emptied.
    void SessionEnded();
    // False, after "Please save or discard changes.", while a test is being written.
    bool MayLeave();

    // The selector's items: "-- none --" and every bank by position; item `index` is chosen
    // (without opening it).
    void FillTestBankCombo(int index);
    void OpenTestBank(int bankId);
    void CloseTestBank();

    // The commands (menu items and toolbar buttons call these).
    void NewTest();
    void EditTest();
    void SaveTest();
    void CancelTest();
    void DeleteTest();
    void MoveUp();
    void MoveDown();
    void MoveTo();
    void PriorTest();
    void NextTest();
    void ShowTestBanks();
    // The printout wizard, for the bank the selector shows (if any).
    void Print();
    // Import Tests... / Export Tests...: the interchange windows over `parent` (the editor, or
    // the Test Banks window, which `done` then refreshes).
    void ImportTests(QWidget *parent = nullptr, const std::function<void()> &done = {});
    void ExportTests(QWidget *parent = nullptr);

    // Warning/OK when the bank of the test being written is gone.
    static QString BankGoneMessage();

    EditorCommands::State EditState() const { return m_state; }
    int CurrentBankId() const { return m_bankId; }
    // The ID of the test shown in the form (0: none, or a new one).
    int ShownTestId() const { return m_shownTestId; }
    TestListModel *TestList() const { return m_tests; }

    QComboBox *cbTestBanks = nullptr;
    RecordGrid *dbgTests = nullptr;
    TfrmTestForm *frmTestForm = nullptr;
    QSplitter *splEditor = nullptr;
    QWidget *pnlLeft = nullptr;
    QToolBar *tbMain = nullptr;
    QLabel *spnlNo = nullptr, *spnlMode = nullptr, *spnlUserName = nullptr, *spHints = nullptr;
    // Each command is one action: its toolbar button and menu item share it.
    QAction *mnuNewTest = nullptr, *mnuEditTest = nullptr, *mnuSaveTest = nullptr, *mnuDeleteTest = nullptr,
            *mnuMoveUp = nullptr, *mnuMoveDown = nullptr, *mnuMoveTo = nullptr, *mnuAddAnswer = nullptr,
            *mnuDeleteAnswer = nullptr, *mnuPrior = nullptr, *mnuNext = nullptr, *mnuCancel = nullptr,
            *mnuTestBanks = nullptr, *mnuImportTests = nullptr, *mnuExportTests = nullptr, *mnuQuestionIntroduction = nullptr, *mnuQuestionExplanation = nullptr;
    QAction *mnuSwitchUser = nullptr, *mnuPrint = nullptr, *mnuExit = nullptr;
    QAction *mnuLeftPanel = nullptr, *mnuStatusBar = nullptr;
    QAction *mnuTestEditor = nullptr, *mnuTestAdmin = nullptr;
    QAction *mnuCalculator = nullptr, *mnuLaunchTester = nullptr, *mnuHelp = nullptr, *mnuAbout = nullptr;
    QMenu *mnuTestType = nullptr;
    // The rich-text menus, shown while a test is being written.
    QList<QMenu *> richTextMenus;
    TfrmRVEditor *frmRVEditor = nullptr;
    TfrmExplanation *frmExplanation = nullptr;
    TfrmTestBanks *frmTestBanks = nullptr;
    TfrmMoveToTestBank *frmMoveToTestBank = nullptr;
    TfrmExportTests *frmExportTests = nullptr;

Q_SIGNALS:
    void switchUserRequested();
    void testAdminRequested();
    void helpRequested();
    void aboutRequested();
    void closed();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool event(QEvent *event) override;

private:
    void buildActions();
    void buildMenus();
    void buildToolBar();
    void buildStatusBar();
    bool permit(Permissions::Permission p);

    void bankChosen(int index);
    // Reads the open bank's tests again and makes `row` (0-based, clamped) current.
    void rereadList(int row);
    // The current test changed (or the list): marks, form and commands follow it.
    void recordChanged();
    // Shows test `row` (0-based) in the form, for viewing (`writing` false) or editing; false
    // (after saying why) when it could not be read or no longer exists.
    bool loadTestIntoForm(int row, bool writing);
    void clearTestForm();
    // The introduction and explanation windows hold the shown test's texts; writing starts
    // from what they hold now.
    void loadTextsOf(const TestAuthoring::TestForm &form);
    void takeSnapshots();
    void resetSnapshots();
    // A new test's bank was removed by another copy: say so and let the author pick another.
    void bankGone();
    void takeBankForNewTest(int bankId);
    void showBankScore();
    void setState(EditorCommands::State state);
    void updateCommands();
    void move(bool up);
    void focusList();
    int currentRow() const; // 0-based, -1 for none

    std::function<bool(Permissions::Permission)> m_permit;
    TestListModel *m_tests = nullptr;
    EditorCommands::State m_state = EditorCommands::State::NoBank;
    int m_bankId = 0;
    int m_editedId = 0;        // the stored test being edited (0 while writing a new one)
    int m_shownTestId = 0;
    int m_lastLoadedRow = -1;  // -1 makes the next record change load the form
    bool m_listOpen = false;
    bool m_bankGone = false;  // writing a new test whose bank is gone, none chosen since
    bool m_bankTaken = false; // ... and another bank was chosen for it
};
