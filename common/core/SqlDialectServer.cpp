#include "core/SqlDialectServer.h"

#include "core/DatabaseLocation.h"
#include "core/ServerDriver.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlQuery>

#include <libpq-fe.h>

namespace SqlDialect::Server {

namespace {
PGconn *rawHandle(const QSqlDatabase &db)
{
    if (!db.driver())
        return nullptr;
    const QVariant handle = db.driver()->handle();
    return handle.isValid() ? *static_cast<PGconn *const *>(handle.data()) : nullptr;
}
} // namespace

QString SessionKey()
{
    // 128 random bits, made once per process: a reconnected session keeps its attempts.
    static const QString key = [] {
        QString k;
        for (int i = 0; i < 4; ++i)
            k += QString::number(QRandomGenerator::system()->generate(), 16).rightJustified(8, QLatin1Char('0'));
        return k;
    }();
    return key;
}

QString DriverName()
{
    return ServerDriver::Name();
}

QSqlDatabase AddConnection(const QString &connectionName, const DatabaseLocation &location)
{
    // Our own driver on libpq: unnamed statements and no session state, so the connection also
    // works through a transaction pooler.
    QSqlDatabase db = QSqlDatabase::addDatabase(DriverName(), connectionName);
    db.setHostName(location.host);
    db.setPort(location.port);
    db.setDatabaseName(location.database);
    if (!location.user.isEmpty())
        db.setUserName(location.user);
    // A server that does not answer is reported within seconds, not after the system's
    // TCP timeout.
    db.setConnectOptions(QStringLiteral("connect_timeout=10;application_name=quorinth"));
    return db;
}

bool PrepareConnection(QSqlDatabase &db, QString *error)
{
    // Nothing is set on the session (a pooler would hand it to others): each transaction
    // carries the process's key itself, which marks the attempts this program writes as its own.
    auto *driver = qobject_cast<ServerDriver *>(db.driver());
    if (!driver || !db.isOpen()) {
        if (error) *error = QStringLiteral("No server connection.");
        return false;
    }
    driver->setSessionKey(SessionKey().toLatin1());
    return true;
}

void UseSessionKey(const QSqlDatabase &db, const QString &key)
{
    if (auto *driver = qobject_cast<ServerDriver *>(db.driver()))
        driver->setSessionKey(key.toLatin1());
}

bool IsBusy(const QSqlError &error)
{
    // serialization_failure, deadlock_detected, lock_not_available
    const QString state = error.nativeErrorCode();
    return state == QLatin1String("40001") || state == QLatin1String("40P01") || state == QLatin1String("55P03");
}

bool IsOutage(const QSqlError &error)
{
    // Classes 08 (connection), 53 (insufficient resources: disk full, out of memory, too many
    // connections), 57P0x (shutting down, cannot connect now), 58 (system error: I/O).
    const QString state = error.nativeErrorCode();
    return state.startsWith(QLatin1String("08")) || state.startsWith(QLatin1String("53")) ||
           state.startsWith(QLatin1String("57P0")) || state.startsWith(QLatin1String("58"));
}

bool IsConnectionLost(const QSqlDatabase &db)
{
    PGconn *conn = rawHandle(db);
    return !conn || PQstatus(conn) != CONNECTION_OK;
}

QVariant LastInsertId(const QSqlDatabase &db, const QSqlQuery &query)
{
    // The session's last identity value: what the insert just before gave. Asked after any
    // other statement it would fail, and a failure inside a unit would spoil the unit.
    if (!query.lastQuery().trimmed().startsWith(QLatin1String("insert"), Qt::CaseInsensitive))
        return {};
    QSqlQuery q(db);
    if (q.exec(QStringLiteral("SELECT lastval()")) && q.next())
        return q.value(0);
    return {};
}

bool ReadIdSequence(const QSqlDatabase &db, const QString &table, std::optional<qint64> *last, QString *error)
{
    QSqlQuery name(db);
    name.prepare(QStringLiteral("SELECT pg_get_serial_sequence(?, 'id')"));
    name.addBindValue(table.toLower());
    if (!name.exec() || !name.next()) {
        if (error) *error = name.lastError().text();
        return false;
    }
    // The name as the server gives it: checked before it goes into statement text.
    const QString sequence = name.value(0).toString();
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_.\"]+$"));
    if (sequence.isEmpty() || !plain.match(sequence).hasMatch()) {
        if (error) *error = QStringLiteral("The table %1 has no ID sequence.").arg(table);
        return false;
    }
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT last_value, is_called FROM %1").arg(sequence))) {
        if (error) *error = q.lastError().text();
        return false;
    }
    *last = std::nullopt;
    if (q.next() && q.value(1).toBool())
        *last = q.value(0).toLongLong();
    return true;
}

bool ReadCatalogue(const QSqlDatabase &db, QList<CatalogueTable> *tables, QString *error)
{
    tables->clear();
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // The tables of the database's own schema; the private schema of the row policies is not
    // part of it.
    if (!q.exec(QStringLiteral(
            "SELECT c.table_name, c.column_name, c.data_type, c.character_maximum_length, c.domain_name, c.is_identity "
            "FROM information_schema.columns c JOIN information_schema.tables t "
            "ON t.table_schema = c.table_schema AND t.table_name = c.table_name "
            "WHERE c.table_schema = current_schema() AND t.table_type = 'BASE TABLE' "
            "ORDER BY c.table_name, c.ordinal_position"))) {
        if (error) *error = q.lastError().text();
        return false;
    }
    while (q.next()) {
        const QString table = q.value(0).toString();
        if (tables->isEmpty() || tables->last().name != table)
            tables->append({table, {}});
        const QString type = q.value(2).toString();
        const QString domain = q.value(4).toString();
        QString listed = QStringLiteral("undefined");
        if (q.value(5).toString() == QLatin1String("YES"))
            listed = QStringLiteral("AUTOINC");
        else if (domain == QLatin1String("word"))
            listed = QStringLiteral("WORD");
        else if (domain == QLatin1String("datetime"))
            listed = QStringLiteral("DATETIME");
        else if (type == QLatin1String("integer"))
            listed = QStringLiteral("INTEGER");
        else if (type == QLatin1String("bigint"))
            listed = QStringLiteral("BIGINT");
        else if (type == QLatin1String("character varying") && !q.value(3).isNull())
            listed = QStringLiteral("WIDESTRING(%1)").arg(q.value(3).toInt());
        tables->last().columns.append({q.value(1).toString(), listed});
    }
    return true;
}

} // namespace SqlDialect::Server
