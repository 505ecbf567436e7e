/*
 * Lets the user pick banks, fields and a title, then paints the result in a print preview. The
 * constructor builds the pages and the default painter once; ShowWizard() reloads the bank list
 * and resets the controls at each opening, so one window can be used repeatedly. The controls hold
 * the state: Choices() reads them into a PrintoutChoices, and accept() checks that snapshot, keeps
 * its title and passes it to openPreview(). The preview calls m_painter with the same snapshot
 * when it needs pages, and closing it ends the wizard.
 */
#include "uExportTests.h"

#include "AdminDatabase.h"
#include "AdminPage.h"
#include "AdminSettings.h"
#include "AuthoringQueries.h"
#include "TestBankReport.h"
#include "ui/ModalWindow.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPageLayout>
#include <QPageSize>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Said by accept() before a preview is opened, so a choice refused there never reaches the
// painter.
QString nothingToShowMessage() { return QStringLiteral("Nothing to show!"); }

// The box is created without a parent; it gets one, and with it an owner, when makeGroup() adds it
// to a layout.
QCheckBox *makeCheckBox(const char *objectName, const QString &text)
{
    auto *box = new QCheckBox(text);
    box->setObjectName(QString::fromLatin1(objectName));
    return box;
}

// The layout is installed on the group, so adding a widget also makes it the group's child.
// Widgets appear from top to bottom in the order of the list.
QGroupBox *makeGroup(const char *objectName, const QString &title, std::initializer_list<QWidget *> widgets)
{
    auto *group = new QGroupBox(title);
    group->setObjectName(QString::fromLatin1(objectName));
    auto *layout = new QVBoxLayout(group);
    for (QWidget *widget : widgets)
        layout->addWidget(widget);
    return group;
}

// The page has no parent yet; setPage() in the constructor hands it to the wizard.
QWizardPage *makePage(const char *objectName, const QString &title, const QString &subTitle)
{
    auto *page = new QWizardPage;
    page->setObjectName(QString::fromLatin1(objectName));
    page->setTitle(title);
    page->setSubTitle(subTitle);
    return page;
}

} // namespace

TfrmExportTests::TfrmExportTests(QWidget *parent) : QWizard(parent)
{
    setObjectName(QStringLiteral("frmExportTests"));
    setWindowTitle(tr("Export"));
    // The modern style shows each page's title and subtitle on every platform, also under a
    // window manager where the native style would hide them.
    setWizardStyle(QWizard::ModernStyle);
    // This replaces the whole option set, so options that a style or platform turns on by default
    // are off unless named here.
    setOptions(QWizard::HaveHelpButton | QWizard::HaveCustomButton1 | QWizard::HaveCustomButton2);
    setButtonText(QWizard::CustomButton1, tr("To &Start Page"));
    setButtonText(QWizard::CustomButton2, tr("To &Last Page"));
    setButtonText(QWizard::BackButton, tr("< &Back"));
    setButtonText(QWizard::NextButton, tr("&Next >"));
    // The finish button calls accept(), which is overridden here to open the preview instead of
    // closing the wizard.
    setButtonText(QWizard::FinishButton, tr("Preview"));
    setButtonText(QWizard::CancelButton, tr("Cancel"));
    setButtonText(QWizard::HelpButton, tr("&Help"));
    setButtonLayout({QWizard::HelpButton, QWizard::Stretch, QWizard::CustomButton1, QWizard::CustomButton2,
                     QWizard::BackButton, QWizard::NextButton, QWizard::FinishButton, QWizard::CancelButton});
    const QList<std::pair<QWizard::WizardButton, const char *>> buttonNames = {
        {QWizard::CustomButton1, "btnToStartPage"}, {QWizard::CustomButton2, "btnToLastPage"},
        {QWizard::BackButton, "btnBack"},           {QWizard::NextButton, "btnNext"},
        {QWizard::FinishButton, "btnPreview"},      {QWizard::CancelButton, "btnCancel"},
        {QWizard::HelpButton, "btnHelp"},
    };
    for (const auto &[which, name] : buttonNames)
        button(which)->setObjectName(QString::fromLatin1(name));

    // The build methods create the controls that setPage() and setDefaultFields() use further
    // down, so they have to run first. The default page order follows ascending IDs, so the order
    // of the PageId enum is the order of the pages.
    buildBanksPage();
    buildFieldsPage();
    buildTitlePage();
    setPage(TestBanksPage, wpTestBanks);
    setPage(FieldsPage, wpFields);
    setPage(CustomTitlePage, wpCustomTitle);
    setStartId(TestBanksPage);

    // Both jumps walk page by page, so the wizard's history stays complete and Back works after a
    // jump: from the first page, next() runs twice, through FieldsPage to CustomTitlePage. An ID
    // of -1 means there is no current page; without that test the loop would not end.
    connect(this, &QWizard::customButtonClicked, this, [this](int which) {
        if (which == QWizard::CustomButton1)
            while (currentId() != TestBanksPage && currentId() != -1)
                back();
        else if (which == QWizard::CustomButton2)
            while (currentId() != CustomTitlePage && currentId() != -1)
                next();
    });
    connect(this, &QWizard::currentIdChanged, this, &TfrmExportTests::updateJumpButtons);

    // The connection is fetched at each painting, not when the wizard is constructed.
    m_painter = [](QPrinter *printer, const PrintoutChoices &choices, QString *error) {
        return TestBankReport::Print(AdminDatabase::Connection(), choices, printer, error);
    };
    setDefaultFields();
    resize(560, 440);
}

