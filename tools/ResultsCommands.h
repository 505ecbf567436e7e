#pragma once
// quorinthctl export-results: the results page's export for scripts.

#include <QStringList>
#include <QTextStream>

// FOLDER OUT.csv|OUT.xlsx [--from DATE] [--to DATE] [--group NAME]
int ExportResultsCommand(const QStringList &args, QTextStream &out, QTextStream &err);
