#pragma once
// The settings window of the administrator program: the four designations (kept in the
// database for every copy) and the database folder (kept per user).

#include "Designations.h"

#include <QDialog>

#include <functional>

class QLineEdit;
class QPushButton;
class QTabWidget;
class QToolButton;

class TfrmAdminSettings : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmAdminSettings(QWidget *parent = nullptr);

    // Where the database folder is read from and written to (DBPath).
    void setDatabaseFolderStore(std::function<QString()> read, std::function<bool(const QString &, QString *)> write)
    {
        m_readFolder = std::move(read);
        m_writeFolder = std::move(write);
    }

    // Opens the window (modal, without a nested loop). With designations: both pages, the
    // fields filled from `words`; without: only the database page (after a failed login).
    void ShowSettings(const Designations *words);
    bool DesignationsShown() const { return m_withDesignations; }

    QTabWidget *pcSettings = nullptr;
    QWidget *tsDesignations = nullptr, *tsDatabase = nullptr;
    QLineEdit *edtStudentGroupS = nullptr, *edtStudentGroupP = nullptr, *edtStudentS = nullptr, *edtStudentP = nullptr;
    QLineEdit *edtDatabaseLocation = nullptr, *edtDatabaseVersion = nullptr;
    QToolButton *btnChooseLocation = nullptr;
    QPushButton *btnReset = nullptr, *btnOK = nullptr, *btnCancel = nullptr;

public Q_SLOTS:
    void btnOKClick();

Q_SIGNALS:
    // The designations were saved: the windows take the new words.
    void designationsSaved(const Designations &words);

private:
    Designations typedDesignations() const;
    void fill(const Designations &words);

    std::function<QString()> m_readFolder;
    std::function<bool(const QString &, QString *)> m_writeFolder;
    bool m_withDesignations = false;
    bool m_locationChanged = false;
};
