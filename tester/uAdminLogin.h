#pragma once
// The administrator lock in front of the station settings: three tries per opening.

#include <QDialog>

class QLineEdit;
class QPushButton;
class TfrmStationSettings;

class TfrmAdminLogin : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmAdminLogin(QWidget *parent = nullptr);

    void setSettingsWindow(TfrmStationSettings *settings) { m_settings = settings; }
    // "Program Settings...": an empty password box, three fresh tries.
    void ShowFromWizard();
    // The administrator confirms an action at the station (continuing an attempt of a student
    // who typed his name): true once the password is right. Three wrong tries refuse the
    // action only; the station goes on.
    bool ConfirmAdministrator();
    void btnLoginClick();
    int triesLeft() const { return m_triesLeft; }

Q_SIGNALS:
    void stationEndRequested(); // the third wrong password

protected:
    void showEvent(QShowEvent *event) override;

private:
    TfrmStationSettings *m_settings = nullptr;
    int m_triesLeft = 3;
    bool m_confirmOnly = false;
    QLineEdit *edtPassword;
    QPushButton *btnOK;
    QPushButton *btnCancel;
};
