/*
 * Lists exam attempts from the database and, for the current attempt, its answered tests, essays,
 * resumption note and monitor actions. Both filters, the page's two dates and the advanced window,
 * end in openList, which opens the attempt model and sets the current row. A row change then runs
 * attemptChanged, which refills the detail models, and updateControls sets the buttons from what
 * the models hold. Deletion reopens the list with the filter the attempt model keeps, and export
 * and statistics take that same filter, so they cover the attempts listed and not dates edited
 * since.
 */
#include "uTestResults.h"

#include "AdminDatabase.h"
#include "LocaleFormats.h"
#include "ResultsExport.h"
#include "ResultsListModels.h"
#include "ResultsQueries.h"
#include "uAdvancedFilter.h"
#include "uItemAnalysis.h"
#include "uScoreEssay.h"
#include "richtext/RichText.h"
#include "ui/ModalWindow.h"
#include "ui/OptionalDateEdit.h"
#include "ui/ReadOnlyTextView.h"
#include "ui/RecordGrid.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QTabWidget>
#include <QTextEdit>
#include <QVBoxLayout>

using P = Permissions::Permission;

namespace {

// Made without a parent: the widget whose layout it is added to becomes its owner. Auto-default is
// off so that Enter in a field or grid does not press a button when the page stands in a dialog.
QPushButton *button(const QString &text, const char *objectName)
{
    auto *b = new QPushButton(text);
    b->setObjectName(QString::fromLatin1(objectName));
    b->setAutoDefault(false);
    return b;
}

// The buddy takes the focus when the label's text, perhaps a translated one, carries a mnemonic.
QLabel *buddyLabel(const QString &text, QWidget *buddy)
{
    auto *label = new QLabel(text);
    label->setBuddy(buddy);
    return label;
}

// A detail grid with its command button under it, right-aligned.
QWidget *detailTab(RecordGrid *grid, QPushButton *command)
{
    auto *tab = new QWidget;
    auto *layout = new QVBoxLayout(tab);
    layout->addWidget(grid, 1);
    auto *bar = new QHBoxLayout;
    bar->addStretch();
    bar->addWidget(command);
    layout->addLayout(bar);
    return tab;
}

} // namespace

// --- the question window -------------------------------------------------------------------

TfrmTestResultsFullQuestion::TfrmTestResultsFullQuestion(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmTestResultsFullQuestion"));
    setWindowTitle(tr("Question"));
    // Setting the whole set of flags leaves out the minimise, maximise and context help buttons;
    // only the title, system menu and close button are asked for.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setMinimumSize(200, 200);
    resize(520, 400);
    rvQuestion = new QTextEdit;
    rvQuestion->setObjectName(QStringLiteral("rvQuestion"));
    rvQuestion->setAccessibleName(tr("Question"));
    SetUpReadOnlyTextView(rvQuestion);
    btnClose = MakeDialogButton(tr("Close"), "btnClose", true);
    auto *bar = new QHBoxLayout;
    bar->addStretch();
    bar->addWidget(btnClose);
    bar->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(rvQuestion, 1);
    layout->addLayout(bar);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
}

// The one window serves each question in turn, so the text is replaced before the window is shown.
// The value is the field as stored, rich text included, and is turned into a document here.
void TfrmTestResultsFullQuestion::ShowQuestion(const QVariant &stored)
{
    rvQuestion->clear();
    RichText::LoadRichTextFromField(*rvQuestion->document(), stored);
    ShowModalWindow(this);
    btnClose->setFocus();
}

// --- the page ------------------------------------------------------------------------------

