#pragma once
// The test bank printout: the chosen banks with their tests and answers, drawn page by page on
// a paged device (the preview's printer, a real one, or a PDF writer): A4 portrait, 10 mm
// margins, a title, per bank its block of fields and its tests, page numbers in the footer.
// Qt Gui only: the windows hand in a QPrinter, quorinthctl a QPdfWriter, so the command-line
// tool links no widgets.

#include "PrintoutChoices.h"

#include <QSqlDatabase>
#include <QString>

class QPagedPaintDevice;

namespace TestBankReport {

// "Nothing to show!": the error of a choice that would print an empty report.
QString NothingToShowMessage();

// Reads what the choices print (banks by position, tests by position, answers by ID) and draws
// it on `device`. False with a message in `error` when the database cannot be read or nothing
// would print; the device has then drawn nothing.
bool Print(const QSqlDatabase &db, const PrintoutChoices &choices, QPagedPaintDevice *device, QString *error);

struct Summary {
    int banks = 0;
    int tests = 0;
    int pages = 0;
};
// The same, telling what was printed.
bool Print(const QSqlDatabase &db, const PrintoutChoices &choices, QPagedPaintDevice *device, Summary *summary,
           QString *error);

} // namespace TestBankReport
