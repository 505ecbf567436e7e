#pragma once
// The station's one database connection, shared by its data module and its windows.

#include <QSqlDatabase>

namespace Station {
inline constexpr const char *ConnectionName = "station";
inline QSqlDatabase Connection() { return QSqlDatabase::database(QString::fromLatin1(ConnectionName), false); }
} // namespace Station
