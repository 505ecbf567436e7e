#include "OptionalDateEdit.h"

#include <QAction>
#include <QCalendarWidget>
#include <QKeyEvent>
#include <QLocale>
#include <QRegularExpression>
#include <QStyle>
#include <QVBoxLayout>

#include <optional>
#include <utility>

namespace {
// Rewrites each run of one format letter outside quotes; `rewrite` gets the letter and the run's
// length and returns the replacement.
template <typename Rewrite> QString rewriteRuns(const QString &format, Rewrite rewrite)
{
    QString out;
    bool quoted = false;
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format.at(i);
        if (c == QLatin1Char('\'')) {
            quoted = !quoted;
            out += c;
            ++i;
            continue;
        }
        qsizetype end = i + 1;
        if (!quoted && c.isLetter())
            while (end < format.size() && format.at(end) == c)
                ++end;
        out += quoted || !c.isLetter() ? QString(c) : rewrite(c, end - i);
        i = end;
    }
    return out;
}

QString fourDigitYears(const QString &format)
{
    return rewriteRuns(format, [](QChar c, qsizetype n) {
        return c == QLatin1Char('y') && n == 2 ? QStringLiteral("yyyy") : QString(n, c);
    });
}

// Numeric days and months of one or two digits, years of two or four.
QString lenientFormat(const QString &format)
{
    return rewriteRuns(fourDigitYears(format), [](QChar c, qsizetype n) {
        if ((c == QLatin1Char('d') || c == QLatin1Char('M')) && n == 2)
            return QString(c);
        return QString(n, c);
    });
}
// The digits of the text that give the year, as (start, length); none for a format without a
// year or a text with too few numbers. The digit groups of the text stand in the order of the
// format's numeric sections (days and months of one or two letters, years).
std::optional<std::pair<qsizetype, qsizetype>> yearDigits(const QString &text, const QString &format)
{
    int yearIndex = -1;
    int numericSections = 0;
    rewriteRuns(format, [&](QChar c, qsizetype n) {
        if (c == QLatin1Char('y'))
            yearIndex = numericSections++;
        else if ((c == QLatin1Char('d') || c == QLatin1Char('M')) && n <= 2)
            ++numericSections;
        return QString();
    });
    static const QRegularExpression digits(QStringLiteral("\\d+"));
    int index = 0;
    for (const QRegularExpressionMatch &m : digits.globalMatch(text)) {
        if (index++ == yearIndex)
            return std::make_pair(m.capturedStart(), m.capturedLength());
    }
    return std::nullopt;
}
} // namespace

OptionalDateEdit::OptionalDateEdit(QWidget *parent) : QLineEdit(parent)
{
    setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat));
    setClearButtonEnabled(true);
    QAction *drop = addAction(style()->standardIcon(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
    drop->setObjectName(QStringLiteral("actCalendar"));
    drop->setToolTip(tr("Calendar"));
    connect(drop, &QAction::triggered, this, &OptionalDateEdit::showCalendar);
    // Every change of the text, typed, cleared with the clear button or set by a program.
    connect(this, &QLineEdit::textChanged, this, &OptionalDateEdit::readText);
    connect(this, &QLineEdit::editingFinished, this, &OptionalDateEdit::editingEnded);
}

void OptionalDateEdit::setDisplayFormat(const QString &format)
{
    m_format = fourDigitYears(format);
    setPlaceholderText(m_format);
    setText(textOf(m_date));
}

QDate OptionalDateEdit::DateOfText(const QString &text, const QString &format)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {};
    // A year of two digits is in this century; one of one or three digits is a year still
    // being typed, not year 2 or 202.
    QString full = trimmed;
    if (const auto year = yearDigits(trimmed, format)) {
        if (year->second == 2)
            full.insert(year->first, QStringLiteral("20"));
        else if (year->second != 4)
            return {};
    }
    const QString lenient = lenientFormat(format);
    const QDate date = QLocale().toDate(full, lenient);
    return date.isValid() ? date : QDate::fromString(full, lenient);
}

void OptionalDateEdit::setDate(const QDate &date)
{
    setText(textOf(date));
    // Also when the format does not read back what it writes.
    takeDate(date.isValid() ? date : QDate());
}

void OptionalDateEdit::clear()
{
    setDate({});
}

QString OptionalDateEdit::textOf(const QDate &date) const
{
    return date.isValid() ? QLocale().toString(date, m_format) : QString();
}

void OptionalDateEdit::takeDate(const QDate &date)
{
    if (date == m_date)
        return;
    m_date = date;
    Q_EMIT changed();
}

void OptionalDateEdit::readText(const QString &text)
{
    if (text.trimmed().isEmpty()) {
        takeDate({});
        return;
    }
    const QDate typed = DateOfText(text, m_format);
    if (typed.isValid())
        takeDate(typed);
}

void OptionalDateEdit::editingEnded()
{
    // What was typed is shown the way it is read: "3/7/26" as the whole date, a text that is no
    // date as the date the field kept.
    const QString shown = textOf(m_date);
    if (text() != shown)
        setText(shown);
}

void OptionalDateEdit::keyPressEvent(QKeyEvent *event)
{
    const bool altDown = event->key() == Qt::Key_Down && (event->modifiers() & Qt::AltModifier);
    if (altDown || (event->key() == Qt::Key_F4 && event->modifiers() == Qt::NoModifier)) {
        showCalendar();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

QCalendarWidget *OptionalDateEdit::calendar()
{
    if (!m_calendar) {
        m_popup = new QWidget(this, Qt::Popup);
        m_popup->setObjectName(QStringLiteral("calendarPopup"));
        m_calendar = new QCalendarWidget;
        m_calendar->setObjectName(QStringLiteral("calendar"));
        auto *layout = new QVBoxLayout(m_popup);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_calendar);
        connect(m_calendar, &QCalendarWidget::clicked, this, &OptionalDateEdit::calendarPicked);
        connect(m_calendar, &QCalendarWidget::activated, this, &OptionalDateEdit::calendarPicked);
    }
    return m_calendar;
}

void OptionalDateEdit::showCalendar()
{
    QCalendarWidget *c = calendar();
    // An empty field opens on today, not on some stand-in year.
    const QDate current = m_date.isValid() ? m_date : QDate::currentDate();
    c->setSelectedDate(current);
    c->setCurrentPage(current.year(), current.month());
    m_popup->adjustSize();
    m_popup->move(mapToGlobal(QPoint(0, height())));
    m_popup->show();
    c->setFocus();
}

void OptionalDateEdit::calendarPicked(const QDate &date)
{
    m_popup->hide();
    setDate(date);
    setFocus();
}
