#pragma once
// The "Exam Monitor" page of the administration window: every attempt in progress with its
// station, student, progress, time left and state, read again every 3 s while the page is
// shown (the time left counts down each second in between); silent stations first. "Add
// Time..." and "End Attempt..." act on the chosen attempts, for accounts that may edit test
// groups.

#include "AdminPage.h"
#include "SharedClock.h"

#include <QTimer>

class MonitorFilterModel;
class MonitorModel;
class QComboBox;
class QLabel;
class QTableView;
class QToolButton;
class TfrmAddTime;

class TfrmExamMonitor : public AdminPage
{
    Q_OBJECT
public:
    explicit TfrmExamMonitor(const AdminPageContext &context, QWidget *parent = nullptr);

    void PageShown() override;
    void PagesClosed() override;
    void ApplyDesignations(const Designations &words) override;

    // Reads the attempts in progress again (what the 3-s timer does).
    void Refresh();
    MonitorModel *Model() const { return m_model; }
    MonitorFilterModel *Filter() const { return m_filter; }
    // The attempts chosen in the table, by ID.
    QList<int> ChosenAttempts() const;
    bool Refreshing() const { return m_refreshTimer.isActive(); }

    static constexpr int RefreshMs = 3000;

    QToolButton *btnAddTime = nullptr, *btnEndAttempt = nullptr;
    QComboBox *cbTestGroup = nullptr, *cbStudentGroup = nullptr;
    QLabel *lblStudentGroup = nullptr, *lblMonitorStatus = nullptr;
    QTableView *monitorTable = nullptr;
    TfrmAddTime *frmAddTime = nullptr;

public Q_SLOTS:
    void btnAddTimeClick();
    void btnEndAttemptClick();
    // The add-time dialog's OK, for the attempts chosen when it opened.
    void addTimeAccepted();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void updateControls();
    void addFilterChoices();
    QString nameOf(int attemptId) const;
    // The shared clock's time now (read again; on a failed read it runs on from the last).
    qint64 sharedNow();

    MonitorModel *m_model = nullptr;
    MonitorFilterModel *m_filter = nullptr;
    QTimer m_refreshTimer, m_tickTimer;
    SharedClock m_clock;
    bool m_mayAct = false;
    bool m_open = false; // shown since the last PagesClosed
    QList<int> m_addTimeIds;
};
