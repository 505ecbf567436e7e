#include "core/SqlAccess.h"

#include "core/SqlDialect.h"

#include <QElapsedTimer>
#include <QHash>
#include <QLoggingCategory>
#include <QMutex>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

#include <algorithm>
#include <atomic>

Q_LOGGING_CATEGORY(lcSql, "quorinth.sql")

namespace Sql {

namespace {
std::atomic<int> retryPauseMs{250};
std::atomic<int> reconnectWaitMs{ReconnectWaitMs};
thread_local bool noReconnectWait = false;

QMutex noticeMutex;
std::function<void(bool)> &connectionNotice()
{
    static std::function<void(bool)> notice;
    return notice;
}

void tellReconnecting(bool reconnecting)
{
    std::function<void(bool)> notice;
    {
        const QMutexLocker guard(&noticeMutex);
        notice = connectionNotice();
    }
    if (notice)
        notice(reconnecting);
}

// The time one read or unit may spend waiting for its server, started at the first loss.
class ReconnectBudget
{
public:
    qint64 leftMs() const
    {
        const qint64 wait = noReconnectWait ? 0 : reconnectWaitMs.load();
        return m_clock.isValid() ? qMax<qint64>(0, wait - m_clock.elapsed()) : wait;
    }
    bool started() const { return m_clock.isValid(); }
    void start()
    {
        if (!m_clock.isValid())
            m_clock.start();
    }

private:
    QElapsedTimer m_clock;
};

// Makes the lost connection of `db` again, with growing pauses (and some randomness, so that
// many stations do not all knock at the same moment), within the budget.
bool waitForServer(const QSqlDatabase &db, ReconnectBudget &budget, QString *error)
{
    const bool first = !budget.started();
    budget.start();
    // A connection lost again and again within one read or unit: the budget is for all of it.
    if (!first && budget.leftMs() <= 0)
        return Fail(error, QStringLiteral("The server connection was lost again and again."),
                    QStringLiteral("reconnecting to the server"));
    qCInfo(lcSql) << "server connection lost; reconnecting";
    tellReconnecting(true);
    QSqlDatabase handle = db; // the same connection: reconnecting it reconnects the caller's
    int pauseMs = 100;
    bool connected = false;
    QString why;
    for (;;) {
        if (SqlDialect::Reconnect(handle, &why)) {
            connected = true;
            break;
        }
        const qint64 left = budget.leftMs();
        if (left <= 0)
            break;
        const int jitter = int(QRandomGenerator::global()->bounded(pauseMs / 2 + 1));
        QThread::msleep(ulong(qMin<qint64>(left, pauseMs + jitter)));
        pauseMs = std::min(pauseMs * 2, 2000);
    }
    tellReconnecting(false);
    if (!connected)
        return Fail(error, why, QStringLiteral("reconnecting to the server"));
    qCInfo(lcSql) << "server connection made again";
    return true;
}

// Asked after a failure only. A server that ends a session (shutting down) sends a last error
// before the client library has seen the connection close; one more statement makes it show.
bool connectionLost(const QSqlDatabase &db)
{
    if (SqlDialect::IsConnectionLost(db))
        return true;
    if (!SqlDialect::IsServer(db))
        return false;
    QSqlQuery probe(db);
    probe.exec(QStringLiteral("SELECT 1"));
    return SqlDialect::IsConnectionLost(db);
}

// Whether `db` can take statements. A server connection left closed by a wait that gave up
// is made again first (the server may be back by now).
bool usable(const QSqlDatabase &db, ReconnectBudget &budget, QString *error, const QString &context)
{
    if (db.isOpen())
        return true;
    // The driver closes a server connection it finds broken, and a wait that gave up leaves it
    // closed: either way it is made again here. A connection the program is done with is
    // removed (Database::Close), so it is no longer valid and is not brought back.
    if (db.isValid() && SqlDialect::IsServer(db))
        return waitForServer(db, budget, error);
    return Fail(error, QStringLiteral("The database is not open."), context);
}

} // namespace

void SetRetryPauseMs(int ms)
{
    retryPauseMs = ms;
}

void SetReconnectWaitMs(int ms)
{
    reconnectWaitMs = ms;
}

NoReconnectWait::NoReconnectWait() : m_outer(!noReconnectWait)
{
    noReconnectWait = true;
}

NoReconnectWait::~NoReconnectWait()
{
    if (m_outer)
        noReconnectWait = false;
}

void SetConnectionNotice(std::function<void(bool reconnecting)> notice)
{
    const QMutexLocker guard(&noticeMutex);
    connectionNotice() = std::move(notice);
}

bool Fail(QString *error, const QSqlQuery &query, const QString &context)
{
    const QString text = query.lastError().text();
    qCWarning(lcSql).noquote() << "statement failed:" << (context.isEmpty() ? query.lastQuery() : context) << "--"
                               << text;
    if (error)
        *error = text;
    return false;
}

bool Fail(QString *error, const QString &message, const QString &context)
{
    qCWarning(lcSql).noquote() << "database failure:" << context << "--" << message;
    if (error)
        *error = message;
    return false;
}

namespace {
// A server's row through its query: texts converted once per row read.
class QueryRow final : public SqlDialect::RawRow
{
public:
    explicit QueryRow(const QSqlQuery &q) : m_q(q) {}
    bool isNull(int column) const override { return m_q.isNull(column); }
    qint64 integer(int column) const override { return m_q.value(column).toLongLong(); }
    double real(int column) const override { return m_q.value(column).toDouble(); }
    QByteArrayView utf8(int column) const override
    {
        m_text[column] = m_q.value(column).toString().toUtf8();
        return m_text[column];
    }
    QVariant value(int column) const override { return m_q.value(column); }

private:
    const QSqlQuery &m_q;
    mutable QHash<int, QByteArray> m_text;
};
} // namespace

bool ReadEachRaw(const QSqlDatabase &db, const QString &sql, const QVariantList &values,
                 const std::function<void(const SqlDialect::RawRow &)> &row, QString *error)
{
    if (SqlDialect::IsServer(db))
        return ReadEach(db, sql, values, [&row](const QSqlQuery &q) { row(QueryRow(q)); }, error);
    QString why;
    if (SqlDialect::ReadFileRows(db, sql, values, row, &why))
        return true;
    return Fail(error, why, sql);
}

bool ReadEach(const QSqlDatabase &db, const QString &sql, const QVariantList &values,
              const std::function<void(const QSqlQuery &)> &row, QString *error)
{
    ReconnectBudget budget;
    if (!usable(db, budget, error, sql))
        return false;
    for (;;) {
        bool delivered = false;
        QString failure;
        {
            QSqlQuery q(db);
            q.setForwardOnly(true);
            if (SqlDialect::ExecBound(q, sql, values)) {
                while (q.next()) {
                    delivered = true;
                    row(q);
                }
                if (!q.lastError().isValid())
                    return true;
            }
            // Rows already handed on cannot be taken back: only a read that gave none runs again.
            if (delivered || !connectionLost(db))
                return Fail(error, q, sql);
            failure = q.lastError().text();
        }
        qCInfo(lcSql).noquote() << "read lost its connection:" << sql << "--" << failure;
        if (!waitForServer(db, budget, error))
            return false;
    }
}

bool ReadRows(const QSqlDatabase &db, const QString &sql, const QVariantList &values, QList<QSqlRecord> *rows,
              QString *error)
{
    rows->clear();
    const bool ok = ReadEach(db, sql, values, [rows](const QSqlQuery &q) { rows->append(q.record()); }, error);
    if (!ok)
        rows->clear();
    return ok;
}

bool ReadValue(const QSqlDatabase &db, const QString &sql, const QVariantList &values, QVariant *value, QString *error)
{
    QList<QSqlRecord> rows;
    if (!ReadRows(db, sql, values, &rows, error))
        return false;
    *value = rows.isEmpty() ? QVariant() : rows.first().value(0);
    return true;
}

QString Placeholders(qsizetype count)
{
    QString marks;
    marks.reserve(count * 2);
    for (qsizetype i = 0; i < count; ++i)
        marks += i ? QStringLiteral(",?") : QStringLiteral("?");
    return marks;
}

namespace {
// A failed statement of a unit: busy when another copy holds the database, which another try
// of the whole unit may get past; offline when the database cannot be reached or grown.
Failure failureOf(const QSqlDatabase &db, const QSqlQuery &query)
{
    const QSqlError error = query.lastError();
    const Failure::Kind kind = SqlDialect::IsBusy(db, error)     ? Failure::Kind::Busy
                               : SqlDialect::IsOutage(db, error) ? Failure::Kind::Offline
                                                                 : Failure::Kind::Engine;
    return {kind, error.text()};
}
} // namespace

QString RowGoneMessage()
{
    return QStringLiteral("The row was deleted or changed by another user.");
}

bool WriteUnit::fail(const QString &message)
{
    return fail(Failure{Failure::Kind::Refused, message});
}

bool WriteUnit::rowGone()
{
    return fail(Failure{Failure::Kind::RowGone, RowGoneMessage()});
}

bool WriteUnit::fail(Failure failure)
{
    m_failure = std::move(failure);
    return false;
}

bool WriteUnit::exec(const QString &sql, const QVariantList &values, Rows expected, QVariant *insertedId, int *affected)
{
    QSqlQuery q(m_db);
    if (!SqlDialect::ExecBound(q, sql, values)) {
        m_failure = failureOf(m_db, q);
        return Fail(nullptr, q, sql);
    }
    const int changed = q.numRowsAffected();
    if (affected)
        *affected = changed;
    if (insertedId)
        *insertedId = SqlDialect::LastInsertId(m_db, q);
    if (expected == Rows::One && changed != 1) {
        Fail(nullptr, RowGoneMessage(), sql);
        return rowGone();
    }
    return true;
}

bool WriteUnit::read(const QString &sql, const QVariantList &values, QList<QSqlRecord> *rows)
{
    rows->clear();
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    if (!SqlDialect::ExecBound(q, sql, values)) {
        m_failure = failureOf(m_db, q);
        return Fail(nullptr, q, sql);
    }
    while (q.next())
        rows->append(q.record());
    return true;
}

bool WriteUnit::readValue(const QString &sql, const QVariantList &values, QVariant *value)
{
    QList<QSqlRecord> rows;
    if (!read(sql, values, &rows))
        return false;
    *value = rows.isEmpty() ? QVariant() : rows.first().value(0);
    return true;
}

// One try of a write unit and what became of it.
struct UnitRun {
    enum class Outcome { Stored, Failed, Lost, LostAtCommit };

