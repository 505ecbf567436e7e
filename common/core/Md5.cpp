/*
 * Turns passwords into MD5 text; matching is case-sensitive, so a stored hash with capital letters
 * fails.
 */
#include "core/Md5.h"

#include <QCryptographicHash>

QString HashPassword(const QString &password)
{
    return QString::fromLatin1(QCryptographicHash::hash(password.toUtf8(), QCryptographicHash::Md5).toHex());
}

bool PasswordMatches(const QString &typed, const QString &storedHash)
{
    return HashPassword(typed) == storedHash;
}
