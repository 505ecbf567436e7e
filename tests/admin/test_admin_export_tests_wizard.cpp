// The "Export" wizard of the test editor's "Print..." offscreen: opening with and without a bank
// in the selector, its defaults and dependent boxes, the choices it hands to the painter, the
// refusal of an empty printout, the title kept in the settings, the permission, and the preview
// that opens on "Preview" and closes the wizard with it.

#include "AdminDatabase.h"
#include "AdminSettings.h"
#include "fixtures/TempDatabase.h"
#include "fixtures/TestEnvironment.h"
#include "uEditor.h"
#include "uExportTests.h"
#include "ui/MessageDialogs.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QRadioButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>

#include <optional>

using P = Permissions::Permission;
using Banks = PrintoutChoices::Banks;

namespace {
const QString NothingToShow = QStringLiteral("Nothing to show!");

// The names come back in row order, so comparing the result checks the sorting of the list as well
// as its contents.
QStringList listed(const QListWidget *list)
{
    QStringList names;
    for (int row = 0; row < list->count(); ++row)
        names << list->item(row)->text();
    return names;
}
// An empty list counts as all checked, so a caller has to establish separately that the list has
// rows.
bool allChecked(const QListWidget *list)
{
    for (int row = 0; row < list->count(); ++row)
        if (list->item(row)->checkState() != Qt::Checked)
            return false;
    return true;
}
// Two stores are emptied: the file at AdminSettings::Location() and the QSettings of this
// organization and application. sync() writes the clearing out at once instead of leaving it for
// later.
void clearSettings()
{
    QFile::remove(AdminSettings::Location());
    QSettings settings(QStringLiteral("Corvane"), QStringLiteral("Quorinth"));
    settings.clear();
    settings.sync();
}
} // namespace

