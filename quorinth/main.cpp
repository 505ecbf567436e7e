// The administrator program: one copy per user session, the login window as main window.

#include "AdminWindows.h"
#include "core/ProgramNames.h"
#include "core/ProgramVersion.h"
#include "ui/ErrorReport.h"
#include "ui/ProgramIcon.h"
#include "ui/MessageDialogs.h"
#include "ui/SingleInstance.h"
#include "ui/WheelAsArrowKeys.h"

int main(int argc, char **argv)
{
    GuardedApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QString::fromLatin1(ProgramNames::Organization));
    QCoreApplication::setApplicationName(QString::fromLatin1(ProgramNames::AdminApplication));
    QCoreApplication::setApplicationVersion(ProgramVersion::Text());
    SetProgramIdentity(app, ProgramNames::AdminDesktopId);
    SetErrorReportCaption(ProgramNames::AdminCaption());

    SingleInstance instance(QString::fromLatin1(ProgramNames::AdminInstanceKey));
    if (!instance.claim()) {
        // The running copy has been asked to come to the front.
        ShowMessageDialog(ProgramNames::AdminCaption(), QObject::tr("Quorinth already started."), MessageKind::Warning,
                          mbOK);
        return 0;
    }

    InstallWheelAsArrowKeys(app);
    app.setQuitOnLastWindowClosed(false);

    AdminWindows windows;
    QObject::connect(&instance, &SingleInstance::activationRequested, &windows,
                     &AdminWindows::BringRunningWindowToFront);
    // exit(), not quit(): quit() first asks every window to close, and the login window refuses
    // a close that does not come through its own buttons.
    QObject::connect(&windows, &AdminWindows::programEndRequested, &app, [&app] { app.exit(0); }, Qt::QueuedConnection);
    windows.Start();
    return app.exec();
}
