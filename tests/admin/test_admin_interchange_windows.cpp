// Import Tests and Export Tests from the test editor, offscreen: the permission asked first, a
// file that cannot be read said so with nothing opened, the preview of what will be imported,
// the import into one chosen bank with the editor's list read again, and an export written
// where the author chose.

#include "AdminDatabase.h"
#include "AuthoringListModels.h"
#include "ImportPreviewModel.h"
#include "fixtures/TempDatabase.h"
#include "fixtures/TestEnvironment.h"
#include "richtext/RichText.h"
#include "uEditor.h"
#include "uQuestionExport.h"
#include "uQuestionImport.h"
#include "ui/FolderChooser.h"
#include "ui/MessageDialogs.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

using P = Permissions::Permission;

namespace {

// Two questions we take (one in a category of an existing bank, spelt otherwise) and one we do not.
const QByteArray Gift = "$CATEGORY: algebra\n\n"
                        "::Sum::What is 2 + 2? {=4 ~5 ~22}\n\n"
                        "::Essay::Explain how you add fractions. {}\n\n"
                        "::Match::Match the numbers. {=one -> 1 =two -> 2}\n";

// Drives the editor's import and export actions against a temporary database made anew for each
// test, then reads the outcome from the dialogs, their models, the recorded messages, the written
// file and the tests table. init() opens the database before a test builds its editor, and
// openOn() brings that editor to a bank. The file to be chosen and the answer to a message have to
// be set before the click or trigger that needs them, because both are used up while that call
// runs.
QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &content)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    // A failure here ends the whole run through qFatal: QVERIFY returns without a value and so
    // does not fit a helper that returns a path.
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

} // namespace

class InterchangeWindowsTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempDatabase> db;
    // Id of the bank that init() adds. It holds one test, the base for the counts below: 1 when
    // nothing was imported, 1 + 2 = 3 after an import.
    int algebra = 0;

    // Brings the editor to a bank as a user's choice would. A failed check leaves only this
    // helper, and the calling test goes on.
    void openOn(TfrmEditor &w, int bankId)
    {
        w.SessionStarted();
        w.show();
        const int item = w.cbTestBanks->findData(bankId);
        QVERIFY(item >= 0);
        w.cbTestBanks->setCurrentIndex(item);
        // Setting the index from code does not emit activated(), which Qt keeps for a choice by
        // the user, so it is emitted by hand.
        Q_EMIT w.cbTestBanks->activated(item);
    }

