#pragma once
// The tests of banks as questions for a format writer.

#include "InterchangeModel.h"

#include <QSqlDatabase>
#include <QStringList>

namespace Interchange {

// Every test of the named banks (names compared without regard to case; all banks when
// `bankNames` is empty), bank by bank in their order, each test in its position. A name no bank has is an error. A test the formats cannot
// carry (a type no one knows) is noted as skipped; an introduction, which no format has, is
// noted as left out.
bool ReadForExport(const QSqlDatabase &db, const QStringList &bankNames, QList<Question> *questions,
                   QList<Note> *notes, QString *error);

} // namespace Interchange
