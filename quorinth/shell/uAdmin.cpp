/*
 * Builds the administration window and switches between its five pages. A click or Enter in the
 * navigation list and the Navigation menu all end in OpenPage, which asks the permission check,
 * makes the page if it has a maker, shows it and tells it to read its data. One slot number per
 * page is shared by the list rows, the menu items, the stacked widget, the makers and the made
 * pages, so their orders must agree. A page without a widget is an empty placeholder in the stack.
 * Commands for the rest of the program mostly leave as signals.
 */
#include "uAdmin.h"

#include "AdminPage.h"
#include "ExternalPrograms.h"
#include "Designations.h"
#include "LocaleFormats.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QToolBox>
#include <QVBoxLayout>

namespace {
// The order is that of the navigation rows and of the Navigation menu: row or item i opens
// Pages[i]. Adding or moving a page means changing the list texts, the menu names and PageNames
// alike.
constexpr TfrmAdmin::Page Pages[] = {TfrmAdmin::Page::Students, TfrmAdmin::Page::TestGroups,
                                     TfrmAdmin::Page::UserManagement, TfrmAdmin::Page::TestResults,
                                     TfrmAdmin::Page::ExamMonitor};
constexpr int PageCount = int(std::size(Pages));
// The slot of a page: the page numbered 1 gets 0, the one numbered 5 gets 4. Page::None has no
// slot, so OpenPage, PageWidget and MadePage turn it away before they come here.
int indexOf(TfrmAdmin::Page page)
{
    return int(page) - 1; // pages are numbered from 1
}
// Object names of the placeholders, in slot order. SetPage hands each name on to the widget that
// replaces the placeholder, so a page is found by the same name before and after it is made.
const char *const PageNames[] = {"pgStudents", "pgTestGroups", "pgUserManagement", "pgTestResults", "pgExamMonitor"};
// The stacked widget's page shown while no page is open, after the pages.
constexpr int NoPageIndex = PageCount;
} // namespace

TfrmAdmin::TfrmAdmin(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmAdmin"));
    setWindowTitle(tr("Test Admin"));
    resize(900, 640);
    LocaleFormats::Program(); // the date and time columns of the pages take the formats of now

    nbNavigation = new QToolBox;
    nbNavigation->setObjectName(QStringLiteral("nbNavigation"));
    lbNavigation = new QListWidget;
    lbNavigation->setObjectName(QStringLiteral("lbNavigation"));
    lbNavigation->setAccessibleName(tr("Navigation"));
    for (const QString &text :
         {tr("Students"), tr("Test Groups"), tr("User Management"), tr("Test Results"), tr("Exam Monitor")})
        lbNavigation->addItem(text);
    nbNavigation->addItem(lbNavigation, tr("Navigation"));
    nbNavigation->setMinimumWidth(150);
    // A click, or Enter on the item the arrows reached, opens its page. Not itemActivated: a
    // double click (or a style that activates on one click) sends it besides itemClicked, and
    // a refused page would be refused twice.
    connect(lbNavigation, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *item) { OpenPage(Pages[lbNavigation->row(item)]); });
    // itemClicked covers only the mouse; eventFilter catches Return and Enter.
    lbNavigation->installEventFilter(this);

    lblTitle = new QLabel;
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    QFont f = lblTitle->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.3);
    lblTitle->setFont(f);
    pgPages = new QStackedWidget;
    pgPages->setObjectName(QStringLiteral("pgPages"));
    for (const char *name : PageNames) {
        auto *page = new QWidget;
        page->setObjectName(QString::fromLatin1(name));
        pgPages->addWidget(page);
    }
    // Gets index 5, which is NoPageIndex, because the five placeholders took 0 to 4.
    pgPages->addWidget(new QWidget); // no page open
    pgPages->setCurrentIndex(NoPageIndex);

    auto *right = new QWidget;
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->addWidget(lblTitle);
    rightLayout->addWidget(pgPages, 1);
    auto *split = new QSplitter;
    split->setObjectName(QStringLiteral("splAdmin"));
    split->addWidget(nbNavigation);
    split->addWidget(right);
    split->setStretchFactor(1, 1);
    split->setChildrenCollapsible(false);
    setCentralWidget(split);

    spnlUser = new QLabel;
    spnlUser->setObjectName(QStringLiteral("spnlUser"));
    statusBar()->setObjectName(QStringLiteral("stbAdmin"));
    statusBar()->addWidget(spnlUser, 1);

    // Comes last because the Navigation menu copies its captions from the filled list.
    buildMenus();
}

