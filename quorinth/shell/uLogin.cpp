/*
 * Asks for user name and password and has the session check them. Each showing starts with empty
 * fields and a full count of attempts. OK opens the database of the configured folder, requires
 * schema 2.5 and only then calls CheckLogin, so the account is never looked up in a database of
 * another version. The window does not hide itself: it reports through loggedIn,
 * databaseSettingsRequested and programEndRequested, and its owner acts on them. Cancel, Escape
 * and closing from outside all ask for the program's end.
 */
#include "uLogin.h"

#include "AdminDatabase.h"
#include "AdminSession.h"
#include "core/ProgramNames.h"
#include "ui/ModalWindow.h"
#include "ui/MessageDialogs.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace {
QString caption()
{
    return ProgramNames::AdminCaption();
}
} // namespace

// The session is used at each showing and each login without a null test, so it must exist as long
// as the window is in use.
TfrmLogin::TfrmLogin(AdminSession *session, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_session(session)
{
    // No close box and no system menu: the window ends only through its buttons.
    setObjectName(QStringLiteral("frmLogin"));
    setWindowTitle(tr("Login"));
    edtUser = new QLineEdit;
    edtUser->setObjectName(QStringLiteral("edtUser"));
    edtUser->setMaxLength(50);
    edtUser->setAccessibleName(tr("User name"));
    edtPassword = new QLineEdit;
    edtPassword->setObjectName(QStringLiteral("edtPassword"));
    edtPassword->setEchoMode(QLineEdit::Password);
    edtPassword->setAccessibleName(tr("Password"));
    edtPassword->setStyleSheet(QStringLiteral("lineedit-password-character: 42;")); // "*"
    btnOK = MakeDialogButton(tr("OK"), "btnOK", true);
    btnCancel = MakeDialogButton(tr("Cancel"), "btnCancel");
    connect(btnOK, &QPushButton::clicked, this, &TfrmLogin::btnLoginClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmLogin::programEndRequested);
    // Enter in either field is OK, as the default button of a dialog.
    connect(edtUser, &QLineEdit::returnPressed, btnOK, &QPushButton::click);
    connect(edtPassword, &QLineEdit::returnPressed, btnOK, &QPushButton::click);

    auto *form = new QFormLayout;
    form->addRow(tr("User name:"), edtUser);
    form->addRow(tr("Password:"), edtPassword);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(DialogButtonRow({btnOK, btnCancel}));
    setMinimumWidth(320);
    setTabOrder(edtUser, edtPassword);
    setTabOrder(edtPassword, btnOK);
    setTabOrder(btnOK, btnCancel);
}

void TfrmLogin::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    FormShow();
}

void TfrmLogin::FormShow()
{
    // The count is kept in the session, and btnLoginClick takes one off for each rejected login.
    m_session->LoginAttemptsLeft = AdminSession::LoginAttempts;
    edtUser->clear();
    edtPassword->clear();
    // The callback is optional; without it the fields stay empty and no hint appears.
    if (m_firstStart && m_firstStart()) {
        edtUser->setText(QStringLiteral("admin"));
        showFirstStartHint();
    }
    // After the window is painted, as a user expects to type at once.
    QTimer::singleShot(0, edtUser, [this] {
        activateWindow();
        edtUser->setFocus();
    });
}

void TfrmLogin::ShowLogin()
{
    // Placed before it shows, so the window manager frames it where it belongs.
    adjustSize();
    // Uses the size adjustSize has just settled, since centring with an older size would put the
    // window off the middle.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    show();
    raise();
    activateWindow();
}

