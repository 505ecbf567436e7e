/*
 * Turns exceptions that escape a handler or an event into a log entry and a message dialog.
 * GuardedCall() and GuardedApplication::notify() catch them and pass the text through
 * ReportUnhandledError() to showReport(), which database errors reach as well. The caption and the
 * flag for an open report are shared by the whole process and have no lock.
 */
#include "ui/ErrorReport.h"

#include "ui/MessageDialogs.h"

#include <QCoreApplication>

#include <exception>

namespace {

QString &caption()
{
    static QString value;
    return value;
}

bool &reporting()
{
    static bool value = false;
    return value;
}

QString unknownException()
{
    return QCoreApplication::translate("ErrorReport", "Unknown exception.");
}

} // namespace

void SetErrorReportCaption(const QString &c)
{
    caption() = c;
}

QString ErrorReportCaption()
{
    return caption().isEmpty() ? QCoreApplication::applicationName() : caption();
}

QString ErrorReportText(const QString &details)
{
    if (details.isEmpty())
        return QCoreApplication::translate("ErrorReport", "An unexpected error occurred.");
    return QCoreApplication::translate("ErrorReport", "An unexpected error occurred:") + QLatin1Char('\n') + details;
}

namespace {
void showReport(const QString &text, const QString &logged)
{
    // The dialog handles events while it is open, so a failing timer can come back here through
    // notify(); it is logged and gets no second dialog.
    if (reporting()) {
        qCritical("%s (not shown: another error report is open)", qPrintable(logged));
        return;
    }
    // Logged before the dialog opens, so the error is recorded even if showing it fails.
    qCritical("%s", qPrintable(logged));
    reporting() = true;
    struct Reset {
        ~Reset() { reporting() = false; }
    } reset;
    // The guards call this from their own catch blocks, where a new exception would escape them;
    // it has to end here.
    try {
        ShowMessageDialog(ErrorReportCaption(), text, MessageKind::Error, mbOK);
    } catch (...) {
        qCritical("the error report itself failed");
    }
}
} // namespace

void ReportUnhandledError(const QString &details)
{
    const QString text = ErrorReportText(details);
    showReport(text, text);
}

QString DatabaseErrorText()
{
    return QCoreApplication::translate("ErrorReport", "Could not connect to the database.");
}

void ReportDatabaseError(const QString &engineText)
{
    // The first text is for the user, the second for the log; only the second carries the engine's
    // words.
    showReport(DatabaseErrorText(), DatabaseErrorText() + QLatin1Char(' ') + engineText);
}

bool GuardedCall(const std::function<void()> &handler)
{
    try {
        handler();
        return true;
    } catch (const std::exception &e) {
        ReportUnhandledError(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        ReportUnhandledError(unknownException());
    }
    return false;
}

GuardedApplication::GuardedApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool GuardedApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        ReportUnhandledError(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        ReportUnhandledError(unknownException());
    }
    // Reached only after an exception.
    return false;
}
