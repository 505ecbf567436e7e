/*
 * Turns a test group's text options into limits in seconds, extends them by what one attempt is
 * allowed on top, and writes clock values and limits as text. The plain limit functions read an
 * option or fall back to a default; the overloads with an allowance start from those results, so
 * both agree on mode and base value. No state is kept between calls: the caller holds the
 * remaining seconds and passes them in.
 */
#include "AttemptTiming.h"

#include "StationTypes.h"
#include "core/TestGroupDefaults.h"

#include <QCoreApplication>
#include <QLocale>
#include <QStringList>

#include <limits>

namespace {
// Pads but never cuts: 5 gives "05" and 123 stays "123", so long hour counts stay whole.
QString twoDigits(qint64 n)
{
    return QString::number(n).rightJustified(2, QLatin1Char('0'));
}

// A positive whole number from a text option, or `fallback`; capped so that converting it
// to seconds cannot overflow.
int positiveNumber(const QString &text, int fallback, int cap)
{
    bool ok = false;
    // Parsed in 64 bits so that a number beyond the int range is still read and then capped; one
    // too big even for that fails to parse and gives the fallback.
    const qint64 n = text.trimmed().toLongLong(&ok);
    if (!ok || n <= 0)
        return fallback;
    return int(qMin<qint64>(n, cap));
}
} // namespace

// Collects the literal text between the two fields, then picks the first run in it that has no
// letter or mark. "HH.mm" gives ".".
QString TimeSeparatorOfFormat(const QString &format)
{
    // The literal text between the hour field and the minute field, quotes removed.
    QString between;
    bool afterHour = false;
    bool minuteFound = false;
    bool quoted = false;
    for (qsizetype i = 0; i < format.size() && !minuteFound; ++i) {
        const QChar c = format[i];
        if (c == QLatin1Char('\'')) {
            // A doubled quote is tested before the toggle, inside and outside quoted text, so it
            // never opens or closes a quoted part.
            if (i + 1 < format.size() && format[i + 1] == QLatin1Char('\'')) {
                ++i; // '' is a quote written as text
                if (afterHour)
                    between += c;
            } else {
                quoted = !quoted;
            }
        } else if (quoted) {
            if (afterHour)
                between += c;
        } else if (!afterHour) {
            if (c == QLatin1Char('h') || c == QLatin1Char('H')) {
                // Takes "HH" as one field; otherwise the second letter would land in the collected
                // text as part of a word.
                while (i + 1 < format.size() && (format[i + 1] == QLatin1Char('h') || format[i + 1] == QLatin1Char('H')))
                    ++i;
                afterHour = true;
            }
        } else if (c == QLatin1Char('m')) {
            minuteFound = true;
        } else {
            between += c;
        }
    }
    // Also reached when the format has no hour field, because the minute letter is looked for only
    // after the hour.
    if (!minuteFound)
        return QStringLiteral(":");
    // Punctuation glued to letters is part of a word (the Tibetan word for minutes ends in a
    // syllable mark), so only a run that stands alone between spaces or fields counts.
    QString run;
    bool word = false;
    // Runs one step past the end so that a run reaching the end of the text is judged too; the
    // size test comes first and keeps that step from reading a character.
    for (qsizetype i = 0; i <= between.size(); ++i) {
        if (i == between.size() || between[i].isSpace()) {
            if (!run.isEmpty() && !word)
                return run;
            run.clear();
            word = false;
        } else {
            run += between[i];
            word = word || between[i].isLetter() || between[i].isMark();
        }
    }
    return QStringLiteral(":");
}

QString TimeSeparator(const QLocale &locale)
{
    return TimeSeparatorOfFormat(locale.timeFormat(QLocale::ShortFormat));
}

// 3725 seconds give 1 hour, 62 - 60 = 2 minutes and 5 seconds.
QString FormatSeconds(int seconds, const QLocale &locale)
{
    const qint64 s = qMax(0, seconds);
    const qint64 hours = s / 3600;
    const qint64 minutes = s / 60 - hours * 60;
    const QString separator = TimeSeparator(locale);
    return twoDigits(hours) + separator + twoDigits(minutes) + separator + twoDigits(s % 60);
}

