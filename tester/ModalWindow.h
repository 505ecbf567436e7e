#pragma once
// The station's dialogs are application-modal but shown without a nested event loop: the
// caller continues at once and reacts to the dialog's finished() signal. This keeps every
// window of the station drivable from tests and from timers.

#include <QDialog>

inline void ShowModalWindow(QDialog *dialog)
{
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}
