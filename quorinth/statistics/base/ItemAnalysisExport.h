#pragma once
// The item statistics written to a spreadsheet file, CSV or XLSX, by the same rules as the
// results export (SpreadsheetFile): UTF-8 CSV with a byte order mark, texts from outside guarded
// against formulas, files written under a temporary name and renamed when complete.
//
// Three tables:
//   Test:    Figure | Value rows: the test group, the attempts, then the whole-test figures
//            (mean, median, SD, skewness, kurtosis, alpha, error ratio, standard error) or,
//            when the attempts drew different tests, that line alone.
//   Items:   Bank | Question | Type | Points | Attempts | Facility | SD | Discrimination |
//            Efficiency | Flags, one row per item in the analysis' order.
//   Answers: Bank | Question | Answer | Right | Chosen | Mean total of choosers, one row per
//            answer of the items whose answers were kept; written only when there are any.
//            "Right" is Yes/No for a choice item, the answer's right place for an ordered one.
// Undefined figures are empty cells; figures are numbers rounded to two decimals. The type is
// its name in the question types' registry; the flags are joined with ", ".
// XLSX: one workbook with the sheets Test, Items and Answers. CSV: OUT.csv holds the items,
// OUT-test.csv the whole test and OUT-answers.csv the answers; they are put in place together.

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
