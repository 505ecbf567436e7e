// The Test Results page offscreen on a fixture database: the page's dates and periods, the
// advanced filter's criteria through the page (a number refused, the current attempt kept),
// the detail lists following the attempt, "Record N from M", deletion with its question and
// permission, the question window, the designations and the splitter's place.

#include "AdminDatabase.h"
#include "ResultsListModels.h"
#include "fixtures/TempDatabase.h"
#include "fixtures/TestEnvironment.h"
#include "richtext/RichText.h"
#include "uAdvancedFilter.h"
#include "uTestResults.h"
#include "ui/MessageDialogs.h"
#include "ui/OptionalDateEdit.h"
#include "ui/RecordGrid.h"

#include <QComboBox>
#include <QLineEdit>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTextEdit>

#include <tuple>

using P = Permissions::Permission;

namespace {

ContentBuilder::Attempt attempt(const QDate &date, const QString &last, const QString &group, int earned)
{
    ContentBuilder::Attempt a;
    a.date = date;
    a.startTime = QTime(9, 0);
    a.finishTime = QTime(9, 40);
    a.firstName = QStringLiteral("Ann");
    a.lastName = last;
    a.studentId = last.left(3);
    a.group = group;
    a.testGroupName = QStringLiteral("Final");
    a.maxPoints = 10;
    a.earnedPoints = earned;
    a.testsCount = 2;
    a.correctTests = 1;
    return a;
}

QString rtf(const QString &text)
{
    return RichText::PlainTextToRtf(text);
}

} // namespace

class ResultsWindowsTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempDatabase> db;
    AdminSession session;
    QList<P> refused;
    QList<int> ids; // the fixture's attempts in ID order
    const QDate today = QDate::currentDate();

    AdminPageContext context()
    {
        AdminPageContext c;
        c.session = &session;
        c.permit = [this](P p) { return !refused.contains(p); };
        return c;
    }
    int count(const QString &table) { return db->count(table); }

