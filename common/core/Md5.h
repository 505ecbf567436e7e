#pragma once
#include <QString>

// MD5 of a password as 32 lower-case hexadecimal digits. The password's bytes are its UTF-8
// encoding on every platform, so copies on Windows and Linux sharing a database agree
// (ASCII passwords hash as they would in any 8-bit code page). No salt, as stored hashes expect.
QString HashPassword(const QString &password);

// A typed password matches when its hash equals the stored text exactly.
bool PasswordMatches(const QString &typed, const QString &storedHash);