// Defined here because the header only forward-declares QPrinter, and the unique_ptr needs the
// complete type to delete it.
TfrmExportTests::~TfrmExportTests() = default;

// The three radio buttons share the group box as parent, which makes them exclusive: checking one
// unchecks the others.
void TfrmExportTests::buildBanksPage()
{
    wpTestBanks = makePage("wpTestBanks", tr("Test Banks"), tr("Choose those Test Banks you want to print"));
    rbCurrentTestBank = new QRadioButton(tr("Print the current Test Bank"));
    rbCurrentTestBank->setObjectName(QStringLiteral("rbCurrentTestBank"));
    rbAllTestBanks = new QRadioButton(tr("Print all Test Banks"));
    rbAllTestBanks->setObjectName(QStringLiteral("rbAllTestBanks"));
    rbCustomizeTestBanks = new QRadioButton(tr("Customize"));
    rbCustomizeTestBanks->setObjectName(QStringLiteral("rbCustomizeTestBanks"));
    clTestBanks = new QListWidget;
    clTestBanks->setObjectName(QStringLiteral("clTestBanks"));
    clTestBanks->setAccessibleName(tr("Test Banks"));
    gbTestBanks = makeGroup("gbTestBanks", tr("Test Banks"),
                            {rbCurrentTestBank, rbAllTestBanks, rbCustomizeTestBanks, clTestBanks});
    auto *layout = new QVBoxLayout(wpTestBanks);
    layout->addWidget(gbTestBanks);
    // Only "Customize" picks banks from the list.
    connect(rbCustomizeTestBanks, &QRadioButton::toggled, clTestBanks, &QWidget::setEnabled);
}

