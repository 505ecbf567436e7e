#pragma once
// Every statement on the accounts table (users_admin), with its column names. Names are
// compared without regard to case, also for non-ASCII letters, and always bound.

#include "core/SqlAccess.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <optional>

namespace AccountQueries {

struct Account {
    int id = 0;
    bool active = false;
    QString loginName; // exactly as stored: the scrambling key
    int firstPage = 0; // user_first_page as stored
    QString passwordHash;
    QString firstName, lastName;
    QString scrambledFlags; // user_permissions
    QString scrambledRole;  // admin_tier1
    bool usePassword = false;
    QString homeAddress, phone, email, notes;
};

// The first (lowest ID) active account whose login name equals `name` ignoring case.
bool FindActive(const QSqlDatabase &db, const QString &name, std::optional<Account> *account, QString *error);
// The same, active or not.
bool Find(const QSqlDatabase &db, const QString &name, std::optional<Account> *account, QString *error);
// The account with that ID (none when another copy removed it).
bool FindById(const QSqlDatabase &db, int id, std::optional<Account> *account, QString *error);

struct StoredFlags {
    int id = 0;
    QString loginName;
    QString scrambledFlags;
};
// Inside a write unit: every account's stored flags, and one account's flags replaced.
bool ReadAllFlags(Sql::WriteUnit &unit, QList<StoredFlags> *rows);
bool WriteFlags(Sql::WriteUnit &unit, int id, const QString &scrambledFlags);

// One row of the users page, also what the administrator rule counts from (roles are
// scrambled, so they are decided in C++, not in SQL).
struct ListedAccount {
    int id = 0;
    bool active = false;
    QString loginName; // as stored: the scrambling key
    QString firstName, lastName;
    QString scrambledRole;
};
bool ReadList(const QSqlDatabase &db, QList<ListedAccount> *rows, QString *error);
bool ReadList(Sql::WriteUnit &unit, QList<ListedAccount> *rows);

// Whether another account than `exceptId` (0: none) has `name`, ignoring case.
bool NameTaken(const QSqlDatabase &db, const QString &name, int exceptId, bool *taken, QString *error);
bool NameTaken(Sql::WriteUnit &unit, const QString &name, int exceptId, bool *taken);

// Every column the user dialog writes. `passwordHash` null writes NULL.
struct AccountRow {
    bool active = true;
    QString loginName;
    int firstPage = 1;
    bool usePassword = false;
    QVariant passwordHash;
    QString firstName, lastName, homeAddress, phone, email, notes;
    QString scrambledFlags, scrambledRole;
};
bool InsertAccount(Sql::WriteUnit &unit, const AccountRow &row, int *id);
// `keepPassword`: user_password is left as stored. A row another copy deleted fails the unit.
bool UpdateAccount(Sql::WriteUnit &unit, int id, const AccountRow &row, bool keepPassword);
bool DeleteAccount(Sql::WriteUnit &unit, int id);

} // namespace AccountQueries