TfrmTestResults::TfrmTestResults(const AdminPageContext &context, QWidget *parent)
    : AdminPage(context, parent), frmItemAnalysis([this] { return new TfrmItemAnalysis(this); })
{
    setObjectName(QStringLiteral("frmTestResults"));
    const LocaleFormats &formats = LocaleFormats::Program();

    edtFrom = new OptionalDateEdit;
    edtFrom->setObjectName(QStringLiteral("edtFrom"));
    edtTo = new OptionalDateEdit;
    edtTo->setObjectName(QStringLiteral("edtTo"));
    cbPeriod = new QComboBox;
    cbPeriod->setObjectName(QStringLiteral("cbPeriod"));
    // periodChosen casts the chosen index straight to ResultsFilter::Period, so these texts have
    // to stand in the order of that enumeration, with nothing inserted before or between them.
    cbPeriod->addItems(ResultsFilter::PeriodTexts());
    btnApply = button(tr("Apply"), "btnApply");
    btnAdvanced = button(tr("Advanced"), "btnAdvanced");
    btnExport = button(tr("Export..."), "btnExport");
    btnStatistics = button(tr("Statistics..."), "btnStatistics");
    btnDelete = button(tr("Delete"), "btnDelete");
    // Two rows, so the dates stay readable in a window of the editor's size: the filter's
    // fields, then its commands with "Delete" 5 pixels from the right edge.
    auto *fieldsBar = new QHBoxLayout;
    fieldsBar->addWidget(buddyLabel(tr("From:"), edtFrom));
    fieldsBar->addWidget(edtFrom);
    fieldsBar->addWidget(buddyLabel(tr("To:"), edtTo));
    fieldsBar->addWidget(edtTo);
    fieldsBar->addWidget(buddyLabel(tr("Period:"), cbPeriod));
    fieldsBar->addWidget(cbPeriod);
    fieldsBar->addStretch();
    auto *commandBar = new QHBoxLayout;
    commandBar->setContentsMargins(0, 0, 5, 0);
    commandBar->addWidget(btnApply);
    commandBar->addWidget(btnAdvanced);
    commandBar->addStretch();
    commandBar->addWidget(btnDelete);
    auto *topBar = new QVBoxLayout;
    topBar->addLayout(fieldsBar);
    topBar->addLayout(commandBar);
    // The size hint becomes the lower limit, so a narrow window cannot squeeze the dates below it.
    for (OptionalDateEdit *date : {edtFrom, edtTo})
        date->setMinimumWidth(date->sizeHint().width());

    // The lists show plain text while the fields hold rich text. The export passes the same
    // conversion, so a question reads alike on the screen and in the file.
    const PlainTextOfField plainText = [](const QVariant &stored) { return RichText::RichFieldPlainText(stored); };
    m_attempts = new AttemptListModel(this);
    m_attempts->setFormats(formats.shortDate, formats.time);
    m_tests = new AnsweredTestListModel(plainText, this);
    m_tests->setTimeFormat(formats.time);
    m_essays = new EssayListModel(plainText, this);

    dbgStudents = new RecordGrid(QStringLiteral("dbgStudents"), tr("Attempts"));
    dbgStudents->setModel(m_attempts);
    // Fixed row heights: a view never measures a million rows.
    dbgStudents->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    lblRecNo = new QLabel;
    lblRecNo->setObjectName(QStringLiteral("lblRecNo"));
    lblResumed = new QLabel;
    lblResumed->setObjectName(QStringLiteral("lblResumed"));
    lblMonitorActions = new QLabel;
    lblMonitorActions->setObjectName(QStringLiteral("lblMonitorActions"));
    lblMonitorActions->setAccessibleName(tr("Exam monitor actions"));
    // A label guesses its format by default; with plain text fixed, an action containing something
    // like "<b>" is shown as written.
    lblMonitorActions->setTextFormat(Qt::PlainText);
    lblMonitorActions->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    lblMonitorActions->setVisible(false);
    grpStudents = new QGroupBox(tr("Students"));
    grpStudents->setObjectName(QStringLiteral("grpStudents"));
    auto *studentsLayout = new QVBoxLayout(grpStudents);
    studentsLayout->addWidget(dbgStudents, 1);
    // The export and the statistics take what the list above shows, so they stand under it.
    auto *recordBar = new QHBoxLayout;
    recordBar->addWidget(lblRecNo);
    // The stretch gives this label the spare width, which also pushes the two buttons to the right
    // edge.
    recordBar->addWidget(lblResumed, 1);
    recordBar->addWidget(btnStatistics);
    recordBar->addWidget(btnExport);
    studentsLayout->addLayout(recordBar);
    studentsLayout->addWidget(lblMonitorActions);

    dbgTests = new RecordGrid(QStringLiteral("dbgTests"), tr("Answered tests"));
    dbgTests->setModel(m_tests);
    dbgEssay = new RecordGrid(QStringLiteral("dbgEssay"), tr("Essays"));
    dbgEssay->setModel(m_essays);
    // Columns as wide as their titles (never measured over the rows: there may be a million),
    // the questions wider, the row numbers room for seven digits.
    for (RecordGrid *grid : {dbgStudents, dbgTests, dbgEssay}) {
        // The section hint comes from the title, with 8 pixels added: a title needing 60 gives a
        // column of 68. The columns set one by one below must come after this loop, which would
        // otherwise overwrite them.
        QHeaderView *header = grid->horizontalHeader();
        for (int c = 0; c < header->count(); ++c)
            header->resizeSection(c, header->sectionSizeHint(c) + 8);
    }
    dbgStudents->horizontalHeader()->resizeSection(AttemptListModel::NumberColumn,
                                                   dbgStudents->fontMetrics().horizontalAdvance(QStringLiteral("0000000")) + 8);
    // A sample date with two-digit day and month is measured in the program's own short format, so
    // the width follows the format in use.
    dbgStudents->horizontalHeader()->resizeSection(AttemptListModel::DateColumn,
                                                   dbgStudents->fontMetrics().horizontalAdvance(
                                                       QDate(2026, 12, 31).toString(formats.shortDate)) + 16);
    // The sample time has two digits in each part. The start and finish columns take the larger of
    // this and the title's width: with a title of 68 and a time of 75 the column gets 75, and a
    // longer title is not cut.
    const int timeWidth = dbgStudents->fontMetrics().horizontalAdvance(QTime(23, 59, 59).toString(formats.time)) + 16;
    for (int c : {int(AttemptListModel::StartTimeColumn), int(AttemptListModel::FinishTimeColumn)})
        dbgStudents->horizontalHeader()->resizeSection(c, std::max(dbgStudents->horizontalHeader()->sectionSize(c), timeWidth));
    dbgTests->horizontalHeader()->resizeSection(AnsweredTestListModel::TimeColumn, timeWidth);
    dbgTests->horizontalHeader()->resizeSection(AnsweredTestListModel::TestNameColumn, 360);
    dbgEssay->horizontalHeader()->resizeSection(EssayListModel::QuestionColumn, 360);
    btnShowQuestion = button(tr("Show Question"), "btnShowQuestion");
    btnScoreEssay = button(tr("Score Essay"), "btnScoreEssay");
    pcDetails = new QTabWidget;
    pcDetails->setObjectName(QStringLiteral("pcDetails"));
    pcDetails->addTab(detailTab(dbgTests, btnShowQuestion), tr("Tests"));
    pcDetails->addTab(detailTab(dbgEssay, btnScoreEssay), tr("Essay"));

    splResults = new QSplitter(Qt::Vertical);
    splResults->setObjectName(QStringLiteral("splResults"));
    splResults->setChildrenCollapsible(false);
    splResults->addWidget(grpStudents);
    splResults->addWidget(pcDetails);
    splResults->setStretchFactor(0, 40);
    splResults->setStretchFactor(1, 60);

    // Installing the layout on the page makes the page the parent of the widgets in the nested
    // bars, which had none until now.
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(topBar);
    layout->addWidget(splResults, 1);

    frmAdvancedFilter = new TfrmAdvancedFilter(this);
    // The filter window does not open the list itself: it hands its criteria back through this
    // handler, and the result tells it whether the list opened.
    frmAdvancedFilter->setApplyHandler([this](const ResultsFilter::Criteria &c) { return ApplyCriteria(c); });
    frmFullQuestion = new TfrmTestResultsFullQuestion(this);
    frmScoreEssay = new TfrmScoreEssay(this);

    connect(btnApply, &QPushButton::clicked, this, &TfrmTestResults::Apply);
    connect(btnAdvanced, &QPushButton::clicked, this, &TfrmTestResults::btnAdvancedClick);
    connect(btnExport, &QPushButton::clicked, this, &TfrmTestResults::btnExportClick);
    connect(btnStatistics, &QPushButton::clicked, this, &TfrmTestResults::btnStatisticsClick);
    connect(btnDelete, &QPushButton::clicked, this, &TfrmTestResults::btnDeleteClick);
    connect(btnShowQuestion, &QPushButton::clicked, this, &TfrmTestResults::btnShowQuestionClick);
    connect(btnScoreEssay, &QPushButton::clicked, this, &TfrmTestResults::btnScoreEssayClick);
    // The activated signal comes only from a choice by the user, and also when the same period is
    // picked again, which sets the dates anew after they were edited.
    connect(cbPeriod, &QComboBox::activated, this, &TfrmTestResults::periodChosen);
    connect(dbgStudents, &RecordGrid::currentRowChanged, this, &TfrmTestResults::attemptChanged);
    connect(dbgTests, &RecordGrid::enterPressed, this, &TfrmTestResults::btnShowQuestionClick);
    connect(dbgTests, &QAbstractItemView::doubleClicked, this, &TfrmTestResults::btnShowQuestionClick);
    connect(dbgEssay, &RecordGrid::enterPressed, this, &TfrmTestResults::btnScoreEssayClick);
    connect(dbgEssay, &QAbstractItemView::doubleClicked, this, &TfrmTestResults::btnScoreEssayClick);
    // The widget context limits the key to the grid while it has the focus, so Delete in a date
    // field still edits the date. The shortcut does not depend on the button being enabled;
    // btnDeleteClick checks for an attempt itself.
    connect(new QShortcut(QKeySequence::Delete, dbgStudents, nullptr, nullptr, Qt::WidgetShortcut),
            &QShortcut::activated, this, &TfrmTestResults::btnDeleteClick);
    // Queued, because the model can report a failure in the middle of a call from the view. The
    // message then opens from the event loop, after that call has returned, and does not run a
    // nested loop inside it.
    connect(m_attempts, &AttemptListModel::readFailed, this, [] { SayDatabaseError(); }, Qt::QueuedConnection);
    // The finished signal comes however the window is closed. Without a save the essays are not
    // read again, but the grid still moves to the row the scoring window was left on.
    connect(frmScoreEssay, &QDialog::finished, this, [this] {
        // Scores and check marks may have changed: read the essays again, on the row left.
        const int row = frmScoreEssay->CurrentRow();
        if (frmScoreEssay->SavedAny() && !m_essays->reload(AdminDatabase::Connection(), currentAttemptId()))
            SayDatabaseError();
        dbgEssay->setCurrentRow(row);
        updateControls();
    });
    updateControls();
}

