#pragma once
// Test accounts' permission flags: the 29-character text with exactly the given permissions.

#include "Permissions.h"

#include <QString>

#include <initializer_list>

inline QString flagsWith(std::initializer_list<Permissions::Permission> granted)
{
    QString flags(Permissions::Count, QLatin1Char('0'));
    for (Permissions::Permission p : granted)
        flags[Permissions::Position(p)] = QLatin1Char('1');
    return flags;
}
