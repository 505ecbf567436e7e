#pragma once
// The student editor: one student's details and group, added or edited.

#include "Designations.h"
#include "StudentRecords.h"

#include <QDialog>

class ExtraTimeInput;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class TfrmAddStudents : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmAddStudents(QWidget *parent = nullptr);

    // Opens the editor (modal, without a nested loop) with `groups` in its group list and
    // entry `groupIndex` selected (-1: none). Adding: emptied, born today. Editing: filled
    // from `student` and his `extraTime`. The extra time is disabled, with the reason as its
    // tooltip, where the database cannot keep it.
    void ShowAdd(const Designations &words, const QList<StudentQueries::Group> &groups, int groupIndex);
    void ShowEdit(const Designations &words, const QList<StudentQueries::Group> &groups,
                  const StudentQueries::Student &student, const ExtraTime::Allowance &extraTime = {});
    bool IsAdding() const { return m_editedId == 0; }

    // The form as typed.
    StudentRecords::StudentForm TypedForm() const;

    QLabel *lblStudentID = nullptr;
    QLineEdit *edtStudentID = nullptr, *edtLastName = nullptr, *edtFirstName = nullptr;
    QDateEdit *edtBirthDay = nullptr;
    QComboBox *cbGroup = nullptr;
    QLineEdit *edtStreet = nullptr, *edtTown = nullptr, *edtState = nullptr, *edtCountry = nullptr, *edtZip = nullptr,
              *edtPhone = nullptr;
    QPlainTextEdit *edtMiscInfo = nullptr;
    ExtraTimeInput *extraTime = nullptr;
    QPushButton *btnOK = nullptr, *btnCancel = nullptr;

public Q_SLOTS:
    void btnOKClick();

private:
    void open(const QString &caption, const Designations &words, const QList<StudentQueries::Group> &groups,
              const StudentRecords::StudentForm &form, int groupIndex);
    int m_editedId = 0;
};
