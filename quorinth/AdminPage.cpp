/*
 * Gives the administration pages one way to show messages, under a shared caption, with a fixed
 * text for database failures.
 */
#include "AdminPage.h"

#include "core/ProgramNames.h"

#include <QCoreApplication>

DialogResult AdminPage::Say(const QString &text, MessageKind kind, DialogButtons buttons)
{
    return ShowMessageDialog(ProgramNames::AdminCaption(), text, kind, buttons);
}

void AdminPage::SayDatabaseError()
{
    Say(QCoreApplication::translate("AdminPage", "Could not connect to the database."), MessageKind::Error);
}