// QtTest runs init() and cleanup() around each test function and each data row, while the object
// itself lives through the whole run. State kept in members therefore has to be reset in init().
class ExportTestsWizardTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempDatabase> db;
    // IDs as addBank() returned them, renewed before each test. 0 is kept free to mean that no
    // bank is shown.
    int algebra = 0, biology = 0, chemistry = 0;
    // What reached the painter, and what it answers.
    QList<PrintoutChoices> painted;
    // Read when the painter runs, not when it is installed, so a test may still change it after
    // openEditor().
    bool paintSucceeds = true;

    // Finds the entry by the bank ID stored as its data, not by its text or row. Changing the
    // index from code does not emit activated(), which Qt keeps for a user's choice, so the signal
    // is sent by hand. A failed QVERIFY leaves only this helper; the calling test goes on, though
    // it is marked as failed.
    void choose(TfrmEditor &w, int bankId)
    {
        const int item = w.cbTestBanks->findData(bankId);
        QVERIFY(item >= 0);
        w.cbTestBanks->setCurrentIndex(item);
        Q_EMIT w.cbTestBanks->activated(item);
    }
    // An editor showing `bankId` (0: "-- none --") whose wizard paints into `painted`.
    void openEditor(TfrmEditor &w, int bankId)
    {
        w.SessionStarted();
        w.show();
        // With 0 nothing is picked, and the selector stays as the start of the session left it.
        if (bankId)
            choose(w, bankId);
        w.frmExportTests->setPainter([this](QPrinter *printer, const PrintoutChoices &choices, QString *error) {
            // Recorded before the outcome is decided, so a drawing that fails is counted too.
            painted << choices;
            if (!paintSucceeds) {
                *error = QStringLiteral("The printout could not be drawn.");
                return false;
            }
            // The painter is local, so it ends its work on the printer before the caller sees the
            // result.
            QPainter painter(printer);
            painter.drawText(100, 100, choices.title);
            return true;
        });
    }
    // Ends a preview the way a user would by closing it, then lets the consequences happen at
    // once, so the caller can check the wizard on the next line.
    void closePreview(TfrmExportTests *wizard)
    {
        QVERIFY(wizard->Preview());
        wizard->Preview()->reject();
        // Objects released with deleteLater() are normally destroyed only when control returns to
        // the event loop. Sending the deferred deletions here does it now, for all objects that
        // wait for it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

private Q_SLOTS:
    void init()
    {
        // The title is stored by a successful preview, so without this a title such as "Midterm
        // 'A'" would reach the next test, where "Custom Report" is expected.
        clearSettings();
        db = std::make_unique<TempDatabase>();
        algebra = db->addBank(QStringLiteral("Algebra"));
        biology = db->addBank(QStringLiteral("Biology"));
        chemistry = db->addBank(QStringLiteral("Chemistry"));
        // Positions differ from the order of the IDs: the list follows the positions.
        QSqlQuery q(db->db());
        // After the three updates the rows are Chemistry 0, Biology 1 and Algebra 2. Other tests
        // address the rows by these numbers, for example item(1) for Biology, so a change here
        // must be followed there.
        QVERIFY(q.exec(QStringLiteral("update test_banks set order_no=3 where ID=%1").arg(algebra)));
        QVERIFY(q.exec(QStringLiteral("update test_banks set order_no=1 where ID=%1").arg(chemistry)));
        QVERIFY(q.exec(QStringLiteral("update test_banks set order_no=2 where ID=%1").arg(biology)));
        QString error;
        // The banks are in place before the application opens the folder. If this fails, QtTest
        // does not run the test function, and the error text is reported.
        QVERIFY2(AdminDatabase::OpenDatabase(db->folder(), &error), qPrintable(error));
        painted.clear();
        paintSucceeds = true;
    }
    // The application's connection is closed before the temporary database is destroyed. The
    // editors are local to the test functions, so they are already gone by now.
    void cleanup()
    {
        AdminDatabase::CloseDatabase();
        db.reset();
    }

    void opensOnFirstPageWithDefaults_data()
    {
        QTest::addColumn<bool>("bankShown");
        QTest::newRow("a bank in the selector") << true;
        QTest::newRow("-- none -- in the selector") << false;
    }
    // Opens the same wizard object twice. The first round leaves the bank option, a list tick, the
    // field boxes and the page away from their defaults, so the checks of the second round would
    // catch anything that survived the cancel.
    void opensOnFirstPageWithDefaults()
    {
        QFETCH(bool, bankShown);
        // Declared before the editor, so it is destroyed after it and outlives the editor's own
        // shutdown.
        MessageDialogHook hook;
        TfrmEditor w;
        openEditor(w, bankShown ? biology : 0);
        QVERIFY(w.mnuPrint->isEnabled());
        TfrmExportTests *x = w.frmExportTests;

        // A first use that changes everything, then cancelled: the next opening starts afresh.
        w.mnuPrint->trigger();
        // trigger() has already returned while the wizard is on screen, so the test can drive it
        // with plain calls instead of timers.
        QVERIFY(x->isVisible());
        x->rbCustomizeTestBanks->setChecked(true);
        x->clTestBanks->item(0)->setCheckState(Qt::Unchecked);
        x->next();
        // The boxes are found by type, so one added to the page later is flipped as well.
        // setChecked() also works on a disabled box, so it does not matter that flipping a parent
        // may disable its details on the way.
        for (QCheckBox *box : x->wpFields->findChildren<QCheckBox *>())
            box->setChecked(!box->isChecked());
        x->next();
        QCOMPARE(x->currentId(), int(TfrmExportTests::CustomTitlePage));
        x->reject();
        QVERIFY(!x->isVisible());

        w.mnuPrint->trigger();
        QVERIFY(x->isVisible());
        QVERIFY(x->isModal() || x->windowModality() == Qt::ApplicationModal);
        QCOMPARE(x->windowTitle(), QStringLiteral("Export"));
        QCOMPARE(x->currentId(), int(TfrmExportTests::TestBanksPage));
        QCOMPARE(listed(x->clTestBanks),
                 (QStringList{QStringLiteral("Chemistry"), QStringLiteral("Biology"), QStringLiteral("Algebra")}));
        QVERIFY(allChecked(x->clTestBanks));
        // The ticks are all set but cannot be edited, because the list belongs to the customize
        // option and that one is not chosen.
        QVERIFY(!x->clTestBanks->isEnabled());
        QCOMPARE(x->rbCurrentTestBank->isEnabled(), bankShown);
        QCOMPARE(x->rbCurrentTestBank->isChecked(), bankShown);
        QCOMPARE(x->rbAllTestBanks->isChecked(), !bankShown);
        QCOMPARE(x->edtCustomTitle->text(), QStringLiteral("Custom Report"));

        // The choices the untouched wizard makes are the printout's defaults.
        PrintoutChoices expected;
        // Only the bank part depends on the row: Biology's ID with Current, or 0 with All. The
        // other fields keep the values a new PrintoutChoices starts with and are compared below.
        expected.banks = bankShown ? Banks::Current : Banks::All;
        expected.currentBankId = bankShown ? biology : 0;
        const PrintoutChoices c = x->Choices();
        QCOMPARE(c.banks, expected.banks);
        QCOMPARE(c.currentBankId, expected.currentBankId);
        // Empty although all three banks are ticked: the ticks count only under the customize
        // option.
        QCOMPARE(c.chosenBankIds, QList<int>{});
        const QList<std::pair<QCheckBox *, bool>> defaults = {
            {x->chbTestBankName, true},   {x->chbTestBankAuthor, true},        {x->chbTestBankDesc, false},
            {x->chbTestsCount, false},    {x->chbTestBankScore, false},        {x->chbQuestionText, true},
            {x->chbQuestionNo, true},     {x->chbQuestionType, true},          {x->chbQuestionPoints, true},
            {x->chbQuestionIntroduction, false}, {x->chbAnswers, true},        {x->chbAnswerNo, true},
            {x->chbRightAnswers, true},   {x->chbAnswersCount, false},
        };
        for (const auto &[box, checked] : defaults) {
            QVERIFY2(box->isChecked() == checked, qPrintable(box->objectName()));
            // The detail boxes are enabled too, since their parents, question text and answers,
            // both start checked.
            QVERIFY2(box->isEnabled(), qPrintable(box->objectName()));
        }
        // Ties the boxes to the structure's own defaults: the bank name is on in the table above,
        // the other three are off.
        QCOMPARE(c.bankName, expected.bankName);
        QCOMPARE(c.bankDescription, expected.bankDescription);
        QCOMPARE(c.questionIntroduction, expected.questionIntroduction);
        QCOMPARE(c.answersCount, expected.answersCount);
        x->reject();
    }

    // Goes through the pages with next(), then jumps to both ends with the custom buttons, and
    // last asks for help.
    void pagesAndButtons()
    {
        MessageDialogHook hook;
        TfrmEditor w;
        openEditor(w, algebra);
        w.mnuPrint->trigger();
        TfrmExportTests *x = w.frmExportTests;
        const QList<std::pair<QWizard::WizardButton, QString>> captions = {
            {QWizard::CustomButton1, QStringLiteral("To &Start Page")},
            {QWizard::CustomButton2, QStringLiteral("To &Last Page")},
            {QWizard::BackButton, QStringLiteral("< &Back")},
            {QWizard::NextButton, QStringLiteral("&Next >")},
            {QWizard::FinishButton, QStringLiteral("Preview")},
            {QWizard::CancelButton, QStringLiteral("Cancel")},
            {QWizard::HelpButton, QStringLiteral("&Help")},
        };
        // text() returns the caption with its ampersand, so a changed shortcut letter fails here
        // as well.
        for (const auto &[which, caption] : captions)
            QCOMPARE(x->button(which)->text(), caption);
        QCOMPARE(x->wpTestBanks->title(), QStringLiteral("Test Banks"));
        QCOMPARE(x->wpTestBanks->subTitle(), QStringLiteral("Choose those Test Banks you want to print"));
        QCOMPARE(x->wpFields->title(), QStringLiteral("Fields"));
        QCOMPARE(x->wpFields->subTitle(), QStringLiteral("Customize Fields"));
        QCOMPARE(x->wpCustomTitle->title(), QStringLiteral("Report title"));
        QCOMPARE(x->wpCustomTitle->subTitle(), QStringLiteral("Report title"));

        // Next on the first two pages, Preview only on the last.
        for (int page : {0, 1}) {
            // next() comes after the checks, so the loop ends on the title page, where the
            // following checks expect the wizard.
            QCOMPARE(x->currentId(), page);
            QVERIFY(x->button(QWizard::NextButton)->isVisible());
            QVERIFY(!x->button(QWizard::FinishButton)->isVisible());
            x->next();
        }
        QVERIFY(!x->button(QWizard::NextButton)->isVisible());
        QVERIFY(x->button(QWizard::FinishButton)->isVisible());
        // A jump button is disabled on the page it leads to: this one here, the other on the first
        // page.
        QVERIFY(!x->button(QWizard::CustomButton2)->isEnabled());
        QTest::mouseClick(x->button(QWizard::CustomButton1), Qt::LeftButton);
        QCOMPARE(x->currentId(), int(TfrmExportTests::TestBanksPage));
        QVERIFY(!x->button(QWizard::CustomButton1)->isEnabled());
        QTest::mouseClick(x->button(QWizard::CustomButton2), Qt::LeftButton);
        QCOMPARE(x->currentId(), int(TfrmExportTests::CustomTitlePage));

        // The spy listens to the editor, not the wizard, so it proves that the wizard's Help
        // button is passed on to the editor.
        QSignalSpy help(&w, &TfrmEditor::helpRequested);
        QTest::mouseClick(x->button(QWizard::HelpButton), Qt::LeftButton);
        QCOMPARE(help.count(), 1);
        x->reject();
    }

    void dependentBoxesAndCustomList()
    {
        MessageDialogHook hook;
        TfrmEditor w;
        openEditor(w, 0);
        w.mnuPrint->trigger();
        TfrmExportTests *x = w.frmExportTests;
        const QList<QCheckBox *> questionDetails = {x->chbQuestionNo, x->chbQuestionType, x->chbQuestionPoints,
                                                    x->chbQuestionIntroduction};
        const QList<QCheckBox *> answerDetails = {x->chbAnswerNo, x->chbRightAnswers};
        // Unchecking comes first because both parents start checked; setting true first would
        // change nothing and signal nothing.
        for (bool checked : {false, true}) {
            x->chbQuestionText->setChecked(checked);
            for (QCheckBox *box : questionDetails)
                QVERIFY2(box->isEnabled() == checked, qPrintable(box->objectName()));
            // In the first pass the question text is off while the answers are still on, so the
            // answer details must stay enabled. In the second it is on again while the answers are
            // still off, so they must stay disabled.
            for (QCheckBox *box : answerDetails) // each parent rules its own boxes only
                QVERIFY(box->isEnabled() == x->chbAnswers->isChecked());
            x->chbAnswers->setChecked(checked);
            for (QCheckBox *box : answerDetails)
                QVERIFY2(box->isEnabled() == checked, qPrintable(box->objectName()));
            for (QCheckBox *box : questionDetails)
                QVERIFY(box->isEnabled() == checked);
        }
        // The details keep their ticks while disabled.
        x->chbQuestionText->setChecked(false);
        QVERIFY(x->chbQuestionNo->isChecked());

        // The three bank options exclude each other, so choosing another one is enough to switch
        // the list off again.
        x->rbCustomizeTestBanks->setChecked(true);
        QVERIFY(x->clTestBanks->isEnabled());
        x->rbAllTestBanks->setChecked(true);
        QVERIFY(!x->clTestBanks->isEnabled());
        x->reject();
    }

    // "Preview" hands the choices to the painter and opens the preview; closing it closes the
    // wizard. The title is kept for the next opening.
    void previewPaintsTheChoices_data()
    {
        QTest::addColumn<int>("option"); // 0 current, 1 all, 2 customize without Biology
        QTest::addColumn<int>("banks");
        QTest::newRow("current bank") << 0 << int(Banks::Current);
        QTest::newRow("all banks") << 1 << int(Banks::All);
        QTest::newRow("chosen banks") << 2 << int(Banks::Chosen);
    }
    void previewPaintsTheChoices()
    {
        QFETCH(int, option);
        QFETCH(int, banks);
        MessageDialogHook hook;
        TfrmEditor w;
        openEditor(w, algebra);
        w.mnuPrint->trigger();
        TfrmExportTests *x = w.frmExportTests;
        // The option column is the index into this list, so the order here must match the one
        // given with the test data.
        QRadioButton *radio = QList<QRadioButton *>{x->rbCurrentTestBank, x->rbAllTestBanks,
                                                    x->rbCustomizeTestBanks}[option];
        // Clicks near the left edge at half the height, where the indicator is. The centre of a
        // button stretched wider than its caption may not react.
        QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(5, radio->height() / 2));
        QVERIFY(radio->isChecked());
        // Unticked for all three options, but only option 2 may show it: there the chosen IDs are
        // Chemistry and Algebra, and in the other two the list stays empty.
        x->clTestBanks->item(1)->setCheckState(Qt::Unchecked); // Biology
        x->next();
        x->chbTestBankDesc->setChecked(true);
        x->chbQuestionText->setChecked(false);
        x->chbRightAnswers->setChecked(false);
        x->next();
        x->edtCustomTitle->setText(QStringLiteral("Midterm 'A'"));
        // Editing the title alone stores nothing; the new text is in the settings only after the
        // preview was asked for.
        QCOMPARE(AdminSettings::EditorCustomTitle(), QStringLiteral("Custom Report"));

        QTest::mouseClick(x->button(QWizard::FinishButton), Qt::LeftButton);
        // The preview asks for its pages from the event loop, possibly after the click has
        // returned, so the check waits for the painter.
        QTRY_VERIFY(!painted.isEmpty());
        QVERIFY(x->isVisible());
        QVERIFY(x->Preview() && x->Preview()->isVisible());
        QCOMPARE(x->Preview()->windowModality(), Qt::ApplicationModal);
        // A preview may ask for its pages more than once, so the first call is taken and the count
        // is left open.
        const PrintoutChoices c = painted.first();
        QCOMPARE(int(c.banks), banks);
        // Algebra is shown in the editor in all three rows, yet its ID is passed on only with the
        // current bank option.
        QCOMPARE(c.currentBankId, option == 0 ? algebra : 0);
        // The IDs follow the rows of the list, so Chemistry comes before Algebra although Algebra
        // was added first.
        QCOMPARE(c.chosenBankIds, option == 2 ? (QList<int>{chemistry, algebra}) : QList<int>{});
        QVERIFY(c.bankName && c.bankAuthor && c.bankDescription && !c.testsCount && !c.bankScore);
        QVERIFY(!c.questionText && c.answers && c.answerNo && !c.rightAnswers && !c.answersCount);
        QCOMPARE(c.title, QStringLiteral("Midterm 'A'"));
        QCOMPARE(AdminSettings::EditorCustomTitle(), QStringLiteral("Midterm 'A'"));

        closePreview(x);
        QVERIFY(!x->isVisible());
        QCOMPARE(hook.requests().size(), 0);

        // Opened again: the kept title, everything else afresh.
        w.mnuPrint->trigger();
        QCOMPARE(x->edtCustomTitle->text(), QStringLiteral("Midterm 'A'"));
        QVERIFY(!x->chbTestBankDesc->isChecked());
        x->reject();
    }

    void failedDrawingIsSaid()
    {
        MessageDialogHook hook;
        TfrmEditor w;
        openEditor(w, 0);
        paintSucceeds = false;
        w.mnuPrint->trigger();
        TfrmExportTests *x = w.frmExportTests;
        // The answer is prepared beforehand, because the message appears while the wizard is
        // already at work. accept() is then called straight from the first page, with the defaults
        // untouched.
        hook.answer(DialogResult::OK);
        x->accept();
        QTRY_COMPARE(hook.requests().size(), 1);
        QCOMPARE(hook.requests().first().text, QStringLiteral("The printout could not be drawn."));
        QCOMPARE(hook.requests().first().kind, MessageKind::Error);
        // One message and one attempt: a failed drawing is not tried again.
        QCOMPARE(painted.size(), 1);
        // The preview exists even though nothing could be drawn, and closing it still takes the
        // wizard with it.
        closePreview(x);
        QVERIFY(!x->isVisible());
    }

    void emptyPrintoutIsRefused_data()
    {
        QTest::addColumn<bool>("noFields");
        QTest::newRow("no bank field, no question text, no answers") << true;
        QTest::newRow("customize with no bank checked") << false;
    }
    void emptyPrintoutIsRefused()
    {
        QFETCH(bool, noFields);
        MessageDialogHook hook;
        TfrmEditor w;
        openEditor(w, algebra);
        w.mnuPrint->trigger();
        TfrmExportTests *x = w.frmExportTests;
        if (noFields) {
            // These four are enough, because the bank's description, test count and score start
            // unchecked.
            for (QCheckBox *box : {x->chbTestBankName, x->chbTestBankAuthor, x->chbQuestionText, x->chbAnswers})
                box->setChecked(false);
            // The boxes that count only with their parent do not make it printable.
            x->chbAnswersCount->setChecked(true);
            QVERIFY(x->chbQuestionNo->isChecked());
        } else {
            x->rbCustomizeTestBanks->setChecked(true);
            for (int row = 0; row < x->clTestBanks->count(); ++row)
                x->clTestBanks->item(row)->setCheckState(Qt::Unchecked);
        }
        // The empty choice does not hold the wizard back on the way; the refusal comes only with
        // the Preview button.
        x->next();
        x->next();
        x->edtCustomTitle->setText(QStringLiteral("Never kept"));
        hook.answer(DialogResult::OK);
        QTest::mouseClick(x->button(QWizard::FinishButton), Qt::LeftButton);
        // Checked without waiting, since the refusal happens during the click. The whole list is
        // compared, so a second message would fail as well.
        QCOMPARE(hook.texts(), QStringList{NothingToShow});
        QCOMPARE(hook.requests().first().kind, MessageKind::Warning);
        QVERIFY(x->isVisible());
        QCOMPARE(x->currentId(), int(TfrmExportTests::CustomTitlePage));
        QVERIFY(!x->Preview());
        QVERIFY(painted.isEmpty());
        // The refusal comes before the title is stored, so the text typed above is lost.
        QCOMPARE(AdminSettings::EditorCustomTitle(), QStringLiteral("Custom Report"));
        x->reject();
    }

    void printNeedsThePermissionAndABrowsingEditor()
    {
        MessageDialogHook hook;
        TfrmEditor w;
        QList<P> asked;
        // Installed before the editor starts, refusing one permission and noting each question.
        // The exact comparison below therefore also shows that opening the editor and choosing a
        // bank asked for nothing.
        w.setPermissionCheck([&asked](P p) {
            asked << p;
            return p != P::PrintTestBanks;
        });
        openEditor(w, algebra);
        w.mnuPrint->trigger();
        QCOMPARE(asked, QList<P>{P::PrintTestBanks});
        QVERIFY(!w.frmExportTests->isVisible());

        // While a test is being written the printout (of stored tests) waits.
        w.setPermissionCheck({});
        w.mnuNewTest->trigger();
        // The permission check was removed above, so the action is disabled by the editing state
        // alone, and cancelling the new test brings it back.
        QVERIFY(!w.mnuPrint->isEnabled());
        w.mnuCancel->trigger();
        QVERIFY(w.mnuPrint->isEnabled());
    }
};

// The class with Q_OBJECT is defined in a source file, so its generated meta-object code has to be
// included after it. QtTest finds the private slots to run through that code.
QUORINTH_TEST_MAIN(ExportTestsWizardTest)
#include "test_admin_export_tests_wizard.moc"
