/*
 * Gives the administration pages their common message boxes and builds the small pieces they
 * share: menu items, toolbar buttons, separators and the author and description form. The widgets
 * are made without a parent, so the caller has to place them in a layout or window that takes them
 * over.
 */
#include "AdminPage.h"

#include "core/ProgramNames.h"

#include <QCoreApplication>
#include <QAction>
#include <QFormLayout>
#include <QFrame>
#include <QMenu>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>

DialogResult AdminPage::Say(const QString &text, MessageKind kind, DialogButtons buttons)
{
    return ShowMessageDialog(ProgramNames::AdminCaption(), text, kind, buttons);
}

void AdminPage::SayDatabaseError()
{
    Say(QCoreApplication::translate("AdminPage", "Could not connect to the database."), MessageKind::Error);
}

// The menu owns the action. An empty `shortcut` leaves it without one.
QAction *MakeMenuItem(QMenu *menu, const char *objectName, const QString &text, const QKeySequence &shortcut)
{
    QAction *action = menu->addAction(text);
    action->setObjectName(QString::fromLatin1(objectName));
    action->setShortcut(shortcut);
    return action;
}

QFrame *MakeToolbarSeparator()
{
    auto *separator = new QFrame;
    separator->setFrameShape(QFrame::VLine);
    separator->setFrameShadow(QFrame::Sunken);
    return separator;
}

QToolButton *MakeCommandButton(const char *objectName, const QString &text, const QIcon &icon)
{
    auto *button = new QToolButton;
    button->setObjectName(QString::fromLatin1(objectName));
    button->setAutoRaise(true);
    // Lets the button take the focus by click as well as by Tab; a tool button by default takes it
    // by Tab only.
    button->setFocusPolicy(Qt::StrongFocus);
    button->setIcon(icon);
    // A null icon switches to text only, so no room is kept for a picture.
    button->setToolButtonStyle(icon.isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonTextBesideIcon);
    SetCommandText(button, text);
    return button;
}

// Sets all three texts together, so that after a change of wording neither the tooltip nor a
// screen reader keeps the old one.
void SetCommandText(QToolButton *button, const QString &text)
{
    button->setText(text);
    button->setToolTip(text);
    button->setAccessibleName(text);
}

// Both pointers must be valid, as they receive the new fields for the caller to fill. The fields
// get their parent once the form is set on a widget.
QFormLayout *MakeAuthorAndDescription(QLineEdit **author, QPlainTextEdit **description)
{
    const QString authorLabel = QCoreApplication::translate("AdminPage", "Author:");
    const QString descriptionLabel = QCoreApplication::translate("AdminPage", "Description:");
    auto *a = new QLineEdit;
    a->setObjectName(QStringLiteral("edtAuthor"));
    a->setAccessibleName(authorLabel);
    a->setReadOnly(true);
    auto *d = new QPlainTextEdit;
    d->setObjectName(QStringLiteral("memDescription"));
    d->setAccessibleName(descriptionLabel);
    d->setReadOnly(true);
    // Tab moves on to the next control, so the keyboard user is not held in the box.
    d->setTabChangesFocus(true);
    // Five line heights, frame included: 80 pixels for a line of 16. Longer text scrolls.
    d->setMaximumHeight(d->fontMetrics().height() * 5);
    auto *form = new QFormLayout;
    form->addRow(authorLabel, a);
    form->addRow(descriptionLabel, d);
    *author = a;
    *description = d;
    return form;
}
