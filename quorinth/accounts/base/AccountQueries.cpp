/*
 * Reads and writes account rows for the login, the permission checks and the user dialog. Lookups
 * of a single account all end in readOne, which keeps a failed query (false) apart from no match
 * (true with an empty optional). Functions on a QSqlDatabase report through an error string, while
 * those on a WriteUnit run inside the caller's unit; where both forms exist they share the SQL
 * text and the row conversion. Insert and update take their columns and values from two helpers
 * whose order must agree. Flags and role pass through still scrambled.
 */
#include "AccountQueries.h"

#include "core/SqlDialect.h"

#include <QSqlRecord>

namespace AccountQueries {

namespace {
// readOne fetches these columns by name, so their order is free, but one dropped here would read
// as empty or zero instead of failing.
const QString SelectAccount = QStringLiteral(
    "select ID, user_active, user_login_name, user_first_page, user_password, user_first_name, user_last_name,"
    " user_permissions, admin_tier1, user_use_password, user_home_address, user_phone, user_email, user_notes"
    " from users_admin");

// `where` is pasted into the SQL, so it must be fixed text with ? markers; user input belongs in
// `values`, in marker order.
bool readOne(const QSqlDatabase &db, const QString &where, const QVariantList &values, std::optional<Account> *account,
             QString *error)
{
    // Cleared before the query, so a failed read cannot leave an earlier account in the caller's
    // variable.
    account->reset();
    // Names are matched without case, so several rows can fit; ordering by ID makes the choice the
    // same each time.
    const QString sql = SelectAccount + QStringLiteral(" where ") + where + QStringLiteral(" order by ID limit 1");
    QList<QSqlRecord> rows;
    if (!Sql::ReadRows(db, sql, values, &rows, error))
        return false;
    if (rows.isEmpty())
        return true;
    const QSqlRecord &r = rows.first();
    Account a;
    a.id = r.value(QStringLiteral("ID")).toInt();
    // Only a stored 1 counts as active; NULL or another number reads as inactive.
    a.active = r.value(QStringLiteral("user_active")).toInt() == 1;
    a.loginName = r.value(QStringLiteral("user_login_name")).toString();
    a.firstPage = r.value(QStringLiteral("user_first_page")).toInt();
    a.passwordHash = r.value(QStringLiteral("user_password")).toString();
    a.firstName = r.value(QStringLiteral("user_first_name")).toString();
    a.lastName = r.value(QStringLiteral("user_last_name")).toString();
    a.scrambledFlags = r.value(QStringLiteral("user_permissions")).toString();
    a.scrambledRole = r.value(QStringLiteral("admin_tier1")).toString();
    a.usePassword = r.value(QStringLiteral("user_use_password")).toInt() == 1;
    a.homeAddress = r.value(QStringLiteral("user_home_address")).toString();
    a.phone = r.value(QStringLiteral("user_phone")).toString();
    a.email = r.value(QStringLiteral("user_email")).toString();
    a.notes = r.value(QStringLiteral("user_notes")).toString();
    *account = a;
    return true;
}

// The active test is part of the SQL, not applied to the result: with a disabled "anna" as ID 3
// and an active "Anna" as ID 8, activeOnly finds 8 instead of stopping at 3. Both the column and
// the bound name are folded by the same function, so they compare alike.
bool find(const QSqlDatabase &db, const QString &name, bool activeOnly, std::optional<Account> *account, QString *error)
{
    const QString where = (activeOnly ? QStringLiteral("user_active=1 and ") : QString()) +
                          SqlDialect::FoldCase(QStringLiteral("user_login_name")) + QStringLiteral("=") +
                          SqlDialect::FoldCase(QStringLiteral("?"));
    return readOne(db, where, {name}, account, error);
}
} // namespace

bool FindById(const QSqlDatabase &db, int id, std::optional<Account> *account, QString *error)
{
    return readOne(db, QStringLiteral("ID=?"), {id}, account, error);
}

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
    // Read by position, so the select above must keep the order ID, login name, flags.
    for (const QSqlRecord &r : records)
        rows->append({r.value(0).toInt(), r.value(1).toString(), r.value(2).toString()});
    return true;
}

// The text must already be scrambled with this account's stored login name, as it is written
// unchanged.
bool WriteFlags(Sql::WriteUnit &unit, int id, const QString &scrambledFlags)
{
    return unit.exec(QStringLiteral("update users_admin set user_permissions=? where ID=?"), {scrambledFlags, id},
                     Sql::Rows::One);
}

