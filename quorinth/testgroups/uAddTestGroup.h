#pragma once
// The test group editor (add and edit): four pages, "General", "Test Banks", "Student Groups"
// and "Options", with the two choosers behind the "Change" buttons. What it checks and writes
// is decided in TestGroupRecords; this window shows the form and the refusals.

#include "TestGroupRecords.h"

#include <QDialog>

class QCheckBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTimeEdit;
class TfrmActivateStudentGroups;
class TfrmActivateTestBanks;

class TfrmAddTestGroup : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmAddTestGroup(QWidget *parent = nullptr);

    // Add: the defaults at the current moment.
    void PrepareAdd();
    // Edit test group `id` as stored now. False (nothing prepared) when it cannot be read.
    bool PrepareEdit(int id, QString *error = nullptr);
    // Shows the editor (modal, without a nested loop) on its "General" page, the name focused.
    void ShowEditor(const QString &studentsPlural, const QString &studentGroupsPlural);

    bool Adding() const { return m_editedId == 0; }
    // The form as the controls hold it.
    TestGroupRecords::TestGroupForm Form() const;
    // The stored values of the edited group its spin edits cannot show, still kept (an edit
    // changed by the administrator drops its value).
    QList<TestGroupRecords::UnshownValue> Unshown() const { return m_unshown; }

    QTabWidget *pcPages = nullptr;
    QWidget *tsGeneral = nullptr, *tsTestBanks = nullptr, *tsStudentGroups = nullptr, *tsOptions = nullptr;
    QLineEdit *edtTestGroupName = nullptr, *edtAuthor = nullptr;
    QPlainTextEdit *memDescription = nullptr;
    QCheckBox *chbTimeLimitation = nullptr;
    QCheckBox *chbGiveBackLostTime = nullptr;
    QRadioButton *rbTestGroupTimeLimitation = nullptr, *rbTestTimeLimitation = nullptr;
    QSpinBox *edtTestGroupTimeLimitation = nullptr, *edtTestTimeLimitation = nullptr;
    QDateEdit *edtActDateFrom = nullptr, *edtActDateTo = nullptr;
    QTimeEdit *edtActTimeFrom = nullptr, *edtActTimeTo = nullptr;
    QListWidget *lbTestBanks = nullptr, *lbStudentGroups = nullptr;
    QPushButton *btnChangeTestBanks = nullptr, *btnChangeStudentGroups = nullptr;
    QCheckBox *chbShowMistakes = nullptr, *chbShowPoints = nullptr;
    QCheckBox *chbShowAllQuestions = nullptr;
    QLabel *lblNumberOfQuestions = nullptr;
    QSpinBox *edtNumberOfQuestions = nullptr;
    QCheckBox *chbNotifyCorrectAnswer = nullptr, *chbShowCorrectAnswer = nullptr, *chbBypass = nullptr,
              *chbShuffleQuestions = nullptr, *chbShuffleAnswers = nullptr, *chbShowQuestionIntroduction = nullptr,
              *chbShowQuestionExplanation = nullptr;
    QGroupBox *gbStudents = nullptr;
    QRadioButton *rbFillFromList = nullptr, *rbFillNew = nullptr;
    QLabel *lblLimitOfRetakes = nullptr;
    QSpinBox *edtLimitOfRetakes = nullptr;
    QPushButton *btnOk = nullptr, *btnCancel = nullptr;

    TfrmActivateTestBanks *frmActivateTestBanks = nullptr;
    TfrmActivateStudentGroups *frmActivateStudentGroups = nullptr;

public Q_SLOTS:
    void btnOkClick();

Q_SIGNALS:
    // The test group was written; the editor has closed.
    void saved(int id);

private:
    void fill(const TestGroupRecords::TestGroupForm &form);
    void applyEnabling();
    void offerOptions();
    void btnChangeTestBanksClick();
    void btnChangeStudentGroupsClick();
    void showRefusal(const TestGroupRecords::Refusal &refusal);

    int m_editedId = 0;
    QList<TestGroupRecords::Link> m_testBanks, m_studentGroups;
    QList<TestGroupRecords::UnshownValue> m_unshown;
    bool m_optionsAvailable = false;
};