TfrmTestResults::~TfrmTestResults() = default;

// When the words cannot be read, no message is given and the earlier ones stay, at first the
// defaults of Designations. The list is opened anew with the page's dates on each call.
void TfrmTestResults::PageShown()
{
    Designations words;
    if (Designations::Read(AdminDatabase::Connection(), &words, nullptr))
        ApplyDesignations(words);
    Apply();
    pcDetails->setCurrentIndex(0);
}

// With the attempt list closed and both detail models empty, the final updateControls disables the
// commands that work on them. Skipping it would leave buttons enabled for results no longer held.
void TfrmTestResults::PagesClosed()
{
    frmAdvancedFilter->hide();
    frmAdvancedFilter->ClearAll(); // the criteria typed for the list just closed
    frmItemAnalysis.destroy();       // the figures of the results just closed
    m_attempts->close();
    m_tests->clear();
    m_essays->clear();
    updateControls();
}

void TfrmTestResults::ResetDates(const QDate &today)
{
    edtFrom->setDate(today);
    edtTo->setDate(today);
}

// The words are also kept in m_words, because the export builds its column headings from them
// later.
void TfrmTestResults::ApplyDesignations(const Designations &words)
{
    m_words = words;
    grpStudents->setTitle(words.studentPlural);
    m_attempts->setStudentWords(words.studentSingular, words.studentGroupSingular);
    frmAdvancedFilter->ApplyDesignations(words);
}

