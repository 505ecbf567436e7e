#pragma once
// The station settings, opened after the administrator login: database folder, default
// test group, exam mode, password change.

#include "StationSettings.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QToolButton;
class Tdm;
class TfrmChangePassword;
class TfrmDefaultTestGroup;

class TfrmStationSettings : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmStationSettings(Tdm *dm, QWidget *parent = nullptr);

    void setChangePasswordWindow(TfrmChangePassword *w) { m_changePassword = w; }
    void setDefaultTestGroupWindow(TfrmDefaultTestGroup *w) { m_defaultTestGroup = w; }
    // Runs the wizard's start again once the new settings are stored.
    void setRestartWizard(std::function<void()> restart) { m_restartWizard = std::move(restart); }
    // The folder picker; tests replace it.
    void setFolderChooser(std::function<QString(QWidget *, const QString &)> chooser) { m_chooseFolder = std::move(chooser); }

    void ShowFromLogin(const StationSettings::Values &values);

    void chbDefaultTestGroupClick();
    void btnTestConnectionClick();
    void btnDefaultTestGroupClick();
    void btnChangePassClick();
    void btnOKClick();
    void btnBrowseClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    Tdm *m_dm;
    TfrmChangePassword *m_changePassword = nullptr;
    TfrmDefaultTestGroup *m_defaultTestGroup = nullptr;
    std::function<void()> m_restartWizard;
    std::function<QString(QWidget *, const QString &)> m_chooseFolder;

    QLineEdit *edtLocation;
    QToolButton *btnBrowse;
    QPushButton *btnTestConnection;
    QCheckBox *chbDefaultTestGroup;
    QLineEdit *edtDefaultTestGroup;
    QPushButton *btnDefaultTestGroup;
    QCheckBox *chbExamMode;
    QPushButton *btnChangePass;
    QPushButton *btnOK;
    QPushButton *btnClose;
};
