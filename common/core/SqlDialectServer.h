#pragma once
// The PostgreSQL side of SqlDialect (see there); only SqlDialect.cpp calls these.

#include "core/SqlDialect.h"

namespace SqlDialect::Server {

// The name the connections' driver (ServerDriver) is registered under.
QString DriverName();

QSqlDatabase AddConnection(const QString &connectionName, const DatabaseLocation &location);
bool PrepareConnection(QSqlDatabase &db, QString *error);
void UseSessionKey(const QSqlDatabase &db, const QString &key);
bool IsBusy(const QSqlError &error);
bool IsConnectionLost(const QSqlDatabase &db);
bool IsOutage(const QSqlError &error);
QVariant LastInsertId(const QSqlDatabase &db, const QSqlQuery &query);
bool ReadIdSequence(const QSqlDatabase &db, const QString &table, std::optional<qint64> *last, QString *error);
bool ReadCatalogue(const QSqlDatabase &db, QList<CatalogueTable> *tables, QString *error);

// The per-process key a station sets on each of its sessions; the attempts written under it
// are the ones it may change (see the station role's row policies).
QString SessionKey();

} // namespace SqlDialect::Server
