#pragma once
// The login window, the administrator program's main window for the whole run: hidden
// while a user works, shown again on "Switch user..." or when the account disappears.

#include <QWidget>

#include <functional>

class AdminSession;
class QLabel;
class QLineEdit;
class QPushButton;

class TfrmLogin : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmLogin(AdminSession *session, QWidget *parent = nullptr);

    // Where the database folder comes from at each login (DBPath, read afresh every time).
    void setDatabaseFolderSource(std::function<QString()> source) { m_databaseFolder = std::move(source); }
    // Whether this user has seen the first-start hint; marks it seen.
    void setFirstStartMarker(std::function<bool()> firstStart) { m_firstStart = std::move(firstStart); }

    QLineEdit *edtUser = nullptr;
    QLineEdit *edtPassword = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;
    QLabel *hintInformation = nullptr; // the first-start hint (a small popup), when showing

    static constexpr int HintMilliseconds = 10000;

    // Centred on the screen, then shown (each showing empties the fields and resets the
    // count of tries).
    void ShowLogin();

public Q_SLOTS:
    void btnLoginClick();

Q_SIGNALS:
    // The account is checked and the session holds it: the shell opens the first page.
    void loggedIn();
    // OK on a failed connection or an old database: the settings window, database page only.
    void databaseSettingsRequested();
    // Cancel, or the third wrong login.
    void programEndRequested();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void FormShow();
    void showFirstStartHint();
    void retry();

    AdminSession *m_session;
    std::function<QString()> m_databaseFolder;
    std::function<bool()> m_firstStart;
};
