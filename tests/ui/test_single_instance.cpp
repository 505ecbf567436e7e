// One copy per user session, inside one process: the first object listens, the second finds it.
// (The two-process test of the station lives with the station's tests.)
#include "fixtures/TestEnvironment.h"
#include "ui/SingleInstance.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QSignalSpy>
#include <QWidget>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// A key of our own per run, so parallel runs on one computer do not meet.
QString key(const char *name)
{
    return QStringLiteral("Corvane.Test.%1.%2").arg(QCoreApplication::applicationPid()).arg(QLatin1String(name));
}

QString socketPath(const QString &serverName)
{
    return QDir::cleanPath(QDir::tempPath()) + QLatin1Char('/') + serverName;
}

// Leaves what a crashed copy leaves: a socket file that nobody listens on.
bool makeStaleServerFile(const QString &path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray p = QFile::encodeName(path);
    if (size_t(p.size()) >= sizeof(addr.sun_path)) {
        ::close(fd);
        return false;
    }
    memcpy(addr.sun_path, p.constData(), size_t(p.size()));
    const bool ok = ::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) == 0 && ::listen(fd, 1) == 0;
    ::close(fd); // the file stays
    return ok;
}

} // namespace

class SingleInstanceTest : public QObject
{
    Q_OBJECT

private slots:
    void serverNameHasKeyAndUser()
    {
        SingleInstance a(QStringLiteral("Corvane.Tester"));
        SingleInstance b(QStringLiteral("Corvane.Quorinth"));
        QVERIFY(!SingleInstance::userName().isEmpty());
        QVERIFY(a.serverName().startsWith(QStringLiteral("Corvane.Tester-")));
        QVERIFY(a.serverName().size() > QStringLiteral("Corvane.Tester-").size());
        QVERIFY(a.serverName() != b.serverName());
        QVERIFY(!a.serverName().contains(QLatin1Char('/')));
        QCOMPARE(SingleInstance(QStringLiteral("Corvane.Tester")).serverName(), a.serverName());
    }

    void noRunningCopy()
    {
        SingleInstance alone(key("alone"));
        QVERIFY(!alone.tryActivateRunning());
        QVERIFY(alone.listen());
        QVERIFY(alone.isListening());
    }

    void secondCopyActivatesTheFirst()
    {
        SingleInstance first(key("pair"));
        QVERIFY(!first.tryActivateRunning());
        QVERIFY(first.listen());
        QSignalSpy spy(&first, &SingleInstance::activationRequested);

        SingleInstance second(key("pair"));
        QVERIFY(second.tryActivateRunning());
        QTRY_COMPARE(spy.count(), 1);
        QVERIFY(!second.listen()); // a running copy's server is not taken over
        QVERIFY(first.isListening());

        SingleInstance third(key("pair"));
        QVERIFY(third.tryActivateRunning());
        QTRY_COMPARE(spy.count(), 2);
        QTest::qWait(50);
        QCOMPARE(spy.count(), 2); // one request, one signal
    }

    void serverEndsWithItsCopy()
    {
        {
            SingleInstance first(key("ends"));
            QVERIFY(first.listen());
        }
        SingleInstance next(key("ends"));
        QVERIFY(!next.tryActivateRunning());
        QVERIFY(next.listen());
    }

    void staleServerFileIsRemoved()
    {
        SingleInstance crashed(key("stale"));
        const QString path = socketPath(crashed.serverName());
        QVERIFY(makeStaleServerFile(path));
        QVERIFY(QFileInfo::exists(path));

        SingleInstance copy(key("stale"));
        QVERIFY(!copy.tryActivateRunning()); // nobody answers there
        QVERIFY(copy.listen());              // the stale file is replaced
        QSignalSpy spy(&copy, &SingleInstance::activationRequested);
        SingleInstance later(key("stale"));
        QVERIFY(later.tryActivateRunning());
        QTRY_COMPARE(spy.count(), 1);
    }

    void claimByTwoCopies()
    {
        SingleInstance first(key("claim"));
        QVERIFY(first.claim());
        QVERIFY(first.isListening());
        QSignalSpy spy(&first, &SingleInstance::activationRequested);

        SingleInstance second(key("claim"));
        QVERIFY(!second.claim());
        QVERIFY(!second.isListening());
        QTRY_COMPARE(spy.count(), 1);
        QVERIFY(first.isListening());
    }

    // A copy that cannot start listening does not run, as a second start would not: another
    // copy started at the same moment holds the start, or the server's name is taken.
    void aCopyThatCannotListenDoesNotRun_data()
    {
        QTest::addColumn<bool>("nameTaken");
        QTest::newRow("another copy is starting") << false;
        QTest::newRow("the name is taken") << true;
    }
    void aCopyThatCannotListenDoesNotRun()
    {
        QFETCH(bool, nameTaken);
        SingleInstance copy(key(nameTaken ? "taken" : "starting"));
        QLockFile starting(copy.startLockPath());
        if (nameTaken)
            QVERIFY(QDir().mkpath(socketPath(copy.serverName()))); // nothing can bind there
        else
            QVERIFY(starting.tryLock(0));
        QVERIFY(!copy.claim(100));
        QVERIFY(!copy.isListening());
        if (nameTaken)
            QVERIFY(QDir().rmdir(socketPath(copy.serverName())));
        else
            starting.unlock();

        // Once the way is free, the next copy runs.
        SingleInstance next(key(nameTaken ? "taken" : "starting"));
        QVERIFY(next.claim(100));
        QVERIFY(next.isListening());
    }

    void bringToFront()
    {
        QWidget window;
        window.resize(200, 100);
        window.showMinimized();
        QVERIFY(window.isMinimized());
        BringToFront(&window);
        QVERIFY(!window.isMinimized());
        QVERIFY(window.isVisible());
        QVERIFY(QTest::qWaitForWindowActive(&window));

        QWidget hidden;
        BringToFront(&hidden);
        QVERIFY(hidden.isVisible());
        BringToFront(nullptr); // nothing to do
    }
};

QUORINTH_TEST_MAIN(SingleInstanceTest)
#include "test_single_instance.moc"
