#pragma once
// The shape both "station-db" and "admin-db" share: "--show" prints a program's database
// folder and says whether it is usable (exit 1 when unset or unusable); FOLDER stores it,
// made absolute, only when the program can use it.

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

// True when the database at `folder` opens and holds the current schema; otherwise `error`
// says why ("the database is of version Unknown, not 2.5."). Both programs refuse any other
// version, so neither setting takes such a folder.
bool FolderHoldsCurrentSchema(const QString &folder, QString *error);
