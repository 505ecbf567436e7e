#pragma once
// quorinthctl send-journal: the answers a station kept in its journal, sent to the database
// from a copy of the file (a station that died, or cannot reach the database itself).

#include <QStringList>
#include <QTextStream>

// FILE LOCATION: exit 0 when every entry is now in the database (sent now or before), 1 when
// some were refused or could not be sent, 2 for a file that is not a journal.
int SendJournalCommand(const QStringList &args, QTextStream &out, QTextStream &err);
