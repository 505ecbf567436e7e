#pragma once
// The main window of the "Test Editor" mode. This holds the frame both modes share (mode
// menu, switch user, status text, one place and size with the administration window); the
// test list, the test form and their commands live in the editor's own units.

#include <QMainWindow>

class QAction;
class QLabel;

class TfrmEditor : public QMainWindow
{
    Q_OBJECT
public:
    explicit TfrmEditor(QWidget *parent = nullptr);

    void SetStatusText(const QString &text);

    QLabel *spnlUser = nullptr;
    QAction *mnuSwitchUser = nullptr, *mnuExit = nullptr;
    QAction *mnuTestEditor = nullptr, *mnuTestAdmin = nullptr;
    QAction *mnuLaunchTester = nullptr, *mnuHelp = nullptr, *mnuAbout = nullptr;

Q_SIGNALS:
    void switchUserRequested();
    void testAdminRequested();
    void helpRequested();
    void aboutRequested();
    void closed();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
};
