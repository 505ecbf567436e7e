#pragma once
// The test bank printout: the chosen banks with their tests and answers, drawn page by page on
// a printer (the preview's, a real one, or a PDF file): A4 portrait, 10 mm margins, a title,
// per bank its block of fields and its tests, page numbers in the footer.

#include "PrintoutChoices.h"

#include <QSqlDatabase>
#include <QString>

class QPrinter;

namespace TestBankReport {

// "Nothing to show!": the error of a choice that would print an empty report.
QString NothingToShowMessage();

// Reads what the choices print (banks by position, tests by position, answers by ID) and draws
// it on `printer`. False with a message in `error` when the database cannot be read or nothing
// would print; the printer has then drawn nothing.
bool Print(const QSqlDatabase &db, const PrintoutChoices &choices, QPrinter *printer, QString *error);

struct Summary {
    int banks = 0;
    int tests = 0;
    int pages = 0;
};
// The same, telling what was printed.
bool Print(const QSqlDatabase &db, const PrintoutChoices &choices, QPrinter *printer, Summary *summary,
           QString *error);

} // namespace TestBankReport
