#pragma once
// How DATETIME columns are stored. One convention for both programs and every tool:
//
//   date only       "yyyy-MM-dd"               e.g. "2026-12-13"
//   time only       "HH:mm:ss.zzz"             e.g. "09:05:30.250"
//   date and time   "yyyy-MM-dd HH:mm:ss.zzz"  e.g. "2026-12-13 09:05:30.250"
//
// Local time, no time zone. These are SQLite's own date and time text forms, so the
// sqlite3 tool's date()/time() functions read them too. Always bind the values made here;
// never put a date into statement text.

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QVariant>

namespace SqlDates {

QVariant DateValue(const QDate &date);
QVariant TimeValue(const QTime &time);
QVariant DateTimeValue(const QDateTime &dateTime);

// Readers accept any of the three forms (and Qt's "T" separator); NULL or garbage gives
// an invalid value. A date-only value read as date and time is midnight of that day.
QDate ReadDate(const QVariant &value);
QTime ReadTime(const QVariant &value);
QDateTime ReadDateTime(const QVariant &value);

// Whole seconds held as a time of day counted from midnight (spent time on one test).
QVariant SecondsAsTimeValue(int seconds);
int ReadSecondsOfDay(const QVariant &value);

} // namespace SqlDates
