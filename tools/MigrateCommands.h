#pragma once
// quorinthctl migrate: moving the shared database between a folder (the SQLite file) and a
// PostgreSQL server, then proving the copy equal to its source table by table.

#include <QStringList>
#include <QTextStream>

// SOURCE TARGET: one a folder, the other a server URL (postgresql://user@host:port/dbname).
// Folder to server: the server database must exist and hold no tables; the schema is
// created there and every row copied, all in one unit. Server to folder: a new Quorinth.mdb
// (an existing one is refused), written under a temporary name until complete. The source
// must be of version 2.5. Prints each table's rows, checksum and ID sequence on both sides
// with "ok" or "MISMATCH"; exit 0 only when every table agrees, 1 when refused, failed or
// different, 2 for a wrong command line.
int MigrateCommand(const QStringList &args, QTextStream &out, QTextStream &err);
