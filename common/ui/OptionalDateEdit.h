#pragma once
// A date field that may hold no date: empty text means none. A QDateEdit always holds some date
// (at best a stand-in minimum shown blank, which the keyboard cannot reach and whose calendar
// opens in that year), so this is a line edit that reads and writes the text in a date format,
// with a calendar that drops down from its arrow, Alt+Down or F4.

#include <QDate>
#include <QLineEdit>

class QCalendarWidget;

class OptionalDateEdit : public QLineEdit
{
    Q_OBJECT
public:
    // The format defaults to the locale's short date format; a two-digit year in it is shown
    // with four digits so that the text names one date only.
    explicit OptionalDateEdit(QWidget *parent = nullptr);

    void setDisplayFormat(const QString &format);
    QString displayFormat() const { return m_format; }

    // The date the field holds; invalid when it is empty. While the text being typed is not a
    // date, the field keeps the date it held before, and shows that again when editing ends.
    QDate date() const { return m_date; }
    // An invalid date empties the field.
    void setDate(const QDate &date);
    void clear();

    // The date a text stands for in `format`: one- or two-digit days and months, and a year of
    // two digits taken in this century. Invalid for an empty text or one that is not a date.
    static QDate DateOfText(const QString &text, const QString &format);

    // The drop-down calendar, created on first use (tests drive it).
    QCalendarWidget *calendar();
    void showCalendar();

Q_SIGNALS:
    // The date changed, by typing, clearing, the calendar or setDate.
    void changed();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QString textOf(const QDate &date) const;
    void takeDate(const QDate &date);
    void readText(const QString &text);
    void editingEnded();
    void calendarPicked(const QDate &date);

    QString m_format;
    QDate m_date;
    QWidget *m_popup = nullptr;
    QCalendarWidget *m_calendar = nullptr;
};
