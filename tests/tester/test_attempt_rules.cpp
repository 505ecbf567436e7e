// Judging answers, order-box offers, clock arithmetic and the result panel's layout.

#include "AnswerJudging.h"
#include "AttemptTiming.h"
#include "StationTypes.h"
#include "fixtures/TestEnvironment.h"
#include "uResult.h"

#include <QLocale>
#include <QSet>

using Entries = QList<AnswerEntry>;

namespace {
// Builds the answer list handed to JudgeAnswer. The ids start at 100 so they can't be confused
// with a row position or with a value in `correct`: {0, 1, 0} becomes the pairs (100, 0), (101,
// 1), (102, 0).
Entries entries(const QList<int> &correct)
{
    Entries e;
    int id = 100;
    for (int c : correct)
        e.append({id++, c});
    return e;
}
} // namespace

// Qt Test pairs each slot with the slot of the same name plus `_data` and runs it once per row, so
// a failing row doesn't stop the next ones. The bare type numbers in the rows are 1 single choice,
// 2 multiple choice, 3 essay and 4 ordered; 7 stands for a type that doesn't exist.
class TestAttemptRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // `correct` and `given` run in parallel, one value per displayed row. For choices `correct` is
    // a flag, and the right answers' text lists the flagged rows counted from 1, so {1, 0, 0, 1}
    // gives "1, 4". For ordered tests it is the number that belongs in the row, and the text
    // repeats those numbers in display order.
    void judge_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QList<int>>("correct"); // answerOrder's correct values, in display order
        QTest::addColumn<QStringList>("given");
        QTest::addColumn<bool>("expected");
        QTest::addColumn<QString>("rightText");
        const QString one = QStringLiteral("1"), zero = QStringLiteral("0");
        QTest::newRow("single right") << 1 << QList<int>{0, 1, 0} << QStringList{zero, one, zero} << true << "2";
        QTest::newRow("single wrong") << 1 << QList<int>{0, 1, 0} << QStringList{one, zero, zero} << false << "2";
        QTest::newRow("multiple all right") << 2 << QList<int>{1, 0, 0, 1} << QStringList{one, zero, zero, one} << true << "1, 4";
        QTest::newRow("multiple plus a wrong one") << 2 << QList<int>{1, 0, 0, 1} << QStringList{one, one, zero, one} << false << "1, 4";
        QTest::newRow("multiple only some") << 2 << QList<int>{1, 0, 0, 1} << QStringList{one, zero, zero, zero} << false << "1, 4";
        QTest::newRow("ordered right") << 4 << QList<int>{3, 1, 2} << QStringList{"3", "1", "2"} << true << "3, 1, 2";
        QTest::newRow("ordered partly right") << 4 << QList<int>{3, 1, 2} << QStringList{"3", "2", "1"} << false << "3, 1, 2";
        QTest::newRow("ordered empty") << 4 << QList<int>{3, 1, 2} << QStringList{"", "", ""} << false << "3, 1, 2";
        // An essay has nothing to compare, yet it must come out as correct, with no text for the
        // right answers.
        QTest::newRow("essay counts for explanations") << 3 << QList<int>{} << QStringList{} << true << "";
        // Two entries but nothing given, so the judging must also cope with a `given` list shorter
        // than the entries.
        QTest::newRow("unknown type never right") << 7 << QList<int>{0, 0} << QStringList{} << false << "";
        // A plain "every row matches" check would hold for an empty list; a choice test without
        // answers must still be judged wrong.
        QTest::newRow("choice without answers") << 1 << QList<int>{} << QStringList{} << false << "";
    }
    void judge()
    {
        QFETCH(int, type);
        QFETCH(QList<int>, correct);
        QFETCH(QStringList, given);
        QFETCH(bool, expected);
        QFETCH(QString, rightText);
        const Judgement j = JudgeAnswer(type, entries(correct), given);
        QCOMPARE(j.correct, expected);
        QCOMPARE(j.rightAnswersText, rightText);
    }

    // The rule depends on the type: a choice needs at least one "1" among its rows, while an
    // ordered test needs every box filled, so {"2", "", "1"} is not yet an answer.
    void answerGiven_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QStringList>("given");
        QTest::addColumn<bool>("expected");
        QTest::newRow("single none") << 1 << QStringList{"0", "0"} << false;
        QTest::newRow("single one") << 1 << QStringList{"0", "1"} << true;
        QTest::newRow("multiple none") << 2 << QStringList{"0", "0", "0"} << false;
        QTest::newRow("multiple two") << 2 << QStringList{"1", "0", "1"} << true;
        QTest::newRow("ordered one empty") << 4 << QStringList{"2", "", "1"} << false;
        QTest::newRow("ordered all") << 4 << QStringList{"2", "3", "1"} << true;
        // With no rows there is nothing to pick, so the answer counts as given even for a choice
        // test, although judge() expects the same empty test to be wrong.
        QTest::newRow("no rows at all") << 1 << QStringList{} << true;
    }
    void answerGiven()
    {
        QFETCH(int, type);
        QFETCH(QStringList, given);
        QFETCH(bool, expected);
        QCOMPARE(AnswerGiven(type, given), expected);
    }

    void displayOrder()
    {
        // A fixed seed makes the shuffles the same on every run.
        QRandomGenerator rng(3);
        QCOMPARE(DisplayOrder(4, false, rng), (QList<int>{0, 1, 2, 3}));
        bool changed = false;
        for (int round = 0; round < 10; ++round) {
            const QList<int> order = DisplayOrder(10, true, rng);
            // Ten distinct values with 9 as the largest are a permutation of 0 to 9, provided none
            // is negative.
            QCOMPARE(QSet<int>(order.begin(), order.end()).size(), 10);
            QCOMPARE(*std::max_element(order.begin(), order.end()), 9);
            // A shuffle may by chance return the ascending order, so it is enough that one of the
            // ten rounds differs from it.
            changed = changed || order != DisplayOrder(10, false, rng);
        }
        QVERIFY(changed);
        QVERIFY(DisplayOrder(0, true, rng).isEmpty());
    }

    // `row` counts from 0 although the row names count from 1. `selected` is an index into
    // `items`, where index 0 is the empty choice. A number held by another box is not offered, but
    // the row's own number stays.
    void orderOffer_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<int>("row");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<int>("selected");
        QTest::newRow("row 2 when row 1 holds 2") << 3 << QStringList{"2", "", ""} << 1 << QStringList{"", "1", "3"} << 0;
        // Box 0 holds "2" itself, so 2 remains on offer and sits at index 2, after the empty
        // choice and "1".
        QTest::newRow("row 1 keeps its 2") << 3 << QStringList{"2", "", ""} << 0 << QStringList{"", "1", "2", "3"} << 2;
        // The order is numeric; sorted as text, "10" would come right after "1".
        QTest::newRow("10 comes after 9") << 10 << QStringList{"", "", "", "", "", "", "", "", "", ""} << 0
                                          << QStringList{"", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10"} << 0;
        QTest::newRow("all others taken") << 3 << QStringList{"3", "1", ""} << 2 << QStringList{"", "2"} << 0;
        // With two rows "5" is not a possible number, so it is neither offered nor selected and
        // the row falls back to the empty choice.
        QTest::newRow("own number out of range") << 2 << QStringList{"5", ""} << 0 << QStringList{"", "1", "2"} << 0;
        // The third box holds "1", but only two rows exist, so that "1" takes nothing away from
        // the offer.
        QTest::newRow("boxes past the count ignored") << 2 << QStringList{"", "", "1"} << 0 << QStringList{"", "1", "2"} << 0;
    }
    void orderOffer()
    {
        QFETCH(int, count);
        QFETCH(QStringList, boxes);
        QFETCH(int, row);
        QFETCH(QStringList, items);
        QFETCH(int, selected);
        const OrderOffer offer = OrderChoices(count, boxes, row);
        QCOMPARE(offer.items, items);
        QCOMPARE(offer.selected, selected);
    }

    void formatSeconds_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0 << "00:00:00";
        QTest::newRow("599") << 599 << "00:09:59";
        QTest::newRow("30") << 30 << "00:00:30";
        QTest::newRow("two hours") << 7200 << "02:00:00";
        // Hours are not folded into days: 360061 seconds are 100 hours, 1 minute and 1 second, and
        // the hour field grows past two digits.
        QTest::newRow("a day and more") << 100 * 3600 + 61 << "100:01:01";
        QTest::newRow("negative") << -5 << "00:00:00";
    }
    void formatSeconds()
    {
        QFETCH(int, seconds);
        QFETCH(QString, text);
        // The C locale is passed explicitly so that the expected colons don't depend on the
        // machine's settings.
        QCOMPARE(FormatSeconds(seconds, QLocale::c()), text);
    }

    // Separators as Qt's locale data writes them (short formats printed from Qt 6.4).
    void timeSeparatorOfLocale_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("separator");
        QTest::newRow("en_US h:mm AP") << "en_US" << ":";
        QTest::newRow("de_DE HH:mm") << "de_DE" << ":";
        QTest::newRow("fi_FI H.mm") << "fi_FI" << ".";
        QTest::newRow("da_DK HH.mm") << "da_DK" << ".";
        QTest::newRow("id_ID HH.mm") << "id_ID" << ".";
        QTest::newRow("as_IN AP h.mm") << "as_IN" << ".";
        QTest::newRow("zh_HK APh:mm") << "zh_HK" << ":";
        QTest::newRow("C HH:mm:ss") << "C" << ":";
        QTest::newRow("fr_CA HH 'h' mm: none") << "fr_CA" << ":";
        QTest::newRow("dz_BT a word between: none") << "dz_BT" << ":";
    }
    void timeSeparatorOfLocale()
    {
        QFETCH(QString, locale);
        QFETCH(QString, separator);
        const QLocale l(locale);
        // QLocale falls back to another locale when it has no data for the one asked for.
        // Comparing the name first shows that case as such instead of as a wrong separator.
        QCOMPARE(l.name(), locale == QLatin1String("C") ? QStringLiteral("C") : locale); // the data is there
        QCOMPARE(TimeSeparator(l), separator);
        QCOMPARE(FormatSeconds(599, l), QStringList({QStringLiteral("00"), QStringLiteral("09"), QStringLiteral("59")}).join(separator));
    }

    // In these formats text between single quotes is literal and two quotes in a row stand for
    // one. What lies between the hour and minute fields decides the separator; where nothing
    // usable is found, the result is ":".
    void timeSeparatorOfFormat_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("separator");
        QTest::newRow("quoted punctuation") << "HH'.'mm" << ".";
        QTest::newRow("quoted word") << "HH 'h' mm" << ":";
        // The dot touches the quoted word and is taken as part of it, unlike the "-" in the next
        // row, which stands apart between spaces.
        QTest::newRow("punctuation glued to a word") << "H 'ч'. mm" << ":";
        QTest::newRow("word, then a separator") << "H 'h' - mm" << "-";
        QTest::newRow("a quote written as text") << "HH''mm" << "'";
        QTest::newRow("no minute field") << "HH 'o''clock'" << ":";
        QTest::newRow("no hour field") << "mm:ss" << ":";
        QTest::newRow("nothing between") << "HHmm" << ":";
    }
    void timeSeparatorOfFormat()
    {
        QFETCH(QString, format);
        QFETCH(QString, separator);
        QCOMPARE(TimeSeparatorOfFormat(format), separator);
    }

    // Without a locale given, the program's default locale decides.
    void formatSecondsFollowsTheDefaultLocale()
    {
        // A default-constructed QLocale is a copy of the current default, kept here so it can be
        // put back.
        const QLocale before;
        QLocale::setDefault(QLocale(QStringLiteral("fi_FI")));
        const QString finnish = FormatSeconds(599);
        QLocale::setDefault(QLocale(QStringLiteral("en_US")));
        const QString english = FormatSeconds(599);
        // Restored before the comparisons, because a failing QCOMPARE returns at once and would
        // leave the changed default to the tests that follow.
        QLocale::setDefault(before);
        QCOMPARE(finnish, QStringLiteral("00.09.59"));
        QCOMPARE(english, QStringLiteral("00:09:59"));
    }

    // `mode` is the TimeMode value as a number: 0 none, 1 whole attempt, 2 per test. `start` is
    // always in seconds, so the whole-attempt value, given in minutes, is multiplied by 60: "10"
    // gives 600.
    void timeLimit_data()
    {
        QTest::addColumn<bool>("timeLimit");
        QTest::addColumn<bool>("whole");
        QTest::addColumn<bool>("perTest");
        QTest::addColumn<QString>("minutes");
        QTest::addColumn<QString>("seconds");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("start");
        QTest::newRow("no limit") << false << true << true << "10" << "30" << 0 << 0;
        QTest::newRow("limit on, no kind") << true << false << false << "10" << "30" << 0 << 0;
        QTest::newRow("whole attempt") << true << true << false << "10" << "30" << 1 << 600;
        QTest::newRow("whole wins") << true << true << true << "10" << "30" << 1 << 600;
        QTest::newRow("per test") << true << false << true << "10" << "30" << 2 << 30;
        QTest::newRow("text minutes read as 120") << true << true << false << "ten" << "30" << 1 << 7200;
        QTest::newRow("empty seconds read as 40") << true << false << true << "10" << "" << 2 << 40;
        QTest::newRow("zero seconds read as 40") << true << false << true << "10" << "0" << 2 << 40;
        QTest::newRow("blanks around") << true << false << true << "10" << " 25 " << 2 << 25;
        // 2147483640 is 35791394 * 60, the largest whole number of minutes whose seconds still fit
        // a 32-bit int.
        QTest::newRow("huge minutes capped") << true << true << false << "99999999999" << "" << 1 << 2147483640;
    }
    void timeLimit()
    {
        QFETCH(bool, timeLimit);
        QFETCH(bool, whole);
        QFETCH(bool, perTest);
        QFETCH(QString, minutes);
        QFETCH(QString, seconds);
        QFETCH(int, mode);
        QFETCH(int, start);
        TestGroupRow g;
        g.timeLimit = timeLimit;
        g.groupTimeLimit = whole;
        g.testTimeLimit = perTest;
        g.groupTimeLimitValue = minutes;
        g.testTimeLimitValue = seconds;
        const TimeLimit l = SetupTimeLimit(g);
        QCOMPARE(int(l.mode), mode);
        QCOMPARE(l.seconds, start);
    }

    // CountdownTick lowers the counter it is given and returns false once there is nothing left to
    // take. From 30, thirty calls return true and bring it to 0; the next one reports the end.
    void countdownRunsOutOnTheTickAfterZero()
    {
        int left = 30;
        int ticks = 0;
        while (CountdownTick(left))
            ++ticks;
        QCOMPARE(ticks, 30); // the 31st tick reports the end
        QCOMPARE(left, 0);
        // Further ticks keep reporting the end and never push the counter below 0.
        QVERIFY(!CountdownTick(left));
        QCOMPARE(left, 0);
    }

    // Only a limit on the whole attempt caps the time shown: 612 of 600 seconds becomes 600. A
    // per-test limit says nothing about the total, so 612 stays. A negative time is shown as 0.
    void spentTimeCapped()
    {
        QCOMPARE(ShownSpentSeconds(612, TimeMode::WholeAttempt, 600), 600);
        QCOMPARE(ShownSpentSeconds(598, TimeMode::WholeAttempt, 600), 598);
        QCOMPARE(ShownSpentSeconds(612, TimeMode::PerTest, 600), 612);
        QCOMPARE(ShownSpentSeconds(-3, TimeMode::None, 600), 0);
    }

    // The panel is 70 high and each optional line adds 20. The points line moves up into the place
    // of the correct-answers line when that one is hidden, hence 1 line below the time without it
    // and 2 with it.
    void resultPanel_data()
    {
        QTest::addColumn<bool>("mistakes");
        QTest::addColumn<bool>("points");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("correctShown");
        QTest::addColumn<bool>("pointsShown");
        QTest::addColumn<int>("pointsBelowTime"); // lines under the time line
        QTest::newRow("neither") << false << false << 70 << false << false << 0;
        QTest::newRow("mistakes only") << true << false << 90 << true << false << 0;
        QTest::newRow("points only") << false << true << 90 << false << true << 1;
        QTest::newRow("both") << true << true << 110 << true << true << 2;
    }
    void resultPanel()
    {
        QFETCH(bool, mistakes);
        QFETCH(bool, points);
        QFETCH(int, height);
        QFETCH(bool, correctShown);
        QFETCH(bool, pointsShown);
        QFETCH(int, pointsBelowTime);
        const ResultPanelLayout l = ComputeResultPanelLayout(mistakes, points);
        QCOMPARE(l.panelHeight, height);
        // A negative top means that the line is not shown.
        QCOMPARE(l.correctTop >= 0, correctShown);
        QCOMPARE(l.pointsTop >= 0, pointsShown);
        const ResultPanelLayout none = ComputeResultPanelLayout(false, false);
        if (correctShown)
            QCOMPARE(l.correctTop, ComputeResultPanelLayout(true, false).correctTop);
        if (pointsShown) {
            // The layout is asked for no top of the time line here; it is worked out as one
            // 20-high line above the correct-answers line. With both lines shown, the points line
            // is then expected at timeTop + 40.
            const int timeTop = ComputeResultPanelLayout(true, false).correctTop - 20;
            QCOMPARE(l.pointsTop, timeTop + 20 * pointsBelowTime);
        }
        QCOMPARE(none.panelHeight, 70);
    }
};

// The class with Q_OBJECT is defined in this source file, so its moc output has to be included
// here, after the class.
QUORINTH_TEST_MAIN(TestAttemptRules)
#include "test_attempt_rules.moc"
