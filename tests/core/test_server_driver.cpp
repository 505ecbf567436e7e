// The server connections' own driver (ServerDriver): "?" numbered only where it is a value,
// values and types as the programs read them, the server's SQLSTATE on every failure, the
// session key inside every transaction and only there, and no statement ever prepared on the
// server, so a transaction pooler can hand each transaction to another server connection.
// The server cases run when QUORINTH_TEST_SERVER names a server (scripts/test-stages/15).

#include "core/Database.h"
#include "core/ServerDriver.h"
#include "core/SqlAccess.h"
#include "core/SqlDates.h"
#include "core/SqlDialect.h"
#include "core/SqlDialectServer.h"
#include "fixtures/TestEnvironment.h"
#include "fixtures/TestServer.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include <libpq-fe.h>

namespace {

const QString Conn = QStringLiteral("driver");
const QString Other = QStringLiteral("driver-other");

// The false keeps Qt from opening a closed connection by itself when it is looked up, so a test
// sees the connection in the state it is really in.
QSqlDatabase db()
{
    return QSqlDatabase::database(Conn, false);
}

// Returns the first column of the first row. A statement that fails or gives no row is logged with
// its error and answered with the text <failed>, so the comparison in the calling test shows what
// went wrong. Other query objects on the same connection share its transaction, so a call between
// BEGIN and COMMIT runs inside it.
QVariant one(const QString &sql, const QVariantList &values = {}, const QString &connection = Conn)
{
    QSqlQuery q(QSqlDatabase::database(connection, false));
    if (!SqlDialect::ExecBound(q, sql, values) || !q.next()) {
        qWarning().noquote() << sql << "--" << q.lastError().text();
        return QStringLiteral("<failed>");
    }
    return q.value(0);
}

// The key as the session holds it outside any transaction of ours (SHOW is sent as it is):
// empty when none is there, also when no session of the server connection ever set one.
QString sessionLevelKey(const QString &connection)
{
    QSqlQuery q(QSqlDatabase::database(connection, false));
    if (q.exec(QStringLiteral("show quorinth.session_key")) && q.next())
        return q.value(0).toString();
    // 42704 is PostgreSQL's state for a setting it does not know, which is the answer while no
    // session on that server connection has set the key. It counts as no key; a different failure
    // gives a text that cannot equal the empty string.
    return q.lastError().nativeErrorCode() == QLatin1String("42704") ? QString() : QStringLiteral("<failed>");
}

} // namespace

// Placeholder numbering and statement kinds are checked on ServerSql directly and need no server.
// The other tests, apart from the pooler's, share one database made in initTestCase and two
// connections to it: Conn is the one under test, and Other plays the second session that holds
// locks, watches Conn's activity or ends its connection. The driver_ tables are made by the tests
// that use them, so these can also be run singly.
class ServerDriverTest : public QObject
{
    Q_OBJECT

private:
    // The database made for this run; empty when no server is named.
    QString m_url;

    void needServer()
    {
        if (!TestServer::Enabled())
            QSKIP("QUORINTH_TEST_SERVER is not set: no server to run on");
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Returns without a skip, because a skip in initTestCase would skip the whole class, also
        // the tests that need no server.
        if (!TestServer::Enabled())
            return;
        m_url = TestServer::CreateDatabase();
        QString error;
        QVERIFY2(Database::Open(Conn, m_url, &error), qPrintable(error));
        QVERIFY2(Database::Open(Other, m_url, &error), qPrintable(error));
        // Makes sure that a server URL leads to this driver; with another one the tests below
        // would prove nothing about it.
        QCOMPARE(db().driverName(), ServerDriver::Name());
    }

    void cleanupTestCase()
    {
        if (!TestServer::Enabled())
            return;
        // Both connections are closed first, since PostgreSQL does not ordinarily drop a database
        // that still has sessions.
        Database::Close(Conn);
        Database::Close(Other);
        TestServer::DropDatabase(m_url);
    }

