// Database locations: folders as they are, PostgreSQL URLs read into their parts and written
// back the same, and every text that is neither refused with its reason (a password in the
// URL above all: it would be stored in the settings in clear).

#include "core/DatabaseLocation.h"
#include "fixtures/TestEnvironment.h"

class DatabaseLocationTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void foldersStayAsGiven_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("absolute") << "/srv/quorinth/data";
        QTest::newRow("relative") << "Data";
        QTest::newRow("Windows drive") << "C:\\Quorinth\\Data";
        QTest::newRow("network share") << "\\\\server\\exams";
        QTest::newRow("a colon, no scheme") << "/mnt/exam:2026";
    }
    void foldersStayAsGiven()
    {
        QFETCH(QString, text);
        QString error;
        const auto location = DatabaseLocation::Parse(text, &error);
        QVERIFY2(location, qPrintable(error));
        QVERIFY(!location->isServer());
        QCOMPARE(location->folder, text);
        QCOMPARE(location->ToString(), text);
    }

    void serverUrlsAreReadIntoTheirParts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("written"); // ToString
        QTest::newRow("full") << "postgresql://quorinth@db.school.example:5433/exams" << "quorinth"
                              << "db.school.example" << 5433 << "exams"
                              << "postgresql://quorinth@db.school.example:5433/exams";
        QTest::newRow("default port") << "postgresql://admin@localhost/quorinth" << "admin" << "localhost" << 5432
                                      << "quorinth" << "postgresql://admin@localhost/quorinth";
        QTest::newRow("port 5432 written out") << "postgresql://admin@localhost:5432/quorinth" << "admin"
                                               << "localhost" << 5432 << "quorinth"
                                               << "postgresql://admin@localhost/quorinth";
        QTest::newRow("no user") << "postgresql://10.0.0.7/exams" << "" << "10.0.0.7" << 5432 << "exams"
                                 << "postgresql://10.0.0.7/exams";
        QTest::newRow("short scheme, capitals") << "Postgres://Admin@Server/Exams" << "Admin" << "server" << 5432
                                                << "Exams" << "postgresql://Admin@server/Exams";
        QTest::newRow("encoded names") << "postgresql://j%C3%B6rg@host/r%C3%A9sultats" << "jörg" << "host" << 5432
                                       << "résultats" << "postgresql://j%C3%B6rg@host/r%C3%A9sultats";
        QTest::newRow("IPv6") << "postgresql://quorinth@[::1]:6543/exams" << "quorinth" << "::1" << 6543 << "exams"
                              << "postgresql://quorinth@[::1]:6543/exams";
    }
    void serverUrlsAreReadIntoTheirParts()
    {
        QFETCH(QString, text);
        QFETCH(QString, user);
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(QString, database);
        QFETCH(QString, written);
        QString error;
        const auto location = DatabaseLocation::Parse(text, &error);
        QVERIFY2(location, qPrintable(error));
        QVERIFY(location->isServer());
        QCOMPARE(location->user, user);
        QCOMPARE(location->host, host);
        QCOMPARE(location->port, port);
        QCOMPARE(location->database, database);
        QCOMPARE(location->ToString(), written);
        // What is written reads back as the same place.
        const auto again = DatabaseLocation::Parse(written, &error);
        QVERIFY(again && again->user == user && again->host == host && again->port == port &&
                again->database == database);
    }

    void othersAreRefusedWithTheirReason_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("reasonPart");
        QTest::newRow("password") << "postgresql://admin:secret@host/exams" << "password";
        QTest::newRow("password, no user") << "postgresql://:secret@host/exams" << "password";
        QTest::newRow("other scheme") << "mysql://admin@host/exams" << "neither a folder nor";
        QTest::newRow("other scheme with a password") << "mysql://admin:secret@host/exams" << "neither a folder nor";
        QTest::newRow("web address") << "https://example.org/exams" << "neither a folder nor";
        QTest::newRow("no database") << "postgresql://admin@host" << "names no database";
        QTest::newRow("only a slash") << "postgresql://admin@host/" << "names no database";
        QTest::newRow("a path, not a name") << "postgresql://admin@host/a/b" << "names no database";
        QTest::newRow("no host") << "postgresql:///exams" << "names no server";
        QTest::newRow("query") << "postgresql://admin@host/exams?password=secret" << "does not take";
        QTest::newRow("fragment") << "postgresql://admin@host/exams#x" << "does not take";
        QTest::newRow("port out of range") << "postgresql://admin@host:70000/exams" << "";
        QTest::newRow("empty") << "   " << "No database location";
    }
    void othersAreRefusedWithTheirReason()
    {
        QFETCH(QString, text);
        QFETCH(QString, reasonPart);
        QString error;
        QVERIFY(!DatabaseLocation::Parse(text, &error));
        QVERIFY2(!error.isEmpty() && error.contains(reasonPart), qPrintable(error));
        // The refusal never repeats a password it was given.
        QVERIFY2(!error.contains(QStringLiteral("secret")), qPrintable(error));
    }
};

QUORINTH_TEST_MAIN(DatabaseLocationTest)
#include "test_database_location.moc"
