#pragma once
// The station's own settings (organisation "Corvane", application "Tester": on Windows the
// registry key \Software\Corvane\Tester of the current user). All keys and their defaults
// live in one table in the source; windows read and write through these functions only.

#include <QString>

namespace StationSettings {

enum class Key {
    DB,               // folder of the database file, as typed
    Data,             // HashPassword of the administrator password
    DefaultTestGroup, // a default test group is set (stored as 0 or 1)
    TestGroup,        // name of the default test group
    DefaultPassword,  // password whose hash Data starts with; an installer may set it machine-wide
    ExamMode,         // attempts run full screen, on top, and cannot be closed but by Stop (bool)
};

QString KeyName(Key key);

struct Values {
    QString db;
    bool defaultTestGroup = false;
    QString testGroup;
    bool examMode = false;
};

// Missing DB and TestGroup read as empty, DefaultTestGroup and ExamMode as false.
Values Read();
bool Has(Key key);

// Each writer flushes at once and returns false when the settings could not be stored
// (for example an unwritable settings file); `error` then says where.
bool WriteDatabaseFolder(const QString &folder, QString *error = nullptr);
// Writes DB and DefaultTestGroup, and TestGroup only while the default is being set.
bool WriteStationSettings(const QString &folder, bool defaultTestGroup, const QString &testGroup,
                          QString *error = nullptr);
// The same with ExamMode, as the settings window stores them at once.
bool WriteStationSettings(const Values &values, QString *error = nullptr);
bool WritePasswordHash(const QString &hash, QString *error = nullptr);

// The administrator password's hash. When Data is missing it is first written with the
// hash of the default password; if that write fails the default's hash is still returned,
// so the administrator can log in and see the settings error elsewhere.
QString AdminPasswordHash();

// The default password: user value, else machine-wide value, else the shipped "907".
QString DefaultPassword();

// Where the settings are kept (shown in error messages).
QString Location();

} // namespace StationSettings
