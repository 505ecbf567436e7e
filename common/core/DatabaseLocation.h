#pragma once
// Where the shared database is: a folder holding the SQLite file (as a classroom uses it), or a
// PostgreSQL server given as a connection URL, postgresql://user@host:port/dbname. The URL never
// carries a password: the server's password comes from the user's ~/.pgpass or PGPASSWORD, so
// nothing secret is kept in the programs' settings.

#include <QString>

#include <optional>

struct DatabaseLocation {
    enum class Kind { Folder, Server };
    Kind kind = Kind::Folder;

    QString folder; // Kind::Folder: as given

    // Kind::Server
    QString user;     // empty: the server's default (the login name)
    QString host;
    int port = 5432;
    QString database;

    static constexpr int DefaultPort = 5432;

    // A text starting with "postgresql://" or "postgres://" is a server URL; any other
    // "scheme://" text is refused; everything else is a folder. A URL needs a host and a
    // database name, may give a user and a port (1..65535), and must not hold a password, a
    // query or a fragment. None, with the reason in `error`, for a text that is neither.
    static std::optional<DatabaseLocation> Parse(const QString &text, QString *error);

    // The text Parse reads back to the same location: the folder as given, or the URL in its
    // plain form (port written only when not the default).
    QString ToString() const;

    bool isServer() const { return kind == Kind::Server; }
};
