/*
 * Looks up accounts and reads or replaces their stored permission flags. Find and FindActive share
 * one private lookup that differs by a single condition. ReadAllFlags and WriteFlags work on the
 * caller's write unit, so reading the flags and replacing them one by one can happen within the
 * same unit.
 */
#include "AccountQueries.h"

#include "core/SqlDialect.h"

#include <QSqlRecord>

namespace AccountQueries {

namespace {
// The lookup below reads these columns by name, so a field added there needs its column here.
const QString SelectAccount = QStringLiteral(
    "select ID, user_active, user_login_name, user_first_page, user_password, user_first_name, user_last_name,"
    " user_permissions, admin_tier1 from users_admin");

// False means that the read failed. A name without a match returns true with the account left
// empty, so callers must look at both.
bool find(const QSqlDatabase &db, const QString &name, bool activeOnly, std::optional<Account> *account, QString *error)
{
    account->reset();
    const QString sql = SelectAccount + QStringLiteral(" where ") +
                        (activeOnly ? QStringLiteral("user_active=1 and ") : QString()) +
                        SqlDialect::FoldCase(QStringLiteral("user_login_name")) + QStringLiteral("=") +
                        SqlDialect::FoldCase(QStringLiteral("?")) + QStringLiteral(" order by ID limit 1");
    QList<QSqlRecord> rows;
    if (!Sql::ReadRows(db, sql, {name}, &rows, error))
        return false;
    if (rows.isEmpty())
        return true;
    const QSqlRecord &r = rows.first();
    Account a;
    a.id = r.value(QStringLiteral("ID")).toInt();
    // Any value but 1 counts as inactive, null included, which agrees with the user_active=1
    // condition above.
    a.active = r.value(QStringLiteral("user_active")).toInt() == 1;
    a.loginName = r.value(QStringLiteral("user_login_name")).toString();
    a.firstPage = r.value(QStringLiteral("user_first_page")).toInt();
    a.passwordHash = r.value(QStringLiteral("user_password")).toString();
    a.firstName = r.value(QStringLiteral("user_first_name")).toString();
    a.lastName = r.value(QStringLiteral("user_last_name")).toString();
    a.scrambledFlags = r.value(QStringLiteral("user_permissions")).toString();
    a.scrambledRole = r.value(QStringLiteral("admin_tier1")).toString();
    *account = a;
    return true;
}
} // namespace

bool FindActive(const QSqlDatabase &db, const QString &name, std::optional<Account> *account, QString *error)
{
    return find(db, name, true, account, error);
}

bool Find(const QSqlDatabase &db, const QString &name, std::optional<Account> *account, QString *error)
{
    return find(db, name, false, account, error);
}

bool ReadAllFlags(Sql::WriteUnit &unit, QList<StoredFlags> *rows)
{
    rows->clear();
    QList<QSqlRecord> records;
    if (!unit.read(QStringLiteral("select ID, user_login_name, user_permissions from users_admin order by ID"), {},
                   &records))
        return false;
    // Values are taken by position, so these indexes must follow the column order of the select.
    for (const QSqlRecord &r : records)
        rows->append({r.value(0).toInt(), r.value(1).toString(), r.value(2).toString()});
    return true;
}

bool WriteFlags(Sql::WriteUnit &unit, int id, const QString &scrambledFlags)
{
    return unit.exec(QStringLiteral("update users_admin set user_permissions=? where ID=?"), {scrambledFlags, id},
                     Sql::Rows::One);
}

} // namespace AccountQueries
