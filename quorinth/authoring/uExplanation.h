#pragma once
// The explanation window of the test editor ("Question Explanation"): the right-answer editor
// on top and the wrong-answer editor below, their snapshots, and the explanation mode (Simple:
// one explanation in the top editor; Extended: both). The test editor fills the working copies
// and selects the mode when a test is loaded or started, takes the snapshots when editing
// begins, and reads the copies and the mode when the test is saved.

#include "RichTextWindow.h"
#include "TestAuthoring.h"

class QActionGroup;
class QLabel;
class QSplitter;

class TfrmExplanation : public RichTextWindow
{
    Q_OBJECT
public:
    explicit TfrmExplanation(QWidget *parent = nullptr);

    // Working copies := stored columns (RTF, or empty/NULL for none); not a change.
    void LoadExplanations(const QVariant &right, const QVariant &wrong);
    // Both working copies := empty documents.
    void ClearExplanations();
    // Simple or Extended: shows or hides the wrong-answer pane and marks both mode items.
    // While the window is activated this counts as a change (Simple: the right text,
    // Extended: both). None is never selected.
    void SelectMode(TestAuthoring::ExplanationMode mode);
    // None until a mode was selected since the window was made.
    TestAuthoring::ExplanationMode Mode() const { return m_mode; }
    // Snapshots := the working copies (editing of a test begins).
    void TakeSnapshots();
    // Snapshots := empty documents.
    void ResetSnapshots();
    QString RightExplanation() const;
    QString WrongExplanation() const;

    RichTextEditor *rvFRight = nullptr, *rvFWrong = nullptr;
    QLabel *lblRight = nullptr, *lblWrong = nullptr;
    QWidget *pnlWrong = nullptr;
    QSplitter *splExplanation = nullptr;
    QToolButton *tbtnViewMode = nullptr;
    QMenu *pmViewMode = nullptr, *mnuView = nullptr;
    QAction *tbSimpleMode = nullptr, *tbExtendedMode = nullptr; // the toolbar menu's items
    QAction *mnuSimpleMode = nullptr, *mnuExtendedMode = nullptr;

private:
    QAction *addModeItem(QMenu *menu, QActionGroup *group, const char *objectName, const QString &text,
                         TestAuthoring::ExplanationMode mode);

    TestAuthoring::ExplanationMode m_mode = TestAuthoring::ExplanationMode::None;
};
