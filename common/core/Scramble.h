#pragma once
// Storage encoding of an account's role and permission flags, keyed with the login name.
// The constants live in Scramble.cpp only; every copy of the programs must use the same ones,
// or it cannot read the accounts another copy wrote.

#include <QString>

namespace Scramble {

// Upper-case hexadecimal text. Works on the UTF-8 bytes of text and key, so any text
// (also non-printable or non-ASCII) round-trips; an empty key leaves stage two out.
QString ScrambleText(const QString &text, const QString &key);

// Reverse of ScrambleText. Text that is not valid hexadecimal gives an empty text; a wrong
// key gives some other text. Never fails otherwise.
QString UnscrambleText(const QString &scrambled, const QString &key);

enum class Role { Administrator, User, Damaged };

extern const QString AdministratorMarker;
extern const QString UserMarker;

QString ScrambleRole(Role role, const QString &loginName); // Damaged is not writable: asserts
Role UnscrambleRole(const QString &adminTier1, const QString &loginName);

inline constexpr int PermissionCount = 29;
inline constexpr int LegacyPermissionCount = 28;

// Flags text of PermissionCount characters, each '0' or '1'.
bool IsValidPermissionText(const QString &flags);

// The permission upgrade as a pure step: when `scrambled` unscrambles (with `loginName`) to
// exactly 28 characters, returns the 29-flag text with '1' inserted as the 8th flag,
// scrambled again; otherwise returns an empty text (the row is left alone).
QString UpgradedPermissions(const QString &scrambled, const QString &loginName);

} // namespace Scramble
