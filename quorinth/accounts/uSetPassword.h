#pragma once
// "Set Password": the current password (checked when an existing account is edited) and the
// new one twice. Nothing is written here; the user dialog keeps the new hash until its OK.

#include <QDialog>

class QLineEdit;
class QPushButton;

class TfrmSetPassword : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmSetPassword(QWidget *parent = nullptr);

    // Empties the three fields and opens the dialog (modal, without a nested loop).
    // `editing`: the current password must hash to `storedHash`.
    void ShowFor(bool editing, const QString &storedHash);

    QLineEdit *edtCurrentPassword = nullptr, *edtNewPassword = nullptr, *edtRetypePassword = nullptr;
    QPushButton *btnOK = nullptr, *btnCancel = nullptr;

Q_SIGNALS:
    void passwordSet(const QString &hash);

private:
    void okClicked();
    void clearFields();

    bool m_editing = false;
    QString m_storedHash;
};
