#pragma once
// quorinthctl print-bank: the test bank printout written to a PDF file.

#include <QStringList>
#include <QTextStream>

// FOLDER OUT.pdf [--bank NAME]... [--title TEXT]
int PrintBankCommand(const QStringList &args, QTextStream &out, QTextStream &err);
