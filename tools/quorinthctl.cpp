#include "CtlCommands.h"

#include <QGuiApplication>
#include <cstdio>

namespace {

QtMessageHandler qtHandler = nullptr;

// Qt 6.4's QGuiApplication looks for "flatpak-info" in the runtime folder while it starts, which
// warns when XDG_RUNTIME_DIR is not set (su, cron, ssh sessions, containers). The tool never uses
// that folder, and the application object cannot start without the look-up: only this one
// message is dropped, everything else reaches Qt's handler.
void dropRuntimeDirNotice(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg && message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set")))
        return;
    qtHandler(type, context, message);
}

} // namespace

int main(int argc, char **argv)
{
    qtHandler = qInstallMessageHandler(dropRuntimeDirNotice);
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
