/*
 * Keeps one on/off option per test group in a table that a database may not have yet. Each
 * function therefore asks SchemaAdditions before its own statement names that table: the reader
 * compares the version number, while the writer and the remover ask within the caller's write
 * unit.
 */
#include "core/TestGroupOptions.h"

#include "core/SchemaAdditions.h"
#include "core/SqlAccess.h"

namespace TestGroupOptions {

bool ReadGiveBackLostTime(const QSqlDatabase &db, int testGroupId, bool *on, QString *error)
{
    *on = false;
    int version = 0;
    if (!SchemaAdditions::ReadVersion(db, &version, error))
        return false;
    if (version < SchemaAdditions::LatestVersion) {
        // Its result is dropped, since the answer is off either way.
        SchemaAdditions::AvailableOrSayWhy(db);
        return true;
    }
    // An unset or NULL value converts to 0 below, which reads as off.
    QVariant value;
    if (!Sql::ReadValue(db,
                        QStringLiteral("SELECT option_give_back_lost_time FROM test_group_options "
                                       "WHERE option_test_group_id = ?"),
                        {testGroupId}, &value, error))
        return false;
    *on = value.toInt() != 0;
    return true;
}

bool WriteGiveBackLostTime(Sql::WriteUnit &unit, int testGroupId, bool on)
{
    bool available = false;
    if (!SchemaAdditions::Available(unit, &available))
        return false;
    // Success without a write, so the caller's unit can go on.
    if (!available)
        return true;
    // One statement for a new row and a stored one, on both engines.
    return unit.exec(QStringLiteral("INSERT INTO test_group_options (option_test_group_id, option_give_back_lost_time) "
                                    "VALUES (?, ?) ON CONFLICT (option_test_group_id) "
                                    "DO UPDATE SET option_give_back_lost_time = excluded.option_give_back_lost_time"),
                     {testGroupId, on ? 1 : 0});
}

bool DeleteOptions(Sql::WriteUnit &unit, int testGroupId)
{
    bool available = false;
    if (!SchemaAdditions::Available(unit, &available))
        return false;
    // The short circuit keeps the DELETE from naming a table that does not exist.
    return !available ||
           unit.exec(QStringLiteral("DELETE FROM test_group_options WHERE option_test_group_id = ?"), {testGroupId});
}

} // namespace TestGroupOptions