namespace {
const QString SelectList = QStringLiteral(
    "select ID, user_active, user_login_name, user_first_name, user_last_name, admin_tier1 from users_admin order by ID");

// Reads by position: index 1 is the active flag and 5 the scrambled role, so SelectList and this
// function must change together.
QList<ListedAccount> toList(const QList<QSqlRecord> &records)
{
    QList<ListedAccount> rows;
    for (const QSqlRecord &r : records)
        rows.append({r.value(0).toInt(), r.value(1).toInt() == 1, r.value(2).toString(), r.value(3).toString(),
                     r.value(4).toString(), r.value(5).toString()});
    return rows;
}

// Binds the name first and the excluded ID second. Changing account 7 from "anna" to "Anna" with 7
// excluded counts 0 rows, so an account does not collide with itself.
QString nameTakenSql()
{
    return QStringLiteral("select count(*) from users_admin where ") +
           SqlDialect::FoldCase(QStringLiteral("user_login_name")) + QStringLiteral("=") +
           SqlDialect::FoldCase(QStringLiteral("?")) + QStringLiteral(" and ID<>?");
}

// The values are bound by position, so they must follow the order of rowColumns exactly; a swap
// would store, say, the phone number as the address. With the password there are 13 values, the
// hash being the fifth; without it 12.
QVariantList rowValues(const AccountRow &row, bool withPassword)
{
    QVariantList v{row.active ? 1 : 0, row.loginName, row.firstPage, row.usePassword ? 1 : 0};
    if (withPassword)
        v << row.passwordHash;
    v << row.firstName << row.lastName << row.homeAddress << row.phone << row.email << row.notes
      << row.scrambledFlags << row.scrambledRole;
    return v;
}

// Call it with the same `withPassword` as rowValues, or every column after the fourth would be
// paired with the wrong value.
QStringList rowColumns(bool withPassword)
{
    QStringList c{QStringLiteral("user_active"), QStringLiteral("user_login_name"), QStringLiteral("user_first_page"),
                  QStringLiteral("user_use_password")};
    if (withPassword)
        c << QStringLiteral("user_password");
    c << QStringLiteral("user_first_name") << QStringLiteral("user_last_name") << QStringLiteral("user_home_address")
      << QStringLiteral("user_phone") << QStringLiteral("user_email") << QStringLiteral("user_notes")
      << QStringLiteral("user_permissions") << QStringLiteral("admin_tier1");
    return c;
}
} // namespace

// On failure the list is left empty, not with its former rows.
bool ReadList(const QSqlDatabase &db, QList<ListedAccount> *rows, QString *error)
{
    rows->clear();
    QList<QSqlRecord> records;
    if (!Sql::ReadRows(db, SelectList, {}, &records, error))
        return false;
    *rows = toList(records);
    return true;
}

bool ReadList(Sql::WriteUnit &unit, QList<ListedAccount> *rows)
{
    rows->clear();
    QList<QSqlRecord> records;
    if (!unit.read(SelectList, {}, &records))
        return false;
    *rows = toList(records);
    return true;
}

// `taken` is set only on success, so look at the return value before using it.
bool NameTaken(const QSqlDatabase &db, const QString &name, int exceptId, bool *taken, QString *error)
{
    QVariant count;
    if (!Sql::ReadValue(db, nameTakenSql(), {name, exceptId}, &count, error))
        return false;
    *taken = count.toInt() > 0;
    return true;
}

bool NameTaken(Sql::WriteUnit &unit, const QString &name, int exceptId, bool *taken)
{
    QVariant count;
    if (!unit.readValue(nameTakenSql(), {name, exceptId}, &count))
        return false;
    *taken = count.toInt() > 0;
    return true;
}

// The placeholders are counted from the column list, so a new column needs adding only in
// rowColumns and rowValues. `id` receives the new row's ID and stays untouched on failure.
bool InsertAccount(Sql::WriteUnit &unit, const AccountRow &row, int *id)
{
    const QStringList columns = rowColumns(true);
    QVariant newId;
    if (!unit.exec(QStringLiteral("insert into users_admin (") + columns.join(QLatin1Char(',')) +
                       QStringLiteral(") values (") + Sql::Placeholders(columns.size()) + QLatin1Char(')'),
                   rowValues(row, true), Sql::Rows::One, &newId))
        return false;
    *id = newId.toInt();
    return true;
}

bool UpdateAccount(Sql::WriteUnit &unit, int id, const AccountRow &row, bool keepPassword)
{
    // Leaving the column out altogether is what keeps the stored hash; a null value would
    // overwrite it.
    const QStringList columns = rowColumns(!keepPassword);
    QVariantList values = rowValues(row, !keepPassword);
    // The ID goes last because its marker stands after all the column markers.
    values << id;
    // The separator carries the markers: columns a and b join to "a=?,b", and the tail completes
    // it to "a=?,b=? where ID=?".
    return unit.exec(QStringLiteral("update users_admin set ") + columns.join(QStringLiteral("=?,")) +
                         QStringLiteral("=? where ID=?"),
                     values, Sql::Rows::One);
}

bool DeleteAccount(Sql::WriteUnit &unit, int id)
{
    return unit.exec(QStringLiteral("delete from users_admin where ID=?"), {id}, Sql::Rows::One);
}

} // namespace AccountQueries
