#pragma once
// Every statement on the accounts table (users_admin), with its column names. Names are
// compared without regard to case, also for non-ASCII letters, and always bound.

#include "core/SqlAccess.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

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
};

// The first (lowest ID) active account whose login name equals `name` ignoring case.
bool FindActive(const QSqlDatabase &db, const QString &name, std::optional<Account> *account, QString *error);
// The same, active or not.
bool Find(const QSqlDatabase &db, const QString &name, std::optional<Account> *account, QString *error);

struct StoredFlags {
    int id = 0;
    QString loginName;
    QString scrambledFlags;
};
// Inside a write unit: every account's stored flags, and one account's flags replaced.
bool ReadAllFlags(Sql::WriteUnit &unit, QList<StoredFlags> *rows);
bool WriteFlags(Sql::WriteUnit &unit, int id, const QString &scrambledFlags);

} // namespace AccountQueries
