#pragma once
// quorinthctl simulate: many stations taking attempts at once against one database, with the
// database compared afterwards with what the stations believe they wrote (StationSimulator).

#include <QStringList>
#include <QTextStream>

// LOCATION --stations N [--minutes M] [--answer-every S] [--journal FILE]
// LOCATION --check-journal FILE
int SimulateCommand(const QStringList &args, QTextStream &out, QTextStream &err);
