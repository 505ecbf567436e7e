#pragma once
// The general error report of both programs: an error that no handler catches is shown in a
// message dialog (Error, OK) and the program goes on running.

#include <QApplication>
#include <QString>

#include <functional>

// The caption of the report's dialog ("Quorinth", "Tester"). Until one is set, the caption is
// QCoreApplication::applicationName(). An empty caption returns to that.
void SetErrorReportCaption(const QString &caption);
QString ErrorReportCaption();

// The report's text: "An unexpected error occurred:\n" + details ("An unexpected error
// occurred." when there are no details).
QString ErrorReportText(const QString &details);

// Shows the report through ShowMessageDialog (Error, OK) and returns when it is closed. An error
// raised while a report is already open (a timer that keeps failing under the dialog) is only
// logged, so reports never pile up.
void ReportUnhandledError(const QString &details);

// A database failure that no handler of the step deals with: the user is shown the programs'
// own words (DatabaseErrorText, "Could not connect to the database."), never the engine's text,
// which is logged with them. Shown as the report is (one at a time).
QString DatabaseErrorText();
void ReportDatabaseError(const QString &engineText);

// Runs a handler; an exception escaping it is reported (std::exception with its what(), any
// other as "Unknown exception.") and false is returned. True when the handler returned normally.
bool GuardedCall(const std::function<void()> &handler);

// The application object of both programs: notify() reports an exception that escapes an event
// handler or a slot and goes on (the event counts as not handled).
class GuardedApplication : public QApplication
{
public:
    GuardedApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};
