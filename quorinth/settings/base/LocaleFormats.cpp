#include "LocaleFormats.h"

namespace {
// The long time format has the seconds the columns need, but Qt's also names the time zone:
// stored times are wall-clock times and durations, which have none.
QString withoutTimeZone(const QString &format)
{
    QString out;
    bool quoted = false;
    for (const QChar c : format) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        if (!quoted && c == QLatin1Char('t')) {
            if (!out.isEmpty() && out.back().isSpace())
                out.chop(1); // the blank before the zone; the locale's own blanks stay
            continue;
        }
        out += c;
    }
    return out.trimmed();
}
} // namespace

LocaleFormats LocaleFormats::Of(const QLocale &locale)
{
    LocaleFormats f;
    f.shortDate = locale.dateFormat(QLocale::ShortFormat);
    f.time = withoutTimeZone(locale.timeFormat(QLocale::LongFormat));
    // Quoted text is literal, not a separator.
    bool quoted = false;
    for (const QChar c : f.shortDate) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        else if (!quoted && !c.isLetterOrNumber() && !c.isSpace()) {
            f.dateSeparator = c;
            break;
        }
    }
    if (f.dateSeparator.isNull())
        f.dateSeparator = QLatin1Char('/');
    return f;
}

const LocaleFormats &LocaleFormats::Program()
{
    static const LocaleFormats formats = Of(QLocale::system());
    return formats;
}
