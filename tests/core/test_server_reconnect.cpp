// A server that goes away under a running program: reads and write units wait for it, run
// again once it is back, and nothing is lost or stored twice; the wait is bounded and told.

#include "core/Database.h"
#include "core/InitialDatabase.h"
#include "core/SqlAccess.h"
#include "fixtures/TestEnvironment.h"
#include "tools/PrivateCluster.h"

#include <QElapsedTimer>
#include <QSqlQuery>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

// A relay between the program and the server that, once armed, lets one COMMIT through to
// the server, waits for the server's answer and then drops it and both connections: the
// unit is stored, but the program never hears so.
class CommitCutter
{
public:
    // The port is left at 0, so the system picks a free one, and getsockname tells which. If any
    // of the three calls fails, m_port stays 0, which the test checks before it connects.
    explicit CommitCutter(quint16 serverPort) : m_serverPort(serverPort)
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof a;
        if (::bind(m_listener, reinterpret_cast<sockaddr *>(&a), size) == 0 && ::listen(m_listener, 16) == 0 &&
            ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&a), &size) == 0)
            m_port = ntohs(a.sin_port);
        // Started last, when the port is known and the listener is set up.
        m_acceptor = std::thread([this] { acceptLoop(); });
    }
    ~CommitCutter()
    {
        // The order matters. The flag comes first, then the shutdown wakes the blocked accept, and
        // the acceptor is joined before the loop because it is the thread that adds to m_relays.
        // The relays notice the flag when their poll returns, at the latest after 200 ms.
        m_stop = true;
        ::shutdown(m_listener, SHUT_RDWR);
        ::close(m_listener);
        m_acceptor.join();
        for (std::thread &t : m_relays)
            t.join();
    }
    quint16 port() const { return m_port; }
    // Good for one COMMIT: the relay that sees it clears the flag, so the connection made
    // afterwards passes through undisturbed.
    void arm() { m_armed = true; }
    bool cut() const { return m_cut; }

private:
    void acceptLoop()
    {
        for (;;) {
            const int client = ::accept(m_listener, nullptr, nullptr);
            if (client < 0 || m_stop)
                return;
            // One thread for each connection. The program connects a second time after the cut, so
            // the acceptor has to go on accepting.
            m_relays.emplace_back([this, client] { relay(client); });
        }
    }

    void relay(int client)
    {
        const int server = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(m_serverPort);
        bool cutting = false;
        if (::connect(server, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0) {
            // A query message of the PostgreSQL protocol: the letter Q, a length of four bytes,
            // the text and a zero. The length counts itself and the text, 4 + 7 = 11 or 0x0b, but
            // not the letter, which makes 12 bytes. The size is given because the zeros would end
            // the string early. The literal is split because the C of COMMIT is a hex digit and
            // would be read as part of \x0b.
            static const QByteArray commit("Q\0\0\0\x0b" "COMMIT\0", 12);
            char buffer[65536];
            pollfd fds[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
            // The timeout is there for m_stop: without it a silent connection would keep the
            // thread, and with it the destructor, waiting.
            while (!m_stop && ::poll(fds, 2, 200) >= 0) {
                if (fds[0].revents) {
                    const ssize_t n = ::read(client, buffer, sizeof buffer);
                    if (n <= 0)
                        break;
                    if (m_armed && QByteArray::fromRawData(buffer, n).contains(commit)) {
                        m_armed = false;
                        cutting = true;
                    }
                    // The COMMIT itself is passed on as well, because the server has to store the
                    // unit.
                    if (::write(server, buffer, size_t(n)) != n)
                        break;
                }
                if (fds[1].revents) {
                    const ssize_t n = ::read(server, buffer, sizeof buffer);
                    // Waiting for the answer before breaking off ensures that the server has dealt
                    // with the COMMIT. Closing right after sending it would leave that open.
                    if (n <= 0 || cutting)
                        break; // the answer to COMMIT goes nowhere
                    if (::write(client, buffer, size_t(n)) != n)
                        break;
                }
            }
        }
        // Set before the sockets are closed, so cut() is already true when the program notices the
        // loss. A relay that ends normally leaves an earlier true as it is.
        m_cut = m_cut || cutting;
        ::close(server);
        ::close(client);
    }

    quint16 m_serverPort;
    quint16 m_port = 0;
    int m_listener = -1;
    // Shared between the test's thread, the acceptor and the relays, hence atomic.
    std::atomic<bool> m_stop{false}, m_armed{false}, m_cut{false};
    std::thread m_acceptor;
    // Touched by the acceptor alone until the destructor has joined it, so it needs no lock.
    std::vector<std::thread> m_relays;
};

const QString Station = QStringLiteral("station");

bool insertBank(const QSqlDatabase &db, const QString &name, QString *error)
{
    return Sql::WriteOne(db, QStringLiteral("INSERT INTO test_banks (order_no, test_bank_name) VALUES (?, ?)"), {1, name},
                         error, Sql::Rows::One);
}

// A failed read gives -1, which matches none of the expected counts, so it cannot pass for an
// empty table. The condition goes into the statement as it stands.
int countBanks(const QSqlDatabase &db, const QString &where = QStringLiteral("1=1"))
{
    QVariant n;
    return Sql::ReadValue(db, QStringLiteral("SELECT count(*) FROM test_banks WHERE ") + where, {}, &n, nullptr) ? n.toInt() : -1;
}

} // namespace

class ServerReconnectTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<PrivateCluster> m_cluster;
    // What the connection notice has told so far: true when the wait for the server begins, false
    // when it ends.
    QList<bool> m_notices;
    // Numbers the databases, so each test gets a new one in the cluster they all share.
    int m_databases = 0;

    // The false keeps Qt from opening a closed connection on the way. Connecting again is the
    // matter under test and is left to the Sql functions.
    QSqlDatabase db() const { return QSqlDatabase::database(Station, false); }

private slots:
    void initTestCase()
    {
        QUORINTH_REQUIRE_INPUT(PrivateCluster::ServerProgramsPresent(), "the PostgreSQL server programs",
                               "install postgresql-15");
        m_cluster = std::make_unique<PrivateCluster>();
        QString error;
        QVERIFY2(m_cluster->start(&error), qPrintable(error));
        Sql::SetRetryPauseMs(20);
        // The handler refers to this object, so cleanupTestCase takes it away again at the end.
        Sql::SetConnectionNotice([this](bool reconnecting) { m_notices << reconnecting; });
    }

    void init()
    {
        const QString name = QStringLiteral("reconnect_%1").arg(++m_databases);
        QString error;
        QVERIFY2(m_cluster->createDatabase(name, &error), qPrintable(error));
        QVERIFY2(InitialDatabase::Create(m_cluster->url(name), &error), qPrintable(error));
        QVERIFY2(Database::Open(Station, m_cluster->url(name), &error), qPrintable(error));
        // Cleared only after opening, so the lists in the tests begin with their own first outage.
        m_notices.clear();
        // Puts back the normal wait, which theWaitIsBounded shortens.
        Sql::SetReconnectWaitMs(Sql::ReconnectWaitMs);
    }

    void cleanup() { Database::Close(Station); }

    void cleanupTestCase() { Sql::SetConnectionNotice({}); }

    void readsAndUnitsRunAgainAfterARestart()
    {
        QString error;
        QVERIFY2(insertBank(db(), QStringLiteral("before"), &error), qPrintable(error));
        QVERIFY2(m_cluster->restart(&error), qPrintable(error));
        QCOMPARE(countBanks(db()), 1); // the read finds the connection gone and runs again
        QCOMPARE(m_notices, (QList<bool>{true, false}));
        QVERIFY2(m_cluster->restart(&error), qPrintable(error));
        // This time a write meets the dead connection. The count of 2 below shows that it was
        // stored, and not twice.
        QVERIFY2(insertBank(db(), QStringLiteral("after"), &error), qPrintable(error));
        QCOMPARE(countBanks(db()), 2);
        QCOMPARE(m_notices, (QList<bool>{true, false, true, false}));
    }

    // The server ends the unit's session between its insert and COMMIT: COMMIT gets no
    // answer, the server is asked what became of the unit (rolled back), and the unit runs
    // again once; the row is there once.
    void aUnitCutOffAtCommitIsLookedUpAndRunOnce()
    {
        QString error;
        int runs = 0;
        QVariant firstId;
        const bool ok = Sql::RunWriteUnit(
            db(),
            [&](Sql::WriteUnit &unit) {
                ++runs;
                QVariant id;
                if (!unit.exec(QStringLiteral("INSERT INTO test_banks (order_no, test_bank_name) VALUES (1, 'cut')"), {},
                               Sql::Rows::One, &id))
                    return false;
                // Only the first run loses its session. Otherwise the repeated unit would be cut
                // off in the same way.
                if (runs == 1) {
                    firstId = id;
                    // The session ends itself, so this query cannot succeed and its result is not
                    // looked at. The unit still returns true and goes on to COMMIT.
                    QSqlQuery(unit.database()).exec(QStringLiteral("SELECT pg_terminate_backend(pg_backend_pid())"));
                }
                return true;
            },
            &error);
        QVERIFY2(ok, qPrintable(error));
        QCOMPARE(runs, 2);
        QCOMPARE(countBanks(db(), QStringLiteral("test_bank_name = 'cut'")), 1);
        // PostgreSQL does not hand out a sequence number again after a rollback, so the second run
        // got a new ID. The first one must not exist.
        QCOMPARE(countBanks(db(), QStringLiteral("ID = ") + firstId.toString()), 0);
    }

    // The server stores the unit but its answer to COMMIT never arrives: the unit is looked
    // up after reconnecting, found stored and not run again.
    void aUnitStoredAsTheConnectionWasLostIsNotRunAgain()
    {
        CommitCutter cutter(m_cluster->port());
        QVERIFY(cutter.port() != 0);
        const QString viaCutter = QStringLiteral("postgresql://quorinth@127.0.0.1:%1/%2").arg(cutter.port()).arg(db().databaseName());
        const QString name = QStringLiteral("cut-station");
        QString error;
        QVERIFY2(Database::Open(name, viaCutter, &error), qPrintable(error));
        int runs = 0;
        QVariant id;
        {
            // The block ends this copy of the connection before Close, since Qt wants no copies in
            // use when a connection is removed.
            const QSqlDatabase cut = QSqlDatabase::database(name, false);
            // Armed only after opening, so a COMMIT sent while connecting cannot use up the cut.
            cutter.arm();
            QVERIFY2(Sql::RunWriteUnit(
                         cut,
                         [&](Sql::WriteUnit &unit) {
                             ++runs;
                             return unit.exec(QStringLiteral("INSERT INTO test_banks (order_no, test_bank_name) VALUES (1, 'once')"),
                                              {}, Sql::Rows::One, &id);
                         },
                         &error),
                     qPrintable(error));
        }
        Database::Close(name);
        // Without this check a cut that never happened would look like success, since the unit
        // would then also run once.
        QVERIFY(cutter.cut());
        QCOMPARE(runs, 1);
        QCOMPARE(m_notices, (QList<bool>{true, false}));
        QCOMPARE(countBanks(db(), QStringLiteral("test_bank_name = 'once'")), 1);
        // The ID handed out by the run whose answer was lost is the one in the table, so the
        // caller can go on using it.
        QCOMPARE(countBanks(db(), QStringLiteral("ID = ") + id.toString()), 1);
    }

    // Writes go on in another thread while the server restarts twice: every write reports
    // success and is stored exactly once.
    void writesDuringRestartsAreStoredOnce()
    {
        // Only the name goes to the writer. A Qt database connection belongs to the thread that
        // made it, so the writer opens and closes its own.
        const QString database = db().databaseName();
        std::atomic<bool> stop{false};
        std::atomic<int> written{0}, failed{0};
        // Not atomic: the writer sets it, and it is read here only after the join.
        QString lastError;
        std::thread writer([&] {
            const QString name = QStringLiteral("writer");
            QString error;
            if (!Database::Open(name, m_cluster->url(database), &error)) {
                ++failed;
                lastError = error;
                return;
            }
            {
                const QSqlDatabase w = QSqlDatabase::database(name, false);
                for (int i = 0; !stop; ++i) {
                    // Every attempt has a name of its own, which is what makes a row stored twice
                    // recognisable below.
                    if (insertBank(w, QStringLiteral("bank %1").arg(i), &error))
                        ++written;
                    else {
                        ++failed;
                        lastError = error;
                    }
                }
            }
            Database::Close(name);
        });
        QString error;
        for (int round = 0; round < 2; ++round) {
            // Waits for 50 writes before the first restart and 100 before the second, so the
            // writer is busy whenever the server goes away.
            QTRY_VERIFY_WITH_TIMEOUT(written >= 50 * (round + 1), 20000);
            QVERIFY2(m_cluster->restart(&error), qPrintable(error));
        }
        // Another 50 writes after the last restart show that the writer has recovered. A failure
        // ends the wait at once, as the target might then never be reached.
        const int target = written + 50;
        QTRY_VERIFY_WITH_TIMEOUT(written >= target || failed > 0, 60000);
        stop = true;
        writer.join();
        QVERIFY2(failed == 0, qPrintable(lastError));
        QCOMPARE(countBanks(db()), int(written));
        // Counts one row for each name. If one bank were stored twice and another lost, the total
        // above would still be right, but this count would be one short.
        QCOMPARE(countBanks(db(), QStringLiteral("ID IN (SELECT min(ID) FROM test_banks GROUP BY test_bank_name)")),
                 int(written));
    }

    // A server that stays away: the unit fails once the wait is over, with the notice ended.
    void theWaitIsBounded()
    {
        Sql::SetReconnectWaitMs(1500);
        QString error;
        QVERIFY2(m_cluster->stop(&error), qPrintable(error));
        QElapsedTimer clock;
        clock.start();
        const bool ok = insertBank(db(), QStringLiteral("never"), &error);
        const qint64 waited = clock.elapsed();
        QString restartError;
        // The server is brought back before anything is checked, because a failing check leaves
        // the function and the next tests need the server.
        QVERIFY2(m_cluster->startAgain(&restartError), qPrintable(restartError));
        QVERIFY(!ok);
        QVERIFY(!error.isEmpty());
        // Ten times the wait that was set, so a slow machine does not fail the test while an
        // endless wait still does.
        QVERIFY2(waited < 15000, qPrintable(QString::number(waited)));
        // The false tells that the waiting is over, not that the server is back.
        QCOMPARE(m_notices, (QList<bool>{true, false}));
        // The connection was left closed; the next statement makes it again.
        QCOMPARE(countBanks(db()), 0);
        // The second pair belongs to the count above, which had to connect again. Its 0 shows that
        // the failed write was not stored later.
        QCOMPARE(m_notices, (QList<bool>{true, false, true, false}));
    }
};

QUORINTH_TEST_MAIN(ServerReconnectTest)
#include "test_server_reconnect.moc"