void TfrmExportTests::buildFieldsPage()
{
    wpFields = makePage("wpFields", tr("Fields"), tr("Customize Fields"));
    chbTestBankName = makeCheckBox("chbTestBankName", tr("Test Bank Name"));
    chbTestBankAuthor = makeCheckBox("chbTestBankAuthor", tr("Test Bank Author"));
    chbTestBankDesc = makeCheckBox("chbTestBankDesc", tr("Test Bank Description"));
    chbTestBankScore = makeCheckBox("chbTestBankScore", tr("Test Bank Score"));
    chbTestsCount = makeCheckBox("chbTestsCount", tr("Tests Count"));
    chbQuestionNo = makeCheckBox("chbQuestionNo", tr("Question No."));
    chbQuestionText = makeCheckBox("chbQuestionText", tr("Question Text"));
    chbQuestionType = makeCheckBox("chbQuestionType", tr("Question Type"));
    chbQuestionPoints = makeCheckBox("chbQuestionPoints", tr("Question Point"));
    chbQuestionIntroduction = makeCheckBox("chbQuestionIntroduction", tr("Question Introduction"));
    chbAnswersCount = makeCheckBox("chbAnswersCount", tr("Answers Count"));
    chbRightAnswers = makeCheckBox("chbRightAnswers", tr("Right Answer"));
    chbAnswers = makeCheckBox("chbAnswers", tr("Answers"));
    chbAnswerNo = makeCheckBox("chbAnswerNo", tr("Answer No."));

    auto *layout = new QHBoxLayout(wpFields);
    layout->addWidget(makeGroup("gbTestBank", tr("Test Bank"),
                                {chbTestBankName, chbTestBankAuthor, chbTestBankDesc, chbTestBankScore, chbTestsCount}),
                      0, Qt::AlignTop);
    layout->addWidget(makeGroup("gbQuestions", tr("Questions"),
                                {chbQuestionNo, chbQuestionText, chbQuestionType, chbQuestionPoints,
                                 chbQuestionIntroduction}),
                      0, Qt::AlignTop);
    layout->addWidget(makeGroup("gbAnswers", tr("Answers"), {chbAnswersCount, chbRightAnswers, chbAnswers, chbAnswerNo}),
                      0, Qt::AlignTop);
    // Only these two boxes have dependents. The toggled signal comes for clicks and for
    // setChecked() alike, but only when the state really changes.
    connect(chbQuestionText, &QCheckBox::toggled, this, &TfrmExportTests::followDependencies);
    connect(chbAnswers, &QCheckBox::toggled, this, &TfrmExportTests::followDependencies);
}

void TfrmExportTests::buildTitlePage()
{
    wpCustomTitle = makePage("wpCustomTitle", tr("Report title"), tr("Report title"));
    edtCustomTitle = new QLineEdit;
    edtCustomTitle->setObjectName(QStringLiteral("edtCustomTitle"));
    auto *label = new QLabel(tr("Custom title:"));
    label->setBuddy(edtCustomTitle);
    edtCustomTitle->setAccessibleName(label->text());
    auto *layout = new QFormLayout(wpCustomTitle);
    layout->addRow(label, edtCustomTitle);
}

// Takes the defaults from a freshly constructed PrintoutChoices, so they are kept in one place.
// ShowWizard() calls this too, so ticks do not carry over to the next opening, unlike the title.
void TfrmExportTests::setDefaultFields()
{
    const PrintoutChoices defaults;
    const QList<std::pair<QCheckBox *, bool>> boxes = {
        {chbTestBankName, defaults.bankName},
        {chbTestBankAuthor, defaults.bankAuthor},
        {chbTestBankDesc, defaults.bankDescription},
        {chbTestsCount, defaults.testsCount},
        {chbTestBankScore, defaults.bankScore},
        {chbQuestionText, defaults.questionText},
        {chbQuestionNo, defaults.questionNo},
        {chbQuestionType, defaults.questionType},
        {chbQuestionPoints, defaults.questionPoints},
        {chbQuestionIntroduction, defaults.questionIntroduction},
        {chbAnswers, defaults.answers},
        {chbAnswerNo, defaults.answerNo},
        {chbRightAnswers, defaults.rightAnswers},
        {chbAnswersCount, defaults.answersCount},
    };
    for (const auto &[box, checked] : boxes)
        box->setChecked(checked);
    // Needed although the boxes are connected: a box that already had its default state sends no
    // signal, and its dependents would keep the wrong enabled state.
    followDependencies();
}

