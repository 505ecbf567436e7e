#pragma once
// The Student Groups window: the groups with their descriptions, and adding, editing and
// deleting them.

#include "Designations.h"
#include "Permissions.h"

#include <QDialog>

#include <functional>

class QTextEdit;
class QToolButton;
class RecordGrid;
class TfrmAddStudentGroup;
namespace StudentRecords {
class GroupListModel;
}

class TfrmStudentGroups : public QDialog
{
    Q_OBJECT
public:
    TfrmStudentGroups(std::function<bool(Permissions::Permission)> permit, QWidget *parent = nullptr);

    // Reads the groups and opens the window (modal, without a nested loop).
    void ShowGroups(const Designations &words);
    // The commands; each asks its permission first.
    void AddGroup(const Designations &words);
    void EditGroup();
    void DeleteGroup();

    void ApplyDesignations(const Designations &words);

    QToolButton *tbtnAddGroup = nullptr, *tbtnEditGroup = nullptr, *tbtnDeleteGroup = nullptr, *tbtnClose = nullptr;
    RecordGrid *dbgGroups = nullptr;
    QTextEdit *memDesc = nullptr;
    TfrmAddStudentGroup *frmAddStudentGroup = nullptr;
    StudentRecords::GroupListModel *groups = nullptr;

private:
    bool reload(int selectId);
    void showDescription(int row);
    void updateCommands();
    bool permit(Permissions::Permission p) const { return !m_permit || m_permit(p); }

    std::function<bool(Permissions::Permission)> m_permit;
    Designations m_words;
};