// An empty value means the restore did not get as far as the splitter, and the present division
// stays. A negative stored height counts as 0, which is still a place to set and differs from
// having none.
void TfrmTestResults::RestoreLayout(const AdminSettings::RestoredLayout &layout)
{
    if (!layout.resultsSplitter)
        return;
    m_splitterPlace = std::max(*layout.resultsSplitter, 0);
    placeSplitter();
}

// Called both on restore and on each show, whichever comes last doing the work.
void TfrmTestResults::placeSplitter()
{
    // A hidden page has no height yet to share: the place waits for the page to show.
    if (!m_splitterPlace || !splResults->isVisible())
        return;
    const QList<int> sizes = splResults->sizes();
    const int total = sizes.value(0) + sizes.value(1);
    // The upper part gets the stored height and the lower the rest: with sizes 200 and 400 and a
    // place of 250 they become 250 and 350. A place of 700 would leave -100, so the lower part is
    // given 1, and the splitter scales the two to the height it has.
    splResults->setSizes({*m_splitterPlace, std::max(total - *m_splitterPlace, 1)});
    // The place is used once. If it stayed, each later showing of the page would undo the user's
    // own move of the splitter.
    m_splitterPlace.reset();
}

void TfrmTestResults::showEvent(QShowEvent *event)
{
    AdminPage::showEvent(event);
    placeSplitter();
}

