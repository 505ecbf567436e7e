#pragma once
// The result window shown when an attempt ends, however it ends.

#include "AttemptController.h"
#include "AttemptTiming.h"

#include <QWidget>

class QFrame;
class QLabel;
class QPushButton;

// Where the optional lines go and how tall the results panel is: 70 pixels with neither
// optional line, 20 more for each one shown; lines stand 20 pixels apart.
struct ResultPanelLayout {
    int panelHeight = 70;
    int correctTop = -1; // -1: hidden
    int pointsTop = -1;  // -1: hidden
};
ResultPanelLayout ComputeResultPanelLayout(bool showMistakes, bool showPoints);

class TfrmResult : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmResult(QWidget *parent = nullptr);

    void Fill(const ResultSummary &summary);

    QLabel *pnlTestGroup = nullptr;
    QFrame *pnlResults = nullptr;
    QFrame *pnlData = nullptr;
    QLabel *lblTestGroup = nullptr;
    QLabel *lblTime = nullptr;
    QLabel *lblCorrect = nullptr;
    QLabel *lblPoints = nullptr;
    QLabel *lblGroup = nullptr;
    QLabel *lblStudent = nullptr;
    QPushButton *btnChooseTest = nullptr;
    QPushButton *btnClose = nullptr;

Q_SIGNALS:
    // "Choose new test": the shell shows the wizard on its test group page.
    void chooseNewTestRequested();
    // The window was closed by any means: the station ends.
    void stationEndRequested();

public Q_SLOTS:
    void btnChooseTestClick();
    void btnCloseClick();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
};