void TfrmAdmin::buildMenus()
{
    QMenu *file = menuBar()->addMenu(tr("&File"));
    mnuSwitchUser = MakeMenuItem(file, "mnuSwitchUser", tr("Switch user..."));
    file->addSeparator();
    mnuExit = MakeMenuItem(file, "mnuExit", tr("Exit"));
    connect(mnuSwitchUser, &QAction::triggered, this, &TfrmAdmin::switchUserRequested);
    connect(mnuExit, &QAction::triggered, this, &QWidget::close);

    QMenu *navigation = menuBar()->addMenu(tr("&Navigation"));
    const char *const names[] = {"mnuStudents", "mnuTestGroups", "mnuUserManagement", "mnuTestResults",
                                 "mnuExamMonitor"};
    for (int i = 0; i < PageCount; ++i) {
        mnuPages[size_t(i)] = MakeMenuItem(navigation, names[i], lbNavigation->item(i)->text());
        connect(mnuPages[size_t(i)], &QAction::triggered, this, [this, i] { OpenPage(Pages[i]); });
    }

    QMenu *view = menuBar()->addMenu(tr("&View"));
    mnuStatusBar = MakeMenuItem(view, "mnuStatusBar", tr("Status Bar"));
    mnuStatusBar->setCheckable(true);
    mnuStatusBar->setChecked(true);
    // Connected after the initial setChecked, so building the menu does not touch the status bar's
    // visibility.
    connect(mnuStatusBar, &QAction::toggled, statusBar(), &QWidget::setVisible);

    QMenu *mode = menuBar()->addMenu(tr("&Application Mode"));
    auto *modes = new QActionGroup(this);
    mnuTestEditor = MakeMenuItem(mode, "mnuTestEditor", tr("Test Editor"));
    mnuTestAdmin = MakeMenuItem(mode, "mnuTestAdmin", tr("Test Admin"));
    for (QAction *a : {mnuTestEditor, mnuTestAdmin}) {
        a->setCheckable(true);
        modes->addAction(a);
    }
    mnuTestAdmin->setChecked(true);
    // The click has already moved the check mark to Test Editor through the exclusive group, so
    // the handler moves it back first. setChecked sends toggled but not triggered, so this starts
    // no further request.
    connect(mnuTestEditor, &QAction::triggered, this, [this] {
        mnuTestAdmin->setChecked(true); // stays checked until the editor has taken over
        Q_EMIT testEditorRequested();
    });

    QMenu *tools = menuBar()->addMenu(tr("&Tools"));
    mnuBackupDatabase = MakeMenuItem(tools, "mnuBackupDatabase", tr("Backup Database..."));
    mnuCompactDatabase = MakeMenuItem(tools, "mnuCompactDatabase", tr("Compact Database..."));
    tools->addSeparator();
    mnuSettings = MakeMenuItem(tools, "mnuSettings", tr("Settings..."));
    tools->addSeparator();
    mnuLaunchTester = MakeMenuItem(tools, "mnuLaunchTester", tr("Launch Tester"));
    connect(mnuBackupDatabase, &QAction::triggered, this, &TfrmAdmin::backupRequested);
    connect(mnuCompactDatabase, &QAction::triggered, this, &TfrmAdmin::compactRequested);
    connect(mnuSettings, &QAction::triggered, this, &TfrmAdmin::settingsRequested);
    connect(mnuLaunchTester, &QAction::triggered, this, [] { ExternalPrograms::LaunchTester(); });

    QMenu *help = menuBar()->addMenu(tr("&Help"));
    mnuHelp = MakeMenuItem(help, "mnuHelp", tr("Quorinth Help"));
    mnuHelp->setShortcut(QKeySequence::HelpContents);
    mnuAbout = MakeMenuItem(help, "mnuAbout", tr("About..."));
    connect(mnuHelp, &QAction::triggered, this, &TfrmAdmin::helpRequested);
    connect(mnuAbout, &QAction::triggered, this, &TfrmAdmin::aboutRequested);
}

QString TfrmAdmin::pageTitle(Page page) const
{
    // The students page takes the caption its menu item has now (the plural designation).
    return mnuPages[size_t(indexOf(page))]->text();
}

void TfrmAdmin::selectNavigationItem(Page page)
{
    // The selection follows the page here and is no choice of the user, so the list does not
    // announce it.
    const QSignalBlocker block(lbNavigation);
    if (page == Page::None)
        lbNavigation->clearSelection();
    else
        lbNavigation->setCurrentRow(indexOf(page));
}

