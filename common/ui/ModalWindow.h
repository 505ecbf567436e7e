#pragma once
// The dialogs of both programs are application-modal but shown without a nested event loop:
// the caller continues at once and reacts to the dialog's finished() signal. This keeps every
// window drivable from tests and from timers. Also the pieces every dialog is built from.

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>

inline void ShowModalWindow(QDialog *dialog)
{
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

// A named dialog button. Only the default button answers Enter; the others never become
// default when they get the focus.
inline QPushButton *MakeDialogButton(const QString &caption, const char *objectName, bool isDefault = false)
{
    auto *button = new QPushButton(caption);
    button->setObjectName(QString::fromLatin1(objectName));
    button->setDefault(isDefault);
    button->setAutoDefault(isDefault);
    return button;
}

// The buttons under a dialog's fields, to the right, in the order given.
inline QHBoxLayout *DialogButtonRow(std::initializer_list<QPushButton *> buttons)
{
    auto *row = new QHBoxLayout;
    row->addStretch();
    for (QPushButton *button : buttons)
        row->addWidget(button);
    return row;
}