// Only the upper height is stored, since placeSplitter works out the lower one from the total.
void TfrmTestResults::StoreLayout(AdminSettings::LayoutToSave *layout) const
{
    layout->resultsSplitter = splResults->sizes().value(0);
}

bool TfrmTestResults::Apply()
{
    ResultsFilter::Where filter;
    QString error;
    // Two dates cannot fail to build; the check stays for the rule's sake.
    if (!ResultsFilter::BuildWhere(ResultsFilter::PageDates(edtFrom->date(), edtTo->date()), &filter, &error)) {
        Say(error, MessageKind::Warning);
        return false;
    }
    // No attempt is kept and the first row becomes current.
    const bool opened = openList(filter, 0, 0);
    // The list now follows the dates alone, so criteria left in the advanced window would no
    // longer describe it.
    frmAdvancedFilter->ClearAll();
    return opened;
}

bool TfrmTestResults::ApplyCriteria(const ResultsFilter::Criteria &criteria)
{
    ResultsFilter::Where filter;
    QString error;
    // A value that is not a number is refused before anything is read: the list shown stays.
    if (!ResultsFilter::BuildWhere(criteria, &filter, &error)) {
        Say(error, MessageKind::Warning);
        return false;
    }
    // The attempt's id is taken before the list is reopened, as its row may differ under the new
    // filter. If it is no longer listed, row 0 is used.
    if (!openList(filter, currentAttemptId(), 0))
        return false;
    // The page's dates change only once the list has opened, so they match what is shown. A later
    // Apply uses these two dates and drops the other criteria.
    edtFrom->setDate(criteria.dateFrom);
    edtTo->setDate(criteria.dateTo);
    return true;
}

// A keepId of 0 means that no attempt is to be kept. On a database error, in opening the list or
// in finding the kept attempt, the list is closed, so no half-valid result stays on the screen;
// the details are still refreshed to match.
bool TfrmTestResults::openList(const ResultsFilter::Where &filter, int keepId, int fallbackRow)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString error;
    bool opened = m_attempts->open(AdminDatabase::Connection(), filter, &error);
    int row = fallbackRow;
    if (opened && keepId > 0) {
        // This stays empty when the attempt does not match the filter, and the fallback row then
        // holds. That is not an error; only a failed query is.
        std::optional<int> kept;
        opened = ResultsQueries::RowOfAttempt(AdminDatabase::Connection(), filter, keepId, &kept, &error);
        if (kept)
            row = *kept;
    }
    // Each override needs its restore, so both outcomes pass here. It comes before the message,
    // which would otherwise appear under the wait cursor.
    QApplication::restoreOverrideCursor();
    if (!opened) {
        m_attempts->close();
        SayDatabaseError();
    }
    // A new current row reads its answers through currentRowChanged; the same row (none, in
    // an empty list) sends nothing, so the answers are read here then, once either way.
    const int before = dbgStudents->currentRow();
    dbgStudents->setCurrentRow(row);
    if (dbgStudents->currentRow() == before)
        attemptChanged();
    return opened;
}

