#pragma once
// Exam-day time every station agrees on, for the times one station writes and another reads
// (an attempt's heartbeat, the time lost to a failure). A station's own wall clock may be
// minutes off, so it is never compared with another's: on a server the server's clock is
// read; on a file, the file system's clock of the database's folder (the time it stamps on a
// small file written beside the database). Between readings the time runs on the station's
// monotonic clock, which no skew affects.

#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QString>

class SharedClock
{
public:
    // Reads the shared clock. False when it cannot be read (`error`); Now() then goes on
    // from the last reading.
    bool Sync(const QSqlDatabase &db, QString *error);
    bool synced() const { return m_since.isValid(); }
    // Seconds since the epoch (UTC): the last reading plus the time elapsed since.
    qint64 Now() const;

    // The file written beside a database file for its clock.
    static QString ClockFilePath(const QString &databasePath);

private:
    qint64 m_at = 0;
    QElapsedTimer m_since;
};
