/*
 * Reads and writes the station's settings through a table that gives each key its stored name and
 * default. Each read or write opens the settings afresh, so no value is cached here between calls.
 * The writers set their values and then flush, which is where a failure to store them shows.
 */
#include "StationSettings.h"

#include "core/Md5.h"
#include "core/ProgramNames.h"
#include "core/SettingsFile.h"

#include <QCoreApplication>
#include <QSettings>
#include <QVariant>

namespace StationSettings {

namespace {

struct KeyInfo {
    Key key;
    const char *name;
    QVariant fallback;
};

// Searches a table built on the first call. A new Key needs a row here: running past the loop is
// undefined behaviour.
const KeyInfo &info(Key key)
{
    static const KeyInfo table[] = {
        {Key::DB, "DB", QString()},
        {Key::Data, "Data", QString()},
        {Key::DefaultTestGroup, "DefaultTestGroup", 0},
        {Key::TestGroup, "TestGroup", QString()},
        {Key::DefaultPassword, "DefaultPassword", QStringLiteral("907")},
        {Key::ExamMode, "ExamMode", false},
    };
    for (const KeyInfo &i : table)
        if (i.key == key)
            return i;
    Q_UNREACHABLE();
}

QSettings open()
{
    return SettingsFile::Open(ProgramNames::StationApplication);
}

// The fallback applies only when the key is absent; a value stored as empty comes back empty.
QVariant value(const QSettings &s, Key key)
{
    const KeyInfo &i = info(key);
    return s.value(QString::fromLatin1(i.name), i.fallback);
}

bool flush(QSettings &s, QString *error)
{
    return SettingsFile::Flush(s, error);
}

} // namespace

QString KeyName(Key key)
{
    return QString::fromLatin1(info(key).name);
}

Values Read()
{
    const QSettings s = open();
    Values v;
    v.db = value(s, Key::DB).toString();
    // Stored as 0 or 1, but another nonzero number also counts as set. Text that is not a number
    // reads as 0.
    v.defaultTestGroup = value(s, Key::DefaultTestGroup).toInt() != 0;
    v.testGroup = value(s, Key::TestGroup).toString();
    v.examMode = value(s, Key::ExamMode).toBool();
    return v;
}

// Tells a stored value from a default: a key that has only its fallback in the table gives false.
bool Has(Key key)
{
    return open().contains(KeyName(key));
}

bool WriteDatabaseFolder(const QString &folder, QString *error)
{
    QSettings s = open();
    s.setValue(KeyName(Key::DB), folder);
    return flush(s, error);
}

namespace {
void setStationValues(QSettings &s, const QString &folder, bool defaultTestGroup, const QString &testGroup)
{
    s.setValue(KeyName(Key::DB), folder);
    s.setValue(KeyName(Key::DefaultTestGroup), defaultTestGroup ? 1 : 0);
    // With the default off, the earlier name stays stored and Read still returns it, so check
    // defaultTestGroup before using testGroup.
    if (defaultTestGroup)
        s.setValue(KeyName(Key::TestGroup), testGroup);
}
} // namespace

bool WriteStationSettings(const QString &folder, bool defaultTestGroup, const QString &testGroup, QString *error)
{
    QSettings s = open();
    setStationValues(s, folder, defaultTestGroup, testGroup);
    return flush(s, error);
}

bool WriteStationSettings(const Values &values, QString *error)
{
    QSettings s = open();
    setStationValues(s, values.db, values.defaultTestGroup, values.testGroup);
    s.setValue(KeyName(Key::ExamMode), values.examMode);
    return flush(s, error);
}

bool WritePasswordHash(const QString &hash, QString *error)
{
    QSettings s = open();
    s.setValue(KeyName(Key::Data), hash);
    return flush(s, error);
}

QString DefaultPassword()
{
    return value(open(), Key::DefaultPassword).toString();
}

QString AdminPasswordHash()
{
    QSettings s = open();
    if (s.contains(KeyName(Key::Data)))
        return value(s, Key::Data).toString();
    // Reached only while Data is missing. Once the hash is stored, a later change of
    // DefaultPassword no longer affects the result.
    const QString hash = HashPassword(DefaultPassword());
    s.setValue(KeyName(Key::Data), hash);
    s.sync();
    return hash;
}

QString Location()
{
    return open().fileName();
}

} // namespace StationSettings