    void placeholdersAreNumberedOnlyWhereTheyAreValues_data()
    {
        // The count is that of the marks replaced, not of the marks in the text: the row "string"
        // has two question marks and a count of 1.
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("numbered");
        QTest::addColumn<int>("count");
        QTest::newRow("plain") << "select a from t where b = ? and c > ?" << "select a from t where b = $1 and c > $2" << 2;
        QTest::newRow("string") << "select '?', ? from t" << "select '?', $1 from t" << 1;
        QTest::newRow("doubled quote in string") << "select 'it''s ?', ?" << "select 'it''s ?', $1" << 1;
        // In an E string a backslash escapes the quote, so the string runs on to the quote after
        // the first mark. Read as a plain string it would end at the escaped quote, and the mark
        // inside it would be numbered.
        QTest::newRow("escape string") << "select E'a\\'?', ?" << "select E'a\\'?', $1" << 1;
        QTest::newRow("identifier") << "select \"a?b\" from t where x = ?" << "select \"a?b\" from t where x = $1" << 1;
        QTest::newRow("doubled quote in identifier") << "select \"a\"\"?\" , ?" << "select \"a\"\"?\" , $1" << 1;
        // Dollar quotes end only at their own tag, so neither the marks nor the single quotes
        // between the tags mean anything.
        QTest::newRow("dollar quoted") << "select $$ ? $$, $tag$ '?' $tag$, ?" << "select $$ ? $$, $tag$ '?' $tag$, $1" << 1;
        // The comment ends at the line break, so the mark on the next line is a value again and
        // becomes $2.
        QTest::newRow("line comment") << "select ? -- why?\n, ?" << "select $1 -- why?\n, $2" << 2;
        // PostgreSQL's block comments nest. A scan that stopped at the first closing sign would
        // take the second mark for a value and number the last one $2.
        QTest::newRow("nested block comment") << "select /* a /* ? */ ? */ ?" << "select /* a /* ? */ ? */ $1" << 1;
        QTest::newRow("cast after value") << "select pg_xact_status(?::xid8)" << "select pg_xact_status($1::xid8)" << 1;
        // A string that is not closed reaches to the end of the text, so the mark in it stays as
        // it is.
        QTest::newRow("unclosed string") << "select ?, 'a?" << "select $1, 'a?" << 1;
        QTest::newRow("none") << "select 1" << "select 1" << 0;
        // Numbers of two digits make the text grow by more than one character for a mark; $10 and
        // $11 must still come out whole.
        QTest::newRow("ten and more") << "values (?,?,?,?,?,?,?,?,?,?,?)" << "values ($1,$2,$3,$4,$5,$6,$7,$8,$9,$10,$11)" << 11;
    }

    void placeholdersAreNumberedOnlyWhereTheyAreValues()
    {
        QFETCH(QString, sql);
        QFETCH(QString, numbered);
        QFETCH(int, count);
        // Starts at -1 so that the row without marks proves that 0 was written.
        int n = -1;
        QCOMPARE(ServerSql::NumberPlaceholders(sql, &n), numbered);
        QCOMPARE(n, count);
    }

