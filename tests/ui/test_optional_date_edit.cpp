// The date field that may be empty: reading typed texts, emptying it from the keyboard, keeping
// its date through a text that is no date, and the drop-down calendar.
#include "fixtures/TestEnvironment.h"
#include "ui/OptionalDateEdit.h"

#include <QCalendarWidget>
#include <QSignalSpy>

namespace {
// A shown, focused field in the given format, as a user meets it in a window.
struct ShownField {
    QWidget window;
    // The window is the field's QObject parent and deletes it, so there is no delete here and the
    // pointer is good only while this struct lives.
    OptionalDateEdit *edit;

    explicit ShownField(const QString &format)
    {
        // The field must exist before the window is shown: show() brings up the children present
        // at that moment, while one added later would need a show() of its own.
        edit = new OptionalDateEdit(&window);
        edit->setDisplayFormat(format);
        window.show();
        window.activateWindow();
        // Focus comes last because a widget receives keyboard focus only in an active window.
        edit->setFocus();
    }
};
} // namespace

class OptionalDateEditTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls readsTexts() once per row added here. The names and types given to addColumn
    // must match the QFETCH lines there, or the fetch fails.
    void readsTexts_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("date");
        const QString us = QStringLiteral("M/d/yy");
        const QString de = QStringLiteral("dd.MM.yyyy");
        const QString iso = QStringLiteral("yyyy-MM-dd");
        QTest::newRow("as shown") << us << "3/7/2026" << QDate(2026, 3, 7);
        QTest::newRow("leading zeros") << us << "03/07/2026" << QDate(2026, 3, 7);
        // QDate's own parsing puts a two-digit year in the 1900s by default, giving 1926 here;
        // DateOfText must yield 2026.
        QTest::newRow("two-digit year is this century") << us << "3/7/26" << QDate(2026, 3, 7);
        QTest::newRow("two-digit leap day") << us << "2/29/24" << QDate(2024, 2, 29);
        QTest::newRow("year 2000") << us << "1/1/00" << QDate(2000, 1, 1);
        QTest::newRow("blanks around") << us << "  3/7/2026 " << QDate(2026, 3, 7);
        // The digit count of the format is not binding: "dd" also takes "7" and "MM" takes "3".
        QTest::newRow("one-digit day in a two-digit format") << de << "7.3.2026" << QDate(2026, 3, 7);
        QTest::newRow("day first") << de << "07.03.26" << QDate(2026, 3, 7);
        QTest::newRow("year first") << iso << "2026-03-07" << QDate(2026, 3, 7);
        QTest::newRow("year first, short") << iso << "26-3-7" << QDate(2026, 3, 7);
        // From here on the expected result is an invalid QDate. Empty and unreadable texts give
        // the same result, so the field itself has to tell them apart: an empty text clears its
        // date, an unreadable one leaves it.
        QTest::newRow("empty") << us << "" << QDate();
        QTest::newRow("blank") << us << "   " << QDate();
        QTest::newRow("not a date") << us << "abc" << QDate();
        QTest::newRow("month 13") << us << "13/1/2026" << QDate();
        QTest::newRow("no such day") << us << "2/30/2026" << QDate();
        // Years of one or three digits are refused, so a half-typed year does not become year 2 or
        // year 202. Two digits are a full year, so "3/7/2026" reads as 2020 for a moment at
        // "3/7/20".
        QTest::newRow("year still being typed: 1 digit") << us << "3/7/2" << QDate();
        QTest::newRow("year still being typed: 3 digits") << us << "3/7/202" << QDate();
        QTest::newRow("year missing") << us << "3/7/" << QDate();
        // The separator has to be the one in the format, even when the order of the numbers would
        // fit.
        QTest::newRow("other separator") << us << "3.7.2026" << QDate();
    }
    void readsTexts()
    {
        QFETCH(QString, format);
        QFETCH(QString, text);
        QFETCH(QDate, date);
        QCOMPARE(OptionalDateEdit::DateOfText(text, format), date);
    }

    // The field shows a two-digit year format with four digits, so that what it shows reads back.
    void showsItsDateInTheFormat()
    {
        OptionalDateEdit edit;
        QSignalSpy changed(&edit, &OptionalDateEdit::changed);
        edit.setDisplayFormat(QStringLiteral("M/d/yy"));
        QCOMPARE(edit.displayFormat(), QStringLiteral("M/d/yyyy"));
        QVERIFY(edit.text().isEmpty());
        QVERIFY(!edit.date().isValid());

        edit.setDate(QDate(2026, 3, 7));
        QCOMPARE(edit.text(), QStringLiteral("3/7/2026"));
        QCOMPARE(edit.date(), QDate(2026, 3, 7));
        edit.setDate(QDate(2026, 3, 7));
        // Setting the date the field already has emits nothing, and neither did the change of
        // format on the empty field.
        QCOMPARE(changed.count(), 1);

        edit.setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        QCOMPARE(edit.text(), QStringLiteral("07.03.2026"));
        QCOMPARE(edit.date(), QDate(2026, 3, 7));

        edit.setDate(QDate());
        QVERIFY(edit.text().isEmpty());
        QVERIFY(!edit.date().isValid());
        edit.setDate(QDate(1999, 12, 31));
        edit.clear();
        QVERIFY(edit.text().isEmpty());
        QVERIFY(!edit.date().isValid());
        // The four signals are the first date, its removal by setDate(QDate()), the 1999 date and
        // clear(). Switching to "dd.MM.yyyy" rewrote the text but left the date alone, so it adds
        // none.
        QCOMPARE(changed.count(), 4);
    }

    void typingADate()
    {
        ShownField field(QStringLiteral("M/d/yyyy"));
        QSignalSpy changed(field.edit, &OptionalDateEdit::changed);
        QTest::keyClicks(field.edit, QStringLiteral("3/7/26"));
        // The date is there before the edit ends. It arrives with the last key, since "3/7/2" is
        // not yet a date.
        QCOMPARE(field.edit->date(), QDate(2026, 3, 7));
        QVERIFY(!changed.isEmpty());
        // Ending the edit shows the whole date that was read.
        QTest::keyClick(field.edit, Qt::Key_Return);
        QCOMPARE(field.edit->text(), QStringLiteral("3/7/2026"));
        QCOMPARE(field.edit->date(), QDate(2026, 3, 7));
    }

    void emptiedWithTheKeyboard_data()
    {
        // The key travels as an int, a type QVariant knows by itself, and is cast back to Qt::Key
        // where it is pressed.
        QTest::addColumn<int>("key");
        QTest::newRow("Delete") << int(Qt::Key_Delete);
        QTest::newRow("Backspace") << int(Qt::Key_Backspace);
    }
    void emptiedWithTheKeyboard()
    {
        QFETCH(int, key);
        ShownField field(QStringLiteral("M/d/yyyy"));
        field.edit->setDate(QDate(2026, 3, 7));
        QSignalSpy changed(field.edit, &OptionalDateEdit::changed);
        field.edit->selectAll();
        QTest::keyClick(field.edit, Qt::Key(key));
        QVERIFY(field.edit->text().isEmpty());
        QVERIFY(!field.edit->date().isValid());
        QCOMPARE(changed.count(), 1);
        // Empty stays empty when the edit ends, and a new date can be typed.
        QTest::keyClick(field.edit, Qt::Key_Return);
        QVERIFY(field.edit->text().isEmpty());
        QTest::keyClicks(field.edit, QStringLiteral("12/31/2025"));
        QCOMPARE(field.edit->date(), QDate(2025, 12, 31));
    }

    // Removing the characters one by one empties the field too.
    void emptiedCharacterByCharacter()
    {
        ShownField field(QStringLiteral("M/d/yyyy"));
        field.edit->setDate(QDate(2026, 3, 7));
        // The cursor goes to the end with nothing selected; with a selection, the first Backspace
        // would remove all of it at once.
        field.edit->end(false);
        // "3/7/2026" has eight characters. On the way, "3/7/20" reads as a date in 2020, so only
        // the end state is checked and not the number of signals.
        for (int i = 0; i < 8; ++i)
            QTest::keyClick(field.edit, Qt::Key_Backspace);
        QVERIFY(field.edit->text().isEmpty());
        QVERIFY(!field.edit->date().isValid());
    }

    void textThatIsNoDateKeepsTheDate()
    {
        ShownField field(QStringLiteral("M/d/yyyy"));
        field.edit->setDate(QDate(2026, 3, 7));
        QSignalSpy changed(field.edit, &OptionalDateEdit::changed);
        field.edit->selectAll();
        // The first key replaces the selection, so the text is never empty in between and the old
        // date is not cleared. No prefix is a date either, as "2/30/20" also names February 30,
        // which is why no signal is expected.
        QTest::keyClicks(field.edit, QStringLiteral("2/30/2026"));
        QCOMPARE(field.edit->date(), QDate(2026, 3, 7));
        QCOMPARE(field.edit->text(), QStringLiteral("2/30/2026"));
        QCOMPARE(changed.count(), 0);
        QTest::keyClick(field.edit, Qt::Key_Return);
        // Return drops the unreadable text and writes the kept date back.
        QCOMPARE(field.edit->text(), QStringLiteral("3/7/2026"));
        QCOMPARE(field.edit->date(), QDate(2026, 3, 7));

        field.edit->selectAll();
        QTest::keyClicks(field.edit, QStringLiteral("soon"));
        QTest::keyClick(field.edit, Qt::Key_Return);
        QCOMPARE(field.edit->text(), QStringLiteral("3/7/2026"));
        QCOMPARE(changed.count(), 0);
    }

    void calendarPicksADate_data()
    {
        QTest::addColumn<QDate>("start");
        // The expected day has its own column because an empty field has no date to open on and
        // falls back to today.
        QTest::addColumn<QDate>("opensOn");
        QTest::newRow("empty field opens on today") << QDate() << QDate::currentDate();
        QTest::newRow("opens on the field's date") << QDate(2025, 12, 31) << QDate(2025, 12, 31);
    }
    void calendarPicksADate()
    {
        QFETCH(QDate, start);
        QFETCH(QDate, opensOn);
        ShownField field(QStringLiteral("M/d/yyyy"));
        field.edit->setDate(start);
        QTest::keyClick(field.edit, Qt::Key_F4);
        QCalendarWidget *calendar = field.edit->calendar();
        QVERIFY(calendar->isVisible());
        QCOMPARE(calendar->selectedDate(), opensOn);
        QCOMPARE(calendar->yearShown(), opensOn.year());
        QCOMPARE(calendar->monthShown(), opensOn.month());

        // Moving a day on and pressing Enter takes that day and closes the calendar.
        QSignalSpy changed(field.edit, &OptionalDateEdit::changed);
        // The calendar's inner view handles the keys, so they go to its focus widget, or to the
        // calendar itself when there is none. It is looked up again for each key in case focus has
        // moved.
        QTest::keyClick(calendar->focusWidget() ? calendar->focusWidget() : calendar, Qt::Key_Right);
        QTest::keyClick(calendar->focusWidget() ? calendar->focusWidget() : calendar, Qt::Key_Return);
        // The second row steps from 2025-12-31 to 2026-01-01, so it also crosses a month and a
        // year.
        QCOMPARE(field.edit->date(), opensOn.addDays(1));
        QCOMPARE(field.edit->text(), opensOn.addDays(1).toString(QStringLiteral("M/d/yyyy")));
        // Moving the selection and confirming it count as one change together.
        QCOMPARE(changed.count(), 1);
        QVERIFY(!calendar->isVisible());
    }

    void altDownOpensTheCalendar()
    {
        ShownField field(QStringLiteral("M/d/yyyy"));
        QTest::keyClick(field.edit, Qt::Key_Down, Qt::AltModifier);
        QVERIFY(field.edit->calendar()->isVisible());
    }
};

// The test class is declared in a .cpp file, so the .moc include below has to supply the
// meta-object code that Q_OBJECT calls for; without it the program does not link.
QUORINTH_TEST_MAIN(OptionalDateEditTest)
#include "test_optional_date_edit.moc"
