/*
 * Turns one reading of a common time source into a running clock. Sync reads the database server's
 * clock or, for a database file, the time stamped on a file written beside it, and starts a
 * monotonic timer. Now adds that timer's elapsed time to the reading.
 */
#include "SharedClock.h"

#include "core/SqlAccess.h"
#include "core/SqlDialect.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

namespace {
bool readFileClock(const QString &databasePath, qint64 *at, QString *error)
{
    QFile file(SharedClock::ClockFilePath(databasePath));
    // Writing makes the file system stamp the time: on a shared folder, the file server's.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write("t", 1) != 1) {
        if (error)
            *error = QStringLiteral("The clock file \"%1\" cannot be written: %2").arg(file.fileName(), file.errorString());
        return false;
    }
    // Closed before the time is read, so the buffered byte has reached the file system by then.
    file.close();
    const QDateTime stamped = QFileInfo(file.fileName()).lastModified();
    if (!stamped.isValid()) {
        if (error)
            *error = QStringLiteral("The clock file \"%1\" has no time.").arg(file.fileName());
        return false;
    }
    *at = stamped.toSecsSinceEpoch();
    return true;
}
} // namespace

QString SharedClock::ClockFilePath(const QString &databasePath)
{
    return databasePath + QStringLiteral(".clock");
}

bool SharedClock::Sync(const QSqlDatabase &db, QString *error)
{
    qint64 at = 0;
    if (SqlDialect::IsServer(db)) {
        QVariant v;
        if (!Sql::ReadValue(db, QStringLiteral("select cast(floor(extract(epoch from clock_timestamp())) as bigint)"), {},
                            &v, error))
            return false;
        at = v.toLongLong();
    } else if (!readFileClock(SqlDialect::FilePathOf(db), &at, error)) {
        return false;
    }
    // Reached only after a successful reading, so a failed Sync leaves the earlier pair running.
    m_at = at;
    m_since.start();
    return true;
}

qint64 SharedClock::Now() const
{
    if (!m_since.isValid())
        return QDateTime::currentSecsSinceEpoch(); // never read: the best there is
    // Whole seconds only: a reading of 1000 and 2900 ms elapsed give 1002.
    return m_at + m_since.elapsed() / 1000;
}
