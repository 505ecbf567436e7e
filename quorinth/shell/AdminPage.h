#pragma once
// What every page of the administration window shares: the program's context (who is logged
// in, the permission check, the status text) and the three moments the window tells it of.

#include "AdminSession.h"
#include "Permissions.h"
#include "ui/MessageDialogs.h"

#include <QIcon>
#include <QKeySequence>
#include <QWidget>

#include <functional>

struct Designations;
class QAction;
class QFormLayout;
class QFrame;
class QMenu;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;

// A command button of a page's toolbar, reachable with Tab. `text` is its caption, hint and
// accessible name (SetCommandText changes all three, as the designations do); with an icon the
// text stands beside it.
QToolButton *MakeCommandButton(const char *objectName, const QString &text = {}, const QIcon &icon = {});
void SetCommandText(QToolButton *button, const QString &text);
// A menu item named for tests and assistive tools; a toolbar's dividing line between groups.
QAction *MakeMenuItem(QMenu *menu, const char *objectName, const QString &text, const QKeySequence &shortcut = {});
QFrame *MakeToolbarSeparator();

// The read-only "Author:" and "Description:" of the row highlighted in a list (banks, test
// groups), laid out as a form for under the list.
QFormLayout *MakeAuthorAndDescription(QLineEdit **author, QPlainTextEdit **description);

// Given to every page when the window is built.
struct AdminPageContext {
    const AdminSession *session = nullptr;
    // The check of a gated command; it shows its own refusal. True when allowed.
    std::function<bool(Permissions::Permission)> permit;
    // The status text of both main windows ("User - " + last name + " " + first name).
    std::function<void(const QString &)> setStatusText;
};

class AdminPage : public QWidget
{
    Q_OBJECT
public:
    explicit AdminPage(const AdminPageContext &context, QWidget *parent = nullptr)
        : QWidget(parent), m_context(context)
    {
    }

    // Each time its navigation entry (or menu item) opens the page while another page (or
    // none) is shown, after the permission check: the page reads its data afresh.
    virtual void PageShown() = 0;
    // The database was closed or another user logs in: forget what was read.
    virtual void PagesClosed() {}
    // The words for "student" and "student group" changed, or the page is shown.
    virtual void ApplyDesignations(const Designations &) {}

    // The program's message dialog with its caption.
    static DialogResult Say(const QString &text, MessageKind kind, DialogButtons buttons = mbOK);
    // Error/OK "Could not connect to the database.": what every failed read or write shows.
    static void SayDatabaseError();

protected:
    const AdminPageContext &context() const { return m_context; }
    bool permit(Permissions::Permission p) const { return !m_context.permit || m_context.permit(p); }

private:
    AdminPageContext m_context;
};
