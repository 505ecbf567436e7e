#pragma once
// The item statistics written to a spreadsheet file, CSV or XLSX, by the same rules as the
// results export (ResultsExport): UTF-8 CSV with a byte order mark, texts from outside guarded
// against formulas, files written under a temporary name and renamed when complete.

#include "ItemStatistics.h"
#include "ResultsExport.h"

#include <QString>
#include <QStringList>

namespace ItemAnalysisExport {

// Writes `analysis` of the test group `testGroupName` to `path` in `format`. `files` receives
// the files written. False with a message naming the file; then no file was changed.
bool Write(const ItemStatistics::Analysis &analysis, const QString &testGroupName, const QString &path,
           ResultsExport::Format format, QStringList *files, QString *error);

} // namespace ItemAnalysisExport
