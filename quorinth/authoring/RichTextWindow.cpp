#include "RichTextWindow.h"

#include "AdminPage.h"
#include "ExternalPrograms.h"
#include "ui/FocusedEditorBars.h"
#include "ui/ModalWindow.h"
#include "ui/RichTextEditor.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QFontComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTextCursor>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using RichTextVisit::LeaveAnswer;
using RichTextVisit::LeavePlan;

namespace {
QMenu *namedMenu(QMenuBar *bar, const char *objectName, const QString &title)
{
    QMenu *menu = bar->addMenu(title);
    menu->setObjectName(QString::fromLatin1(objectName));
    return menu;
}

LeaveAnswer AnswerOf(DialogResult result)
{
    if (result == DialogResult::Yes)
        return LeaveAnswer::Yes;
    if (result == DialogResult::No)
        return LeaveAnswer::No;
    return LeaveAnswer::Cancel; // Cancel, Escape and the close box keep the window open
}
} // namespace

RichTextWindow::RichTextWindow(const QString &caption, const QString &leaveQuestion, int editorCount,
                               QWidget *parent)
    : QDialog(parent), m_caption(caption), m_leaveQuestion(leaveQuestion), m_visit(editorCount)
{
    setWindowTitle(caption);
    setSizeGripEnabled(true);
    resize(700, 500);

    mnuMain = new QMenuBar(this);
    mnuMain->setObjectName(QStringLiteral("mnuMain"));
    mnuFile = namedMenu(mnuMain, "mnuFile", tr("File"));
    mnuSaveAndClose = MakeMenuItem(mnuFile, "mnuSaveAndClose", tr("Save and Close"), QKeySequence(Qt::CTRL | Qt::Key_S));
    mnuSaveAndClose->setStatusTip(tr("Save and Close"));
    mnuClose = MakeMenuItem(mnuFile, "mnuClose", tr("Close"), QKeySequence(Qt::ALT | Qt::Key_F4));
    mnuEdit = namedMenu(mnuMain, "mnuEdit", tr("&Edit"));
    mnuInsert = namedMenu(mnuMain, "mnuInsert", tr("&Insert"));
    mnuFormat = namedMenu(mnuMain, "mnuFormat", tr("F&ormat"));
    mnuParagraph = namedMenu(mnuMain, "mnuParagraph", tr("&Paragraph"));
    mnuTable = namedMenu(mnuMain, "mnuTable", tr("&Table"));
    mnuTools = namedMenu(mnuMain, "mnuTools", tr("Tools"));
    mnuCalculator = MakeMenuItem(mnuTools, "mnuCalculator", tr("Calculator"));
    mnuHelpMenu = namedMenu(mnuMain, "mnuHelpMenu", tr("Help"));
    mnuHelp = MakeMenuItem(mnuHelpMenu, "mnuHelp", tr("Quorinth Help"), QKeySequence::HelpContents);
    mnuAbout = MakeMenuItem(mnuHelpMenu, "mnuAbout", tr("About..."));

    tbtnSave = new QToolButton;
    tbtnSave->setObjectName(QStringLiteral("tbtnSave"));
    tbtnSave->setAutoRaise(true);
    tbtnSave->setToolButtonStyle(Qt::ToolButtonTextOnly);
    tbtnSave->setDefaultAction(mnuSaveAndClose); // one command: enabling follows the menu item

    spHints = new QLabel;
    spHints->setObjectName(QStringLiteral("spHints"));

    connect(mnuSaveAndClose, &QAction::triggered, this, &RichTextWindow::SaveAndClose);
    connect(mnuClose, &QAction::triggered, this, &RichTextWindow::reject);
    connect(mnuCalculator, &QAction::triggered, this, [] { ExternalPrograms::LaunchCalculator(); });
    connect(mnuHelp, &QAction::triggered, this, &RichTextWindow::helpRequested);
    connect(mnuAbout, &QAction::triggered, this, &RichTextWindow::aboutRequested);
}

