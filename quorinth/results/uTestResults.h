#pragma once
// The "Test Results" page of the administration window: attempts listed by date, by period or
// by the advanced filter, each attempt's answered tests and essays below, the question of an
// answer in full, essay scoring, deletion and export to a spreadsheet.

#include "AdminPage.h"
#include "AdminSettings.h"
#include "Designations.h"
#include "ResultsFilter.h"
#include "ui/LazyWindow.h"

#include <QDialog>

#include <optional>

class AnsweredTestListModel;
class AttemptListModel;
class EssayListModel;
class OptionalDateEdit;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QSplitter;
class QTabWidget;
class QTextEdit;
class RecordGrid;
class TfrmAdvancedFilter;
class TfrmItemAnalysis;
class TfrmScoreEssay;

// "Question": an answered test's question in full, read-only.
class TfrmTestResultsFullQuestion : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmTestResultsFullQuestion(QWidget *parent = nullptr);
    // Shows the stored rich text modally; returns when closed.
    void ShowQuestion(const QVariant &stored);

    QTextEdit *rvQuestion = nullptr;
    QPushButton *btnClose = nullptr;
};

class TfrmTestResults : public AdminPage
{
    Q_OBJECT
public:
    explicit TfrmTestResults(const AdminPageContext &context, QWidget *parent = nullptr);
    ~TfrmTestResults() override; // where the lazily made statistics window is a complete type

    void PageShown() override;
    void PagesClosed() override;
    void ApplyDesignations(const Designations &words) override;

    void RestoreLayout(const AdminSettings::RestoredLayout &layout);
    void StoreLayout(AdminSettings::LayoutToSave *layout) const;
    // Each later showing of the login window sets both dates to today (they start empty).
    void ResetDates(const QDate &today);

    // The page's filter: its two dates. True when the list opened.
    bool Apply();
    // The advanced filter's: the attempt current before stays current when still listed.
    bool ApplyCriteria(const ResultsFilter::Criteria &criteria);

    AttemptListModel *Attempts() const { return m_attempts; }
    AnsweredTestListModel *AnsweredTests() const { return m_tests; }
    EssayListModel *Essays() const { return m_essays; }
    QString RecordText() const;

    OptionalDateEdit *edtFrom = nullptr, *edtTo = nullptr;
    QComboBox *cbPeriod = nullptr;
    QPushButton *btnApply = nullptr, *btnAdvanced = nullptr, *btnExport = nullptr, *btnDelete = nullptr,
                *btnStatistics = nullptr;
    QGroupBox *grpStudents = nullptr;
    RecordGrid *dbgStudents = nullptr, *dbgTests = nullptr, *dbgEssay = nullptr;
    QLabel *lblResumed = nullptr;
    // What the exam monitor did to the attempt, one line each; hidden when it did nothing.
    QLabel *lblMonitorActions = nullptr;
    QLabel *lblRecNo = nullptr;
    QSplitter *splResults = nullptr;
    QTabWidget *pcDetails = nullptr;
    QPushButton *btnShowQuestion = nullptr, *btnScoreEssay = nullptr;
    TfrmAdvancedFilter *frmAdvancedFilter = nullptr;
    TfrmTestResultsFullQuestion *frmFullQuestion = nullptr;
    TfrmScoreEssay *frmScoreEssay = nullptr;
    // "Statistics...": the item analysis of the attempts listed, made when first asked for.
    LazyWindow<TfrmItemAnalysis> frmItemAnalysis;

public Q_SLOTS:
    void btnAdvancedClick();
    void btnDeleteClick();
    void btnShowQuestionClick();
    void btnScoreEssayClick();
    void btnExportClick();
    void btnStatisticsClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void placeSplitter();
    // Opens the attempt list with `filter`; makes attempt `keepId` current when listed, else
    // the row `fallbackRow`.
    bool openList(const ResultsFilter::Where &filter, int keepId, int fallbackRow);
    void periodChosen(int index);
    void attemptChanged();
    void updateControls();
    int currentAttemptId() const;

    AttemptListModel *m_attempts = nullptr;
    AnsweredTestListModel *m_tests = nullptr;
    EssayListModel *m_essays = nullptr;
    Designations m_words;
    std::optional<int> m_splitterPlace; // restored, not yet placed
};
