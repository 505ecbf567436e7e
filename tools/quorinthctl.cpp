#include "CtlCommands.h"

#include <QGuiApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    // Rich-text conversion needs a GUI application object, never a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    QStringList args = app.arguments();
    args.removeFirst();
    const int rc = RunCtlCommand(args, out, err);
    out.flush();
    err.flush();
    return rc;
}
