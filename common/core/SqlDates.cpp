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

// The forms this program stores (and the shorter ones older data has), read straight from
// their digits: a long list or an export reads millions of them, and Qt's format parser costs
// microseconds and a time-zone lookup each. -1 when `text` is not digits at those places.
int digits(QStringView text, qsizetype from, qsizetype count)
{
    int value = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

// "yyyy-MM-dd"; invalid for anything else.
QDate storedDate(QStringView text)
{
    if (text.size() != 10 || text.at(4) != u'-' || text.at(7) != u'-')
        return {};
    const int y = digits(text, 0, 4), m = digits(text, 5, 2), d = digits(text, 8, 2);
    return y < 0 || m < 0 || d < 0 ? QDate() : QDate(y, m, d);
}

// "HH:mm", "HH:mm:ss" or "HH:mm:ss.zzz"; invalid for anything else.
QTime storedTime(QStringView text)
{
    const qsizetype n = text.size();
    if ((n != 5 && n != 8 && n != 12) || text.at(2) != u':' || (n >= 8 && text.at(5) != u':') ||
        (n == 12 && text.at(8) != u'.'))
        return {};
    const int h = digits(text, 0, 2), m = digits(text, 3, 2);
    const int sec = n >= 8 ? digits(text, 6, 2) : 0, ms = n == 12 ? digits(text, 9, 3) : 0;
    return h < 0 || m < 0 || sec < 0 || ms < 0 ? QTime() : QTime(h, m, sec, ms);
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
        const QDate d = storedDate(QStringView(text).left(10));
        const QTime t = storedTime(QStringView(text).mid(11));
        if (d.isValid() && t.isValid())
            return {d, t};
        return {};
    }
    const QDate d = storedDate(text);
    if (d.isValid())
        return {d, QTime(0, 0)};
    const QTime t = storedTime(text);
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
