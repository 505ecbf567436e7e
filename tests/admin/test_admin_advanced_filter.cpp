// The results page's advanced filter window offscreen, with a stand-in for the page's handler:
// what "Advanced" hands it, which changes enable "Apply", the criteria each field gives, the
// dropping of incomplete numeric criteria before the page sees them, Apply/OK/Enter/Esc with a
// page that lists or refuses, "Clear All" and the designations.

#include "Designations.h"
#include "fixtures/TestEnvironment.h"
#include "uAdvancedFilter.h"
#include "ui/OptionalDateEdit.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using ResultsFilter::Compare;
using ResultsFilter::Completed;
using ResultsFilter::Criteria;
using ResultsFilter::Relation;

namespace {
// Gives text such as >= '12'. The quotes make blanks visible, so a value of three spaces does not
// look like an empty one in a failure message.
QString describe(const ResultsFilter::NumericCriterion &n)
{
    return QStringLiteral("%1 '%2'").arg(ResultsFilter::CompareTexts().at(int(n.compare)), n.value);
}

// Every criterion on one line, so that a failing comparison shows which one differs.
QString describe(const Criteria &c)
{
    // An invalid date prints as an empty string, so an unset date still takes its own place
    // between the separators and later fields do not shift.
    return QStringList{c.dateFrom.toString(Qt::ISODate), c.dateTo.toString(Qt::ISODate),
                       ResultsFilter::CompletedTexts().at(int(c.completed)), c.studentId, c.lastName, c.firstName,
                       c.group, c.testGroup, describe(c.maxPoints), describe(c.earnedPoints),
                       describe(c.testsCount), describe(c.correctTests),
                       c.relation == Relation::And ? QStringLiteral("AND") : QStringLiteral("OR")}
        .join(QStringLiteral(" | "));
}

// A user's change of one field and the criteria it gives, starting from an empty filter.
struct FieldChange {
    // The two halves of a data row: change works on the window as a user would, and expect makes
    // the same change to a default Criteria. The test then compares both results.
    std::function<void(TfrmAdvancedFilter &)> change;
    std::function<void(Criteria &)> expect;
};

// A failed QVERIFY2 leaves only this helper, not the calling test; the failure is recorded and the
// box keeps its old entry while the test runs on.
void pick(QComboBox *box, const QString &entry)
{
    const int index = box->findText(entry);
    QVERIFY2(index >= 0, qPrintable(entry));
    box->setCurrentIndex(index);
}

// Sends real key events, so the field reacts as it does to a user. The text goes in at the cursor
// and nothing is cleared first; a caller that wants to replace the content has to select it
// beforehand.
void type(QWidget *field, const QString &text)
{
    field->setFocus();
    QTest::keyClicks(field, text);
}

// The window over a shown stand-in page, with a handler that records each call and answers as
// the page would: `lists` says whether the attempt list opened.
struct FilterOnPage {
    // The page owns the filter window as its Qt parent, so the raw pointer below needs no delete
    // and must not be used after the page is gone.
    QWidget page;
    TfrmAdvancedFilter *filter;
    QList<Criteria> applied;
    // What the window showed in its numeric fields when the page was called.
    QStringList shownAtApply;
    // Read on each call of the handler, so a test can let the first Apply be refused and the next
    // one succeed without building a new window.
    bool lists = true;

    FilterOnPage()
    {
        page.show();
        filter = new TfrmAdvancedFilter(&page);
        filter->setApplyHandler([this](const Criteria &c) {
            applied << c;
            // Read from the widgets while the handler runs. Reading them after the click could not
            // tell whether the window tidied its fields before or after it called the page.
            shownAtApply = {filter->cbMaxPoints->currentText(), filter->edtMaxPoints->text(),
                            filter->cbEarnedPoints->currentText(), filter->edtEarnedPoints->text(),
                            filter->cbTestsCount->currentText(), filter->edtTestsCount->text(),
                            filter->cbCorrectTests->currentText(), filter->edtCorrectTests->text()};
            return lists;
        });
    }
};
} // namespace

// Lets QTest carry a FieldChange in a data column. It has to stand at file scope, outside the
// unnamed namespace, and before the first addColumn or QFETCH that uses the type.
Q_DECLARE_METATYPE(FieldChange)

class AdvancedFilterTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void shownAsAToolOfThePage()
    {
        FilterOnPage f;
        TfrmAdvancedFilter *w = f.filter;
        QCOMPARE(w->windowTitle(), QStringLiteral("Advanced Filter"));
        w->ShowFilter({}, {});
        // A widget with a parent is normally embedded in it; isWindow shows that this one is a
        // separate window despite its parent.
        QVERIFY(w->isVisible() && w->isWindow());
        QCOMPARE(w->windowModality(), Qt::NonModal);
        // Above its parent window only, not above every program.
        QCOMPARE(w->parentWidget(), &f.page);
        QVERIFY(!(w->windowFlags() & Qt::WindowStaysOnTopHint));
        QVERIFY(w->rbAnd->isChecked() && !w->rbOr->isChecked());
        QCOMPARE(w->cbCompleted->count(), 3);
        // The blank entry comes first, so index 0 means "no operator". The Clear All test relies
        // on that when it checks for index 0.
        for (QComboBox *box : {w->cbMaxPoints, w->cbEarnedPoints, w->cbTestsCount, w->cbCorrectTests}) {
            QStringList entries;
            for (int i = 0; i < box->count(); ++i)
                entries << box->itemText(i);
            QCOMPARE(entries, (QStringList{"", "=", "<>", ">", ">=", "<", "<="}));
        }
        QCOMPARE(w->cbCompleted->itemText(1), QStringLiteral("Yes"));
        QCOMPARE(w->cbCompleted->itemText(2), QStringLiteral("No"));
    }

    void advancedTakesThePageDates_data()
    {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::newRow("both") << QDate(2026, 3, 1) << QDate(2026, 3, 31);
        QTest::newRow("both empty") << QDate() << QDate();
        QTest::newRow("only from") << QDate(2026, 3, 1) << QDate();
        QTest::newRow("only to") << QDate() << QDate(2026, 3, 31);
    }
    // ShowFilter replaces both dates, an invalid one emptying its field, and turns Apply off,
    // while the criteria typed earlier survive.
    void advancedTakesThePageDates()
    {
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        FilterOnPage f;
        TfrmAdvancedFilter *w = f.filter;
        w->ClearAll();
        // Turns Apply on before the window is opened. Without this, the later check that Apply is
        // disabled would pass even if ShowFilter never touched the button.
        type(w->edtLastName, QStringLiteral("Smith"));
        QVERIFY(w->btnApply->isEnabled());

        w->ShowFilter(from, to);
        QVERIFY(w->isVisible());
        QCOMPARE(w->edtDateFrom->date(), from);
        QCOMPARE(w->edtDateTo->date(), to);
        // Comparing the dates alone would not show what the user sees: a missing date has to
        // appear as an empty field, not as some placeholder day.
        QCOMPARE(w->edtDateFrom->text().isEmpty(), !from.isValid());
        QVERIFY(!w->btnApply->isEnabled());
        QCOMPARE(w->focusWidget(), w->edtDateFrom);
        // The other criteria stay as they were.
        QCOMPARE(w->edtLastName->text(), QStringLiteral("Smith"));

        // Again while open: brought up with the new dates, Apply disabled again.
        type(w->edtFirstName, QStringLiteral("Ann"));
        w->ShowFilter(QDate(2025, 1, 1), QDate(2025, 1, 2));
        QVERIFY(w->isVisible());
        QCOMPARE(w->edtDateFrom->date(), QDate(2025, 1, 1));
        QVERIFY(!w->btnApply->isEnabled());
        QVERIFY(f.applied.isEmpty());
    }

    void eachFieldEnablesApplyAndGivesItsCriterion_data()
    {
        QTest::addColumn<FieldChange>("field");
        using W = TfrmAdvancedFilter;
        // The three lambdas build rows from pointers to members, so that one row names a widget
        // and the criterion it must feed. The leading blank in " Ann Lee" shows that the text is
        // handed on untrimmed.
        const auto text = [](QLineEdit *W::*edit, QString Criteria::*member) {
            return FieldChange{[edit](W &w) { type(w.*edit, QStringLiteral(" Ann Lee")); },
                               [member](Criteria &c) { c.*member = QStringLiteral(" Ann Lee"); }};
        };
        const auto number = [](QComboBox *W::*box, QLineEdit *W::*edit,
                               ResultsFilter::NumericCriterion Criteria::*member) {
            // Sets the operator and the value together, since either one alone is an incomplete
            // criterion; the rows "operator alone" and "value alone" below cover the halves.
            return FieldChange{[box, edit](W &w) {
                                   pick(w.*box, QStringLiteral(">="));
                                   type(w.*edit, QStringLiteral("12"));
                               },
                               [member](Criteria &c) { c.*member = {Compare::GreaterOrEqual, QStringLiteral("12")}; }};
        };
        // Typed in the format the field shows.
        const auto date = [](OptionalDateEdit *W::*edit, QDate Criteria::*member, QDate day) {
            // Formats the day with the field's own display format, so the keys typed fit whatever
            // order and separators the field uses.
            return FieldChange{[edit, day](W &w) { type(w.*edit, day.toString((w.*edit)->displayFormat())); },
                               [member, day](Criteria &c) { c.*member = day; }};
        };
        QTest::newRow("Date From") << date(&W::edtDateFrom, &Criteria::dateFrom, QDate(2026, 3, 7));
        QTest::newRow("Date To") << date(&W::edtDateTo, &Criteria::dateTo, QDate(2026, 3, 8));
        QTest::newRow("Last Name") << text(&W::edtLastName, &Criteria::lastName);
        QTest::newRow("First Name") << text(&W::edtFirstName, &Criteria::firstName);
        QTest::newRow("Completed Yes") << FieldChange{[](W &w) { pick(w.cbCompleted, QStringLiteral("Yes")); },
                                                      [](Criteria &c) { c.completed = Completed::Yes; }};
        QTest::newRow("Completed No") << FieldChange{[](W &w) { pick(w.cbCompleted, QStringLiteral("No")); },
                                                     [](Criteria &c) { c.completed = Completed::No; }};
        QTest::newRow("Student ID") << text(&W::edtStudentID, &Criteria::studentId);
        QTest::newRow("Group") << text(&W::edtGroup, &Criteria::group);
        QTest::newRow("Test Group") << text(&W::edtTestGroup, &Criteria::testGroup);
        QTest::newRow("Max Points") << number(&W::cbMaxPoints, &W::edtMaxPoints, &Criteria::maxPoints);
        QTest::newRow("Earned Points") << number(&W::cbEarnedPoints, &W::edtEarnedPoints, &Criteria::earnedPoints);
        QTest::newRow("Tests Count") << number(&W::cbTestsCount, &W::edtTestsCount, &Criteria::testsCount);
        QTest::newRow("Correct Tests") << number(&W::cbCorrectTests, &W::edtCorrectTests, &Criteria::correctTests);
        // Criteria() reports a half-filled number as it stands, and the change still enables
        // Apply. The dropping of such halves happens only when the filter is applied.
        QTest::newRow("operator alone") << FieldChange{[](W &w) { pick(w.cbTestsCount, QStringLiteral("<>")); },
                                                       [](Criteria &c) { c.testsCount.compare = Compare::NotEqual; }};
        QTest::newRow("value alone") << FieldChange{[](W &w) { type(w.edtCorrectTests, QStringLiteral("3")); },
                                                    [](Criteria &c) { c.correctTests.value = QStringLiteral("3"); }};
        QTest::newRow("OR") << FieldChange{[](W &w) { QTest::mouseClick(w.rbOr, Qt::LeftButton); },
                                           [](Criteria &c) { c.relation = Relation::Or; }};
    }
    void eachFieldEnablesApplyAndGivesItsCriterion()
    {
        QFETCH(FieldChange, field);
        FilterOnPage f;
        TfrmAdvancedFilter *w = f.filter;
        // The order matters: ClearAll sets both dates to today, and ShowFilter with two invalid
        // dates then empties them. Only after both does the window equal a default Criteria.
        w->ClearAll();
        w->ShowFilter({}, {});
        QCOMPARE(describe(w->Criteria()), describe(Criteria{}));
        QVERIFY(!w->btnApply->isEnabled());

        field.change(*w);
        QVERIFY(w->btnApply->isEnabled());
        // Starts from the defaults with one member changed, and the whole set is compared. A field
        // that also disturbed another criterion would therefore fail here too.
        Criteria expected;
        field.expect(expected);
        QCOMPARE(describe(w->Criteria()), describe(expected));
    }

    // Clicks both ways, because the choice has to move back to AND as well as away from it, and
    // the criteria must follow the buttons.
    void orUnchecksAnd()
    {
        FilterOnPage f;
        TfrmAdvancedFilter *w = f.filter;
        w->ShowFilter({}, {});
        QTest::mouseClick(w->rbOr, Qt::LeftButton);
        QVERIFY(w->rbOr->isChecked() && !w->rbAnd->isChecked());
        QTest::mouseClick(w->rbAnd, Qt::LeftButton);
        QVERIFY(w->rbAnd->isChecked() && !w->rbOr->isChecked());
        QCOMPARE(w->Criteria().relation, Relation::And);
    }

    // A value without an operator is emptied and an operator without a value reset, in the
    // window, before the page sees the criteria; complete ones pass as typed.
    void applyDropsIncompleteNumbersFirst()
    {
        FilterOnPage f;
        TfrmAdvancedFilter *w = f.filter;
        w->ShowFilter({}, {});
        // Four cases in one pass: ">" with no value, "5" with no operator, "=" with only blanks,
        // and "<=" with " 3". The first three are incomplete; the last is complete and has to keep
        // its leading blank.
        pick(w->cbMaxPoints, QStringLiteral(">"));
        type(w->edtEarnedPoints, QStringLiteral("5"));
        pick(w->cbTestsCount, QStringLiteral("="));
        type(w->edtTestsCount, QStringLiteral("   "));
        pick(w->cbCorrectTests, QStringLiteral("<="));
        type(w->edtCorrectTests, QStringLiteral(" 3"));
        QTest::mouseClick(w->btnApply, Qt::LeftButton);

        QCOMPARE(f.applied.size(), 1);
        const Criteria &seen = f.applied.first();
        QCOMPARE(describe(seen.maxPoints), describe({Compare::None, QString()}));
        QCOMPARE(describe(seen.earnedPoints), describe({Compare::None, QString()}));
        // Only the operator is compared here, since a value of blanks counts as missing but is not
        // erased: the field still shows its three spaces in the list checked below.
        QCOMPARE(seen.testsCount.compare, Compare::None);
        QCOMPARE(describe(seen.correctTests), describe({Compare::LessOrEqual, QStringLiteral(" 3")}));
        QCOMPARE(f.shownAtApply, (QStringList{"", "", "", "", "", "   ", "<=", " 3"}));
        // The tidying is done in the window itself, so reading the criteria again after Apply
        // gives what the page received.
        QCOMPARE(describe(w->Criteria()), describe(seen));
        QVERIFY(w->isVisible());
        QVERIFY(!w->btnApply->isEnabled());
    }

    // When the page's handler returns false, the change counts as not yet applied: the window
    // stays open and Apply stays enabled for another try.
    void applyTheListRefusedKeepsApplyEnabled()
    {
        FilterOnPage f;
        f.lists = false;
        TfrmAdvancedFilter *w = f.filter;
        w->ShowFilter({}, {});
        pick(w->cbMaxPoints, QStringLiteral("="));
        // The window does not judge whether the value is a number. "ten" has an operator and is
        // not blank, so it reaches the handler, which is the one to refuse it.
        type(w->edtMaxPoints, QStringLiteral("ten"));
        QTest::mouseClick(w->btnApply, Qt::LeftButton);
        QCOMPARE(f.applied.size(), 1);
        QCOMPARE(f.applied.first().maxPoints.value, QStringLiteral("ten"));
        QVERIFY(w->btnApply->isEnabled());
        QVERIFY(w->isVisible());

        // Corrected, it lists: Apply is done with.
        f.lists = true;
        // type() inserts at the cursor, so without the selection the field would end up holding
        // "ten10".
        w->edtMaxPoints->selectAll();
        type(w->edtMaxPoints, QStringLiteral("10"));
        QTest::mouseClick(w->btnApply, Qt::LeftButton);
        QCOMPARE(f.applied.size(), 2);
        QVERIFY(!w->btnApply->isEnabled());
        QVERIFY(w->isVisible());
    }

    void enterAppliesAndCloses_data()
    {
        QTest::addColumn<bool>("changed");
        QTest::addColumn<bool>("lists");
        QTest::addColumn<int>("calls");
        QTest::addColumn<bool>("staysOpen");
        QTest::newRow("changed, lists") << true << true << 1 << false;
        QTest::newRow("changed, refused: stays open") << true << false << 1 << true;
        QTest::newRow("nothing changed: closes without applying") << false << true << 0 << false;
    }
    // Return applies only when something changed since the window was shown, and closes it unless
    // the page refused the list. With nothing changed it closes without calling the handler.
    void enterAppliesAndCloses()
    {
        QFETCH(bool, changed);
        QFETCH(bool, lists);
        QFETCH(int, calls);
        QFETCH(bool, staysOpen);
        FilterOnPage f;
        f.lists = lists;
        TfrmAdvancedFilter *w = f.filter;
        // A date handed over by ShowFilter does not count as a change, so the "nothing changed"
        // row expects 0 calls although "Date From" is filled.
        w->ShowFilter(QDate(2026, 3, 1), {});
        if (changed)
            type(w->edtLastName, QStringLiteral("Lee"));
        // ShowFilter leaves the focus on "Date From"; the row that types nothing needs the focus
        // moved here before the key is sent.
        w->edtLastName->setFocus();
        QTest::keyClick(w->edtLastName, Qt::Key_Return);
        QCOMPARE(f.applied.size(), calls);
        // Closing hides the window but keeps its fields, so the criteria can still be read and
        // compared after it has gone from view.
        if (calls)
            QCOMPARE(describe(f.applied.first()), describe(w->Criteria()));
        QCOMPARE(w->isVisible(), staysOpen);
        // One flag serves both checks because they agree in all three rows: a listed change leaves
        // Apply disabled, a refused one leaves it enabled, and an unchanged window never enabled
        // it.
        QCOMPARE(w->btnApply->isEnabled(), staysOpen);
    }

    // The mouse counterpart of Return with a change the page accepts: one call to the handler,
    // then the window closes.
    void okButtonAppliesAndCloses()
    {
        FilterOnPage f;
        TfrmAdvancedFilter *w = f.filter;
        w->ShowFilter({}, {});
        pick(w->cbCompleted, QStringLiteral("No"));
        QTest::mouseClick(w->btnOK, Qt::LeftButton);
        QCOMPARE(f.applied.size(), 1);
        QCOMPARE(f.applied.first().completed, Completed::No);
        QVERIFY(!w->isVisible());
    }

    void escAndCancelCloseWithoutApplying_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Esc") << true;
        QTest::newRow("Cancel") << false;
    }
    // Leaving the window drops the unapplied call, not the input: "Nurses" never reaches the
    // handler, yet it is still in the field at the next showing.
    void escAndCancelCloseWithoutApplying()
    {
        QFETCH(bool, escape);
        FilterOnPage f;
        TfrmAdvancedFilter *w = f.filter;
        w->ShowFilter({}, {});
        type(w->edtGroup, QStringLiteral("Nurses"));
        if (escape)
            QTest::keyClick(w->edtGroup, Qt::Key_Escape);
        else
            QTest::mouseClick(w->btnCancel, Qt::LeftButton);
        QVERIFY(!w->isVisible());
        QVERIFY(f.applied.isEmpty());
        // Shown again, the criteria are still there and "Date From:" has the focus again.
        w->ShowFilter({}, {});
        QCOMPARE(w->edtGroup->text(), QStringLiteral("Nurses"));
        QCOMPARE(w->focusWidget(), w->edtDateFrom);
    }

    void clearAllEmptiesEverythingButTheDates()
    {
        FilterOnPage f;
        TfrmAdvancedFilter *w = f.filter;
        // A day far from today, so that the later check for today's date can only pass if Clear
        // All really set it.
        w->ShowFilter(QDate(2020, 1, 1), {});
        pick(w->cbCompleted, QStringLiteral("Yes"));
        // Every text field, combo box and the relation is moved off its default first; a control
        // that Clear All missed would keep its "7", its "<" or its OR.
        for (QLineEdit *e : {w->edtLastName, w->edtFirstName, w->edtStudentID, w->edtGroup, w->edtTestGroup,
                             w->edtMaxPoints, w->edtEarnedPoints, w->edtTestsCount, w->edtCorrectTests})
            type(e, QStringLiteral("7"));
        for (QComboBox *box : {w->cbMaxPoints, w->cbEarnedPoints, w->cbTestsCount, w->cbCorrectTests})
            pick(box, QStringLiteral("<"));
        QTest::mouseClick(w->rbOr, Qt::LeftButton);

        QTest::mouseClick(w->btnClearAll, Qt::LeftButton);
        const QDate today = QDate::currentDate();
        // Cleared(today) is not the same as a default Criteria: the dates are set to today instead
        // of being emptied, and everything else goes back to its default.
        QCOMPARE(describe(w->Criteria()), describe(ResultsFilter::Cleared(today)));
        QCOMPARE(w->edtDateFrom->date(), today);
        QCOMPARE(w->edtDateTo->date(), today);
        QVERIFY(w->rbAnd->isChecked());
        // Looks at each widget as well as the criteria, and reports the object name, so a failure
        // tells which field kept its content.
        for (QLineEdit *e : {w->edtLastName, w->edtFirstName, w->edtStudentID, w->edtGroup, w->edtTestGroup,
                             w->edtMaxPoints, w->edtEarnedPoints, w->edtTestsCount, w->edtCorrectTests})
            QVERIFY2(e->text().isEmpty(), qPrintable(e->objectName()));
        for (QComboBox *box : {w->cbCompleted, w->cbMaxPoints, w->cbEarnedPoints, w->cbTestsCount, w->cbCorrectTests})
            QVERIFY2(box->currentIndex() == 0, qPrintable(box->objectName()));
        // Clear All changes only the fields; the page is not called, and the window stays open for
        // the user to apply or cancel.
        QVERIFY(f.applied.isEmpty());
        QVERIFY(w->isVisible());
    }

    void designationsNameTheStudentFields()
    {
        FilterOnPage f;
        TfrmAdvancedFilter *w = f.filter;
        // The default captions end in a colon, while those built from the designations do not:
        // "Student ID:" becomes "Pupil ID" and "Group:" becomes "Class".
        QCOMPARE(w->lblStudentID->text(), QStringLiteral("Student ID:"));
        QCOMPARE(w->lblGroup->text(), QStringLiteral("Group:"));
        QCOMPARE(w->lblStudentID->buddy(), w->edtStudentID);
        QCOMPARE(w->lblGroup->buddy(), w->edtGroup);
        Designations words;
        words.studentSingular = QStringLiteral("Pupil");
        words.studentGroupSingular = QStringLiteral("Class");
        w->ApplyDesignations(words);
        QCOMPARE(w->lblStudentID->text(), QStringLiteral("Pupil ID"));
        QCOMPARE(w->lblGroup->text(), QStringLiteral("Class"));
        // The accessible name has to follow the caption, or a screen reader would go on announcing
        // the old word.
        QCOMPARE(w->edtStudentID->accessibleName(), QStringLiteral("Pupil ID"));
    }

    // Every field has its label as buddy, so Alt+letter and screen readers reach it.
    void everyFieldHasItsLabel()
    {
        FilterOnPage f;
        TfrmAdvancedFilter *w = f.filter;
        // For the four numeric criteria the label leads to the operator box, not to the value
        // field beside it. Student ID and Group are left out because the designations test checks
        // their buddies.
        const QList<QPair<QString, QWidget *>> rows = {
            {"Date From:", w->edtDateFrom},   {"Date To:", w->edtDateTo},         {"Last Name:", w->edtLastName},
            {"First Name:", w->edtFirstName}, {"Completed:", w->cbCompleted},     {"Test Group:", w->edtTestGroup},
            {"Max Points:", w->cbMaxPoints},  {"Earned Points:", w->cbEarnedPoints}, {"Tests Count:", w->cbTestsCount},
            {"Correct Tests:", w->cbCorrectTests}};
        const QList<QLabel *> labels = w->findChildren<QLabel *>();
        for (const auto &[text, field] : rows) {
            const auto found = std::find_if(labels.begin(), labels.end(), [&](QLabel *l) { return l->text() == text; });
            // Has to come before the next line: a label that was not found leaves the end
            // iterator, which must not be dereferenced. QVERIFY2 leaves the test at that point and
            // names the missing caption.
            QVERIFY2(found != labels.end(), qPrintable(text));
            QCOMPARE((*found)->buddy(), field);
        }
    }
};

// The test class is declared with Q_OBJECT in a source file, not a header, so its moc output has
// to be included at the end, after the class definition.
QUORINTH_TEST_MAIN(AdvancedFilterTest)
#include "test_admin_advanced_filter.moc"
