/*
 * Refuses every printout: Print returns false and, where `error` is given, sets a message.
 */
#include "TestBankReport.h"

#include <QCoreApplication>

namespace TestBankReport {

bool Print(const QSqlDatabase &, const PrintoutChoices &, QPrinter *, QString *error)
{
    if (error)
        *error = QCoreApplication::translate("TestBankReport", "The printout is not available yet.");
    return false;
}

} // namespace TestBankReport
