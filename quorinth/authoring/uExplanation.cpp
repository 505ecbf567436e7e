/*
 * Builds a window of two rich-text editors in a vertical splitter and switches it between showing
 * one and showing both. The text work is left to the RichTextWindow base, which the methods here
 * address by RightEditor or WrongEditor. The four mode items all lead to SelectMode, which keeps
 * m_mode, the panes and the check marks in step. Loading texts and selecting a mode are separate
 * calls, and neither does the other's work.
 */
#include "uExplanation.h"

#include "ui/RichTextEditor.h"

#include <QAction>
#include <QActionGroup>
#include <QLabel>
#include <QMenu>
#include <QSplitter>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

using TestAuthoring::ExplanationMode;
using RichTextVisit::RightEditor;
using RichTextVisit::WrongEditor;

namespace {
// A heading over its editor.
QWidget *pane(QLabel *heading, RichTextEditor *editor)
{
    auto *panel = new QWidget;
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(2, 2, 2, 0);
    layout->setSpacing(2);
    layout->addWidget(heading);
    layout->addWidget(editor, 1);
    return panel;
}

// The editor must exist before its heading, since the label becomes the buddy of its text edit and
// the same text serves as the accessible name.
QLabel *heading(const char *objectName, const QString &text, RichTextEditor *editor)
{
    auto *label = new QLabel(text);
    label->setObjectName(QString::fromLatin1(objectName));
    label->setBuddy(editor->textEdit());
    editor->textEdit()->setAccessibleName(text);
    return label;
}
} // namespace

TfrmExplanation::TfrmExplanation(QWidget *parent)
    : RichTextWindow(tr("Question Explanation"), tr("Save changes?"), 2, parent)
{
    setObjectName(QStringLiteral("frmExplanation"));
    rvFRight = new RichTextEditor;
    rvFRight->setObjectName(QStringLiteral("rvFRight"));
    rvFWrong = new RichTextEditor;
    rvFWrong->setObjectName(QStringLiteral("rvFWrong"));
    lblRight = heading("lblRight", tr("On right answer:"), rvFRight);
    lblWrong = heading("lblWrong", tr("On wrong answer:"), rvFWrong);

    splExplanation = new QSplitter(Qt::Vertical);
    splExplanation->setObjectName(QStringLiteral("splExplanation"));
    // Keeps a pane from being dragged down to nothing; the wrong-answer pane disappears only
    // through SelectMode.
    splExplanation->setChildrenCollapsible(false);
    splExplanation->addWidget(pane(lblRight, rvFRight));
    pnlWrong = pane(lblWrong, rvFWrong);
    pnlWrong->setObjectName(QStringLiteral("pnlWrong"));
    splExplanation->addWidget(pnlWrong);

    // The toolbar's drop-down and the View menu carry the same two radio items each; choosing
    // in either marks both.
    pmViewMode = new QMenu(tr("View Mode"), this);
    pmViewMode->setObjectName(QStringLiteral("pmViewMode"));
    auto *toolbarGroup = new QActionGroup(this);
    tbSimpleMode = addModeItem(pmViewMode, toolbarGroup, "tbSimpleMode", tr("Simple Mode"), ExplanationMode::Simple);
    tbExtendedMode = addModeItem(pmViewMode, toolbarGroup, "tbExtendedMode", tr("Extended Mode"), ExplanationMode::Extended);
    tbtnViewMode = new QToolButton;
    tbtnViewMode->setObjectName(QStringLiteral("tbtnViewMode"));
    tbtnViewMode->setText(tr("View Mode"));
    tbtnViewMode->setToolTip(tr("View Mode"));
    tbtnViewMode->setStatusTip(tr("View Mode"));
    tbtnViewMode->setAutoRaise(true);
    tbtnViewMode->setMenu(pmViewMode);
    tbtnViewMode->setPopupMode(QToolButton::InstantPopup);

    mnuView = new QMenu(tr("View"), this);
    mnuView->setObjectName(QStringLiteral("mnuView"));
    // A second group is needed because a QActionGroup is exclusive by default: with all four items
    // in one group, the toolbar menu and the View menu could not both show a mark.
    auto *menuGroup = new QActionGroup(this);
    mnuSimpleMode = addModeItem(mnuView, menuGroup, "mnuSimpleMode", tr("Simple Mode"), ExplanationMode::Simple);
    mnuExtendedMode = addModeItem(mnuView, menuGroup, "mnuExtendedMode", tr("Extended Mode"), ExplanationMode::Extended);
    insertMenu(mnuView);

    // Comes last because it is handed the finished editors, button and splitter. No mode is
    // selected here, so Mode() stays None until SelectMode runs.
    setUpEditors({rvFRight, rvFWrong}, tbtnViewMode, splExplanation);
}

QAction *TfrmExplanation::addModeItem(QMenu *menu, QActionGroup *group, const char *objectName, const QString &text,
                                      ExplanationMode mode)
{
    QAction *action = menu->addAction(text);
    action->setObjectName(QString::fromLatin1(objectName));
    action->setCheckable(true);
    group->addAction(action);
    // Connected to triggered, not toggled: the setChecked calls in SelectMode do not emit
    // triggered, so marking the items cannot call SelectMode again.
    connect(action, &QAction::triggered, this, [this, mode] { SelectMode(mode); });
    return action;
}

// None or an unknown value returns early and leaves the mode, panes and marks as they were. In
// Simple mode the upper heading is hidden too, as the one text then serves for both outcomes.
void TfrmExplanation::SelectMode(ExplanationMode mode)
{
    if (mode != ExplanationMode::Simple && mode != ExplanationMode::Extended)
        return;
    m_mode = mode;
    const bool extended = mode == ExplanationMode::Extended;
    pnlWrong->setVisible(extended);
    lblRight->setVisible(extended);
    tbSimpleMode->setChecked(!extended);
    mnuSimpleMode->setChecked(!extended);
    tbExtendedMode->setChecked(extended);
    mnuExtendedMode->setChecked(extended);
    visit().ModeSelected(mode);
    updateSaveCommand();
}

void TfrmExplanation::LoadExplanations(const QVariant &right, const QVariant &wrong)
{
    loadEditor(RightEditor, right);
    loadEditor(WrongEditor, wrong);
}

// Null values take the same path as empty stored columns; the mode stays as it is.
void TfrmExplanation::ClearExplanations()
{
    LoadExplanations(QVariant(), QVariant());
}

void TfrmExplanation::TakeSnapshots()
{
    takeSnapshot(RightEditor);
    takeSnapshot(WrongEditor);
}

void TfrmExplanation::ResetSnapshots()
{
    resetSnapshot(RightEditor);
    resetSnapshot(WrongEditor);
}

QString TfrmExplanation::RightExplanation() const
{
    return editorValue(RightEditor);
}

// Reads the lower editor whatever the mode, even while its pane is hidden, so the caller has to
// look at Mode() as well.
QString TfrmExplanation::WrongExplanation() const
{
    return editorValue(WrongEditor);
}
