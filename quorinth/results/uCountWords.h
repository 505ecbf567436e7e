#pragma once
// "Count Words": the number of words of an essay answer in one centred sentence, closed with
// OK (the default button) or Escape.

#include <QDialog>

class QLabel;
class QPushButton;

class TfrmCountWords : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmCountWords(QWidget *parent = nullptr);

    // Counts the words of `plainText` and opens the window (modal, without a nested loop).
    void ShowCount(const QString &plainText);

    QLabel *lblWords = nullptr;
    QPushButton *btnOK = nullptr;
};
