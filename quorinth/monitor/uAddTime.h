#pragma once
// "Add Time": the minutes (1..600) and the reason for the attempts chosen on the exam
// monitor. OK is refused with a message while the reason is empty; Enter is OK, Escape Cancel.
// Shown without a nested event loop: the page acts on accepted().

#include <QDialog>

class QLabel;
class QPushButton;
class QLineEdit;
class QSpinBox;

class TfrmAddTime : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmAddTime(QWidget *parent = nullptr);

    // Fresh fields for `attempts` attempts (the minutes back at 10, no reason).
    void Prepare(int attempts);
    int Minutes() const;
    QString Reason() const;

    QLabel *lblAttempts = nullptr;
    QSpinBox *spnMinutes = nullptr;
    QLineEdit *edtReason = nullptr;
    QPushButton *btnOK = nullptr, *btnCancel = nullptr;

public Q_SLOTS:
    void accept() override;
};