    static void noteFailure(WriteUnit &unit, const QSqlDatabase &db, const QSqlQuery &query)
    {
        unit.m_failure = failureOf(db, query);
        Fail(nullptr, query);
    }

    // `transaction` receives the server's ID of the unit's transaction, to look it up when
    // the answer to COMMIT is lost.
    static Outcome once(const QSqlDatabase &db, const std::function<bool(WriteUnit &)> &body, WriteUnit &unit,
                        QString *transaction, bool oneStatement)
    {
        transaction->clear();
        QSqlQuery control(db);
        bool ok = control.exec(SqlDialect::BeginWriteUnitSql(db, oneStatement));
        if (!ok) {
            noteFailure(unit, db, control);
            return connectionLost(db) ? Outcome::Lost : Outcome::Failed;
        }
        if (const QString idSql = SqlDialect::TransactionIdSql(db); !idSql.isEmpty()) {
            ok = control.exec(idSql) && control.next();
            if (ok)
                *transaction = control.value(0).toString();
            else
                noteFailure(unit, db, control);
            control.finish();
        }
        ok = ok && body(unit);
        if (ok) {
            if (control.exec(QStringLiteral("COMMIT")))
                return Outcome::Stored;
            noteFailure(unit, db, control);
            if (connectionLost(db))
                return Outcome::LostAtCommit;
            if (SqlDialect::IsServer(db))
                return Outcome::Failed; // a server ends the transaction with a failed COMMIT
        }
        if (connectionLost(db))
            return Outcome::Lost; // the server ended the transaction with the connection
        if (!QSqlQuery(db).exec(QStringLiteral("ROLLBACK")))
            qCWarning(lcSql) << "rollback after a failed write unit failed";
        return Outcome::Failed;
    }

