#pragma once
// The advanced filter of the results page: twelve criteria joined by AND or OR. The window only
// shows and collects the criteria (ResultsFilter holds their rules); the page lists the attempts
// through the handler it sets. Not modal: a dialog with the page's window as parent, so it stays
// above the program's windows without covering other programs.

#include "ResultsFilter.h"

#include <QDialog>

#include <functional>

struct Designations;
class OptionalDateEdit;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class TfrmAdvancedFilter : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmAdvancedFilter(QWidget *parent = nullptr);

    // "Advanced" on the page: the page's two dates (invalid = empty), "Apply" disabled, the
    // window shown or brought up again.
    void ShowFilter(const QDate &from, const QDate &to);
    // "Clear All": both dates today, everything else empty, AND.
    void ClearAll();
    // The criteria as the fields show them now.
    ResultsFilter::Criteria Criteria() const;
    // Lists the attempts for the criteria; true when the list opened (on false the page has
    // said why).
    void setApplyHandler(std::function<bool(const ResultsFilter::Criteria &)> handler);
    void ApplyDesignations(const Designations &words);

    OptionalDateEdit *edtDateFrom = nullptr, *edtDateTo = nullptr;
    QLineEdit *edtLastName = nullptr, *edtFirstName = nullptr;
    QComboBox *cbCompleted = nullptr;
    QLineEdit *edtStudentID = nullptr, *edtGroup = nullptr, *edtTestGroup = nullptr;
    QComboBox *cbMaxPoints = nullptr, *cbEarnedPoints = nullptr, *cbTestsCount = nullptr, *cbCorrectTests = nullptr;
    QLineEdit *edtMaxPoints = nullptr, *edtEarnedPoints = nullptr, *edtTestsCount = nullptr, *edtCorrectTests = nullptr;
    QLabel *lblStudentID = nullptr, *lblGroup = nullptr;
    QRadioButton *rbAnd = nullptr, *rbOr = nullptr;
    QPushButton *btnApply = nullptr, *btnCancel = nullptr, *btnOK = nullptr, *btnClearAll = nullptr;

public Q_SLOTS:
    void btnApplyClick();
    void btnOKClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    // Drops incomplete numeric criteria, shows what is left, and hands it to the page.
    bool runApply();
    void showCriteria(const ResultsFilter::Criteria &criteria);
    void showNumbers(const ResultsFilter::Criteria &criteria);

    std::function<bool(const ResultsFilter::Criteria &)> m_applyHandler;
};
