#pragma once
// The test groups' options kept beside the 2.5 tables (test_group_options, an addition): a
// test group without a row, and any test group of a database without the additions, has
// every option off.

#include <QSqlDatabase>
#include <QString>

namespace Sql {
class WriteUnit;
}

namespace TestGroupOptions {

// Whether time an attempt lost to a station failure is given back when it is resumed.
// False only when the engine fails (`error` says why); a missing row or missing additions
// read as off.
bool ReadGiveBackLostTime(const QSqlDatabase &db, int testGroupId, bool *on, QString *error);

// Stores the option in the unit that saves the test group. Without the additions there is
// nowhere to keep it: nothing is written (the editor offers the option only with them).
bool WriteGiveBackLostTime(Sql::WriteUnit &unit, int testGroupId, bool on);

// Removes the test group's options in the unit that deletes the test group (nothing to do
// without the additions).
bool DeleteOptions(Sql::WriteUnit &unit, int testGroupId);

} // namespace TestGroupOptions