    // After a COMMIT without an answer, on a connection made again: whether the server
    // stored the transaction. A transaction still running (its old session not yet ended) is
    // waited for.
    static bool wasStored(const QSqlDatabase &db, const QString &transaction, ReconnectBudget &budget, bool *stored,
                          QString *error)
    {
        for (;;) {
            QVariant status;
            QString why;
            if (!ReadValue(db, SqlDialect::TransactionStatusSql(db), {transaction}, &status, &why))
                return Fail(error, why, QStringLiteral("looking up a write unit after its COMMIT"));
            const QString state = status.toString();
            if (state == QLatin1String("committed") || state == QLatin1String("aborted")) {
                *stored = state == QLatin1String("committed");
                return true;
            }
            if (state != QLatin1String("in progress") || budget.leftMs() <= 0)
                return Fail(error, QStringLiteral("The server could not say whether the change was stored."),
                            QStringLiteral("transaction %1: %2").arg(transaction, state));
            QThread::msleep(100);
        }
    }
};

namespace {
// `oneStatement`: the unit is a single statement, which needs no isolation beyond its own.
bool runUnit(const QSqlDatabase &db, const std::function<bool(WriteUnit &)> &body, Failure *failure, bool oneStatement)
{
    // A connection that is not there, or not made again, is offline: the unit may be tried
    // again once the database is back.
    *failure = {Failure::Kind::Offline, {}};
    QString *const error = &failure->text;
    ReconnectBudget budget;
    if (!usable(db, budget, error, QStringLiteral("write unit")))
        return false;
    for (int attempt = 1;;) {
        WriteUnit unit(db);
        QString transaction;
        const UnitRun::Outcome outcome = UnitRun::once(db, body, unit, &transaction, oneStatement);
        if (outcome == UnitRun::Outcome::Stored) {
            *failure = {};
            return true;
        }
        if (outcome == UnitRun::Outcome::Lost || outcome == UnitRun::Outcome::LostAtCommit) {
            if (!waitForServer(db, budget, error))
                return false;
            if (outcome == UnitRun::Outcome::LostAtCommit && !transaction.isEmpty()) {
                bool stored = false;
                if (!UnitRun::wasStored(db, transaction, budget, &stored, error))
                    return false;
                if (stored) {
                    qCInfo(lcSql) << "write unit stored before the connection was lost";
                    *failure = {};
                    return true;
                }
            }
            qCInfo(lcSql) << "write unit run again after reconnecting";
            continue; // a lost connection is not a busy database: the tries are not counted
        }
        // A file is busy while another writer holds its lock (the busy timeout has waited
        // already); a server reports a conflict between two units at once, which another try
        // after a pause of its own settles.
        const bool server = SqlDialect::IsServer(db);
        if (unit.failure().kind != Failure::Kind::Busy ||
            attempt >= (server ? ServerWriteUnitTries : WriteUnitTries)) {
            *failure = unit.failure();
            return false;
        }
        ++attempt;
        qCInfo(lcSql) << "database busy; write unit tried again, try" << attempt;
        const int pause = retryPauseMs.load();
        QThread::msleep(ulong(server ? pause / 10 + int(QRandomGenerator::global()->bounded(pause - pause / 10 + 1)) : pause));
    }
}

} // namespace

bool RunWriteUnit(const QSqlDatabase &db, const std::function<bool(WriteUnit &)> &body, Failure *failure)
{
    Failure unused;
    return runUnit(db, body, failure ? failure : &unused, false);
}

bool RunWriteUnit(const QSqlDatabase &db, const std::function<bool(WriteUnit &)> &body, QString *error)
{
    Failure failure;
    const bool ok = runUnit(db, body, &failure, false);
    if (!ok && error)
        *error = failure.text;
    return ok;
}

bool WriteOne(const QSqlDatabase &db, const QString &sql, const QVariantList &values, Failure *failure, Rows expected,
              QVariant *insertedId)
{
    Failure unused;
    return runUnit(
        db, [&](WriteUnit &unit) { return unit.exec(sql, values, expected, insertedId); }, failure ? failure : &unused,
        true);
}

bool WriteOne(const QSqlDatabase &db, const QString &sql, const QVariantList &values, QString *error, Rows expected,
              QVariant *insertedId)
{
    Failure failure;
    const bool ok = WriteOne(db, sql, values, &failure, expected, insertedId);
    if (!ok && error)
        *error = failure.text;
    return ok;
}

} // namespace Sql
