#pragma once
// The shape both "station-db" and "admin-db" share: "--show" prints a program's database
// folder and says whether it is usable (exit 1 when unset or unusable); FOLDER stores it,
// made absolute, only when the program can use it.

#include "core/DatabaseSetup.h"

#include <QString>
#include <QStringList>
#include <QTextStream>

#include <functional>

struct FolderSetting {
    const char *program; // "The station", "Quorinth": the subject of the messages
    std::function<QString()> read;
    std::function<bool(const QString &folder, QString *error)> usable;
    std::function<bool(const QString &folder, QString *error)> write;
};

int FolderSettingCommand(const FolderSetting &setting, const QStringList &args, QTextStream &out, QTextStream &err);

// The check both settings make of a folder (common/core/DatabaseSetup).
using DatabaseSetup::FolderHoldsCurrentSchema;
