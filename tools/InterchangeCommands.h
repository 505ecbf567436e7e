#pragma once
// quorinthctl import and export-bank: questions from and to GIFT, Moodle XML and QTI files.

#include <QStringList>
#include <QTextStream>

// LOCATION FILE... [--bank NAME] [--dry-run]: exit 0 when something was imported (or would be),
// 1 when nothing could be, 2 for bad arguments.
int ImportCommand(const QStringList &args, QTextStream &out, QTextStream &err);
// LOCATION OUT [--bank NAME]... --format gift|moodle|qti21|qti30
int ExportBankCommand(const QStringList &args, QTextStream &out, QTextStream &err);
