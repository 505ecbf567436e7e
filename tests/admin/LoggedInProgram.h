#pragma once
// The administrator program on a fixture database, logged in: the settings point at the
// database, the windows are made, and an account logs in as at the login window.

#include "AdminDatabase.h"
#include "AdminWindows.h"
#include "uAdmin.h"
#include "uLogin.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSettings>

#include <memory>

// Points the program's settings at `folder` (first start still to come).
inline void PointSettingsAt(const QString &folder)
{
    QSettings s(QStringLiteral("Corvane"), QStringLiteral("Quorinth"));
    s.clear();
    s.setValue(QStringLiteral("FirstStart"), true);
    if (!folder.isNull())
        s.setValue(QStringLiteral("Admin/DBPath"), folder);
    s.sync();
}

// Logs in as `user` and returns page `page` of the administration window, opened (null when the
// login or the page was refused).
template <class PageWidget>
PageWidget *LogInAndOpen(std::unique_ptr<AdminWindows> &w, AdminSession::Page page, const QString &user,
                         const QString &password = {})
{
    w = std::make_unique<AdminWindows>();
    w->Start();
    w->frmLogin->edtUser->setText(user);
    w->frmLogin->edtPassword->setText(password);
    w->frmLogin->btnOK->click();
    if (!w->frmAdmin->isVisible() || !w->frmAdmin->OpenPage(page))
        return nullptr;
    return static_cast<PageWidget *>(w->frmAdmin->PageWidget(page));
}