int TfrmTestResults::currentAttemptId() const
{
    return m_attempts->idAt(dbgStudents->currentRow());
}

void TfrmTestResults::attemptChanged()
{
    const int id = currentAttemptId();
    const QSqlDatabase db = AdminDatabase::Connection();
    ResultsQueries::Resumption resumption;
    QStringList actions;
    // The reads stop at the first failure, so one message is given for the lot. The labels below
    // are set even then, from values still at their defaults, and do not keep the previous
    // attempt's text.
    if (!m_tests->reload(db, id) || !m_essays->reload(db, id) || !ResultsQueries::ReadResumption(db, id, &resumption, nullptr) ||
        !ResultsQueries::ReadMonitorActions(db, id, &actions, nullptr))
        SayDatabaseError();
    // One attempt with all its answers, continued at another station after a failure.
    lblResumed->setText(ResultsQueries::ResumptionText(resumption));
    lblMonitorActions->setText(actions.join(QLatin1Char('\n')));
    lblMonitorActions->setVisible(!actions.isEmpty());
    dbgTests->setCurrentRow(0);
    dbgEssay->setCurrentRow(0);
    // Last, because the detail buttons depend on the row counts just loaded.
    updateControls();
}

// Rows count from 0 and the text from 1: row 2 of 5 gives "Record 3 from 5", and an empty list
// gives "Record 0 from 0".
QString TfrmTestResults::RecordText() const
{
    const int count = m_attempts->rowCount();
    const int current = count > 0 ? dbgStudents->currentRow() + 1 : 0;
    return tr("Record %1 from %2").arg(current).arg(count);
}

void TfrmTestResults::updateControls()
{
    lblRecNo->setText(RecordText());
    btnDelete->setEnabled(m_attempts->rowCount() > 0);
    // An open list is enough here, even one without rows, whereas deletion needs a row. A list
    // closed after an error disables all three.
    btnExport->setEnabled(m_attempts->isOpen());
    btnStatistics->setEnabled(m_attempts->isOpen());
    btnShowQuestion->setEnabled(m_tests->rowCount() > 0);
    btnScoreEssay->setEnabled(m_essays->rowCount() > 0);
}

// Only fills in the two dates; the list stays as it is until Apply. A choice without a range
// leaves the dates alone.
void TfrmTestResults::periodChosen(int index)
{
    const auto range = ResultsFilter::RangeOfPeriod(ResultsFilter::Period(index), QDate::currentDate());
    if (!range)
        return;
    edtFrom->setDate(range->from);
    edtTo->setDate(range->to);
}

// The window starts from the page's dates, edited or not, and answers through the handler set in
// the constructor.
void TfrmTestResults::btnAdvancedClick()
{
    frmAdvancedFilter->ShowFilter(edtFrom->date(), edtTo->date());
}

void TfrmTestResults::btnDeleteClick()
{
    const int row = dbgStudents->currentRow();
    const int id = currentAttemptId();
    // The attempt is checked first, so the permission is not asked for when there is nothing to
    // delete.
    if (id <= 0 || !permit(P::DeleteTestResults))
        return;
    if (Say(tr("Do you wish to delete this result?"), MessageKind::Confirmation, mbYesNo) != DialogResult::Yes)
        return;
    QString error;
    // The answers, essays and the attempt go together or not at all.
    if (!ResultsQueries::DeleteAttempts(AdminDatabase::Connection(), {id}, &error))
        Say(tr("Error on delete."), MessageKind::Error);
    // The row is worked out from the count before the list is reopened. Of 10 rows, deleting row 3
    // keeps 3, now the next attempt; deleting row 9 gives min(9, 8) = 8, the new last row. With a
    // single row the result is -1, no row.
    openList(m_attempts->where(), 0, std::min(row, m_attempts->rowCount() - 2));
}

