#pragma once
// The students page of the administration window: the students of all groups or of one,
// with adding, editing and deleting them, and the way to the Student Groups window.

#include "AdminPage.h"
#include "Designations.h"
#include "StudentQueries.h"

#include <optional>

class QComboBox;
class QGroupBox;
class QTextEdit;
class QToolButton;
class RecordGrid;
class TfrmAddStudents;
class TfrmExtraTime;
class TfrmStudentGroups;
namespace StudentRecords {
class StudentListModel;
}

class TfrmStudents : public AdminPage
{
    Q_OBJECT
public:
    explicit TfrmStudents(const AdminPageContext &context, QWidget *parent = nullptr);

    void PageShown() override;
    void PagesClosed() override;
    void ApplyDesignations(const Designations &words) override;

    // The commands; each asks its permission first.
    void AddStudent();
    void EditStudent();
    // Deletes every selected student (one write unit).
    void DeleteStudent();
    // One extra time for every selected student.
    void SetExtraTime();
    void OpenGroups();

    // The student row IDs of the selected rows in list order; the current row's when none is
    // selected; empty for an empty list.
    QList<int> SelectedStudentIds() const;

    // The filter rebuilt from the groups as stored now, keeping the chosen group by its ID.
    // The student list stays as it is.
    void RefillGroupFilter();
    // The group the filter shows (none for "- All Groups -").
    std::optional<int> FilterGroupId() const;

    QToolButton *tbtnAddStudent = nullptr, *tbtnEditStudent = nullptr, *tbtnDeleteStudent = nullptr,
                *tbtnGroups = nullptr, *tbtnExtraTime = nullptr;
    QComboBox *cbGroups = nullptr;
    QGroupBox *gbStudents = nullptr;
    RecordGrid *dbgStudents = nullptr;
    QTextEdit *memMiscInfo = nullptr;
    TfrmAddStudents *frmAddStudents = nullptr;
    TfrmStudentGroups *frmStudentGroups = nullptr;
    TfrmExtraTime *frmExtraTime = nullptr;
    StudentRecords::StudentListModel *students = nullptr;

public Q_SLOTS:
    // A filter entry chosen by the user: the list shows that group's students (or all).
    void cbGroupsChange(int index);

private:
    // Re-reads the list the last choice asked for and makes row `row` current again.
    void reloadStudents(int row);
    void showMiscInfo(int row);
    void updateCommands();
    bool readGroups(QList<StudentQueries::Group> *groups);

    Designations m_words;
    std::optional<int> m_listGroupId; // what the list shows: the last choice in the filter
};
