#include "core/SqlAccess.h"

#include "core/SqlDialect.h"

#include <QLoggingCategory>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

#include <atomic>

Q_LOGGING_CATEGORY(lcSql, "quorinth.sql")

namespace Sql {

namespace {
std::atomic<int> retryPauseMs{250};

bool prepareAndBind(QSqlQuery &q, const QString &sql, const QVariantList &values)
{
    if (!q.prepare(sql))
        return false;
    for (const QVariant &v : values)
        q.addBindValue(v);
    return true;
}
} // namespace

void SetRetryPauseMs(int ms)
{
    retryPauseMs = ms;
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

bool ReadEach(const QSqlDatabase &db, const QString &sql, const QVariantList &values,
              const std::function<void(const QSqlQuery &)> &row, QString *error)
{
    if (!db.isOpen())
        return Fail(error, QStringLiteral("The database is not open."), sql);
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!prepareAndBind(q, sql, values) || !q.exec())
        return Fail(error, q, sql);
    while (q.next())
        row(q);
    if (q.lastError().isValid())
        return Fail(error, q, sql);
    return true;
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

QString RowGoneMessage()
{
    return QStringLiteral("The row was deleted or changed by another user.");
}

bool WriteUnit::fail(const QString &message)
{
    m_error = message;
    m_busy = false;
    return false;
}

bool WriteUnit::exec(const QString &sql, const QVariantList &values, Rows expected, QVariant *insertedId, int *affected)
{
    QSqlQuery q(m_db);
    if (!prepareAndBind(q, sql, values) || !q.exec()) {
        m_busy = SqlDialect::IsBusy(m_db, q.lastError());
        m_error = q.lastError().text();
        return Fail(nullptr, q, sql);
    }
    const int changed = q.numRowsAffected();
    if (affected)
        *affected = changed;
    if (insertedId)
        *insertedId = SqlDialect::LastInsertId(m_db, q);
    if (expected == Rows::One && changed != 1) {
        Fail(nullptr, RowGoneMessage(), sql);
        return fail(RowGoneMessage());
    }
    return true;
}

bool WriteUnit::read(const QString &sql, const QVariantList &values, QList<QSqlRecord> *rows)
{
    rows->clear();
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    if (!prepareAndBind(q, sql, values) || !q.exec()) {
        m_busy = SqlDialect::IsBusy(m_db, q.lastError());
        m_error = q.lastError().text();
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

bool RunWriteUnit(const QSqlDatabase &db, const std::function<bool(WriteUnit &)> &body, QString *error)
{
    if (!db.isOpen())
        return Fail(error, QStringLiteral("The database is not open."), QStringLiteral("write unit"));
    for (int attempt = 1;; ++attempt) {
        WriteUnit unit(db);
        QSqlQuery control(db);
        bool ok = control.exec(SqlDialect::BeginWriteUnitSql(db));
        if (!ok) {
            unit.m_busy = SqlDialect::IsBusy(db, control.lastError());
            unit.m_error = control.lastError().text();
            Fail(nullptr, control);
        } else {
            ok = body(unit);
            if (ok) {
                ok = control.exec(QStringLiteral("COMMIT"));
                if (!ok) {
                    unit.m_busy = SqlDialect::IsBusy(db, control.lastError());
                    unit.m_error = control.lastError().text();
                    Fail(nullptr, control);
                }
            }
            if (!ok && !QSqlQuery(db).exec(QStringLiteral("ROLLBACK")))
                qCWarning(lcSql) << "rollback after a failed write unit failed";
        }
        if (ok)
            return true;
        if (!unit.busy() || attempt >= WriteUnitTries) {
            if (error)
                *error = unit.error();
            return false;
        }
        qCInfo(lcSql) << "database busy; write unit tried again, try" << attempt + 1;
        QThread::msleep(ulong(retryPauseMs.load()));
    }
}

bool WriteOne(const QSqlDatabase &db, const QString &sql, const QVariantList &values, QString *error, Rows expected,
              QVariant *insertedId)
{
    return RunWriteUnit(
        db, [&](WriteUnit &unit) { return unit.exec(sql, values, expected, insertedId); }, error);
}

} // namespace Sql
