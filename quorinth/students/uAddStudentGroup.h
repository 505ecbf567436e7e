#pragma once
// The student group editor: name and description of a new group or of an existing one.

#include "Designations.h"
#include "StudentQueries.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class TfrmAddStudentGroup : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmAddStudentGroup(QWidget *parent = nullptr);

    // Opens the editor (modal, without a nested loop): emptied to add a group, or filled
    // from `group` to edit it.
    void ShowAdd(const Designations &words);
    void ShowEdit(const Designations &words, const StudentQueries::Group &group);
    bool IsAdding() const { return m_editedId == 0; }
    // The group written by the last successful OK.
    int SavedGroupId() const { return m_savedId; }

    QLabel *lblGroup = nullptr, *lblDescription = nullptr;
    QLineEdit *edtGroup = nullptr;
    QPlainTextEdit *memDesc = nullptr;
    QPushButton *btnOK = nullptr, *btnCancel = nullptr;

public Q_SLOTS:
    void btnOKClick();

private:
    void open(const QString &caption, const Designations &words, const StudentQueries::Group &group);
    int m_editedId = 0;
    int m_savedId = 0;
};