void TfrmLogin::showFirstStartHint()
{
    // Made on first need and used again afterwards; only the text and the place are set each time.
    if (!hintInformation) {
        hintInformation = new QLabel(this, Qt::ToolTip | Qt::FramelessWindowHint);
        hintInformation->setObjectName(QStringLiteral("hintInformation"));
        hintInformation->setTextFormat(Qt::RichText);
        hintInformation->setMargin(6);
        hintInformation->setFrameShape(QFrame::Box);
        hintInformation->setAutoFillBackground(true);
        hintInformation->setPalette(QPalette(QColor(255, 255, 225)));
    }
    hintInformation->setText(QStringLiteral("<b>%1</b><br>%2").arg(tr("Information"),
                                                                   tr("The default user name is \"admin\"").toHtmlEscaped()));
    hintInformation->adjustSize();
    // The hint is a window of its own and needs screen coordinates. Its top left corner goes to
    // the middle of the field's lower edge: for a field 200 wide and 24 high, the field's point
    // (100, 24).
    hintInformation->move(edtUser->mapToGlobal(QPoint(edtUser->width() / 2, edtUser->height())));
    hintInformation->show();
    QTimer::singleShot(HintMilliseconds, hintInformation, &QWidget::hide);
}

void TfrmLogin::closeEvent(QCloseEvent *event)
{
    // Closing from outside (the window manager) is Cancel.
    event->ignore();
    // The ignored event keeps the window open, so whoever receives the signal decides what happens
    // to it.
    Q_EMIT programEndRequested();
}

void TfrmLogin::keyPressEvent(QKeyEvent *event)
{
    // A plain QWidget, unlike QDialog, gives Escape no meaning, so it is passed to Cancel here.
    if (event->key() == Qt::Key_Escape) {
        btnCancel->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TfrmLogin::retry()
{
    edtUser->clear();
    edtPassword->clear();
    edtUser->setFocus();
}

void TfrmLogin::btnLoginClick()
{
    QCoreApplication::processEvents();
    btnOK->setFocus();
    if (hintInformation)
        hintInformation->hide();

    QString error;
    // Asked at every click, so a folder changed in the settings counts from the next OK on.
    const QString folder = m_databaseFolder ? m_databaseFolder() : QString();
    // A database that cannot be opened, or has the wrong version, costs no login attempt; only a
    // rejected login does.
    if (!AdminDatabase::OpenDatabase(folder, &error)) {
        const QString journal = AdminDatabase::BlockingJournal(folder);
        const QString text = journal.isEmpty()
                                 ? tr("Could not connect to the database.\r\nDo you want change database location?")
                                 : tr("Could not connect to the database.") + QStringLiteral("\r\n\r\n") + journal +
                                       QStringLiteral("\r\n\r\n") + tr("Do you want change database location?");
        if (ShowMessageDialog(caption(), text, MessageKind::Error, mbOKCancel) == DialogResult::OK)
            Q_EMIT databaseSettingsRequested();
        return;
    }
    // Any version but 2.5 stops here, and so does one reported as "Unknown". The connection stays
    // open on return, and the next OK closes it when it opens the database anew.
    if (AdminDatabase::SchemaVersion() != QLatin1String("2.5")) {
        if (ShowMessageDialog(caption(),
                              tr("Your database is old, you could not use it any more,\r\nDo you want do change database "
                                 "location?"),
                              MessageKind::Error, mbOKCancel) == DialogResult::OK)
            Q_EMIT databaseSettingsRequested();
        return;
    }
    switch (m_session->CheckLogin(AdminDatabase::Connection(), edtUser->text(), edtPassword->text(), &error)) {
    case AdminSession::LoginResult::DatabaseError:
        ShowMessageDialog(caption(), tr("Could not connect to the database."), MessageKind::Error, mbOK);
        return;
    case AdminSession::LoginResult::Rejected:
        ShowMessageDialog(caption(), tr("Wrong user name or password."), MessageKind::Warning, mbOK);
        // Counted down before the test: starting from 3, say, rejections leave 2, 1 and 0, and the
        // third asks for the program's end instead of clearing the fields for another try.
        if (--m_session->LoginAttemptsLeft <= 0) {
            Q_EMIT programEndRequested();
            return;
        }
        retry();
        return;
    case AdminSession::LoginResult::Accepted:
        break;
    }
    // Reached only after Accepted, with the connection still open for the pages to read from.
    Q_EMIT loggedIn();
}
