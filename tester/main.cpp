// The testing station: one copy per user session, the preparation wizard as main window.

#include "StationWindows.h"
#include "core/ProgramNames.h"
#include "core/ProgramVersion.h"
#include "ui/ErrorReport.h"
#include "ui/ProgramIcon.h"
#include "ui/SingleInstance.h"
#include "ui/WheelAsArrowKeys.h"

int main(int argc, char **argv)
{
    GuardedApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QString::fromLatin1(ProgramNames::Organization));
    QCoreApplication::setApplicationName(QString::fromLatin1(ProgramNames::StationApplication));
    QCoreApplication::setApplicationVersion(ProgramVersion::Text());
    SetProgramIdentity(app, ProgramNames::StationDesktopId);
    SetErrorReportCaption(ProgramNames::StationCaption());

    SingleInstance instance(QString::fromLatin1(ProgramNames::StationInstanceKey));
    if (!instance.claim())
        return 0; // the running copy comes to the front

    InstallWheelAsArrowKeys(app);
    // The wizard hides while an attempt runs; the station ends only as its windows say.
    app.setQuitOnLastWindowClosed(false);

    StationWindows station;
    QObject::connect(&instance, &SingleInstance::activationRequested, &station,
                     &StationWindows::BringRunningWindowToFront);
    QObject::connect(&station, &StationWindows::stationEndRequested, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    station.Start();
    return app.exec();
}
