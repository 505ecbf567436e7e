#pragma once
// The Test Banks window of the test editor: the banks in their order with the highlighted one's
// author and description, and Select, Move Up/Down, Add, Edit and Delete. The rules are
// TestBankAuthoring's; the editor learns what happened through the signals.

#include "Permissions.h"

#include <QDialog>

#include <functional>

class BankListModel;
class QAction;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;
class RecordGrid;
class TfrmAddTestBank;

class TfrmTestBanks : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmTestBanks(std::function<bool(Permissions::Permission)> permit, QWidget *parent = nullptr);

    // Reads the banks and opens the window (modal, without a nested loop) with the editor's
    // bank `currentBankId` highlighted (0: the editor has none open).
    void ShowFor(int currentBankId);
    // Set by every add, edit, delete and move while the window is open; cleared by Select.
    bool Changed() const { return m_changed; }
    BankListModel *Model() const { return m_model; }

    // The commands; each asks its permission (if any) first.
    void SelectBank();
    void MoveUp();
    void MoveDown();
    void AddBank();
    void EditBank();
    void DeleteBank();
    // Reads the list again after tests were imported elsewhere (new banks appear).
    void Reread();

    QToolButton *tbtnSelectTestBank = nullptr, *tbtnMoveUp = nullptr, *tbtnMoveDown = nullptr,
                *tbtnAddTestBank = nullptr, *tbtnEditTestBank = nullptr, *tbtnDeleteTestBank = nullptr,
                *tbtnClose = nullptr;
    QAction *mnuClose = nullptr, *mnuSelect = nullptr, *mnuMoveUp = nullptr, *mnuMoveDown = nullptr,
            *mnuAdd = nullptr, *mnuEdit = nullptr, *mnuDelete = nullptr, *mnuAbout = nullptr,
            *mnuImportTests = nullptr, *mnuExportTests = nullptr;
    RecordGrid *dbgTestBanks = nullptr;
    QLineEdit *edtAuthor = nullptr;
    QPlainTextEdit *memDescription = nullptr;
    TfrmAddTestBank *frmAddTestBank = nullptr;

Q_SIGNALS:
    // Select: the editor opens this bank; the window has closed.
    void bankSelected(int bankId);
    // The window closed after banks were added, edited, deleted or moved: the editor shows
    // no bank now.
    void closedAfterChanges();
    // The bank the editor had open was deleted: the editor empties its list and form at once.
    void currentBankDeleted();
    void aboutRequested();
    // Import Tests... / Export Tests...: the editor runs them over this window.
    void importRequested();
    void exportRequested();

private:
    // Reads the list again and highlights bank `id` (or the row `fallbackRow`).
    void reload(int id, int fallbackRow = 0);
    void updateControls();
    int currentRowInList() const; // -1 when none
    void move(bool up);
    bool permit(Permissions::Permission p) const { return !m_permit || m_permit(p); }

    std::function<bool(Permissions::Permission)> m_permit;
    BankListModel *m_model = nullptr;
    bool m_listOpen = false;
    bool m_changed = false;
    int m_editorBankId = 0;
};