void RichTextWindow::setUpEditors(const QList<RichTextEditor *> &editors, QWidget *afterEditBar, QWidget *body)
{
    m_editors = editors;
    m_snapshots = QList<QString>(editors.size());
    m_toolArea = new QWidget;
    m_toolArea->setObjectName(QStringLiteral("pnlToolBars"));
    auto *editRow = new QHBoxLayout;
    editRow->setContentsMargins(0, 0, 0, 0);
    editRow->addWidget(tbtnSave);
    editRow->addWidget(MakeToolbarSeparator());
    auto *formatRow = new QHBoxLayout;
    formatRow->setContentsMargins(0, 0, 0, 0);
    m_bars = new FocusedEditorBars(editRow, formatRow, this);
    connect(m_bars, &FocusedEditorBars::activeChanged, this, &RichTextWindow::editorEntered);
    const std::pair<QMenu *, RichTextEditor::Menu> menus[] = {{mnuEdit, RichTextEditor::Menu::Edit},
                                                               {mnuInsert, RichTextEditor::Menu::Insert},
                                                               {mnuFormat, RichTextEditor::Menu::Format},
                                                               {mnuParagraph, RichTextEditor::Menu::Paragraph},
                                                               {mnuTable, RichTextEditor::Menu::Table}};
    for (const auto &[menu, kind] : menus)
        m_bars->setMenu(kind, menu);
    for (int i = 0; i < editors.size(); ++i) {
        RichTextEditor *editor = editors[i];
        // The window's text style "Normal text": Arial, 12 point.
        editor->document()->setDefaultFont(QFont(QStringLiteral("Arial"), 12));
        m_bars->addEditor(editor);
        connect(editor->document(), &QTextDocument::contentsChanged, this, [this, i] {
            if (m_loading)
                return;
            m_visit.DocumentChanged(i);
            updateSaveCommand();
        });
    }
    if (afterEditBar)
        editRow->addWidget(afterEditBar);
    editRow->addStretch();
    formatRow->addStretch();
    auto *rows = new QVBoxLayout(m_toolArea);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    rows->addLayout(editRow);
    rows->addLayout(formatRow);
    m_toolArea->installEventFilter(this); // the hints of the buttons reach it

    auto *statusBar = new QStatusBar;
    statusBar->setObjectName(QStringLiteral("stbHints"));
    statusBar->setSizeGripEnabled(false);
    statusBar->addWidget(spHints, 1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(mnuMain);
    layout->addWidget(m_toolArea);
    layout->addWidget(body, 1);
    layout->addWidget(statusBar);

    updateSaveCommand();
}

void RichTextWindow::insertMenu(QMenu *menu)
{
    mnuMain->insertMenu(mnuTools->menuAction(), menu);
}

RichTextEditor *RichTextWindow::ActiveEditor() const
{
    return m_bars->active();
}

void RichTextWindow::editorEntered(RichTextEditor *to, RichTextEditor *from)
{
    // The boxes still show the style of the editor left; the entered one takes it over for
    // what is typed next. A selection there is left as it is.
    if (!from)
        return;
    const QString family = from->fontBox()->currentText();
    const QString size = from->fontSizeBox()->currentText();
    if (to->textEdit()->textCursor().hasSelection())
        return;
    m_loading = true; // the typing style is no edit of the text
    if (to->fontBox()->currentText() != family)
        to->applyFontFamily(family);
    if (to->fontSizeBox()->currentText() != size)
        to->applyFontSize(size);
    m_loading = false;
}

void RichTextWindow::ShowModal()
{
    setWindowTitle(m_caption);
    m_visit.Shown();
    updateSaveCommand();
    ShowModalWindow(this);
    m_editors.first()->textEdit()->setFocus();
    m_bars->activate(m_editors.first());
}

void RichTextWindow::WindowActivated()
{
    // The formatting buttons follow the caret through the editors' own signals, so there is
    // nothing stale to refresh here; what the showing changed stops counting.
    if (m_visit.Activate())
        updateSaveCommand();
}

void RichTextWindow::updateSaveCommand()
{
    mnuSaveAndClose->setEnabled(m_visit.SaveEnabled());
}

void RichTextWindow::loadEditor(int editor, const QVariant &stored)
{
    m_loading = true;
    m_editors[editor]->loadField(stored);
    m_loading = false;
}

QString RichTextWindow::editorValue(int editor) const
{
    return m_editors[editor]->fieldValue();
}

void RichTextWindow::takeSnapshot(int editor)
{
    m_snapshots[editor] = editorValue(editor);
}

void RichTextWindow::resetSnapshot(int editor)
{
    m_snapshots[editor].clear();
}

void RichTextWindow::carryOut(const LeavePlan &plan)
{
    for (int editor : plan.snapshotFromEditor)
        takeSnapshot(editor);
    for (int editor : plan.editorFromSnapshot)
        loadEditor(editor, m_snapshots[editor]); // an empty snapshot gives an empty document
    if (plan.close) {
        m_visit.Closed();
        updateSaveCommand();
    }
}

void RichTextWindow::SaveAndClose()
{
    if (!mnuSaveAndClose->isEnabled())
        return;
    carryOut(RichTextVisit::PlanSaveAndClose(m_visit));
    accept();
}

void RichTextWindow::reject()
{
    std::optional<LeaveAnswer> answer;
    if (RichTextVisit::LeavingAsks(m_visit))
        answer = AnswerOf(AdminPage::Say(m_leaveQuestion, MessageKind::Confirmation, mbYesNoCancel));
    const LeavePlan plan = RichTextVisit::PlanLeave(m_visit, answer);
    carryOut(plan);
    if (plan.close)
        QDialog::reject();
}

bool RichTextWindow::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate)
        WindowActivated();
    return QDialog::event(event);
}

bool RichTextWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_toolArea && event->type() == QEvent::StatusTip) {
        spHints->setText(static_cast<QStatusTipEvent *>(event)->tip());
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
