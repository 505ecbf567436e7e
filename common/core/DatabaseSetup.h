#pragma once
// Setting up a database and pointing a program at it: what `quorinthctl init`, `admin-db` and
// `station-db` do, and what the programs' first-run windows do through the same functions.

#include <QString>

#include <functional>

namespace DatabaseSetup {

// `folder`/Quorinth.mdb made as `quorinthctl init FOLDER` makes it: the schema, its first rows
// and the additions. Refuses an existing file. A new file is all or nothing: when the additions
// fail it is removed again. `additionsBefore`/`After` say what the additions were (0 before).
bool CreateFolderDatabase(const QString &folder, int *additionsBefore, int *additionsAfter, QString *error);

// Adds the additions the database at `location` lacks, as its owner. On failure `error` says
// "The additions could not be added: ...".
bool AddAdditions(const QString &location, int *before, int *after, QString *error);

// True when the database at `folder` (or a server URL) opens and holds the current schema;
// otherwise `error` says why ("the database is of version Unknown, not 2.5."). Both programs
// refuse any other version, so neither setting takes such a folder.
bool FolderHoldsCurrentSchema(const QString &folder, QString *error);

// A program's database setting: read it, test a folder, store one.
struct FolderStore {
    std::function<bool(const QString &folder, QString *error)> usable;
    std::function<bool(const QString &folder, QString *error)> write;
};

enum class StoreResult { Stored, Unusable, NotWritten };

// What the program stores for `given`: a server URL in its plain form, a folder made absolute.
QString StoredForm(const QString &given);
// Stores StoredForm(given) in `store` when it is usable; `stored` receives it either way.
StoreResult StoreFolder(const FolderStore &store, const QString &given, QString *stored, QString *error);

} // namespace DatabaseSetup