// Only enables or disables; the check marks stay. Unticking the question text and ticking it again
// therefore brings back the earlier selection of details.
void TfrmExportTests::followDependencies()
{
    // The question's details print only with its text; number and right answer only with
    // the answers.
    for (QCheckBox *box : {chbQuestionNo, chbQuestionType, chbQuestionPoints, chbQuestionIntroduction})
        box->setEnabled(chbQuestionText->isChecked());
    for (QCheckBox *box : {chbAnswerNo, chbRightAnswers})
        box->setEnabled(chbAnswers->isChecked());
}

void TfrmExportTests::updateJumpButtons()
{
    button(QWizard::CustomButton1)->setEnabled(currentId() != TestBanksPage);
    button(QWizard::CustomButton2)->setEnabled(currentId() != CustomTitlePage);
}

// The preview looks up m_painter at each painting, so a new painter also applies to the next
// repaint of a preview that is already open.
void TfrmExportTests::setPainter(Painter painter)
{
    m_painter = std::move(painter);
}

bool TfrmExportTests::ShowWizard(int currentBankId)
{
    QList<AuthoringQueries::Bank> banks;
    QString error;
    // Read before any control is touched: on failure the list keeps its old rows and the wizard is
    // not shown.
    if (!AuthoringQueries::ReadBanks(AdminDatabase::Connection(), &banks, &error)) {
        AdminPage::SayDatabaseError();
        return false;
    }
    clTestBanks->clear();
    for (const AuthoringQueries::Bank &bank : std::as_const(banks)) {
        auto *item = new QListWidgetItem(bank.name, clTestBanks);
        // The ID travels with the row, so Choices() needs neither the name nor the row number to
        // identify a bank.
        item->setData(Qt::UserRole, bank.id);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
    // After an accepted run the wizard still stands on its last page; this clears the history and
    // returns to the start page.
    restart();
    updateJumpButtons();

    // Zero and negative IDs both mean no current bank: -1 is stored as 0, the "current" button is
    // disabled and "all" is checked instead.
    m_currentBankId = currentBankId > 0 ? currentBankId : 0;
    rbCurrentTestBank->setEnabled(m_currentBankId != 0);
    (m_currentBankId != 0 ? rbCurrentTestBank : rbAllTestBanks)->setChecked(true);
    // Set directly because the toggled signal may not come: at the first opening "Customize" is
    // already unchecked, and the list would stay enabled.
    clTestBanks->setEnabled(rbCustomizeTestBanks->isChecked());

    setDefaultFields();
    edtCustomTitle->setText(AdminSettings::EditorCustomTitle());
    // Returns without waiting for the user, so the true below means that the wizard was opened,
    // not that something was printed.
    ShowModalWindow(this);
    return true;
}

PrintoutChoices TfrmExportTests::Choices() const
{
    PrintoutChoices c;
    // Without a current bank this falls through to the last branch, so the result never names bank
    // 0 as the current one.
    if (rbCurrentTestBank->isChecked() && m_currentBankId != 0) {
        c.banks = PrintoutChoices::Banks::Current;
        c.currentBankId = m_currentBankId;
    } else if (rbCustomizeTestBanks->isChecked()) {
        c.banks = PrintoutChoices::Banks::Chosen;
        // IDs are collected in list order: rows with the IDs 4, 7 and 9, of which 7 is unchecked,
        // give 4 and 9.
        for (int row = 0; row < clTestBanks->count(); ++row)
            if (clTestBanks->item(row)->checkState() == Qt::Checked)
                c.chosenBankIds << clTestBanks->item(row)->data(Qt::UserRole).toInt();
    } else {
        c.banks = PrintoutChoices::Banks::All;
    }
    // Disabled boxes are read like the others, so questionNo can be true while questionText is
    // false. Code that uses the choices has to look at questionText and answers before their
    // details.
    c.bankName = chbTestBankName->isChecked();
    c.bankAuthor = chbTestBankAuthor->isChecked();
    c.bankDescription = chbTestBankDesc->isChecked();
    c.testsCount = chbTestsCount->isChecked();
    c.bankScore = chbTestBankScore->isChecked();
    c.questionText = chbQuestionText->isChecked();
    c.questionNo = chbQuestionNo->isChecked();
    c.questionType = chbQuestionType->isChecked();
    c.questionPoints = chbQuestionPoints->isChecked();
    c.questionIntroduction = chbQuestionIntroduction->isChecked();
    c.answers = chbAnswers->isChecked();
    c.answerNo = chbAnswerNo->isChecked();
    c.rightAnswers = chbRightAnswers->isChecked();
    c.answersCount = chbAnswersCount->isChecked();
    c.title = edtCustomTitle->text();
    return c;
}

QPrintPreviewDialog *TfrmExportTests::Preview() const
{
    // Null before the first preview and again once it has finished.
    return m_preview;
}

void TfrmExportTests::accept()
{
    // The wizard stays open behind its preview, so a second call must not open another one.
    if (m_preview)
        return;
    // One snapshot serves the check, the saved title and the painting, so they cannot disagree.
    const PrintoutChoices choices = Choices();
    // "Customize" with no bank checked would ask for no bank at all: as empty as no field.
    const bool noBank = choices.banks == PrintoutChoices::Banks::Chosen && choices.chosenBankIds.isEmpty();
    if (choices.NothingToShow() || noBank) {
        AdminPage::Say(nothingToShowMessage(), MessageKind::Warning);
        return;
    }
    // A title that could not be kept still prints; only the next opening misses it.
    AdminSettings::WriteEditorCustomTitle(choices.title);
    openPreview(choices);
}

void TfrmExportTests::openPreview(const PrintoutChoices &choices)
{
    // Created at the first preview and kept for later ones. Page size and orientation are set only
    // here, so printer settings changed in a preview last as long as the wizard object.
    if (!m_printer) {
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        // Without an installed printer the preview still needs a device to lay pages out on;
        // its print command then saves a PDF.
        if (QPrinterInfo::availablePrinters().isEmpty())
            m_printer->setOutputFormat(QPrinter::PdfFormat);
        m_printer->setPageSize(QPageSize(QPageSize::A4));
        m_printer->setPageOrientation(QPageLayout::Portrait);
    }
    // The dialog uses the printer without owning it; m_printer has to live as long as the preview
    // is open.
    auto *preview = new QPrintPreviewDialog(m_printer.get(), this);
    preview->setObjectName(QStringLiteral("frmPrintPreview"));
    preview->setAttribute(Qt::WA_DeleteOnClose);
    if (const QScreen *screen = this->screen())
        preview->resize(screen->availableGeometry().size() * 0.8);
    // This signal can come several times for one preview, for instance after a change of page
    // layout. The choices are captured by value because the caller's object is gone by then.
    connect(preview, &QPrintPreviewDialog::paintRequested, this, [this, choices](QPrinter *printer) {
        QString error;
        if (m_painter(printer, choices, &error))
            return;
        // Said once the preview has finished laying out, not from inside its painting.
        QTimer::singleShot(0, this, [error] { AdminPage::Say(error, MessageKind::Error); });
    });
    // Sent however the preview is closed, so the wizard ends as accepted even if nothing was
    // printed. The pointer is cleared by hand because the dialog is deleted only later.
    // QWizard::done() is called directly, since accept() would start another preview.
    connect(preview, &QDialog::finished, this, [this] {
        m_preview.clear();
        QWizard::done(QDialog::Accepted);
    });
    // Set before the window is shown, so the check in accept() already holds while the preview
    // opens.
    m_preview = preview;
    ShowModalWindow(preview);
}