bool TfrmAdmin::OpenPage(Page page)
{
    if (page == Page::None)
        return false;
    // Without an installed check every page is allowed.
    if (m_permit && !m_permit(AdminSession::PagePermission(page))) {
        // The click or the arrow keys have already selected the refused page's row, so the
        // selection goes back to the page still shown, or is cleared when none is.
        selectNavigationItem(m_currentPage);
        return false;
    }
    if (page == m_currentPage) {
        // Shown already: nothing is read again, so a filter set on the page stays.
        selectNavigationItem(page);
        return true;
    }
    PageWidget(page); // made on its first opening, before it becomes the page shown
    m_currentPage = page;
    pgPages->setCurrentIndex(indexOf(page));
    selectNavigationItem(page);
    lblTitle->setText(pageTitle(page));
    // The current page is set before PageShown runs, so CurrentPage already names the new page
    // there. A page with neither widget nor maker gives null: its empty placeholder is shown and
    // the call still returns true.
    if (AdminPage *widget = PageWidget(page))
        widget->PageShown();
    return true;
}

void TfrmAdmin::ClosePages()
{
    // With None here, opening the page that was shown last goes the full way again and reads its
    // data, instead of ending at the test for a page shown already.
    m_currentPage = Page::None;
    pgPages->setCurrentIndex(NoPageIndex);
    selectNavigationItem(Page::None);
    lblTitle->clear();
    for (AdminPage *widget : m_pages)
        if (widget)
            widget->PagesClosed();
}

// Swaps the widget in slot `page` for another and keeps the number of pages in the stack, so the
// other slots and NoPageIndex stay valid. The new widget must not be null. A second call for the
// same page deletes the widget set before, so pointers to that one end here.
void TfrmAdmin::SetPage(Page page, AdminPage *widget)
{
    const int index = indexOf(page);
    QWidget *old = pgPages->widget(index);
    widget->setObjectName(old->objectName());
    // For slot 1 the insertion pushes the old widget to 2 and the later ones up by one; removing
    // the old one brings them back to their own indexes.
    pgPages->insertWidget(index, widget);
    pgPages->removeWidget(old);
    // removeWidget only takes the widget out of the stack and does not delete it.
    delete old;
    m_pages[size_t(index)] = widget;
}

void TfrmAdmin::SetPageMaker(Page page, std::function<AdminPage *()> make)
{
    // Only stored here. PageWidget calls it when the slot is still empty, so a maker set after the
    // page was made changes nothing.
    m_pageMakers[size_t(indexOf(page))] = std::move(make);
}

AdminPage *TfrmAdmin::PageWidget(Page page)
{
    if (page == Page::None)
        return nullptr;
    const size_t index = size_t(indexOf(page));
    // The maker runs once, since SetPage fills the slot. It must return a widget, because SetPage
    // uses the result without a null test.
    if (!m_pages[index] && m_pageMakers[index]) {
        SetPage(page, m_pageMakers[index]());
        // ApplyDesignations reaches only the pages made by then; this one catches up on the words
        // applied earlier.
        if (m_words)
            m_pages[index]->ApplyDesignations(*m_words);
    }
    return m_pages[index];
}

AdminPage *TfrmAdmin::MadePage(Page page) const
{
    return page == Page::None ? nullptr : m_pages[size_t(indexOf(page))];
}

void TfrmAdmin::SetStatusText(const QString &text)
{
    spnlUser->setText(text);
}

void TfrmAdmin::ApplyDesignations(const Designations &words)
{
    // Kept for the pages not made yet, which PageWidget gives them to.
    m_words = words;
    lbNavigation->item(0)->setText(words.studentPlural);
    mnuPages[0]->setText(words.studentPlural);
    // The title line is a copy made by OpenPage, so it needs its own update while the students
    // page is shown.
    if (m_currentPage == Page::Students)
        lblTitle->setText(words.studentPlural);
    for (AdminPage *widget : m_pages)
        if (widget)
            widget->ApplyDesignations(words);
}

bool TfrmAdmin::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == lbNavigation && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // The current row is -1 until a row has been reached, and Enter then goes to the list as
        // usual. When a page is asked for, the key stops here, even if the page was refused.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && lbNavigation->currentRow() >= 0) {
            OpenPage(Pages[lbNavigation->currentRow()]);
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TfrmAdmin::showEvent(QShowEvent *event)
{
    mnuTestAdmin->setChecked(true);
    QMainWindow::showEvent(event);
}

void TfrmAdmin::closeEvent(QCloseEvent *event)
{
    QMainWindow::closeEvent(event);
    // Exit in the File menu calls close and so comes this way too. The signal goes out from within
    // the close event, before Qt hides the window.
    Q_EMIT closed();
}
