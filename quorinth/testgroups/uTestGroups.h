#pragma once
// The "Test Groups" page of the administration window: the list of test groups (activated ones
// bold, the others gray), the current one's author and description, and the commands Enable/
// Disable, Add, Edit and Delete, each behind its permission.

#include "AdminPage.h"
#include "Designations.h"

class QLineEdit;
class QPlainTextEdit;
class QToolButton;
class RecordGrid;
class TestGroupListModel;
class TfrmAddTestGroup;

class TfrmTestGroups : public AdminPage
{
    Q_OBJECT
public:
    explicit TfrmTestGroups(const AdminPageContext &context, QWidget *parent = nullptr);

    void PageShown() override;
    void PagesClosed() override;
    void ApplyDesignations(const Designations &words) override;

    // The image tbtnEnableTestGroup shows: 1 while the current group is activated, else 0.
    int EnableButtonImage() const { return m_enableImage; }
    bool ListOpen() const { return m_listOpen; }
    TestGroupListModel *Model() const { return m_model; }

    RecordGrid *dbgTestGroups = nullptr;
    QLineEdit *edtAuthor = nullptr;
    QPlainTextEdit *memDescription = nullptr;
    QToolButton *tbtnEnableTestGroup = nullptr, *tbtnAddTestGroup = nullptr, *tbtnEditTestGroup = nullptr,
                *tbtnDeleteTestGroup = nullptr;
    TfrmAddTestGroup *frmAddTestGroup = nullptr;

public Q_SLOTS:
    void tbtnEnableTestGroupClick();
    void tbtnAddTestGroupClick();
    void tbtnEditTestGroupClick();
    void tbtnDeleteTestGroupClick();

private:
    // Reads the list again and makes test group `id` current (or the row `fallbackRow`).
    void reload(int id, int fallbackRow = 0);
    void updateControls();
    int currentId() const;
    void showEditor();

    TestGroupListModel *m_model = nullptr;
    bool m_listOpen = false;
    int m_enableImage = 0;
    Designations m_words;
};
