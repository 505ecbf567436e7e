#pragma once
// "Item Analysis": the classical test statistics of one test group's attempts among those the
// results page lists. A chooser of the test groups found there (the one with most attempts
// first chosen), the whole test's figures, the item table (sortable, flagged rows tinted), a
// histogram of the totals and the items' facility against their discrimination, and Export to
// a spreadsheet. Enter or a double click on an item shows its question and answers in full.
// The reading is ItemAnalysisData's and the figures ItemStatistics': this window only shows.

#include "ItemAnalysisData.h"
#include "ItemStatistics.h"
#include "ResultsFilter.h"

#include <QDialog>

class ItemAnalysisModel;
class QChartView;
class QComboBox;
class QFormLayout;
class QLabel;
class QPushButton;
class QSortFilterProxyModel;
class QTableWidget;
class QTextEdit;
class RecordGrid;

// One item in full: its question, bank, type, figures and, when the station kept them, its
// answers with how often each was chosen.
class TfrmItemQuestion : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmItemQuestion(QWidget *parent = nullptr);
    // Shows `item` modally; returns at once.
    void ShowItem(const ItemStatistics::ItemFigures &item);

    QTextEdit *rvQuestion = nullptr;
    QLabel *lblBank = nullptr, *lblType = nullptr, *lblFigures = nullptr, *lblNoAnswers = nullptr;
    QTableWidget *dbgAnswers = nullptr;
    QPushButton *btnClose = nullptr;
};

class TfrmItemAnalysis : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmItemAnalysis(QWidget *parent = nullptr);

    // Lists the test groups of the finished attempts `where` lists and analyses the one with
    // most attempts; shows the window. False (after telling the user) when nothing could be
    // read or there is nothing to analyse; the window is then not shown.
    bool Open(const ResultsFilter::Where &where);
    // Shows `analysis` of `testGroupName` (what Open and the chooser do after reading).
    void ShowAnalysis(const QString &testGroupName, const ItemStatistics::Analysis &analysis);

    const ItemStatistics::Analysis &CurrentAnalysis() const { return m_analysis; }
    ItemAnalysisModel *Items() const { return m_items; }
    QSortFilterProxyModel *SortedItems() const { return m_sorted; }
    // The item of the table's current row, in the model's order; -1 when none.
    int CurrentItem() const;

    QComboBox *cbTestGroup = nullptr;
    QLabel *lblAttempts = nullptr, *lblMean = nullptr, *lblMedian = nullptr, *lblSd = nullptr,
           *lblSkewness = nullptr, *lblKurtosis = nullptr, *lblAlpha = nullptr, *lblErrorRatio = nullptr,
           *lblStandardError = nullptr;
    // "attempts drew different tests", shown instead of the figures that need the same items.
    QLabel *lblDifferentTests = nullptr;
    RecordGrid *dbgItems = nullptr;
    QChartView *chvHistogram = nullptr, *chvScatter = nullptr;
    QPushButton *btnExport = nullptr, *btnClose = nullptr;
    TfrmItemQuestion *frmQuestion = nullptr;

public Q_SLOTS:
    void btnExportClick();
    void showItemClick();

private:
    // Reads and analyses the test group at `index` of the chooser.
    bool analyseChosen(int index);
    void showTestFigures(const ItemStatistics::TestFigures &test);
    void drawHistogram(const ItemStatistics::TestFigures &test);
    void drawScatter(const QList<ItemStatistics::ItemFigures> &items);

    ResultsFilter::Where m_where;
    QList<ItemAnalysisData::TestGroupChoice> m_groups;
    QString m_testGroupName;
    ItemStatistics::Analysis m_analysis;
    ItemAnalysisModel *m_items = nullptr;
    QSortFilterProxyModel *m_sorted = nullptr;
    QFormLayout *m_figures = nullptr;
};
