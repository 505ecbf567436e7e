/*
 * Reads a question file, previews what would be imported and writes it to the database on request.
 * Load must come first: it fills m_read and from it m_byCategory, the plan that follows the file's
 * categories. A change of target goes through replan, which derives m_plan afresh and refreshes
 * the table, the summary and the Import button. Import writes that same m_plan, so the preview and
 * the written data come from one plan.
 */
#include "uQuestionImport.h"

#include "AdminDatabase.h"
#include "AdminPage.h"
#include "AuthoringQueries.h"
#include "InterchangeFiles.h"
#include "ui/MessageDialogs.h"
#include "ui/ModalWindow.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>

using namespace Interchange;

TfrmQuestionImport::TfrmQuestionImport(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmQuestionImport"));
    setWindowTitle(tr("Import Tests"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(1000, 560);

    lblFile = new QLabel(this);
    lblFile->setObjectName(QStringLiteral("lblFile"));
    rbByCategory = new QRadioButton(tr("Into the &banks named by the file's categories"), this);
    rbByCategory->setObjectName(QStringLiteral("rbByCategory"));
    rbOneBank = new QRadioButton(tr("All into &one bank:"), this);
    rbOneBank->setObjectName(QStringLiteral("rbOneBank"));
    auto *group = new QButtonGroup(this);
    group->addButton(rbByCategory);
    group->addButton(rbOneBank);
    rbByCategory->setChecked(true);
    cbBank = new QComboBox(this);
    cbBank->setObjectName(QStringLiteral("cbBank"));
    // Editable, so that a bank not in the list can be named; NoInsert below keeps typed names out
    // of the list.
    cbBank->setEditable(true);
    cbBank->setAccessibleName(tr("Test Bank"));
    cbBank->setInsertPolicy(QComboBox::NoInsert);
    cbBank->setEnabled(false);

    m_model = new ImportPreviewModel(this);
    tvPreview = new QTableView(this);
    tvPreview->setObjectName(QStringLiteral("tvPreview"));
    tvPreview->setAccessibleName(tr("Preview"));
    tvPreview->setModel(m_model);
    tvPreview->setSelectionBehavior(QAbstractItemView::SelectRows);
    tvPreview->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvPreview->setWordWrap(false);
    tvPreview->horizontalHeader()->setStretchLastSection(true);
    tvPreview->verticalHeader()->setDefaultSectionSize(tvPreview->fontMetrics().height() + 6);
    lblSummary = new QLabel(this);
    lblSummary->setObjectName(QStringLiteral("lblSummary"));

    btnImport = MakeDialogButton(tr("Import"), "btnImport", true);
    btnCancel = MakeDialogButton(tr("Cancel"), "btnCancel");
    connect(btnImport, &QPushButton::clicked, this, &TfrmQuestionImport::Import);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *into = new QGridLayout;
    into->addWidget(rbByCategory, 0, 0, 1, 2);
    into->addWidget(rbOneBank, 1, 0);
    into->addWidget(cbBank, 1, 1);
    into->setColumnStretch(1, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblFile);
    layout->addLayout(into);
    layout->addWidget(tvPreview, 1);
    layout->addWidget(lblSummary);
    layout->addLayout(DialogButtonRow({btnImport, btnCancel}));

    // One signal serves both choices: the buttons exclude each other, so picking the categories
    // turns this one off and replans as well.
    connect(rbOneBank, &QRadioButton::toggled, this, [this](bool on) {
        cbBank->setEnabled(on);
        if (on)
            cbBank->setFocus();
        replan();
    });
    connect(cbBank, &QComboBox::currentTextChanged, this, [this] {
        // Load() changes this text while it fills the box; with the categories chosen, the text
        // has no part in the plan.
        if (rbOneBank->isChecked())
            replan();
    });
}

bool TfrmQuestionImport::Load(const QString &path)
{
    // A file of thousands of questions takes a second or two to read and plan.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_read = ReadQuestionFile(path);
    if (m_read.ok())
        m_byCategory = PlanImport(m_read, QString(), QFileInfo(path).completeBaseName());
    // Restored before the message, which would otherwise appear under the wait cursor, and on both
    // outcomes of the read.
    QApplication::restoreOverrideCursor();
    if (!m_read.ok()) {
        AdminPage::Say(tr("The file cannot be imported:\n%1\n\n%2").arg(QDir::toNativeSeparators(path), m_read.error),
            MessageKind::Warning);
        return false;
    }
    lblFile->setText(tr("File: %1").arg(QDir::toNativeSeparators(path)));

    QList<AuthoringQueries::Bank> banks;
    QString error;
    cbBank->clear();
    // If the banks cannot be read, the list stays empty and the load goes on; a name can still be
    // typed.
    if (AuthoringQueries::ReadBanks(AdminDatabase::Connection(), &banks, &error))
        for (const AuthoringQueries::Bank &b : banks)
            cbBank->addItem(b.name);
    // Set after the items, since adding the first one changes the text. Without a bank in the plan
    // the file's name serves: "algebra.v2.xml" gives "algebra.v2".
    cbBank->setEditText(BanksOf(m_byCategory).value(0, QFileInfo(path).completeBaseName()));
    replan();
    // Long questions and answer lists give way to the reasons, which must be read whole.
    tvPreview->resizeColumnsToContents();
    // Narrower columns keep their width: a 500-pixel Question column becomes 300, a 120-pixel one
    // stays.
    for (int c = 0; c < ImportPreviewModel::Remarks; ++c)
        tvPreview->setColumnWidth(c, std::min(tvPreview->columnWidth(c), c == ImportPreviewModel::Question ? 300 : 240));
    return true;
}

void TfrmQuestionImport::replan()
{
    // Starts from the untouched plan each time, because PutAllInto changes the copy; without this,
    // going back to the categories would keep the single bank.
    m_plan = m_byCategory;
    if (rbOneBank->isChecked())
        PutAllInto(m_plan, cbBank->currentText());
    m_model->setPlan(&m_plan);
    lblSummary->setText(m_model->summary());
    btnImport->setEnabled(!m_plan.tests.isEmpty());
}

void TfrmQuestionImport::Import()
{
    if (m_plan.tests.isEmpty())
        return;
    if (rbOneBank->isChecked() && cbBank->currentText().trimmed().isEmpty()) {
        AdminPage::Say(tr("Type the name of the test bank to import into."), MessageKind::Warning);
        cbBank->setFocus();
        return;
    }
    // A large file takes a while: the progress shows with a Cancel after half a second.
    QProgressDialog progress(tr("Importing tests..."), tr("Cancel"), 0, int(m_plan.tests.size()), this);
    progress.setWindowTitle(tr("Import Tests"));
    // setValue() handles events while the import runs; being modal keeps a second click on Import
    // from getting in.
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setMinimumDuration(500);
    ImportWrite written;
    Sql::Failure failure;
    // The callback's false asks WriteImport to stop. setValue() comes first, as it lets a click on
    // Cancel be noticed before wasCanceled() is read.
    const bool ok = WriteImport(AdminDatabase::Connection(), m_plan, &written, &failure, [&progress](int done, int) {
        progress.setValue(done);
        return !progress.wasCanceled();
    });
    progress.reset();
    if (!ok) {
        // A cancelled import needs no message; the dialog stays open either way.
        if (failure.kind != Sql::Failure::Kind::Cancelled)
            AdminPage::Say(tr("Nothing was imported:\n%1").arg(failure.text), MessageKind::Error);
        return;
    }
    QString text = written.tests == 1 ? tr("1 test was imported.") : tr("%1 tests were imported.").arg(written.tests);
    if (written.banksCreated > 0)
        text += QLatin1Char('\n') + (written.banksCreated == 1 ? tr("1 test bank was created.")
                                                               : tr("%1 test banks were created.").arg(written.banksCreated));
    AdminPage::Say(text, MessageKind::Information);
    // Sent after success only, and before accept() closes the dialog.
    Q_EMIT imported(written.tests);
    accept();
}
