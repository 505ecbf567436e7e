#pragma once
// quorinthctl item-analysis: the item statistics of one test group's finished attempts, as
// JSON or written to CSV or XLSX by the same code as the statistics window's "Export...".

#include "ItemStatistics.h"

#include <QJsonObject>
#include <QStringList>
#include <QTextStream>

// LOCATION --test-group NAME [--from DATE] [--to DATE] [--group NAME] [--json | OUT.csv | OUT.xlsx]
int ItemAnalysisCommand(const QStringList &args, QTextStream &out, QTextStream &err);

// The analysis as the --json output: figures as numbers (percentages 0..100), null where
// undefined.
QJsonObject ItemAnalysisJson(const ItemStatistics::Analysis &analysis);
