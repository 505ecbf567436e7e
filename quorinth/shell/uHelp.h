#pragma once
// "Quorinth Help": the manual bundled with the program, covering both programs, in a
// browser window with its table of contents.

#include <QWidget>

class QTextBrowser;

class TfrmHelp : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmHelp(QWidget *parent = nullptr);
    // Shows the table of contents.
    void ShowContents();

    QTextBrowser *rvHelp = nullptr;
};
