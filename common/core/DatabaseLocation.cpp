#include "core/DatabaseLocation.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QUrl>

namespace {

QString text(const char *t)
{
    return QCoreApplication::translate("DatabaseLocation", t);
}

// Compares exactly, so the caller passes the scheme in lower case.
bool isServerScheme(const QString &scheme)
{
    return scheme == QLatin1String("postgresql") || scheme == QLatin1String("postgres");
}

} // namespace

// A folder is taken as it stands, without checking that it exists.
std::optional<DatabaseLocation> DatabaseLocation::Parse(const QString &given, QString *error)
{
    const QString trimmed = given.trimmed();
    // `error` may be null; the reason is then dropped and the result is still empty.
    auto refuse = [error](const QString &why) -> std::optional<DatabaseLocation> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    if (trimmed.isEmpty())
        return refuse(text("No database location is given."));

    // "scheme://..." is a URL; a Windows drive ("C:\...") or a plain path is a folder.
    static const QRegularExpression urlStart(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*)://"));
    const QRegularExpressionMatch start = urlStart.match(trimmed);
    if (!start.hasMatch()) {
        DatabaseLocation folder;
        // Keeps the text as given, not the trimmed copy, since blanks can belong to a path.
        folder.folder = given;
        return folder;
    }
    const QString scheme = start.captured(1).toLower();
    // Strict mode makes a malformed URL invalid instead of quietly repairing it.
    const QUrl url(trimmed, QUrl::StrictMode);
    // Messages repeat the location without what may be secret: a password, a query.
    const QString shown = url.isValid() ? url.toString(QUrl::RemovePassword | QUrl::RemoveQuery | QUrl::RemoveFragment)
                                        : scheme + QStringLiteral("://...");
    // Comes before the validity check, so a URL of another kind is named as such even when it is
    // also malformed.
    if (!isServerScheme(scheme))
        return refuse(text("\"%1\" is neither a folder nor a PostgreSQL URL (postgresql://user@host:port/dbname).")
                          .arg(shown));
    if (!url.isValid())
        return refuse(text("\"%1\" is not a valid URL.").arg(shown));
    // The password has its own place (~/.pgpass or PGPASSWORD); one in the URL would end up in
    // the settings and in every window that shows the location.
    if (!url.password().isEmpty())
        return refuse(text("A password does not belong in the database location; put it in ~/.pgpass or "
                           "PGPASSWORD."));
    if (url.hasQuery() || url.hasFragment())
        return refuse(text("\"%1\" has parts a database location does not take (after \"?\" or \"#\").").arg(shown));
    if (url.host().isEmpty())
        return refuse(text("\"%1\" names no server.").arg(shown));
    // Decoded, so "/school%20a" gives "school a". An encoded slash becomes a real one and is
    // refused below.
    QString database = url.path(QUrl::FullyDecoded);
    if (database.startsWith(QLatin1Char('/')))
        database.remove(0, 1);
    if (database.isEmpty() || database.contains(QLatin1Char('/')))
        return refuse(text("\"%1\" names no database (postgresql://user@host:port/dbname).").arg(shown));
    // A URL without a port gets the default one; an explicit 0 is refused.
    const int port = url.port(DefaultPort);
    if (port < 1 || port > 65535)
        return refuse(text("\"%1\" has no valid port.").arg(shown));

    DatabaseLocation server;
    server.kind = Kind::Server;
    server.user = url.userName(QUrl::FullyDecoded);
    server.host = url.host(QUrl::FullyDecoded);
    server.port = port;
    server.database = database;
    return server;
}

QString DatabaseLocation::ToString() const
{
    if (kind == Kind::Folder)
        return folder;
    QUrl url;
    // The scheme is written the same way whichever of the two spellings was parsed.
    url.setScheme(QStringLiteral("postgresql"));
    if (!user.isEmpty())
        url.setUserName(user);
    url.setHost(host);
    // Leaving the default port out gives the same text whether or not the URL spelled it out.
    if (port != DefaultPort)
        url.setPort(port);
    url.setPath(QLatin1Char('/') + database);
    // Encoding turns "school a" back into "school%20a", so the result is again a valid URL.
    return url.toString(QUrl::FullyEncoded);
}