private Q_SLOTS:
    void init()
    {
        db = std::make_unique<TempDatabase>();
        algebra = db->addBank(QStringLiteral("Algebra"));
        db->addChoiceTest(algebra, 1, QStringLiteral("Old one"), {QStringLiteral("*a"), QStringLiteral("b")});
        QString error;
        QVERIFY2(AdminDatabase::OpenDatabase(db->folder(), &error), qPrintable(error));
    }
    // Runs after a failed test too, so a chosen file that was never used cannot reach the next
    // test. The connection is closed before the database it is open on is destroyed.
    void cleanup()
    {
        SetNextChosenFile(std::nullopt);
        AdminDatabase::CloseDatabase();
        db.reset();
    }

    void importNeedsTheRightToAddTests()
    {
        QTemporaryDir dir;
        QList<P> asked;
        TfrmEditor w;
        // Refuses everything and notes what was asked. The list is declared before the editor, so
        // it outlives the check that refers to it.
        w.setPermissionCheck([&](P p) {
            asked << p;
            return false;
        });
        openOn(w, algebra);
        // A readable file stands ready, so a missing dialog comes from the refusal and not from a
        // lack of input.
        SetNextChosenFile(writeFile(dir, QStringLiteral("q.gift"), Gift));
        w.mnuImportTests->trigger();
        QCOMPARE(asked, QList<P>{P::CreateTests});
        QVERIFY(!w.findChild<TfrmQuestionImport *>());
        w.mnuExportTests->trigger();
        // The whole list is compared: each command asks for exactly one permission, once. The
        // extra parentheses keep the comma in the braces from splitting the macro's arguments.
        QCOMPARE(asked, (QList<P>{P::CreateTests, P::ViewTestBanks}));
        QVERIFY(!w.findChild<TfrmQuestionExport *>());
    }

    void unreadableFileIsSaidAndNothingOpens()
    {
        QTemporaryDir dir;
        MessageDialogHook hook;
        hook.answer(DialogResult::OK);
        TfrmEditor w;
        openOn(w, algebra);
        SetNextChosenFile(writeFile(dir, QStringLiteral("empty.xml"), QByteArray()));
        w.mnuImportTests->trigger();
        QCOMPARE(hook.requests().size(), 1);
        QCOMPARE(hook.requests()[0].kind, MessageKind::Warning);
        QVERIFY2(hook.requests()[0].text.contains(QStringLiteral("The file is empty.")),
                 qPrintable(hook.requests()[0].text));
        QVERIFY(!w.findChild<TfrmQuestionImport *>());
        // Still the one test from init().
        QCOMPARE(db->count(QStringLiteral("tests")), 1);
    }

    void previewThenImport_data()
    {
        QTest::addColumn<bool>("oneBank");
        QTest::newRow("by the file's categories") << false;
        QTest::newRow("all into one chosen bank") << true;
    }

    // Runs once per data row, with init() and cleanup() around each. By category, "algebra" finds
    // the existing Algebra, so its list grows from 1 to 3 and no bank is created. With one chosen
    // bank, both questions go to the new Numbers and the open list stays at 1. The table holds 3
    // tests either way.
    void previewThenImport()
    {
        QFETCH(bool, oneBank);
        QTemporaryDir dir;
        MessageDialogHook hook;
        TfrmEditor w;
        openOn(w, algebra);
        QCOMPARE(w.TestList()->rowCount(), 1);
        SetNextChosenFile(writeFile(dir, QStringLiteral("q.gift"), Gift));
        w.mnuImportTests->trigger();
        auto *dialog = w.findChild<TfrmQuestionImport *>();
        QVERIFY(dialog);
        // Waits with the event loop running, so the dialog may appear after trigger() has
        // returned.
        QTRY_VERIFY(dialog->isVisible());
        const QAbstractItemModel *preview = dialog->tvPreview->model();
        // All three questions of the file are listed, including the one that will be skipped.
        QCOMPARE(preview->rowCount(), 3);
        QCOMPARE(preview->index(0, ImportPreviewModel::Question).data().toString(), QStringLiteral("What is 2 + 2?"));
        QCOMPARE(preview->index(0, ImportPreviewModel::Bank).data().toString(), QStringLiteral("algebra"));
        // The answer written with = in the file gets [x], those with ~ get [ ], in the file's
        // order.
        QCOMPARE(preview->index(0, ImportPreviewModel::Answers).data().toString(), QStringLiteral("[x] 4; [ ] 5; [ ] 22"));
        QCOMPARE(preview->index(1, ImportPreviewModel::Type).data().toString(), QStringLiteral("Essay"));
        QCOMPARE(preview->index(2, ImportPreviewModel::Type).data().toString(), QStringLiteral("skipped"));
        QCOMPARE(preview->index(2, ImportPreviewModel::Remarks).data().toString(),
                 QStringLiteral("Matching questions are not supported"));
        QCOMPARE(dialog->lblSummary->text(), QStringLiteral("2 tests will be imported into 1 bank. 1 question will be skipped."));

        if (oneBank) {
            dialog->rbOneBank->click();
            dialog->cbBank->setEditText(QStringLiteral("Numbers"));
            // Read through the model pointer taken before the click: the open preview itself
            // follows the choice of bank.
            QCOMPARE(preview->index(0, ImportPreviewModel::Bank).data().toString(), QStringLiteral("Numbers"));
        }
        hook.answer(DialogResult::OK);
        dialog->btnImport->click();
        QCOMPARE(hook.requests().size(), 1);
        QCOMPARE(hook.requests()[0].text, oneBank ? QStringLiteral("2 tests were imported.\n1 test bank was created.")
                                                  : QStringLiteral("2 tests were imported."));
        QTRY_VERIFY(!w.findChild<TfrmQuestionImport *>());
        // The category found the open bank (spelt otherwise): its list shows the new tests at once.
        QCOMPARE(w.TestList()->rowCount(), oneBank ? 1 : 3);
        // Greater than 0 and not merely found: another entry has to stand before the bank in the
        // list.
        QVERIFY(w.cbTestBanks->findText(oneBank ? QStringLiteral("Numbers") : QStringLiteral("Algebra")) > 0);
        // The import does not move the editor to another bank, even when it has just created one.
        QCOMPARE(w.CurrentBankId(), algebra);
        QCOMPARE(db->count(QStringLiteral("tests")), 3);
    }

    void exportWritesTheCheckedBanks()
    {
        // Added before the editor is built, so that the export dialog has a second bank to leave
        // out.
        const int other = db->addBank(QStringLiteral("Other"));
        db->addChoiceTest(other, 1, QStringLiteral("Not this one"), {QStringLiteral("*a"), QStringLiteral("b")});
        QTemporaryDir dir;
        MessageDialogHook hook;
        TfrmEditor w;
        openOn(w, algebra);
        w.mnuExportTests->trigger();
        auto *dialog = w.findChild<TfrmQuestionExport *>();
        QVERIFY(dialog);
        QCOMPARE(dialog->lstBanks->count(), 2);
        // The open bank is checked, the others not.
        QCOMPARE(dialog->lstBanks->item(0)->checkState(), Qt::Checked);
        QCOMPARE(dialog->lstBanks->item(1)->checkState(), Qt::Unchecked);
        dialog->cbFormat->setCurrentIndex(dialog->cbFormat->findText(QStringLiteral("Moodle XML")));
        SetNextChosenFile(dir.filePath(QStringLiteral("algebra"))); // the suffix is added
        hook.answer(DialogResult::OK);
        dialog->btnExport->click();
        QCOMPARE(hook.requests().size(), 1);
        // Only the start is compared, as the path that follows differs from run to run.
        QVERIFY2(hook.requests()[0].text.startsWith(QStringLiteral("1 test was exported to\n")),
                 qPrintable(hook.requests()[0].text));
        QFile file(dir.filePath(QStringLiteral("algebra.xml")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray xml = file.readAll();
        QVERIFY(xml.contains("Old one"));
        // The test of the unchecked bank must be absent, which the count in the message alone
        // would not prove.
        QVERIFY(!xml.contains("Not this one"));

        // Nothing checked: said, nothing asked.
        w.mnuExportTests->trigger();
        dialog = w.findChild<TfrmQuestionExport *>();
        QTRY_VERIFY(dialog);
        dialog->lstBanks->item(0)->setCheckState(Qt::Unchecked);
        hook.answer(DialogResult::OK);
        dialog->btnExport->click();
        // The hook still holds the message of the first export, so the newest one is read.
        QCOMPARE(hook.requests().last().text, QStringLiteral("Check the test banks to export."));
        dialog->close();
    }
};

QUORINTH_TEST_MAIN(InterchangeWindowsTest)
#include "test_admin_interchange_windows.moc"