private Q_SLOTS:
    void init()
    {
        db = std::make_unique<TempDatabase>();
        QString error;
        // On a server the owner adds them; the program does so only to a file.
        QVERIFY2(db->addAdditions(&error), qPrintable(error));
        QVERIFY2(AdminDatabase::OpenDatabase(db->folder(), &error), qPrintable(error));
        refused.clear();
        ids.clear();
        // Four attempts: two today (one with two answers and an essay), one ten days ago,
        // one a year and a half ago.
        ContentBuilder::Attempt withAnswers = attempt(today, QStringLiteral("Adams"), QStringLiteral("8C"), 4);
        withAnswers.tests = {{true, 3, 40, rtf(QStringLiteral("Capital of France?")), QStringLiteral("Geography")},
                             {false, 0, 12, rtf(QStringLiteral("Largest ocean?")), QStringLiteral("Geography")}};
        withAnswers.essays = {{rtf(QStringLiteral("Describe a river.")), rtf(QStringLiteral("It flows.")), 5}};
        ids << db->builder().addAttempt(withAnswers);
        ids << db->builder().addAttempt(attempt(today.addDays(-10), QStringLiteral("Baker"), QStringLiteral("8C"), 7));
        ids << db->builder().addAttempt(attempt(today.addDays(-540), QStringLiteral("Clark"), QStringLiteral("9A"), 9));
        ids << db->builder().addAttempt(attempt(today, QStringLiteral("Dunn"), QStringLiteral("9A"), 2));
    }
    void cleanup()
    {
        AdminDatabase::CloseDatabase();
        db.reset();
    }

    void datesStartEmptyAndApplyListsEveryAttempt()
    {
        MessageDialogHook hook;
        TfrmTestResults page(context());
        QVERIFY(!page.edtFrom->date().isValid() && !page.edtTo->date().isValid());
        page.PageShown();
        QCOMPARE(page.Attempts()->rowCount(), 4);
        QCOMPARE(page.lblRecNo->text(), QStringLiteral("Record 1 from 4"));
        QCOMPARE(page.pcDetails->currentIndex(), 0);
        // The first attempt is current and its answers and essay show below.
        QCOMPARE(page.AnsweredTests()->rowCount(), 2);
        QCOMPARE(page.Essays()->rowCount(), 1);
        QVERIFY(page.btnShowQuestion->isEnabled() && page.btnScoreEssay->isEnabled() && page.btnDelete->isEnabled());
        page.dbgStudents->setCurrentRow(2);
        QCOMPARE(page.lblRecNo->text(), QStringLiteral("Record 3 from 4"));
        QCOMPARE(page.AnsweredTests()->rowCount(), 0);
        QVERIFY(!page.btnShowQuestion->isEnabled() && !page.btnScoreEssay->isEnabled());
        QVERIFY(hook.texts().isEmpty());

        // A later login window sets both to today: the same day from and to lists that day.
        page.ResetDates(today);
        QVERIFY(page.Apply());
        QCOMPARE(page.Attempts()->rowCount(), 2);
        QCOMPARE(page.Attempts()->idAt(1), ids.at(3));
    }

    // The exam monitor's actions on the current attempt show under the list, one a line.
    void theMonitorsActionsFollowTheAttempt()
    {
        MessageDialogHook hook;
        QSqlQuery q(AdminDatabase::Connection());
        for (const auto &[kind, minutes, reason] : {std::tuple{1, 10, "late bus"}, std::tuple{2, 0, "fire alarm"}}) {
            QVERIFY(q.prepare(QStringLiteral("INSERT INTO attempt_actions (action_result_id, action_at, action_account, "
                                             "action_kind, action_minutes, action_reason) VALUES (?, 1765000000, 'proctor', ?, ?, ?)")));
            q.addBindValue(ids.at(0));
            q.addBindValue(kind);
            q.addBindValue(minutes);
            q.addBindValue(QString::fromLatin1(reason));
            QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        }
        TfrmTestResults page(context());
        page.PageShown();
        QCOMPARE(page.Attempts()->idAt(0), ids.at(0));
        const QStringList lines = page.lblMonitorActions->text().split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines.at(0).endsWith(QStringLiteral(" proctor: 10 minutes added (late bus)")), qPrintable(lines.at(0)));
        QVERIFY2(lines.at(1).endsWith(QStringLiteral(" proctor: ended from the monitor (fire alarm)")), qPrintable(lines.at(1)));
        QVERIFY(!page.lblMonitorActions->isHidden());
        page.dbgStudents->setCurrentRow(1);
        QVERIFY(page.lblMonitorActions->text().isEmpty());
        QVERIFY(page.lblMonitorActions->isHidden());
        QVERIFY(hook.texts().isEmpty());
    }

    void aPeriodSetsTheDatesWithoutApplying_data()
    {
        QTest::addColumn<int>("period");
        QTest::addColumn<int>("daysBack");
        QTest::addColumn<int>("listed");
        QTest::newRow("Last 1 week") << 1 << 7 << 2;
        QTest::newRow("Last 2 weeks") << 2 << 14 << 3;
        QTest::newRow("Last 1 month") << 3 << today.daysInMonth() << 3;
        QTest::newRow("Last 1 year") << 4 << 365 << 3;
    }
    void aPeriodSetsTheDatesWithoutApplying()
    {
        QFETCH(int, period);
        QFETCH(int, daysBack);
        QFETCH(int, listed);
        MessageDialogHook hook;
        TfrmTestResults page(context());
        page.PageShown();
        page.cbPeriod->setCurrentIndex(period);
        Q_EMIT page.cbPeriod->activated(period);
        QCOMPARE(page.edtFrom->date(), today.addDays(-daysBack));
        QCOMPARE(page.edtTo->date(), today);
        QCOMPARE(page.Attempts()->rowCount(), 4); // not applied yet
        page.btnApply->click();
        QCOMPARE(page.Attempts()->rowCount(), listed);
        // The empty entry changes nothing.
        Q_EMIT page.cbPeriod->activated(0);
        QCOMPARE(page.edtFrom->date(), today.addDays(-daysBack));
    }

    void advancedCriteriaKeepTheCurrentAttemptOrRefuseANumber()
    {
        MessageDialogHook hook;
        TfrmTestResults page(context());
        page.PageShown();
        page.dbgStudents->setCurrentRow(3); // Dunn, group 9A
        ResultsFilter::Criteria criteria;
        criteria.group = QStringLiteral("9a");
        QVERIFY(page.ApplyCriteria(criteria));
        QCOMPARE(page.Attempts()->rowCount(), 2);
        QCOMPARE(page.Attempts()->idAt(page.dbgStudents->currentRow()), ids.at(3));
        QCOMPARE(page.lblRecNo->text(), QStringLiteral("Record 2 from 2"));

        // OR with a quote in a name: 9A or "O'Neil" (nobody) still lists 9A.
        criteria.lastName = QStringLiteral("O'Neil");
        criteria.relation = ResultsFilter::Relation::Or;
        QVERIFY(page.ApplyCriteria(criteria));
        QCOMPARE(page.Attempts()->rowCount(), 2);

        // A text in a numeric field: told which field, the list shown stays as it was.
        ResultsFilter::Criteria wrong;
        wrong.earnedPoints = {ResultsFilter::Compare::Greater, QStringLiteral("five")};
        hook.answer(DialogResult::OK);
        QVERIFY(!page.ApplyCriteria(wrong));
        QCOMPARE(hook.texts(), QStringList{QStringLiteral("The value \"five\" of \"Earned Points:\" is not a number.")});
        QCOMPARE(page.Attempts()->rowCount(), 2);
        QVERIFY(page.Attempts()->isOpen());

        // The dates of an advanced filter go to the page's fields; the current attempt gone
        // from the list leaves the first current.
        ResultsFilter::Criteria dated;
        dated.dateFrom = today.addDays(-20);
        dated.dateTo = today.addDays(-1);
        QVERIFY(page.ApplyCriteria(dated));
        QCOMPARE(page.Attempts()->rowCount(), 1);
        QCOMPARE(page.dbgStudents->currentRow(), 0);
        QCOMPARE(page.edtFrom->date(), dated.dateFrom);
        QCOMPARE(page.edtTo->date(), dated.dateTo);
    }

    void theAdvancedFilterWindowWorksOnThePage()
    {
        MessageDialogHook hook;
        TfrmTestResults page(context());
        page.show();
        page.PageShown();
        page.edtFrom->setDate(today.addDays(-30));
        page.btnAdvanced->click();
        TfrmAdvancedFilter *filter = page.frmAdvancedFilter;
        QVERIFY(filter->isVisible() && !filter->isModal());
        QCOMPARE(filter->Criteria().dateFrom, today.addDays(-30));
        QVERIFY(!filter->Criteria().dateTo.isValid());
        QVERIFY(!filter->btnApply->isEnabled());
        // Upper-case letters of another case find "Baker"; the filter stays open, its Apply
        // spent.
        filter->edtLastName->setText(QStringLiteral("BAKER"));
        filter->btnApply->click();
        QCOMPARE(page.Attempts()->rowCount(), 1);
        QCOMPARE(page.Attempts()->idAt(0), ids.at(1));
        QVERIFY(filter->isVisible() && !filter->btnApply->isEnabled());
        // A text in a numeric field: refused with its message, the list as it was, Apply
        // still there to try again.
        filter->cbTestsCount->setCurrentIndex(1); // "="
        filter->edtTestsCount->setText(QStringLiteral("2x"));
        hook.answer(DialogResult::OK);
        filter->btnApply->click();
        QCOMPARE(hook.texts(), QStringList{QStringLiteral("The value \"2x\" of \"Tests Count:\" is not a number.")});
        QCOMPARE(page.Attempts()->rowCount(), 1);
        QVERIFY(filter->btnApply->isEnabled());
        // The page's own Apply clears the filter's fields.
        page.btnApply->click();
        QCOMPARE(page.Attempts()->rowCount(), 3); // the last 30 days, the filter's dates
        QVERIFY(filter->edtLastName->text().isEmpty() && filter->edtTestsCount->text().isEmpty());
        QCOMPARE(filter->Criteria().dateFrom, today);
    }

    void deleteAsksAndTakesTheAnswersAlong()
    {
        MessageDialogHook hook;
        TfrmTestResults page(context());
        page.PageShown();
        // No: nothing goes.
        hook.answer(DialogResult::No);
        page.btnDelete->click();
        QCOMPARE(hook.texts(), QStringList{QStringLiteral("Do you wish to delete this result?")});
        QCOMPARE(count(QStringLiteral("results_students")), 4);
        // Without the right: refused before the question (the check shows its own message).
        refused << P::DeleteTestResults;
        hook.clear();
        page.btnDelete->click();
        QVERIFY(hook.texts().isEmpty());
        QCOMPARE(count(QStringLiteral("results_students")), 4);
        refused.clear();
        // Yes: the attempt with its answered tests and essay.
        hook.answer(DialogResult::Yes);
        page.btnDelete->click();
        QCOMPARE(count(QStringLiteral("results_students")), 3);
        QCOMPARE(count(QStringLiteral("results_tests")), 0);
        QCOMPARE(count(QStringLiteral("results_essay")), 0);
        QCOMPARE(page.lblRecNo->text(), QStringLiteral("Record 1 from 3"));
        QCOMPARE(page.Attempts()->idAt(0), ids.at(1));
        // The last row deleted: the row before it becomes current; the last attempt of all
        // leaves "Record 0 from 0" and Delete disabled.
        page.dbgStudents->setCurrentRow(2);
        hook.answer(DialogResult::Yes);
        page.btnDelete->click();
        QCOMPARE(page.lblRecNo->text(), QStringLiteral("Record 2 from 2"));
        for (int i = 0; i < 2; ++i) {
            hook.answer(DialogResult::Yes);
            page.btnDelete->click();
        }
        QCOMPARE(page.lblRecNo->text(), QStringLiteral("Record 0 from 0"));
        QVERIFY(!page.btnDelete->isEnabled());
        QCOMPARE(hook.unanswered(), 0);
    }

    void aFailedDeleteSaysSoAndLeavesEverything()
    {
        MessageDialogHook hook;
        TfrmTestResults page(context());
        page.PageShown();
        // The essay rows cannot go: the attempt's other rows must stay too.
        db->refuseWrites(QStringLiteral("delete"), QStringLiteral("results_essay"), QStringLiteral("refused"));
        hook.answer(DialogResult::Yes);
        hook.answer(DialogResult::OK);
        page.btnDelete->click();
        QCOMPARE(hook.texts().value(1), QStringLiteral("Error on delete."));
        QCOMPARE(count(QStringLiteral("results_students")), 4);
        QCOMPARE(count(QStringLiteral("results_tests")), 2);
        QCOMPARE(page.lblRecNo->text(), QStringLiteral("Record 1 from 4"));
    }

    void theQuestionWindowShowsTheAnswersQuestion()
    {
        MessageDialogHook hook;
        TfrmTestResults page(context());
        page.PageShown();
        page.dbgTests->setCurrentRow(1);
        page.btnShowQuestion->click();
        TfrmTestResultsFullQuestion *window = page.frmFullQuestion;
        QVERIFY(window->isVisible());
        QCOMPARE(window->windowTitle(), QStringLiteral("Question"));
        QCOMPARE(window->rvQuestion->toPlainText(), QStringLiteral("Largest ocean?"));
        QVERIFY(window->rvQuestion->isReadOnly());
        QCOMPARE(window->minimumSize(), QSize(200, 200));
        window->btnClose->click();
        QVERIFY(!window->isVisible());
    }

    void designationsAndTheSplitterPlace()
    {
        db->builder().exec(QStringLiteral("update system_settings set Student_S='Pupil', Student_P='Pupils', StudentGroup_S='Class'"));
        MessageDialogHook hook;
        TfrmTestResults page(context());
        page.resize(900, 700);
        page.PageShown();
        QCOMPARE(page.grpStudents->title(), QStringLiteral("Pupils"));
        QCOMPARE(page.Attempts()->headerData(AttemptListModel::StudentIdColumn, Qt::Horizontal).toString(),
                 QStringLiteral("Pupil ID"));
        QCOMPARE(page.Attempts()->headerData(AttemptListModel::GroupColumn, Qt::Horizontal).toString(),
                 QStringLiteral("Class"));
        page.show();
        AdminSettings::RestoredLayout layout;
        layout.resultsSplitter = 150;
        page.RestoreLayout(layout);
        AdminSettings::LayoutToSave saved;
        page.StoreLayout(&saved);
        QCOMPARE(saved.resultsSplitter, 150);
    }

    void closedPagesForgetTheList()
    {
        MessageDialogHook hook;
        TfrmTestResults page(context());
        page.PageShown();
        page.PagesClosed();
        QCOMPARE(page.Attempts()->rowCount(), 0);
        QCOMPARE(page.AnsweredTests()->rowCount(), 0);
        QCOMPARE(page.lblRecNo->text(), QStringLiteral("Record 0 from 0"));
    }
};

QUORINTH_TEST_MAIN(ResultsWindowsTest)
#include "test_admin_results_windows.moc"
