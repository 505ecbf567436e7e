#pragma once
// The administration window ("Test Admin" mode): navigation bar, title line, one page at a
// time, menus to the other mode, the database tools, the settings and the station.

#include "AdminSession.h"
#include "Designations.h"

#include <QMainWindow>

#include <array>
#include <functional>
#include <optional>

class AdminPage;
class QAction;
class QLabel;
class QListWidget;
class QStackedWidget;
class QToolBox;
struct Designations;

class TfrmAdmin : public QMainWindow
{
    Q_OBJECT
public:
    using Page = AdminSession::Page;

    explicit TfrmAdmin(QWidget *parent = nullptr);

    // Every gated command asks here; the shell shows the refusal. True when allowed.
    void setPermissionCheck(std::function<bool(Permissions::Permission)> check) { m_permit = std::move(check); }

    // Opens a page as its navigation item does: permission, then the page, which reads its
    // data afresh unless it is the page shown already. A refused page keeps the previous one
    // shown and selected. True when the page is shown.
    bool OpenPage(Page page);
    Page CurrentPage() const { return m_currentPage; }
    // No page shown (a new login of an account that may view none); every page forgets what
    // it read.
    void ClosePages();

    // Puts the page's widget in place of its empty placeholder; the window owns it then.
    void SetPage(Page page, AdminPage *widget);
    // How the page is made when first wanted (opened, or asked for by PageWidget).
    void SetPageMaker(Page page, std::function<AdminPage *()> make);
    // The page's widget, made now if it has a maker and was not made yet.
    AdminPage *PageWidget(Page page);
    // The page's widget when it has been made, else null.
    AdminPage *MadePage(Page page) const;

    void SetStatusText(const QString &text);
    // The designations in the captions of this window.
    void ApplyDesignations(const Designations &words);

    QToolBox *nbNavigation = nullptr;
    QListWidget *lbNavigation = nullptr;
    QLabel *lblTitle = nullptr;
    QStackedWidget *pgPages = nullptr;
    QLabel *spnlUser = nullptr;
    QAction *mnuSwitchUser = nullptr, *mnuExit = nullptr;
    std::array<QAction *, 5> mnuPages{};
    QAction *mnuStatusBar = nullptr;
    QAction *mnuTestEditor = nullptr, *mnuTestAdmin = nullptr;
    QAction *mnuBackupDatabase = nullptr, *mnuCompactDatabase = nullptr, *mnuSettings = nullptr, *mnuLaunchTester = nullptr;
    QAction *mnuHelp = nullptr, *mnuAbout = nullptr;

Q_SIGNALS:
    void switchUserRequested();
    void testEditorRequested();
    void backupRequested();
    void compactRequested();
    void settingsRequested();
    void helpRequested();
    void aboutRequested();
    // The window was closed: the program ends.
    void closed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildMenus();
    void selectNavigationItem(Page page);
    QString pageTitle(Page page) const;

    std::function<bool(Permissions::Permission)> m_permit;
    std::array<AdminPage *, 5> m_pages{};
    std::array<std::function<AdminPage *()>, 5> m_pageMakers;
    // The designations applied last: a page made later takes them.
    std::optional<Designations> m_words;
    Page m_currentPage = Page::None;
};
