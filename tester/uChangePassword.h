#pragma once
// Changing the administrator password kept in the station settings.

#include <QDialog>

class QLineEdit;
class QPushButton;

class TfrmChangePassword : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmChangePassword(QWidget *parent = nullptr);
    void btnOKClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void restart();
    QLineEdit *edtCurrent;
    QLineEdit *edtNew;
    QLineEdit *edtRepeat;
    QPushButton *btnOK;
    QPushButton *btnCancel;
};
