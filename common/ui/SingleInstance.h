#pragma once
// One copy per user session: a second copy asks the running one to come to
// the front and ends without a message. Built on a per-user QLocalServer.
//
//   SingleInstance instance(QStringLiteral("Corvane.Tester"));
//   if (!instance.claim())
//       return 0;                        // the running copy comes to the front
//   QObject::connect(&instance, &SingleInstance::activationRequested, &window,
//                    [&] { BringToFront(&window); });

#include <QObject>
#include <QString>

class QLocalServer;
class QWidget;

class SingleInstance : public QObject
{
    Q_OBJECT

public:
    // `key` names the program ("Corvane.Tester", "Corvane.Quorinth"); the server name adds the
    // user's name, so the copies of different users on one computer do not meet.
    explicit SingleInstance(const QString &key, QObject *parent = nullptr);
    ~SingleInstance() override;

    QString serverName() const { return m_serverName; }

    // True when another copy is running: it has been asked to come to the front, and the caller
    // should end at once, without a message. False when none answers (no server, or the stale
    // file of a crashed copy). Waits at most `timeoutMs` for the connection.
    bool tryActivateRunning(int timeoutMs = 1000);

    // Starts this copy's server; a stale server file left by a crashed copy is removed first.
    // False when the server cannot be started: another copy listens, is starting to (it holds
    // the start lock longer than `timeoutMs`), or the name is taken otherwise.
    bool listen(int timeoutMs = 1000);

    // The start of a copy: true when it is the only one and listens now. False when another
    // copy runs, also one that started at the same moment and won, or when this copy cannot
    // listen (it could not tell a later copy to end): the caller ends as on a second start.
    // A copy that answers has been asked to come to the front.
    bool claim(int timeoutMs = 1000);

    // Held while a copy checks for another one and starts listening, so two copies started at
    // once cannot both remove the server file and listen.
    QString startLockPath() const;
    bool isListening() const;

    // The user's name as used in the server name (never empty).
    static QString userName();

Q_SIGNALS:
    // Another copy asked this one to come to the front.
    void activationRequested();

private:
    void acceptConnections();

    QString m_serverName;
    QLocalServer *m_server = nullptr;
};

// Brings a top-level window to the front: shown normal when minimised (shown when hidden),
// raised and activated.
void BringToFront(QWidget *window);
