#pragma once
// The programs' own Qt SQL driver for a PostgreSQL server, on libpq. Every statement goes as an
// unnamed statement of the extended protocol with its values sent apart from the text, and no
// state is left in the session beyond a transaction: a pooler that hands each transaction to
// another server connection (pgbouncer in transaction mode) sees nothing it could lose. The
// process's session key, which the row policies read, goes into each transaction as it begins
// (BEGIN and the key in one round trip); a read or write outside a transaction gets a
// transaction of its own carrying the key.
//
// Callers keep using QSqlDatabase and QSqlQuery: positional "?" values, forward-only or
// scrollable reads, the server's SQLSTATE as the error's native code, the PGconn* as handle().

#include <QByteArray>
#include <QSqlDriver>

using PGconn = struct pg_conn;

class ServerDriver final : public QSqlDriver
{
    Q_OBJECT
public:
    // The driver's name for QSqlDatabase::addDatabase (registered on first use, so that
    // QSqlDatabase::cloneDatabase makes a connection of the same kind).
    static QString Name();

    explicit ServerDriver(QObject *parent = nullptr);
    ~ServerDriver() override;

    bool hasFeature(DriverFeature feature) const override;
    bool open(const QString &db, const QString &user, const QString &password, const QString &host, int port,
              const QString &connOpts) override;
    void close() override;
    bool isOpen() const override;
    QSqlResult *createResult() const override;
    QVariant handle() const override;
    bool beginTransaction() override;
    bool commitTransaction() override;
    bool rollbackTransaction() override;
    QString escapeIdentifier(const QString &identifier, IdentifierType type) const override;

    // The value each transaction sets as quorinth.session_key (local to the transaction);
    // empty: none is set.
    void setSessionKey(const QByteArray &key) { m_sessionKey = key; }
    const QByteArray &sessionKey() const { return m_sessionKey; }

    PGconn *connection() const { return m_conn; }

private:
    bool runControl(const QString &sql, const QString &what);

    PGconn *m_conn = nullptr;
    QByteArray m_sessionKey;
};

namespace ServerSql {

// `sql` with each "?" outside quotes, identifiers, dollar-quoted text and comments replaced by
// $1, $2, ... in order; `count` receives how many there were.
QString NumberPlaceholders(const QString &sql, int *count = nullptr);

// What a statement does to the transaction around it, by its first word.
enum class Kind { Begin, Data, Other };
Kind KindOf(const QString &sql);

} // namespace ServerSql