    // The kind matters for the session key: a Data statement outside a transaction gets a
    // transaction of its own with the key, a Begin statement starts one that has it, and Other is
    // sent as it is.
    void statementKinds_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<int>("kind");
        QTest::newRow("begin") << "BEGIN ISOLATION LEVEL SERIALIZABLE" << int(ServerSql::Kind::Begin);
        QTest::newRow("start transaction") << "  start transaction" << int(ServerSql::Kind::Begin);
        QTest::newRow("select") << "select 1" << int(ServerSql::Kind::Data);
        // Both forms of comment and the blanks are passed over before the first word is judged,
        // and "with" introduces a query like "select" does.
        QTest::newRow("with comment first") << "/* x */ -- y\n with a as (select 1) select * from a" << int(ServerSql::Kind::Data);
        QTest::newRow("bracketed") << "(select 1) union (select 2)" << int(ServerSql::Kind::Data);
        QTest::newRow("insert") << "INSERT INTO t VALUES (1)" << int(ServerSql::Kind::Data);
        QTest::newRow("update") << "update t set a = 1" << int(ServerSql::Kind::Data);
        QTest::newRow("delete") << "delete from t" << int(ServerSql::Kind::Data);
        QTest::newRow("commit") << "COMMIT" << int(ServerSql::Kind::Other);
        // PostgreSQL refuses CREATE DATABASE inside a transaction block, so it must not be taken
        // for Data and wrapped in one.
        QTest::newRow("create database") << "CREATE DATABASE x" << int(ServerSql::Kind::Other);
        QTest::newRow("show") << "SHOW server_version" << int(ServerSql::Kind::Other);
    }

    void statementKinds()
    {
        QFETCH(QString, sql);
        QFETCH(int, kind);
        QCOMPARE(int(ServerSql::KindOf(sql)), kind);
    }

    void markInsideTextIsTextOnTheServer()
    {
        needServer();
        QSqlQuery q(db());
        // Of the three marks before the final alias, just the second is a value: the first is in a
        // string and the third names a column. With "x" bound the first column reads "?x", and the
        // column called "?" gives the 1 of the inner select.
        QVERIFY(q.prepare(QStringLiteral("select '?' || ?, \"?\" from (select 1 as \"?\") s")));
        q.addBindValue(QStringLiteral("x"));
        QVERIFY2(q.exec() && q.next(), qPrintable(q.lastError().text()));
        QCOMPARE(q.value(0).toString(), QStringLiteral("?x"));
        QCOMPARE(q.value(1).toInt(), 1);
    }

    void valuesRoundTrip_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QVariant>("bound");
        QTest::addColumn<QVariant>("expected");
        QTest::addColumn<int>("type");
        // An invalid QVariant, which is null; rows that expect it still name a type, because a
        // NULL has to carry the type of its column.
        const QVariant none;
        QTest::newRow("integer") << "select cast(? as integer)" << QVariant(-42) << QVariant(-42) << int(QMetaType::Int);
        // A smallint is read as an int like a plain integer, so callers meet one type for both.
        QTest::newRow("smallint") << "select cast(? as smallint)" << QVariant(255) << QVariant(255) << int(QMetaType::Int);
        QTest::newRow("word domain") << "select cast(? as word)" << QVariant(7) << QVariant(7) << int(QMetaType::Int);
        QTest::newRow("bigint") << "select cast(? as bigint)" << QVariant(qlonglong(1) << 40)
                                << QVariant(qlonglong(1) << 40) << int(QMetaType::LongLong);
        // Two values are bound here and the count of them is 2. PostgreSQL's count is a bigint,
        // hence LongLong although the number is small.
        QTest::newRow("count") << "select count(*) from (values (?), (?)) v(x)" << QVariant(1)
                               << QVariant(qlonglong(2)) << int(QMetaType::LongLong);
        QTest::newRow("true") << "select cast(? as boolean)" << QVariant(true) << QVariant(true) << int(QMetaType::Bool);
        QTest::newRow("false") << "select cast(? as boolean)" << QVariant(false) << QVariant(false) << int(QMetaType::Bool);
        // 0.1 has no exact binary form, so the text of the number needs enough digits to lead back
        // to the same double.
        QTest::newRow("double exact") << "select cast(? as double precision)" << QVariant(0.1) << QVariant(0.1)
                                      << int(QMetaType::Double);
        QTest::newRow("double whole") << "select cast(? as double precision)" << QVariant(3.0) << QVariant(3.0)
                                      << int(QMetaType::Double);
        QTest::newRow("double tiny") << "select cast(? as double precision)" << QVariant(1.5e-300) << QVariant(1.5e-300)
                                     << int(QMetaType::Double);
        // Bound as text and rounded by the server to two decimals, 12.50; it is read back as a
        // double, not as text.
        QTest::newRow("numeric") << "select cast(? as numeric(6,2))" << QVariant(QStringLiteral("12.5"))
                                 << QVariant(12.5) << int(QMetaType::Double);
        // An untyped parameter compared with an integer would be taken for an integer, and the
        // server would refuse 5.5. The value has to arrive as a fraction: 5 is below 5.5 and 6 is
        // not, so the count is 1.
        QTest::newRow("fraction against integer") << "select count(*) from (values (5), (6)) v(x) where x < ?"
                                                  << QVariant(5.5) << QVariant(qlonglong(1)) << int(QMetaType::LongLong);
        // The last character lies outside the basic plane: two units in a QString and four bytes
        // in UTF-8.
        QTest::newRow("text non-ASCII") << "select cast(? as text)" << QVariant(QStringLiteral("Größe – 試験 ✓ 𝄞"))
                                        << QVariant(QStringLiteral("Größe – 試験 ✓ 𝄞")) << int(QMetaType::QString);
        QTest::newRow("varchar") << "select cast(? as varchar(20))" << QVariant(QStringLiteral("O'Brien \"x\""))
                                 << QVariant(QStringLiteral("O'Brien \"x\"")) << int(QMetaType::QString);
        // The bound text looks like the end of a string, a statement and a placeholder. It comes
        // back unchanged because a bound value is not part of the statement's text.
        QTest::newRow("text with quotes and ?") << "select ?" << QVariant(QStringLiteral("'); drop table x; --?"))
                                                << QVariant(QStringLiteral("'); drop table x; --?"))
                                                << int(QMetaType::QString);
        // The length of 5 is given because the data begins with a zero byte, at which a C string
        // would end. The quote and the backslash are there as characters that need care in text
        // forms.
        QTest::newRow("bytea") << "select cast(? as bytea)" << QVariant(QByteArray("\x00\x01\xff'\\", 5))
                               << QVariant(QByteArray("\x00\x01\xff'\\", 5)) << int(QMetaType::QByteArray);
        QTest::newRow("null integer") << "select cast(? as integer)" << QVariant(QMetaType::fromType<int>()) << none
                                      << int(QMetaType::Int);
        QTest::newRow("null text") << "select cast(? as text)" << QVariant(QMetaType::fromType<QString>()) << none
                                   << int(QMetaType::QString);
        // A QVariant without any type is bound as NULL too, not just the typed nulls above.
        QTest::newRow("null bool") << "select cast(? as boolean)" << QVariant() << none << int(QMetaType::Bool);
        // Dates as the programs store them: text in the datetime domain, written by SqlDates.
        QTest::newRow("stored date") << "select cast(? as datetime)" << SqlDates::DateValue(QDate(2026, 12, 13))
                                     << QVariant(QStringLiteral("2026-12-13")) << int(QMetaType::QString);
        QTest::newRow("stored time") << "select cast(? as datetime)" << SqlDates::TimeValue(QTime(9, 5, 30, 250))
                                     << QVariant(QStringLiteral("09:05:30.250")) << int(QMetaType::QString);
        QTest::newRow("stored date and time")
            << "select cast(? as datetime)" << SqlDates::DateTimeValue(QDateTime(QDate(2026, 12, 13), QTime(9, 5, 30, 250)))
            << QVariant(QStringLiteral("2026-12-13 09:05:30.250")) << int(QMetaType::QString);
        // The server's own date types, as Qt's types.
        QTest::newRow("date") << "select cast(? as date)" << QVariant(QDate(2026, 2, 28)) << QVariant(QDate(2026, 2, 28))
                              << int(QMetaType::QDate);
        QTest::newRow("time") << "select cast(? as time)" << QVariant(QTime(23, 59, 58, 125))
                              << QVariant(QTime(23, 59, 58, 125)) << int(QMetaType::QTime);
        QTest::newRow("timestamp") << "select cast(? as timestamp)"
                                   << QVariant(QDateTime(QDate(2026, 12, 13), QTime(9, 5, 30, 250)))
                                   << QVariant(QDateTime(QDate(2026, 12, 13), QTime(9, 5, 30, 250)))
                                   << int(QMetaType::QDateTime);
        // The server keeps the instant and the driver gives it in local time, so the expected
        // value is converted. Two QDateTime values are equal when they mean the same instant,
        // which lets the row pass in any time zone.
        QTest::newRow("timestamp with zone")
            << "select cast(? as timestamptz)" << QVariant(QDateTime(QDate(2026, 6, 1), QTime(12, 0), Qt::UTC))
            << QVariant(QDateTime(QDate(2026, 6, 1), QTime(12, 0), Qt::UTC).toLocalTime()) << int(QMetaType::QDateTime);
    }

    void valuesRoundTrip()
    {
        needServer();
        QFETCH(QString, sql);
        QFETCH(QVariant, bound);
        QFETCH(QVariant, expected);
        QFETCH(int, type);
        QSqlQuery q(db());
        QVERIFY(q.prepare(sql));
        q.addBindValue(bound);
        // The row that counts two values has two marks and needs the same value a second time; the
        // other rows have one mark.
        if (sql.contains(QLatin1String("(?), (?)")))
            q.addBindValue(bound);
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        QVERIFY(q.next());
        const QVariant got = q.value(0);
        // The type is checked on the value and again on the record's field, for NULLs as well,
        // since callers may ask either of them.
        QCOMPARE(got.typeId(), type);
        QCOMPARE(q.record().field(0).metaType().id(), type);
        QCOMPARE(q.isNull(0), expected.isNull());
        QCOMPARE(got.isNull(), expected.isNull());
        if (!expected.isNull()) {
            if (type == QMetaType::QDateTime)
                QCOMPARE(got.toDateTime(), expected.toDateTime());
            else
                QCOMPARE(got, expected);
        }
    }

    void storedDatesReadBack()
    {
        needServer();
        // Through a table of the schema, as the results are kept and read.
        const QDateTime when(QDate(2026, 12, 13), QTime(9, 5, 30, 250));
        QVariant read;
        QString error;
        QVERIFY2(Sql::ReadValue(db(), QStringLiteral("select cast(? as datetime)"), {SqlDates::DateTimeValue(when)}, &read,
                                &error),
                 qPrintable(error));
        // The stored text must carry the milliseconds: 250 of them are in the value and would be
        // missed in the comparison.
        QCOMPARE(SqlDates::ReadDateTime(read), when);
        // A time alone goes into the same datetime domain, and is read with the function for
        // times.
        QVERIFY(Sql::ReadValue(db(), QStringLiteral("select cast(? as datetime)"), {SqlDates::TimeValue(when.time())},
                               &read, &error));
        QCOMPARE(SqlDates::ReadTime(read), when.time());
    }

    void failuresCarryTheirSqlState_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("inTransaction");
        QTest::addColumn<QString>("state");
        // Alone, the driver puts its own transaction around the statement; inside, the test has
        // begun one. The server's state must come through unchanged on both ways.
        for (const bool inside : {false, true}) {
            const char *where = inside ? "in a transaction" : "alone";
            QTest::addRow("syntax, %s", where) << "selec 1" << inside << "42601";
            QTest::addRow("no table, %s", where) << "select * from no_such_table where a = ?" << inside << "42P01";
            // The test binds 1, so the divisor is 1 - 1 and the statement fails while running, not
            // while being parsed.
            QTest::addRow("division by zero, %s", where) << "select 1 / (? - 1)" << inside << "22012";
            // The bound 1 is a good integer; it is the constant 'x' that cannot be converted.
            QTest::addRow("not a number, %s", where) << "select cast(? as integer) + cast('x' as integer)" << inside << "22P02";
        }
    }

    void failuresCarryTheirSqlState()
    {
        needServer();
        QFETCH(QString, sql);
        QFETCH(bool, inTransaction);
        QFETCH(QString, state);
        QSqlQuery control(db());
        if (inTransaction)
            QVERIFY(control.exec(QStringLiteral("BEGIN")));
        // A second query object on the same connection, so it runs inside the transaction that
        // control began.
        QSqlQuery q(db());
        QVERIFY(q.prepare(sql));
        if (sql.contains(QLatin1Char('?')))
            q.addBindValue(1);
        QVERIFY(!q.exec());
        QCOMPARE(q.lastError().nativeErrorCode(), state);
        QVERIFY(!q.lastError().databaseText().isEmpty());
        if (inTransaction) {
            // The failed transaction's COMMIT stores nothing, and says so.
            QVERIFY(!control.exec(QStringLiteral("COMMIT")));
            // PostgreSQL itself answers COMMIT in a failed transaction with a rollback and no
            // error. A caller would take that for stored data, so the driver has to report it as a
            // failure with 25P02.
            QCOMPARE(control.lastError().nativeErrorCode(), QStringLiteral("25P02"));
        }
        // The connection is usable afterwards, outside any transaction.
        QCOMPARE(one(QStringLiteral("select 5")).toInt(), 5);
        // Idle shows that a transaction the driver opened around a single statement was also ended
        // when that statement failed.
        QCOMPARE(PQtransactionStatus(static_cast<ServerDriver *>(db().driver())->connection()), PQTRANS_IDLE);
    }

    void busyConflictReadsAsBusy()
    {
        needServer();
        QSqlQuery setup(db());
        QVERIFY(setup.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS driver_locks (id integer PRIMARY KEY)")));
        QVERIFY(setup.exec(QStringLiteral("INSERT INTO driver_locks VALUES (1) ON CONFLICT DO NOTHING")));
        // The lock is taken on the other connection, because row locks stand in the way of other
        // sessions and not of the one that holds them.
        QSqlQuery holder(QSqlDatabase::database(Other, false));
        QVERIFY(holder.exec(QStringLiteral("BEGIN")));
        QVERIFY(holder.exec(QStringLiteral("SELECT id FROM driver_locks WHERE id = 1 FOR UPDATE")));
        QSqlQuery q(db());
        QVERIFY(q.exec(QStringLiteral("BEGIN")));
        // NOWAIT makes the server answer at once with 55P03, lock not available. Without it the
        // test would wait for a lock that it releases itself further down.
        QVERIFY(!q.exec(QStringLiteral("SELECT id FROM driver_locks WHERE id = 1 FOR UPDATE NOWAIT")));
        QCOMPARE(q.lastError().nativeErrorCode(), QStringLiteral("55P03"));
        QVERIFY(SqlDialect::IsBusy(db(), q.lastError()));
        // The refused statement has failed this transaction, and nothing but its end makes the
        // connection usable for the next test.
        QVERIFY(q.exec(QStringLiteral("ROLLBACK")));
        QVERIFY(holder.exec(QStringLiteral("ROLLBACK")));
    }

    void sessionKeyInEveryTransactionAndNoLonger()
    {
        needServer();
        const QString key = SqlDialect::Server::SessionKey();
        // The second argument makes current_setting give NULL for a setting that does not exist,
        // instead of an error.
        const QString read = QStringLiteral("select current_setting('quorinth.session_key', true)");
        // A read outside a transaction gets one of its own, with the key.
        QCOMPARE(one(read).toString(), key);
        // Asked again with a bound value, since libpq takes just one command in a call with
        // parameters, so the key cannot travel in the same text.
        QCOMPARE(one(read + QStringLiteral(" where ? = 1"), {1}).toString(), key);
        // A transaction begun by statement or by the driver has it for all of its statements.
        QSqlQuery control(db());
        QVERIFY(control.exec(QStringLiteral("BEGIN ISOLATION LEVEL SERIALIZABLE")));
        QCOMPARE(one(read).toString(), key);
        // SHOW gets no transaction of its own, so it shows the key here because the surrounding
        // transaction has it.
        QCOMPARE(one(QStringLiteral("show quorinth.session_key")).toString(), key);
        QVERIFY(control.exec(QStringLiteral("COMMIT")));
        QVERIFY(db().transaction());
        QCOMPARE(one(QStringLiteral("show quorinth.session_key")).toString(), key);
        QVERIFY(db().commit());
        // Nothing of it stays in the session once the transaction is over.
        QCOMPARE(one(QStringLiteral("show quorinth.session_key")).toString(), QString());
        // The key never appears in a statement's text, which other sessions of the login see.
        const QVariant pid = one(QStringLiteral("select pg_backend_pid()"));
        // The key is passed as a value. Written into this statement's text it would make the
        // statement find itself in pg_stat_activity, and the count would not be 0.
        QCOMPARE(one(QStringLiteral("select count(*) from pg_stat_activity where query like '%' || ? || '%'"), {key},
                     Other)
                     .toLongLong(),
                 qlonglong(0));
        // The view keeps the text of a session's latest statement after it has ended, so this is
        // what Conn sent last, read from the other session.
        const QString last = one(QStringLiteral("select query from pg_stat_activity where pid = ?"), {pid}, Other).toString();
        QVERIFY2(!last.contains(key), qPrintable(last));
    }

    void noStatementIsPreparedOnTheServer()
    {
        needServer();
        QSqlQuery setup(db());
        QVERIFY(setup.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS driver_rows (id integer GENERATED BY DEFAULT AS "
                                          "IDENTITY PRIMARY KEY, name text)")));
        // Each round prepares its queries anew and runs one of them twice, which are the two
        // habits that would leave statements on the server if prepare were passed on to it.
        for (int i = 0; i < 3; ++i) {
            QSqlQuery q(db());
            QVERIFY(q.prepare(QStringLiteral("INSERT INTO driver_rows (name) VALUES (?)")));
            q.addBindValue(QStringLiteral("row %1").arg(i));
            QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
            QCOMPARE(q.numRowsAffected(), 1);
            q.addBindValue(QStringLiteral("again %1").arg(i)); // the same prepared query run twice
            QVERIFY(q.exec());
            QSqlQuery r(db());
            QVERIFY(r.prepare(QStringLiteral("SELECT name FROM driver_rows WHERE name = ?")));
            r.addBindValue(QStringLiteral("row %1").arg(i));
            QVERIFY(r.exec() && r.next());
        }
        QVERIFY(db().transaction());
        QSqlQuery q(db());
        QVERIFY(q.prepare(QStringLiteral("UPDATE driver_rows SET name = name || ? WHERE id > ?")));
        q.addBindValue(QStringLiteral("!"));
        q.addBindValue(0);
        QVERIFY(q.exec());
        // Three rounds stored two rows each, and the condition id > 0 holds for all of them, which
        // gives 6.
        QCOMPARE(q.numRowsAffected(), 6);
        QVERIFY(db().commit());
        // The view lists the statements of the asking session alone, so it has to be read on the
        // connection that did the work. The second reading has a bound value, to show that a
        // statement with parameters leaves none either.
        QCOMPARE(one(QStringLiteral("select count(*) from pg_prepared_statements")).toLongLong(), qlonglong(0));
        QCOMPARE(one(QStringLiteral("select count(*) from pg_prepared_statements where ? = 1"), {1}).toLongLong(),
                 qlonglong(0));
    }

    void newIdsAreThoseOfTheInsert()
    {
        needServer();
        QSqlQuery setup(db());
        QVERIFY(setup.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS driver_ids (id integer GENERATED BY DEFAULT AS "
                                          "IDENTITY PRIMARY KEY, name text)")));
        QVariant first, second, returned;
        QString error;
        // Both rows are written in one unit, and each call hands back the id of its own row. The
        // && leaves out the second insert when the first fails, and the unit then reports the
        // failure.
        QVERIFY2(Sql::RunWriteUnit(db(), [&](Sql::WriteUnit &w) {
            return w.exec(QStringLiteral("INSERT INTO driver_ids (name) VALUES (?)"), {QStringLiteral("a")}, Sql::Rows::One,
                          &first) &&
                   w.exec(QStringLiteral("INSERT INTO driver_ids (name) VALUES (?)"), {QStringLiteral("b")}, Sql::Rows::One,
                          &second);
        }, &error), qPrintable(error));
        // A single write outside a unit gives its id in the same way.
        QVERIFY(Sql::WriteOne(db(), QStringLiteral("INSERT INTO driver_ids (name) VALUES (?)"), {QStringLiteral("c")},
                              &error, Sql::Rows::One, &returned));
        // The ids are looked up by name and compared with those handed back, so an id that belongs
        // to another insert would be noticed.
        QCOMPARE(one(QStringLiteral("select id from driver_ids where name = ?"), {QStringLiteral("a")}).toInt(), first.toInt());
        QCOMPARE(one(QStringLiteral("select id from driver_ids where name = ?"), {QStringLiteral("b")}).toInt(), second.toInt());
        QCOMPARE(one(QStringLiteral("select id from driver_ids where name = ?"), {QStringLiteral("c")}).toInt(),
                 returned.toInt());
        QVERIFY(second.toInt() > first.toInt());
        // INSERT ... RETURNING gives rows and the count.
        QSqlQuery q(db());
        QVERIFY(q.prepare(QStringLiteral("INSERT INTO driver_ids (name) VALUES (?), (?) RETURNING id, name")));
        q.addBindValue(QStringLiteral("d"));
        q.addBindValue(QStringLiteral("e"));
        QVERIFY(q.exec());
        // The statement both changes and returns rows, so the count of 2 has to be there although
        // the query can also be stepped through.
        QCOMPARE(q.numRowsAffected(), 2);
        QVERIFY(q.next());
        QCOMPARE(q.value(1).toString(), QStringLiteral("d"));
    }

    void rowsForwardAndScrolling()
    {
        needServer();
        // With 5 bound this gives the numbers 1 to 5 and the labels r1 to r5, so the value shows
        // which row the query stands on.
        const QString sql = QStringLiteral("select g as n, 'r' || g as label from generate_series(1, ?) g");
        QSqlQuery q(db());
        QVERIFY(q.prepare(sql));
        q.addBindValue(5);
        QVERIFY(q.exec());
        QCOMPARE(q.size(), 5);
        QCOMPARE(q.record().count(), 2);
        QCOMPARE(q.record().fieldName(0), QStringLiteral("n"));
        QCOMPARE(q.record().fieldName(1), QStringLiteral("label"));
        QVERIFY(q.last());
        QCOMPARE(q.value(0).toInt(), 5);
        QVERIFY(q.first());
        QCOMPARE(q.value(1).toString(), QStringLiteral("r1"));
        // Positions count from 0, so seek(2) is the third row with the number 3, and the step back
        // gives 2.
        QVERIFY(q.seek(2));
        QCOMPARE(q.value(0).toInt(), 3);
        QVERIFY(q.previous());
        QCOMPARE(q.value(0).toInt(), 2);
        QCOMPARE(q.record().value(QStringLiteral("label")).toString(), QStringLiteral("r2"));
        // With five rows the last position is 4, so 5 is already outside.
        QVERIFY(!q.seek(5));

        QSqlQuery f(db());
        // Has to be set before the query is prepared and run, because it decides how the result is
        // kept.
        f.setForwardOnly(true);
        QVERIFY(f.prepare(sql));
        f.addBindValue(4);
        QVERIFY(f.exec());
        int sum = 0;
        while (f.next())
            sum += f.value(0).toInt();
        // 1 + 2 + 3 + 4; a row that is skipped or read twice changes the sum.
        QCOMPARE(sum, 10);
        // The loop also ends when next fails, so the missing error tells the end of the rows from
        // a failure.
        QVERIFY(!f.lastError().isValid());
        // No rows at all.
        QVERIFY(f.exec(QStringLiteral("select 1 where false")));
        QVERIFY(!f.next());
    }

    void handleAndNames()
    {
        needServer();
        const QVariant handle = db().driver()->handle();
        // The handle is a QVariant holding a PGconn pointer under this type name, as with Qt's own
        // PostgreSQL driver, so code that asks for the native handle can read it.
        QCOMPARE(handle.metaType(), QMetaType::fromName("PGconn*"));
        QVERIFY(*static_cast<PGconn *const *>(handle.data()) != nullptr);
        QVERIFY(db().driver()->hasFeature(QSqlDriver::Transactions));
        QVERIFY(db().driver()->hasFeature(QSqlDriver::PreparedQueries));
        // Without this feature Qt turns named placeholders into question marks before the driver
        // sees them, and those are what it numbers.
        QVERIFY(!db().driver()->hasFeature(QSqlDriver::NamedPlaceholders));
        // A quote inside the name is doubled and the name is put in quotes.
        QCOMPARE(db().driver()->escapeIdentifier(QStringLiteral("a\"b"), QSqlDriver::FieldName),
                 QStringLiteral("\"a\"\"b\""));
        // A clone (the item statistics read with several connections) uses the same driver.
        QSqlDatabase clone = QSqlDatabase::cloneDatabase(db(), QStringLiteral("driver-clone"));
        QCOMPARE(clone.driverName(), ServerDriver::Name());
        // A clone copies the settings but is not open, so it has to log in by itself.
        QVERIFY2(clone.open(), qPrintable(clone.lastError().text()));
        QVERIFY(SqlDialect::IsServer(clone));
        clone.close();
        // The variable is emptied before the name is removed, since Qt warns about a connection
        // still in use while a QSqlDatabase copy of it exists.
        clone = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("driver-clone"));
    }

    void connectionEndedByTheServerIsSeenAndMadeAgain()
    {
        needServer();
        const QVariant pid = one(QStringLiteral("select pg_backend_pid()"));
        // A session of the same login may end another one, so the second connection can cut off
        // Conn from the server's side.
        QCOMPARE(one(QStringLiteral("select pg_terminate_backend(?)"), {pid}, Other).toBool(), true);
        QSqlQuery q(db());
        QVERIFY(!q.exec(QStringLiteral("select 1")));
        const QString state = q.lastError().nativeErrorCode();
        // Which state is seen depends on what reaches the client first: the server's parting
        // message gives 57P01, and a connection simply found broken gives one of class 08.
        QVERIFY2(state == QLatin1String("57P01") || state.startsWith(QLatin1String("08")), qPrintable(state));
        QVERIFY(SqlDialect::IsConnectionLost(db()));
        // The access layer makes it again and the key comes with it.
        QVariant key;
        QString error;
        // The plain query above just failed, while the access layer opens the connection again
        // under the same name and then runs the statement. Later tests go on with this new
        // connection.
        QVERIFY2(Sql::ReadValue(db(), QStringLiteral("select current_setting('quorinth.session_key', true)"), {}, &key,
                                &error),
                 qPrintable(error));
        QCOMPARE(key.toString(), SqlDialect::Server::SessionKey());
        // Another process id shows that there is really a new server session.
        QVERIFY(one(QStringLiteral("select pg_backend_pid()")) != pid);
    }

    // Through a transaction pooler (QUORINTH_TEST_POOLER: a station login's URL there, as
    // scripts/test-stages/16 gives it): more clients than the pool has server connections, each
    // with a key of its own. Every statement and transaction sees its own client's key and no
    // other, a session-level read sees none at all (nothing a client set outlives its
    // transaction on the server connection the next client gets), and nothing is prepared.
    void throughATransactionPooler()
    {
        const QString url = qEnvironmentVariable("QUORINTH_TEST_POOLER");
        if (url.isEmpty())
            QSKIP("QUORINTH_TEST_POOLER is not set: no transaction pooler to run through");
        constexpr int Clients = 30; // the stage's pool has 20 server connections
        QStringList names, keys;
        QString error;
        for (int i = 0; i < Clients; ++i) {
            names << QStringLiteral("pooled-%1").arg(i);
            // Fills the number up to 32 characters with k on the left: client 7 gets 31 times k
            // and then 7. The keys have one length and differ between clients.
            keys << QStringLiteral("%1").arg(i, 32, 10, QLatin1Char('k'));
            QVERIFY2(Database::Open(names[i], url, &error), qPrintable(error));
            // Gives every client its own key in place of one for the whole process; with a shared
            // key, a value left behind by another client could not be told apart.
            SqlDialect::UseSessionKey(QSqlDatabase::database(names[i]), keys[i]);
        }
        // The second column adds 1 to the bound number, so the answer is known to belong to this
        // statement, and a value travels beside the key.
        const QString keyRead = QStringLiteral("select current_setting('quorinth.session_key', true), ?::int + 1");
        for (int round = 0; round < 5; ++round) {
            for (int i = 0; i < Clients; ++i) {
                QSqlQuery q(QSqlDatabase::database(names[i]));
                QVERIFY(q.prepare(keyRead));
                q.addBindValue(round);
                QVERIFY2(q.exec() && q.next(), qPrintable(q.lastError().text()));
                QCOMPARE(q.value(0).toString(), keys[i]);
                QCOMPARE(q.value(1).toInt(), round + 1);
                // The next client reads at session level right after this one's statement and may
                // get the server connection just used. After client 29 comes client 0. A key left
                // behind on the server connection would show up here.
                QCOMPARE(sessionLevelKey(names[(i + 1) % Clients]), QString());
            }
            // One client's transaction keeps its key while the others' statements go to the other
            // server connections in between.
            const int holder = round % Clients;
            QSqlQuery control(QSqlDatabase::database(names[holder]));
            // A transaction pooler ties a server connection to a client from BEGIN to the end of
            // the transaction, so the holder has one to itself while the others share the rest.
            QVERIFY2(control.exec(QStringLiteral("BEGIN ISOLATION LEVEL SERIALIZABLE")), qPrintable(control.lastError().text()));
            for (int i = 0; i < Clients; ++i) {
                if (i == holder)
                    continue;
                QCOMPARE(one(keyRead, {i}, names[i]).toString(), keys[i]);
                // Checked after each of the other clients' statements. SHOW is answered inside the
                // holder's open transaction, so here, unlike in the session-level read, its key
                // must be seen.
                QCOMPARE(one(QStringLiteral("show quorinth.session_key"), {}, names[holder]).toString(), keys[holder]);
            }
            // Asked before the COMMIT, so it looks at the server connection the holder has kept
            // during the round.
            QCOMPARE(one(QStringLiteral("select count(*) from pg_prepared_statements where ? = 1"), {1}, names[holder])
                         .toLongLong(),
                     qlonglong(0));
            // Ends the transaction and gives the server connection back to the pool for the next
            // round.
            QVERIFY(control.exec(QStringLiteral("COMMIT")));
        }
        for (const QString &name : std::as_const(names))
            Database::Close(name);
    }
};

QUORINTH_TEST_MAIN(ServerDriverTest)
#include "test_server_driver.moc"
