#pragma once
// quorinthctl's rich-text commands: rtf-text and rtf-roundtrip.

#include <QStringList>
#include <QTextStream>

int RtfTextCommand(const QStringList &args, QTextStream &out, QTextStream &err);
int RtfRoundtripCommand(const QStringList &args, QTextStream &out, QTextStream &err);
