/*
 * Builds the editor window's menus and status text and hands the commands that concern the rest of
 * the program on as signals. Launching the tester is done directly. Exit goes through close(), so
 * the menu and the title bar both end in closeEvent(), which emits closed().
 */
#include "uEditor.h"

#include "ExternalPrograms.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>

TfrmEditor::TfrmEditor(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmEditor"));
    setWindowTitle(tr("Test Editor"));
    resize(900, 640);
    setCentralWidget(new QWidget);

    QMenu *file = menuBar()->addMenu(tr("&File"));
    mnuSwitchUser = file->addAction(tr("Switch user..."));
    mnuSwitchUser->setObjectName(QStringLiteral("mnuSwitchUser"));
    file->addSeparator();
    mnuExit = file->addAction(tr("Exit"));
    mnuExit->setObjectName(QStringLiteral("mnuExit"));
    connect(mnuSwitchUser, &QAction::triggered, this, &TfrmEditor::switchUserRequested);
    connect(mnuExit, &QAction::triggered, this, &QWidget::close);

    QMenu *mode = menuBar()->addMenu(tr("&Application Mode"));
    // An action group is exclusive by default, so checking one mode unchecks the other.
    auto *modes = new QActionGroup(this);
    mnuTestEditor = mode->addAction(tr("Test Editor"));
    mnuTestEditor->setObjectName(QStringLiteral("mnuTestEditor"));
    mnuTestAdmin = mode->addAction(tr("Test Admin"));
    mnuTestAdmin->setObjectName(QStringLiteral("mnuTestAdmin"));
    for (QAction *a : {mnuTestEditor, mnuTestAdmin}) {
        a->setCheckable(true);
        modes->addAction(a);
    }
    mnuTestEditor->setChecked(true);
    // By the time triggered arrives, the click has already checked "Test Admin". The mark is put
    // back first, because this window stands for the editor mode whether or not the switch goes
    // ahead.
    connect(mnuTestAdmin, &QAction::triggered, this, [this] {
        mnuTestEditor->setChecked(true);
        Q_EMIT testAdminRequested();
    });

    QMenu *tools = menuBar()->addMenu(tr("&Tools"));
    mnuLaunchTester = tools->addAction(tr("Launch Tester"));
    mnuLaunchTester->setObjectName(QStringLiteral("mnuLaunchTester"));
    connect(mnuLaunchTester, &QAction::triggered, this, [] { ExternalPrograms::LaunchTester(); });
    QMenu *help = menuBar()->addMenu(tr("&Help"));
    mnuHelp = help->addAction(tr("Quorinth Help"));
    mnuHelp->setObjectName(QStringLiteral("mnuHelp"));
    mnuHelp->setShortcut(QKeySequence::HelpContents);
    mnuAbout = help->addAction(tr("About..."));
    mnuAbout->setObjectName(QStringLiteral("mnuAbout"));
    connect(mnuHelp, &QAction::triggered, this, &TfrmEditor::helpRequested);
    connect(mnuAbout, &QAction::triggered, this, &TfrmEditor::aboutRequested);

    spnlUser = new QLabel;
    spnlUser->setObjectName(QStringLiteral("spnlUser"));
    statusBar()->setObjectName(QStringLiteral("stbEditor"));
    statusBar()->addWidget(spnlUser, 1);
}

void TfrmEditor::SetStatusText(const QString &text)
{
    spnlUser->setText(text);
}

void TfrmEditor::showEvent(QShowEvent *event)
{
    // Each showing starts with the editor mode marked, whatever the menu held before.
    mnuTestEditor->setChecked(true);
    QMainWindow::showEvent(event);
}

void TfrmEditor::closeEvent(QCloseEvent *event)
{
    QMainWindow::closeEvent(event);
    // Qt hides a closing window after this handler returns, so receivers of closed() may still
    // find it visible.
    Q_EMIT closed();
}
