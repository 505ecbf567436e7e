#pragma once
// The user's locale formats the administration window gives its date and time columns
// (birth day, result date, start, finish and answer times): set once when the window is
// created, read by the pages' grids.

#include <QLocale>
#include <QString>

struct LocaleFormats {
    QChar dateSeparator;    // the first separator of the short date format ("/" for 12/31/26)
    QString shortDate;      // for the "Birth Day" and "Date" columns
    QString time;           // for the "Start Time", "Finish Time" and "Time" columns

    static LocaleFormats Of(const QLocale &locale);
    // The formats of the program, from the system locale when the window was created.
    static const LocaleFormats &Program();
};
