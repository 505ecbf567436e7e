#pragma once
// Where the programs find the files they ship with (the initial database in "Data", the HTML
// manual in "help"): beside the program in the build tree or a copied station, or where an
// installation puts them, PREFIX/share/quorinth beside PREFIX/bin or the system's data folders
// (/usr/share/quorinth).

#include <QString>

namespace ProgramData {

// The folder `name` of the program's data; the first of: `programFolder`/NAME,
// `programFolder`/../share/quorinth/NAME, quorinth/NAME in the data folders of
// QStandardPaths::GenericDataLocation. Empty when none exists.
QString Folder(const QString &programFolder, const QString &name);

} // namespace ProgramData
