#pragma once
// The preparation wizard, the station's main window: choose a test group, identify the
// student (from lists or typed), start the attempt.

#include "RecordSet.h"
#include "StationTypes.h"

#include <QMainWindow>
#include <functional>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTableView;
class Tdm;
class TfrmAdminLogin;
class TfrmAbout;

class TfrmPrepare : public QMainWindow
{
    Q_OBJECT
public:
    enum Page { wpChoose = 0, wpDefinedStudent = 1, wpEnterStudent = 2 };
    enum class Buttons { All, ExitOnly };
    // Called once the station's connection is made, before the test groups are read (the
    // station sends answers an earlier run kept).
    void setAfterConnect(std::function<void()> afterConnect) { m_afterConnect = std::move(afterConnect); }

    // Starts the attempt; true when the testing window took over (the wizard then hides).
    using AttemptStarter = std::function<bool(const TestGroupRow &, const StudentIdentity &, int retakeCount)>;

    explicit TfrmPrepare(Tdm *dm, QWidget *parent = nullptr);

    void setAttemptStarter(AttemptStarter starter) { m_startAttempt = std::move(starter); }
    // Offers the chosen student's unfinished attempt before a new one is started.
    using ResumeOfferer = std::function<ResumeOffer(const TestGroupRow &, const StudentIdentity &)>;
    void setResumeOfferer(ResumeOfferer offerer) { m_offerResume = std::move(offerer); }
    // The administrator login and About windows, asked for when their commands are chosen
    // (so they need not exist before).
    void setLoginWindow(std::function<TfrmAdminLogin *()> login) { m_login = std::move(login); }
    void setAboutWindow(std::function<TfrmAbout *()> about) { m_about = std::move(about); }
    // The folder whose "Data" subfolder holds the database shipped with the program.
    void setProgramFolder(const QString &folder) { m_programFolder = folder; }

    // The wizard's start: read the settings, connect, list the test groups, apply the
    // default test group. Runs each time the window is shown and after the settings change.
    void FormShow();
    // "Choose new test" in the result window: back to the test group page and shown again.
    void ReturnToChoose();

    void wzTesterNextButtonClick();
    void wzTesterBackButtonClick();
    void cbStudentGroupChange();
    void wzTesterFinishButtonClick();
    void wzTesterCancelButtonClick();
    void mnuProgramSettingsClick();
    void mnuAboutClick();
    void mnuExitClick();

    Page currentPage() const;
    bool isPageEnabled(Page page) const { return m_pageEnabled[page]; }
    Buttons pageButtons(Page page) const { return m_pageButtons[page]; }

Q_SIGNALS:
    void stationEndRequested();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void buildWindow();
    QWidget *buildChoosePage();
    QWidget *buildDefinedStudentPage();
    QWidget *buildEnterStudentPage();
    QWidget *buildHeaderBar(const QString &name);

    void setAllPagesButtons(Buttons buttons);
    void goToPage(Page page);
    void goToNextEnabledPage();
    int nextEnabledPage(int from, int step) const;
    void updateButtons();
    void disconnectAndClear();
    void reloadTestGroups();
    void testGroupRowChanged();
    void studentRowChanged();
    bool chosenGroup(TestGroupRow *group) const;
    bool startAttempt(const TestGroupRow &group, const StudentIdentity &student, int retakeCount);

    Tdm *m_dm;
    AttemptStarter m_startAttempt;
    ResumeOfferer m_offerResume;
    std::function<TfrmAdminLogin *()> m_login;
    std::function<TfrmAbout *()> m_about;
    QString m_programFolder;

    bool m_pageEnabled[3] = {true, true, true};
    Buttons m_pageButtons[3] = {Buttons::All, Buttons::All, Buttons::All};
    bool m_noStudentsToPick = false; // Start Testing unusable on wpDefinedStudent

    QStackedWidget *wzTester;
    QGroupBox *grpTestGroups;
    QTableView *dbgTestGroups;
    QPlainTextEdit *memDescription;
    QLabel *pnlTestName;
    QComboBox *cbStudentGroup;
    QTableView *dbgStudents;
    QLabel *RzPanel1;
    QLineEdit *edtNewFirstName;
    QLineEdit *edtNewLastName;
    QLineEdit *edtNewGroup;
    QLabel *lblStudentID;
    QLineEdit *edtNewID;
    QPushButton *btnBack;
    QPushButton *btnNext;
    QPushButton *btnFinish;
    QPushButton *btnCancel;
    RecordSetModel *m_testGroupsModel;
    RecordSetModel *m_studentsModel;
    std::function<void()> m_afterConnect;
};