QString FormatSeconds(int seconds)
{
    return FormatSeconds(seconds, QLocale());
}

int WholeAttemptLimitSeconds(const TestGroupRow &group)
{
    // The cap of 35791394 minutes makes at most 2147483640 seconds, which still fits an int.
    return positiveNumber(group.groupTimeLimitValue, TestGroupDefaults::WholeAttemptMinutes, std::numeric_limits<int>::max() / 60) * 60;
}

int PerTestLimitSeconds(const TestGroupRow &group)
{
    return positiveNumber(group.testTimeLimitValue, TestGroupDefaults::PerTestSeconds, std::numeric_limits<int>::max());
}

TimeLimit SetupTimeLimit(const TestGroupRow &group)
{
    // The kind flags count only together with timeLimit; without it the result is no limit and 0
    // seconds.
    if (group.timeLimit && group.groupTimeLimit)
        return {TimeMode::WholeAttempt, WholeAttemptLimitSeconds(group)};
    if (group.timeLimit && group.testTimeLimit)
        return {TimeMode::PerTest, PerTestLimitSeconds(group)};
    return {};
}

int WholeAttemptLimitSeconds(const TestGroupRow &group, const AttemptAllowance &allowance)
{
    // Summed in 64 bits, and negative added minutes count as 0. An extended limit of 5400 with 10
    // added minutes gives 6000.
    const qint64 seconds = qint64(ExtraTime::Extend(WholeAttemptLimitSeconds(group), allowance.extra)) +
                           qint64(qMax(0, allowance.addedMinutes)) * 60;
    // Half the int range, so adding as much again to the result still does not overflow.
    return int(qMin<qint64>(seconds, std::numeric_limits<int>::max() / 2));
}

int PerTestLimitSeconds(const TestGroupRow &group, const AttemptAllowance &allowance)
{
    return ExtraTime::Extend(PerTestLimitSeconds(group), allowance.extra, allowance.testsDrawn);
}

TimeLimit SetupTimeLimit(const TestGroupRow &group, const AttemptAllowance &allowance)
{
    // Only the seconds are replaced, never the mode: an allowance cannot create a limit where the
    // group sets none.
    TimeLimit limit = SetupTimeLimit(group);
    if (limit.mode == TimeMode::WholeAttempt)
        limit.seconds = WholeAttemptLimitSeconds(group, allowance);
    else if (limit.mode == TimeMode::PerTest)
        limit.seconds = PerTestLimitSeconds(group, allowance);
    return limit;
}

QString FormatLimit(int seconds)
{
    const int s = qMax(0, seconds);
    QStringList parts;
    if (s / 3600)
        parts << QStringLiteral("%1 h").arg(s / 3600);
    if (s % 3600 / 60)
        parts << QStringLiteral("%1 min").arg(s % 3600 / 60);
    // The second condition lets 0 read "0 s" instead of an empty text.
    if (s % 60 || parts.isEmpty())
        parts << QStringLiteral("%1 s").arg(s % 60);
    return parts.join(QLatin1Char(' '));
}

QString TimeLimitText(TimeMode mode, int seconds, bool withExtraTime)
{
    QString text;
    if (mode == TimeMode::WholeAttempt)
        text = QCoreApplication::translate("TfrmTester", "Time limit: %1").arg(FormatLimit(seconds));
    else if (mode == TimeMode::PerTest)
        text = QCoreApplication::translate("TfrmTester", "Time limit: %1 per test").arg(FormatLimit(seconds));
    else
        return text;
    if (withExtraTime)
        text += QCoreApplication::translate("TfrmTester", " (with extra time)");
    return text;
}

bool CountdownTick(int &secondsLeft)
{
    // Tested before counting down, so the tick from 1 to 0 still returns true and the next one
    // reports the end.
    if (secondsLeft <= 0)
        return false;
    --secondsLeft;
    return true;
}

int ShownSpentSeconds(int attemptSeconds, TimeMode mode, int wholeAttemptLimitSeconds)
{
    const int spent = qMax(0, attemptSeconds);
    // With per-test limits, or none, the limit passed in is ignored and the full time is shown.
    if (mode == TimeMode::WholeAttempt && spent > wholeAttemptLimitSeconds)
        return wholeAttemptLimitSeconds;
    return spent;
}
