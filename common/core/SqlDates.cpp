#include "core/SqlDates.h"

namespace SqlDates {

namespace {
const QString DateFormat = QStringLiteral("yyyy-MM-dd");
const QString TimeFormat = QStringLiteral("HH:mm:ss.zzz");
const QString DateTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz");

struct Parsed {
    QDate date;
    QTime time;
};

QTime parseTime(const QString &text)
{
    for (const QString &f : {TimeFormat, QStringLiteral("HH:mm:ss"), QStringLiteral("HH:mm")}) {
        const QTime t = QTime::fromString(text, f);
        if (t.isValid())
            return t;
    }
    return {};
}

Parsed parse(const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return {};
    if (value.typeId() == QMetaType::QDateTime)
        return {value.toDateTime().date(), value.toDateTime().time()};
    if (value.typeId() == QMetaType::QDate)
        return {value.toDate(), QTime(0, 0)};
    if (value.typeId() == QMetaType::QTime)
        return {QDate(), value.toTime()};
    const QString text = value.toString().trimmed();
    // Date and time are read apart, never as a local QDateTime: that would consult the time
    // zone for every value (slow over a long list) and refuse a time in a daylight-saving gap.
    if (text.size() > 10 && (text.at(10) == QLatin1Char(' ') || text.at(10) == QLatin1Char('T'))) {
        const QDate d = QDate::fromString(text.left(10), DateFormat);
        const QTime t = parseTime(text.mid(11));
        if (d.isValid() && t.isValid())
            return {d, t};
        return {};
    }
    const QDate d = QDate::fromString(text, DateFormat);
    if (d.isValid())
        return {d, QTime(0, 0)};
    const QTime t = parseTime(text);
    if (t.isValid())
        return {QDate(), t}; // time only: no date part
    return {};
}
} // namespace

QVariant DateValue(const QDate &date)
{
    return date.isValid() ? QVariant(date.toString(DateFormat)) : QVariant(QMetaType(QMetaType::QString));
}

QVariant TimeValue(const QTime &time)
{
    return time.isValid() ? QVariant(time.toString(TimeFormat)) : QVariant(QMetaType(QMetaType::QString));
}

QVariant DateTimeValue(const QDateTime &dateTime)
{
    return dateTime.isValid() ? QVariant(dateTime.toString(DateTimeFormat)) : QVariant(QMetaType(QMetaType::QString));
}

QDate ReadDate(const QVariant &value)
{
    return parse(value).date;
}

QTime ReadTime(const QVariant &value)
{
    return parse(value).time;
}

QDateTime ReadDateTime(const QVariant &value)
{
    const Parsed p = parse(value);
    return p.date.isValid() ? QDateTime(p.date, p.time.isValid() ? p.time : QTime(0, 0)) : QDateTime();
}

QVariant SecondsAsTimeValue(int seconds)
{
    const int s = qBound(0, seconds, 24 * 3600 - 1);
    return TimeValue(QTime(0, 0).addSecs(s));
}

int ReadSecondsOfDay(const QVariant &value)
{
    const QTime t = ReadTime(value);
    return t.isValid() ? QTime(0, 0).secsTo(t) : 0;
}

} // namespace SqlDates
