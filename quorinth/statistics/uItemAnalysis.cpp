/*
 * Shows the statistics of one test group's attempts in a window of figures, two charts and a
 * sortable item grid, with a second dialog for a single item. Open lists the groups matching a
 * filter, and analyseChosen reads the chosen group's marks and runs ItemStatistics::Analyse on
 * them. ShowAnalysis then stores the result and refreshes the labels, charts and grid from it. The
 * export and the item dialog work from that result without reading the database again, so the
 * stored analysis, the group name and the grid's model have to change together.
 */
#include "uItemAnalysis.h"

#include "AdminDatabase.h"
#include "AdminPage.h"
#include "ItemAnalysisExport.h"
#include "ItemAnalysisModel.h"
#include "ResultsExport.h"
#include "core/QuestionTypes.h"
#include "richtext/RichText.h"
#include "ui/FolderChooser.h"
#include "ui/ModalWindow.h"
#include "ui/ReadOnlyTextView.h"
#include "ui/RecordGrid.h"

#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDir>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QScatterSeries>
#include <QSortFilterProxyModel>
#include <QTableWidget>
#include <QTextEdit>
#include <QValueAxis>
#include <QVBoxLayout>

namespace {

// The label is created without a parent; the layout it is added to gives it one, and with it an
// owner.
QLabel *figureLabel(const char *objectName)
{
    auto *label = new QLabel;
    label->setObjectName(QString::fromLatin1(objectName));
    // Selectable text lets a figure be copied with the mouse.
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// A percentage of the whole test: one decimal and the sign; empty when undefined.
QString percentText(const std::optional<double> &value)
{
    // With one decimal, 63.27 reads "63.3 %" where the locale uses a point. An empty optional
    // gives an empty string, so an undefined figure can't be taken for a real 0.
    return value ? QLocale().toString(*value, 'f', 1) + QStringLiteral(" %") : QString();
}

// For figures that are not percentages, such as skewness and kurtosis: no sign is added, and an
// undefined value stays blank.
QString plainFigure(const std::optional<double> &value, int decimals)
{
    return value ? QLocale().toString(*value, 'f', decimals) : QString();
}

QChartView *chartView(const char *objectName, const QString &title)
{
    auto *chart = new QChart;
    chart->setTitle(title);
    chart->legend()->hide();
    chart->setMargins(QMargins(4, 4, 4, 4));
    // The view takes ownership of the chart, so nothing else has to delete it.
    auto *view = new QChartView(chart);
    view->setObjectName(QString::fromLatin1(objectName));
    view->setAccessibleName(title);
    view->setRenderHint(QPainter::Antialiasing);
    // Keeps the charts out of the keyboard's tab order, as there is nothing in them to operate.
    view->setFocusPolicy(Qt::NoFocus);
    view->setMinimumSize(260, 220);
    return view;
}

// A chart emptied of its series and axes, to be drawn again.
QChart *clearedChart(QChartView *view)
{
    QChart *chart = view->chart();
    // Removes and deletes the series, which is why the draw methods create new ones at each call.
    chart->removeAllSeries();
    // axes() returns a list of its own, so removing axes inside the loop does not disturb the
    // iteration.
    for (QAbstractAxis *axis : chart->axes()) {
        chart->removeAxis(axis);
        // removeAxis hands ownership back to the caller. Without the delete, each redraw would
        // leave its old axes behind in memory.
        delete axis;
    }
    return chart;
}

} // namespace

// --- one item in full ------------------------------------------------------------------------

TfrmItemQuestion::TfrmItemQuestion(QWidget *parent) : QDialog(parent)
{
    // Builds the dialog once, without content. ShowItem fills the same widgets anew for each item,
    // so whatever depends on the item must be set there.
    setObjectName(QStringLiteral("frmItemQuestion"));
    setWindowTitle(tr("Item"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    resize(640, 460);
    rvQuestion = new QTextEdit;
    rvQuestion->setObjectName(QStringLiteral("rvQuestion"));
    rvQuestion->setAccessibleName(tr("Question"));
    SetUpReadOnlyTextView(rvQuestion);
    lblBank = figureLabel("lblBank");
    lblType = figureLabel("lblType");
    lblFigures = figureLabel("lblFigures");
    lblFigures->setWordWrap(true);
    lblNoAnswers = new QLabel(tr("The answers chosen were not kept for this item."));
    lblNoAnswers->setObjectName(QStringLiteral("lblNoAnswers"));
    // Four fixed columns and no rows; ShowItem sets the row count and rewords the last two
    // headings to suit the item's type.
    dbgAnswers = new QTableWidget(0, 4);
    dbgAnswers->setObjectName(QStringLiteral("dbgAnswers"));
    dbgAnswers->setAccessibleName(tr("Answers"));
    dbgAnswers->setHorizontalHeaderLabels({tr("Answer"), tr("Right"), tr("Chosen"), tr("Mean total of choosers")});
    dbgAnswers->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dbgAnswers->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Tab leaves the table for the next widget instead of stepping through its cells.
    dbgAnswers->setTabKeyNavigation(false);
    dbgAnswers->verticalHeader()->hide();
    // The answer text takes the width left over by the three narrow columns, which fit their
    // contents.
    dbgAnswers->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int c = 1; c < 4; ++c)
        dbgAnswers->horizontalHeader()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    btnClose = MakeDialogButton(tr("Close"), "btnClose", true);

    auto *form = new QFormLayout;
    form->addRow(tr("Bank:"), lblBank);
    form->addRow(tr("Type:"), lblType);
    form->addRow(tr("Figures:"), lblFigures);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(rvQuestion, 1);
    layout->addLayout(form);
    layout->addWidget(lblNoAnswers);
    layout->addWidget(dbgAnswers, 1);
    layout->addLayout(DialogButtonRow({btnClose}));
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
}

// Replaces everything the previous item left in the dialog, then shows it. Text, headings, rows
// and visibility are set on each call, because the one dialog serves choice, ordered and other
// items in turn.
void TfrmItemQuestion::ShowItem(const ItemStatistics::ItemFigures &item)
{
    const QLocale locale;
    // In full where the stored text is known (formatting and pictures), else as listed.
    if (item.item.stored.isNull() || !RichText::LoadRichTextFromField(*rvQuestion->document(), item.item.stored))
        rvQuestion->setPlainText(item.item.question);
    lblBank->setText(item.item.bank);
    lblType->setText(QuestionTypes::NameOf(item.item.type));
    // Points and attempts are listed for any item, the other figures only where they are defined.
    // An item worth 2 points with a single attempt has no SD, discrimination or efficiency, so its
    // line begins "points 2; attempts 1; facility" and names none of those three.
    QStringList figures = {tr("points %1").arg(locale.toString(item.item.points, 'g', 6)),
                           tr("attempts %1").arg(item.attempts)};
    const std::pair<QString, std::optional<double>> named[] = {{tr("facility"), item.facility},
                                                               {tr("SD"), item.sd},
                                                               {tr("discrimination"), item.discrimination},
                                                               {tr("efficiency"), item.efficiency}};
    for (const auto &[name, value] : named)
        if (value)
            figures << QStringLiteral("%1 %2").arg(name, ItemAnalysisModel::FigureText(value, locale));
    if (!item.flags.isEmpty())
        figures << tr("flags: %1").arg(item.flags.join(QStringLiteral(", ")));
    lblFigures->setText(figures.join(QStringLiteral("; ")));

    // For ordered items the same two fields mean something else: `chosen` counts those who put the
    // answer in its right place, and the mean is that of those who did not. The headings have to
    // follow.
    const bool ordered = QuestionTypes::CorrectIsPosition(item.item.type);
    dbgAnswers->setHorizontalHeaderItem(2, new QTableWidgetItem(ordered ? tr("In its place") : tr("Chosen")));
    dbgAnswers->setHorizontalHeaderItem(
        3, new QTableWidgetItem(ordered ? tr("Mean total of others") : tr("Mean total of choosers")));
    // Shrinking the count drops surplus rows of the previous item; the cells that remain are
    // replaced by setItem below.
    dbgAnswers->setRowCount(int(item.answers.size()));
    for (int r = 0; r < item.answers.size(); ++r) {
        const ItemStatistics::AnswerFigures &a = item.answers[r];
        // An ordered answer shows its right place, such as 3; a choice answer shows Yes or No.
        const QString right = ordered ? locale.toString(a.row.rightPosition) : a.row.right ? tr("Yes") : tr("No");
        // simplified() folds line breaks and runs of spaces so the answer fits one row; the
        // tooltip keeps the text as it was. The mean is undefined for a right choice answer and
        // where nobody counts towards it.
        const QStringList cells = {a.row.text.simplified(), right, locale.toString(a.chosen),
                                   ItemAnalysisModel::FigureText(a.meanTotalOfChoosers, locale)};
        for (int c = 0; c < cells.size(); ++c) {
            auto *cell = new QTableWidgetItem(cells[c]);
            if (c == 0)
                cell->setToolTip(a.row.text);
            else
                cell->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            dbgAnswers->setItem(r, c, cell);
        }
    }
    // Analyse leaves the answers empty when no given was kept for the item, so the table gives way
    // to the note. The note also needs a type that has answer rows; for other types neither is
    // shown.
    dbgAnswers->setVisible(!item.answers.isEmpty());
    lblNoAnswers->setVisible(item.answers.isEmpty() && QuestionTypes::HasAnswerRows(item.item.type));
    ShowModalWindow(this);
    btnClose->setFocus();
}

// --- the window ------------------------------------------------------------------------------

TfrmItemAnalysis::TfrmItemAnalysis(QWidget *parent) : QDialog(parent)
{
    // Creates the widgets, models and connections, and ends in the state of an empty analysis.
    // Reading data is left to Open.
    setObjectName(QStringLiteral("frmItemAnalysis"));
    setWindowTitle(tr("Item Analysis"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint);
    resize(1200, 780);

    cbTestGroup = new QComboBox;
    cbTestGroup->setObjectName(QStringLiteral("cbTestGroup"));
    cbTestGroup->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    cbTestGroup->setMinimumContentsLength(24);
    auto *groupLabel = new QLabel(tr("&Test group:"));
    groupLabel->setBuddy(cbTestGroup);
    auto *chooserBar = new QHBoxLayout;
    chooserBar->addWidget(groupLabel);
    chooserBar->addWidget(cbTestGroup);
    chooserBar->addStretch();

    lblAttempts = figureLabel("lblAttempts");
    lblMean = figureLabel("lblMean");
    lblMedian = figureLabel("lblMedian");
    lblSd = figureLabel("lblSd");
    lblSkewness = figureLabel("lblSkewness");
    lblKurtosis = figureLabel("lblKurtosis");
    lblAlpha = figureLabel("lblAlpha");
    lblErrorRatio = figureLabel("lblErrorRatio");
    lblStandardError = figureLabel("lblStandardError");
    lblDifferentTests = new QLabel(tr("The attempts drew different tests: the whole-test figures need the same "
                                      "items in every attempt."));
    lblDifferentTests->setObjectName(QStringLiteral("lblDifferentTests"));
    lblDifferentTests->setWordWrap(true);
    auto *testBox = new QGroupBox(tr("Whole test"));
    testBox->setObjectName(QStringLiteral("grpTest"));
    // Kept as a member because showTestFigures hides whole rows, caption and value together,
    // through this layout.
    m_figures = new QFormLayout;
    m_figures->addRow(tr("Attempts:"), lblAttempts);
    m_figures->addRow(tr("Mean:"), lblMean);
    m_figures->addRow(tr("Median:"), lblMedian);
    m_figures->addRow(tr("SD:"), lblSd);
    m_figures->addRow(tr("Skewness:"), lblSkewness);
    m_figures->addRow(tr("Kurtosis:"), lblKurtosis);
    m_figures->addRow(tr("Internal consistency (alpha):"), lblAlpha);
    m_figures->addRow(tr("Error ratio:"), lblErrorRatio);
    m_figures->addRow(tr("Standard error:"), lblStandardError);
    auto *testLayout = new QVBoxLayout(testBox);
    testLayout->addLayout(m_figures);
    testLayout->addWidget(lblDifferentTests);
    testLayout->addStretch();

    chvHistogram = chartView("chvHistogram", tr("Totals of the attempts"));
    chvScatter = chartView("chvScatter", tr("Facility and discrimination"));
    auto *topRow = new QHBoxLayout;
    // Without a stretch factor the box keeps to the width it needs, and the two charts share the
    // rest equally.
    topRow->addWidget(testBox);
    topRow->addWidget(chvHistogram, 1);
    topRow->addWidget(chvScatter, 1);

    m_items = new ItemAnalysisModel(this);
    // The proxy sorts for display only and leaves the model in the analysis' order. A grid row is
    // therefore not an item index until CurrentItem has mapped it back.
    m_sorted = new QSortFilterProxyModel(this);
    m_sorted->setSourceModel(m_items);
    m_sorted->setSortRole(ItemAnalysisModel::SortRole);
    m_sorted->setSortCaseSensitivity(Qt::CaseInsensitive);
    m_sorted->setSortLocaleAware(true);
    dbgItems = new RecordGrid(QStringLiteral("dbgItems"), tr("Items"));
    dbgItems->setModel(m_sorted);
    // The items' own order until a heading is clicked.
    dbgItems->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    // Enabling sorting sorts at once by the header's current indicator, so the indicator has to be
    // cleared before this line for the items to start in their own order.
    dbgItems->setSortingEnabled(true);
    // Figures as wide as their heading or "-100.0", the type as its longest name, the flags the
    // rest: the whole row fits the window's first size.
    QHeaderView *header = dbgItems->horizontalHeader();
    const QFontMetrics metrics = dbgItems->fontMetrics();
    const int figureWidth = metrics.horizontalAdvance(QStringLiteral("-100.0")) + 16;
    // Relies on the columns from points to efficiency being numbered consecutively. Each gets the
    // wider of its heading and the widest expected figure, plus some room.
    for (int c = ItemAnalysisModel::PointsColumn; c <= ItemAnalysisModel::EfficiencyColumn; ++c)
        header->resizeSection(c, std::max(figureWidth, metrics.horizontalAdvance(m_items->headerData(c, Qt::Horizontal).toString()) + 24));
    int typeWidth = 0;
    for (const QuestionTypes::QuestionType &type : QuestionTypes::All())
        typeWidth = std::max(typeWidth, metrics.horizontalAdvance(QuestionTypes::NameOf(int(type.code))));
    header->resizeSection(ItemAnalysisModel::TypeColumn, typeWidth + 16);
    // Widths counted in characters of the grid's font grow with that font, as fixed pixels would
    // not.
    header->resizeSection(ItemAnalysisModel::BankColumn, metrics.horizontalAdvance(QLatin1Char('x')) * 18);
    header->resizeSection(ItemAnalysisModel::QuestionColumn, metrics.horizontalAdvance(QLatin1Char('x')) * 48);
    auto *hint = new QLabel(tr("Tinted rows carry flags (red: negative discrimination). Enter or a double click "
                               "shows the question and its answers."));
    hint->setObjectName(QStringLiteral("lblHint"));
    hint->setWordWrap(true);

    btnExport = MakeDialogButton(tr("Export..."), "btnExport");
    btnClose = MakeDialogButton(tr("Close"), "btnClose", true);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(hint, 1);
    buttons->addWidget(btnExport);
    buttons->addWidget(btnClose);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(chooserBar);
    layout->addLayout(topRow, 2);
    layout->addWidget(dbgItems, 3);
    layout->addLayout(buttons);
    // Each call links just one pair, so the three together form the chain from chooser to grid to
    // Export to Close.
    setTabOrder(cbTestGroup, dbgItems);
    setTabOrder(dbgItems, btnExport);
    setTabOrder(btnExport, btnClose);

    // One child dialog is reused for all items and is deleted with this window.
    frmQuestion = new TfrmItemQuestion(this);

    // `activated` comes only from the user's own choice, not from setCurrentIndex, so Open has to
    // call analyseChosen itself. Choosing the same group again reads it afresh.
    connect(cbTestGroup, &QComboBox::activated, this, &TfrmItemAnalysis::analyseChosen);
    connect(dbgItems, &RecordGrid::enterPressed, this, &TfrmItemAnalysis::showItemClick);
    connect(dbgItems, &QAbstractItemView::doubleClicked, this, &TfrmItemAnalysis::showItemClick);
    connect(btnExport, &QPushButton::clicked, this, &TfrmItemAnalysis::btnExportClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    // Has to come last, since it writes to the labels, charts, model and Export button created
    // above.
    ShowAnalysis({}, {});
}

// Returns true once the window has been shown. When the groups can't be read, there are none, or
// the first analysis fails, the user has already been told and the window stays unshown.
bool TfrmItemAnalysis::Open(const ResultsFilter::Where &where)
{
    // Kept for later: each change of group reads its attempts through the same filter.
    m_where = where;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString error;
    const bool listed = ItemAnalysisData::ListTestGroups(AdminDatabase::Connection(), where, &m_groups, &error);
    // Restored before any message, so that the message box does not appear under the wait cursor.
    QApplication::restoreOverrideCursor();
    if (!listed) {
        AdminPage::Say(tr("The results could not be read: %1").arg(error), MessageKind::Error);
        return false;
    }
    if (m_groups.isEmpty()) {
        AdminPage::Say(tr("The results listed hold no finished attempts to analyse."), MessageKind::Information);
        return false;
    }
    // Entries are added in the order of m_groups, so a combo box index is also an index into that
    // list, as analyseChosen assumes.
    cbTestGroup->clear();
    // Starts with the group that has the most attempts. The comparison is strict, so the first of
    // equals wins: counts of 12, 40 and 40 select index 1.
    int most = 0;
    for (int i = 0; i < m_groups.size(); ++i) {
        cbTestGroup->addItem(tr("%1 (attempts: %2)").arg(m_groups[i].name).arg(m_groups[i].attempts));
        if (m_groups[i].attempts > m_groups[most].attempts)
            most = i;
    }
    cbTestGroup->setCurrentIndex(most);
    if (!analyseChosen(most))
        return false;
    ShowModalWindow(this);
    dbgItems->setFocus();
    return true;
}

// Reads and analyses one group and shows the result. Open uses the returned value to decide
// whether to show the window; the combo box's signal ignores it.
bool TfrmItemAnalysis::analyseChosen(int index)
{
    if (index < 0 || index >= m_groups.size())
        return false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ItemStatistics::Input input;
    QString error;
    // The callback supplies the conversion from stored rich text to plain text, which keeps the
    // reader free of the rich text code.
    const bool read = ItemAnalysisData::ReadInput(
        AdminDatabase::Connection(), m_where, m_groups[index].id,
        [](const QVariant &stored) { return RichText::RichFieldPlainText(stored); }, &input, &error);
    // Runs under the wait cursor too, as a large group takes time to compute as well as to read.
    // After a failed read the partly filled input is not analysed.
    const ItemStatistics::Analysis analysis = read ? ItemStatistics::Analyse(input) : ItemStatistics::Analysis();
    QApplication::restoreOverrideCursor();
    if (!read) {
        AdminPage::Say(tr("The results could not be read: %1").arg(error), MessageKind::Error);
        // Clears the window, so that the previous group's figures do not stand under the newly
        // chosen name and can't be exported.
        ShowAnalysis({}, {});
        return false;
    }
    ShowAnalysis(m_groups[index].name, analysis);
    return true;
}

// The one place that changes the stored analysis and group name. Going through it keeps the export
// in step with what is on screen.
void TfrmItemAnalysis::ShowAnalysis(const QString &testGroupName, const ItemStatistics::Analysis &analysis)
{
    m_testGroupName = testGroupName;
    m_analysis = analysis;
    m_items->setItems(analysis.items);
    showTestFigures(analysis.test);
    drawHistogram(analysis.test);
    drawScatter(analysis.items);
    dbgItems->setCurrentRow(0);
    btnExport->setEnabled(!analysis.items.isEmpty());
}

void TfrmItemAnalysis::showTestFigures(const ItemStatistics::TestFigures &test)
{
    lblAttempts->setText(QLocale().toString(test.attempts));
    lblMean->setText(percentText(test.mean));
    lblMedian->setText(percentText(test.median));
    lblSd->setText(percentText(test.sd));
    lblSkewness->setText(plainFigure(test.skewness, 2));
    lblKurtosis->setText(plainFigure(test.kurtosis, 2));
    lblAlpha->setText(percentText(test.alpha));
    lblErrorRatio->setText(percentText(test.errorRatio));
    lblStandardError->setText(percentText(test.standardError));
    // Attempts that drew different tests have no common maximum: their figures would mislead.
    const bool figures = test.sameItems || test.attempts == 0;
    // An empty analysis has sameItems false but also 0 attempts, so the rows stay visible with
    // blank values. With 30 attempts on differing items the rows are hidden and the explanation
    // takes their place.
    for (QLabel *label : {lblMean, lblMedian, lblSd, lblSkewness, lblKurtosis, lblAlpha, lblErrorRatio, lblStandardError})
        m_figures->setRowVisible(label, figures);
    lblDifferentTests->setVisible(!figures);
}

// Drawn even when the attempts hold different items, because the totals are percentages of each
// attempt's own maximum and are filled in either case.
void TfrmItemAnalysis::drawHistogram(const ItemStatistics::TestFigures &test)
{
    QChart *chart = clearedChart(chvHistogram);
    const QList<int> counts = TotalsHistogram(test.totals);
    auto *set = new QBarSet(tr("Attempts"));
    QStringList bands;
    int highest = 0;
    for (int i = 0; i < counts.size(); ++i) {
        *set << counts[i];
        highest = std::max(highest, counts[i]);
        // Labels a band with its lower bound: with ten bands, the fourth (i = 3) reads 30. With no
        // bands the loop body is not reached, so there is no division by zero.
        bands << QStringLiteral("%1").arg(i * 100 / int(counts.size()));
    }
    auto *series = new QBarSeries;
    series->setBarWidth(0.9);
    series->append(set);
    chart->addSeries(series);
    auto *x = new QBarCategoryAxis;
    x->append(bands);
    // Attempts that drew different tests are compared by their own maximum each.
    x->setTitleText(test.sameItems ? tr("Total (%), from") : tr("Total (% of the attempt's own maximum), from"));
    auto *y = new QValueAxis;
    // Without attempts the highest count is 0; taking at least 1 keeps the axis from having an
    // empty range.
    y->setRange(0, std::max(highest, 1));
    y->setLabelFormat(QStringLiteral("%d"));
    // One tick more than there are steps: a highest count of 3 gives ticks at 0, 1, 2 and 3.
    y->setTickCount(std::min(std::max(highest, 1), 5) + 1);
    y->setTitleText(tr("Attempts"));
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    // A series can be attached only to an axis its chart already holds, so the series and both
    // axes are added first.
    series->attachAxis(x);
    series->attachAxis(y);
}

// Plots items having both figures. One that everybody answered correctly has a facility of 100 but
// no discrimination, since its marks do not vary; it is missing here though the grid flags it as
// very easy.
void TfrmItemAnalysis::drawScatter(const QList<ItemStatistics::ItemFigures> &items)
{
    QChart *chart = clearedChart(chvScatter);
    auto *plain = new QScatterSeries;
    plain->setName(tr("Items"));
    auto *flagged = new QScatterSeries;
    flagged->setName(tr("Flagged items"));
    for (QScatterSeries *s : {plain, flagged})
        s->setMarkerSize(9);
    flagged->setColor(QColor(0xC0, 0x30, 0x30));
    for (const ItemStatistics::ItemFigures &f : items)
        if (f.facility && f.discrimination)
            (f.flags.isEmpty() ? plain : flagged)->append(*f.facility, *f.discrimination);
    auto *x = new QValueAxis;
    // Fixed ranges keep a point's position comparable from one group to the next. Six ticks give
    // steps of 20 here, and five give steps of 50 on the other axis.
    x->setRange(0, 100);
    x->setTickCount(6);
    x->setLabelFormat(QStringLiteral("%d"));
    x->setTitleText(tr("Facility"));
    auto *y = new QValueAxis;
    y->setRange(-100, 100);
    y->setTickCount(5);
    y->setLabelFormat(QStringLiteral("%d"));
    y->setTitleText(tr("Discrimination"));
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    // Both series are added even when empty, and both need the same axes for their points to share
    // one scale.
    for (QScatterSeries *s : {plain, flagged}) {
        chart->addSeries(s);
        s->attachAxis(x);
        s->attachAxis(y);
    }
}

// Gives the current item's index in the analysis' order, whatever the sorting, or -1 without a
// current row: an invalid index stays invalid when mapped.
int TfrmItemAnalysis::CurrentItem() const
{
    const QModelIndex current = m_sorted->mapToSource(dbgItems->currentIndex());
    return current.isValid() ? current.row() : -1;
}

void TfrmItemAnalysis::showItemClick()
{
    const int item = CurrentItem();
    if (item >= 0)
        frmQuestion->ShowItem(m_items->item(item));
}

void TfrmItemAnalysis::btnExportClick()
{
    // The button is disabled in this state as well; the check covers a call by another way.
    if (m_analysis.items.isEmpty())
        return;
    const QString xlsx = tr("Excel workbook (*.xlsx)"), csv = tr("CSV, comma separated (*.csv)");
    QString path = ChooseFileToSave(this, tr("Export Item Analysis"), xlsx + QStringLiteral(";;") + csv,
                                    m_testGroupName + QStringLiteral(".xlsx"));
    // An empty path means the chooser was cancelled, so nothing is written or said.
    if (path.isEmpty())
        return;
    // The chooser gives no filter back: a name without a known suffix becomes a workbook.
    if (!ResultsExport::FormatOfPath(path))
        path += QStringLiteral(".xlsx");
    QStringList files;
    QString error;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Dereferencing the format depends on the suffix step above: a name such as "Spring" has
    // become "Spring.xlsx" by now. The format is worked out again because the path may have
    // changed.
    const bool written =
        ItemAnalysisExport::Write(m_analysis, m_testGroupName, path, *ResultsExport::FormatOfPath(path), &files, &error);
    QApplication::restoreOverrideCursor();
    if (!written) {
        // Shown as it is, because Write's message already names the file concerned.
        AdminPage::Say(error, MessageKind::Error);
        return;
    }
    // A CSV export writes up to three files, so the message lists what was really written, one per
    // line, rather than the path chosen.
    AdminPage::Say(tr("The item analysis was exported to\n%1").arg(QDir::toNativeSeparators(files.join(QLatin1Char('\n')))),
                   MessageKind::Information);
}
