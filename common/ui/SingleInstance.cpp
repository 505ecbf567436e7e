#include "ui/SingleInstance.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QPointer>
#include <QWidget>

#ifdef Q_OS_UNIX
#include <pwd.h>
#include <unistd.h>
#endif

namespace {

const QByteArray kActivate = QByteArrayLiteral("activate\n");

// A name the local socket layer accepts everywhere: letters, digits, '.', '-', '_'.
QString safeName(const QString &text)
{
    QString out;
    for (QChar c : text)
        out += (c.isLetterOrNumber() && c.unicode() < 128) || c == QLatin1Char('.') || c == QLatin1Char('-')
                       || c == QLatin1Char('_')
                   ? c
                   : QLatin1Char('_');
    return out;
}

} // namespace

QString SingleInstance::userName()
{
    QString name;
#ifdef Q_OS_UNIX
    if (const passwd *pw = getpwuid(getuid()); pw && pw->pw_name)
        name = QString::fromLocal8Bit(pw->pw_name);
#endif
    if (name.isEmpty())
        name = qEnvironmentVariable("USERNAME");
    if (name.isEmpty())
        name = qEnvironmentVariable("USER");
#ifdef Q_OS_UNIX
    if (name.isEmpty())
        name = QString::number(getuid());
#endif
    if (name.isEmpty())
        name = QStringLiteral("user");
    return name;
}

SingleInstance::SingleInstance(const QString &key, QObject *parent) : QObject(parent)
{
    QString user = safeName(userName());
    // Names that the cleaning changed could meet (e.g. two non-ASCII names): add a short hash.
    if (user != userName())
        user += QLatin1Char('-')
                + QString::fromLatin1(QCryptographicHash::hash(userName().toUtf8(), QCryptographicHash::Md5).toHex().left(8));
    m_serverName = safeName(key) + QLatin1Char('-') + user;
}

SingleInstance::~SingleInstance()
{
    if (m_server)
        m_server->close(); // removes the server file
}

bool SingleInstance::tryActivateRunning(int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(m_serverName);
    if (!socket.waitForConnected(timeoutMs))
        return false; // nobody listens (no server, or a stale file: connection refused)
    socket.write(kActivate);
    socket.flush();
    socket.waitForBytesWritten(timeoutMs);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(timeoutMs);
    return true;
}

bool SingleInstance::isListening() const
{
    return m_server && m_server->isListening();
}

QString SingleInstance::startLockPath() const
{
    // Beside the server file, which QLocalServer puts in the temporary folder.
    return QDir(QDir::tempPath()).filePath(m_serverName + QStringLiteral(".start.lock"));
}

bool SingleInstance::claim(int timeoutMs)
{
    if (tryActivateRunning(timeoutMs))
        return false;
    if (listen(timeoutMs))
        return true;
    // A copy started at the same moment listens now: it is the running one.
    tryActivateRunning(timeoutMs);
    return false;
}

bool SingleInstance::listen(int timeoutMs)
{
    if (isListening())
        return true;
    // Between the probe and listen() below another copy could remove our fresh server file
    // (taking it for a stale one) and listen too: the steps run under a lock.
    QLockFile startLock(startLockPath());
    if (!startLock.tryLock(timeoutMs))
        return false;
    if (!m_server) {
        m_server = new QLocalServer(this);
        m_server->setSocketOptions(QLocalServer::UserAccessOption);
        connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
    }
    // If a copy answers under the name, it is alive: leave it alone (QLocalServer would replace
    // its file). Otherwise a file there was left by a crashed copy: remove it, then listen.
    {
        QLocalSocket probe;
        probe.connectToServer(m_serverName);
        if (probe.waitForConnected(500)) {
            probe.abort();
            return false;
        }
    }
    QLocalServer::removeServer(m_serverName);
    return m_server->listen(m_serverName);
}

void SingleInstance::acceptConnections()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        socket->setParent(this);
        QPointer<QLocalSocket> guard(socket);
        auto readRequest = [this, guard] {
            if (!guard)
                return;
            while (guard->canReadLine()) {
                if (guard->readLine() == kActivate)
                    Q_EMIT activationRequested();
            }
        };
        connect(socket, &QLocalSocket::readyRead, this, readRequest);
        connect(socket, &QLocalSocket::disconnected, this, [readRequest, guard] {
            readRequest();
            if (guard)
                guard->deleteLater();
        });
        // Data that arrived before the connections were made.
        QMetaObject::invokeMethod(this, readRequest, Qt::QueuedConnection);
    }
}

void BringToFront(QWidget *window)
{
    if (!window)
        return;
    window = window->window();
    if (window->isMinimized())
        window->showNormal();
    else if (!window->isVisible())
        window->show();
    window->raise();
    window->activateWindow();
}
