/*
 * Collects a locale's short date and long time patterns and picks the date separator out of the
 * date pattern.
 */
#include "LocaleFormats.h"

LocaleFormats LocaleFormats::Of(const QLocale &locale)
{
    LocaleFormats f;
    f.shortDate = locale.dateFormat(QLocale::ShortFormat);
    f.time = locale.timeFormat(QLocale::LongFormat);
    // Quoted text is literal, not a separator.
    bool quoted = false;
    for (const QChar c : f.shortDate) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        else if (!quoted && !c.isLetterOrNumber() && !c.isSpace()) {
            // The first match wins: "dd.MM.yyyy" gives a dot.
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
    // Read once, at the first call.
    static const LocaleFormats formats = Of(QLocale::system());
    return formats;
}
