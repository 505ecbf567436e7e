#pragma once
// The two server roles a site grants to its logins: the administrator program's (every table,
// no DDL) and the station's (reads the exam content, appends attempts and their answers, and
// finishes only the attempts it began itself). "Itself" is the session key every connection
// of the programs sets (quorinth.session_key): a private schema the station cannot read maps
// each attempt to the key it was inserted under, and row-level security compares them.
//
// Everything here is idempotent: applying it again to a database that has it changes nothing,
// and applying it with other role names moves the policies to those roles.

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace ServerRoles {

struct Names {
    QString admin;
    QString station;
};

// "<database>_admin" and "<database>_station".
Names DefaultNames(const QString &database);

// A role name the tool accepts: lower-case ASCII letters, digits and "_", starting with a
// letter or "_", at most 63 characters, not starting with "pg_" (the server's own). Such a
// name means the same quoted or not, so a site's psql statements find it as typed.
bool CheckName(const QString &name, QString *error);

// `name` as a quoted identifier.
QString QuoteIdentifier(const QString &name);

// The private schema that holds the attempts' session keys.
inline constexpr const char *PrivateSchema = "quorinth_private";

// Creates the roles that do not exist yet (without login), then grants, triggers and row
// policies, all in one transaction on `db`, a connection of the schema's owner or of a
// superuser to a database holding the current schema and the additions (SchemaAdditions).
// `created` receives the names made now.
// Refuses a station role that would bypass row security (a superuser or BYPASSRLS role).
bool Apply(const QSqlDatabase &db, const Names &names, QStringList *created, QString *error);

} // namespace ServerRoles