void TfrmTestResults::btnShowQuestionClick()
{
    const int row = dbgTests->currentRow();
    // Enter and a double click in the grid lead here as well as the button, and they are not held
    // back by its disabled state.
    if (row < 0 || row >= m_tests->rowCount())
        return;
    frmFullQuestion->ShowQuestion(m_tests->row(row).testName);
}

void TfrmTestResults::btnScoreEssayClick()
{
    if (m_essays->rowCount() == 0)
        return;
    const std::optional<ResultsQueries::Attempt> attempt = m_attempts->attempt(dbgStudents->currentRow());
    // The scoring window gets the loaded rows and a start row, with 0 standing in when the grid
    // has no current row. Without a current attempt the date passed is a null one.
    frmScoreEssay->OpenEssays(attempt ? attempt->date : QDate(), m_essays->rows(),
                              std::max(dbgEssay->currentRow(), 0));
}

void TfrmTestResults::btnExportClick()
{
    if (!m_attempts->isOpen())
        return;
    const QString xlsx = tr("Excel workbook (*.xlsx)"), csv = tr("CSV, comma separated (*.csv)");
    QString chosenFilter = xlsx;
    QString path = QFileDialog::getSaveFileName(this, tr("Export Results"), QString(), xlsx + QStringLiteral(";;") + csv,
                                                &chosenFilter);
    if (path.isEmpty())
        return;
    // A path whose format is not recognised gets the ending of the chosen filter, the workbook's
    // unless CSV was picked. The export below dereferences FormatOfPath without a test, so both
    // endings added here must be ones it knows.
    if (!ResultsExport::FormatOfPath(path))
        path += chosenFilter == csv ? QStringLiteral(".csv") : QStringLiteral(".xlsx");

    // A long history takes a while: the progress shows with a Cancel after half a second.
    QProgressDialog progress(tr("Exporting results..."), tr("Cancel"), 0, m_attempts->rowCount(), this);
    progress.setWindowTitle(tr("Export Results"));
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setMinimumDuration(500);
    ResultsExport::Options options;
    options.studentIdHeading = m_words.studentSingular + tr(" ID");
    options.studentGroupHeading = m_words.studentGroupSingular;
    // Called by the export as it writes; returning false asks it to stop. For a modal dialog
    // setValue also processes events, which is how a click on Cancel arrives during the export.
    // The count is capped at the maximum before it is narrowed to int, so a large one cannot
    // overflow.
    options.progress = [&progress](qint64 written) {
        progress.setValue(int(std::min<qint64>(written, progress.maximum())));
        return !progress.wasCanceled();
    };
    ResultsExport::Summary summary;
    Sql::Failure failure;
    const bool written = ResultsExport::ExportResults(
        AdminDatabase::Connection(), m_attempts->where(), path, *ResultsExport::FormatOfPath(path),
        [](const QVariant &stored) { return RichText::RichFieldPlainText(stored); }, options, &summary, &failure);
    progress.reset();
    if (!written) {
        // A cancelled export also returns false, but the user asked for it, so it ends without a
        // message.
        if (failure.kind != Sql::Failure::Kind::Cancelled)
            Say(failure.text, MessageKind::Error);
        return;
    }
    Say(tr("Attempts exported: %1\nAnswers exported: %2\n\n%3")
            .arg(summary.attempts)
            .arg(summary.answers)
            .arg(QDir::toNativeSeparators(summary.files.join(QLatin1Char('\n')))),
        MessageKind::Information);
}

void TfrmTestResults::btnStatisticsClick()
{
    // The figures are read from the results themselves: the page's own permission.
    if (!m_attempts->isOpen() || !permit(P::ViewTestResults))
        return;
    // The window is made by this first access through the lazy holder. It receives the list's own
    // filter, so its figures cover the same attempts.
    frmItemAnalysis->Open(m_attempts->where());
}
