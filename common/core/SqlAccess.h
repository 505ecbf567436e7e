#pragma once
// Running statements the one way both programs do: bound values only, every failure logged
// with the engine's own text (even where the user sees only "Could not connect to the
// database."), and changes that span rows in one write unit.
//
// Error convention at every boundary: `bool f(..., QString *error)`; on false, `error` (when
// given) holds the engine's message. Where a caller must know what happened (a row another
// copy deleted, a refusal, a database kept busy), write units and single writes also give a
// Failure, whose kind tells it.
//
// A server connection that is lost (server restarted, network gone) is made again here, with
// growing pauses, for up to ReconnectWaitMs in all; the read or the whole write unit then runs
// again. A unit whose COMMIT got no answer is first looked up on the server, so it is never
// stored twice. A file database never loses its connection.

#include <QList>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QVariant>

#include <functional>

class QSqlQuery;

namespace SqlDialect {
class RawRow;
}

namespace Sql {

// Logs a failed statement with the engine's text and passes that text on. Returns false.
bool Fail(QString *error, const QSqlQuery &query, const QString &context = {});
bool Fail(QString *error, const QString &message, const QString &context = {});

// Reads every row of `sql` with `values` bound in order. The statement is finished before
// returning, so no read lock stays on the shared file.
bool ReadRows(const QSqlDatabase &db, const QString &sql, const QVariantList &values, QList<QSqlRecord> *rows,
              QString *error);

// Hands each row of `sql` to `row` as it is read (for large lists: no record per row).
bool ReadEach(const QSqlDatabase &db, const QString &sql, const QVariantList &values,
              const std::function<void(const QSqlQuery &)> &row, QString *error);

// The same for reads of millions of rows: on a file each row comes straight from the engine
// (SqlDialect::RawRow), on a server through ReadEach.
bool ReadEachRaw(const QSqlDatabase &db, const QString &sql, const QVariantList &values,
                 const std::function<void(const SqlDialect::RawRow &)> &row, QString *error);

// The first column of the first row, or an invalid value when there is no row.
bool ReadValue(const QSqlDatabase &db, const QString &sql, const QVariantList &values, QVariant *value, QString *error);

// "?,?,?" for `count` bound values, for "IN (...)" lists.
QString Placeholders(qsizetype count);

// How many rows a write inside a unit must change.
enum class Rows { Any, One };

// Why a write unit (or a long run such as an export) did not complete. `text` is the engine's
// message (or the rule's, the row-gone message, ...): what is logged, never what is compared.
struct Failure {
    enum class Kind {
        Engine,    // a statement failed, the connection could not be made again, a file was not written
        Busy,      // another copy kept the database busy through every try
        RowGone,   // a row the unit writes or needs was deleted by another copy meanwhile
        Refused,   // a rule the unit checks itself (WriteUnit::fail)
        Cancelled, // the user stopped it
        Offline,   // the database cannot be reached or written now (a server gone beyond the
                   // reconnect wait, a file that cannot be opened or grown): no fault of the unit
    };
    Kind kind = Kind::Engine;
    QString text;
};

// The statements of one write unit. Each runs with bound values; a statement that fails, or
// that changes another number of rows than asked, fails the unit.
class WriteUnit
{
public:
    explicit WriteUnit(const QSqlDatabase &db) : m_db(db) {}

    // `insertedId`, when given, receives the new row's ID. A write expected to change one row
    // that changes none means another copy deleted the row meanwhile: the unit fails as RowGone.
    bool exec(const QString &sql, const QVariantList &values = {}, Rows expected = Rows::Any,
              QVariant *insertedId = nullptr, int *affected = nullptr);
    bool read(const QString &sql, const QVariantList &values, QList<QSqlRecord> *rows);
    bool readValue(const QString &sql, const QVariantList &values, QVariant *value);

    const QSqlDatabase &database() const { return m_db; }
    const Failure &failure() const { return m_failure; }
    // A failure of the unit's own making (a rule it checks), as opposed to the engine's: Refused.
    bool fail(const QString &message);
    // A row the unit needs (read before writing) is gone: RowGone, as a write to it would say.
    bool rowGone();
    // Any other failure, e.g. the engine's text from another connection the unit reads.
    bool fail(Failure failure);

private:
    friend struct UnitRun;
    QSqlDatabase m_db;
    Failure m_failure;
};

// The text of a RowGone failure; also what a window shows when a row it lists has gone.
QString RowGoneMessage();

// Runs `body` as one unit: BEGIN IMMEDIATE, the statements, COMMIT. Any failure rolls the
// whole unit back, so the database holds all of it or nothing. When another copy keeps the
// database busy beyond the connection's busy timeout, the whole unit is tried again (a few
// times) from the start; `body` must therefore not keep state from an earlier try. A lost
// server connection runs the unit again once connected (unless its COMMIT is found to have
// been done), so the values `body` hands out are those of the try that was stored.
// On false, `failure` says what happened: the body's own refusal or its row gone, Busy when
// every try met a busy database, else the engine's error.
bool RunWriteUnit(const QSqlDatabase &db, const std::function<bool(WriteUnit &)> &body, Failure *failure);
bool RunWriteUnit(const QSqlDatabase &db, const std::function<bool(WriteUnit &)> &body, QString *error);

// One write statement as its own unit (the station's answer rows, single updates).
bool WriteOne(const QSqlDatabase &db, const QString &sql, const QVariantList &values, Failure *failure,
              Rows expected = Rows::Any, QVariant *insertedId = nullptr);
bool WriteOne(const QSqlDatabase &db, const QString &sql, const QVariantList &values, QString *error,
              Rows expected = Rows::Any, QVariant *insertedId = nullptr);

// How often a busy unit is tried in all, and the pause between tries. Tests shorten the pause.
inline constexpr int WriteUnitTries = 4;
void SetRetryPauseMs(int ms);

// A server reports a conflict between units at their COMMIT rather than making one wait, and
// many stations that come back together after a restart conflict at once: there a unit is
// tried more often, after a pause drawn between a tenth of the pause above and all of it, so
// the units that met do not all meet again.
inline constexpr int ServerWriteUnitTries = 12;

// How long one read or unit waits in all for a lost server connection to come back before it
// fails. Tests shorten it.
inline constexpr int ReconnectWaitMs = 60000;
void SetReconnectWaitMs(int ms);

// Called with true when a statement finds the server connection lost and waiting for it
// starts, and with false when the wait ends (connected again, or given up), on the thread
// that waits. A program shows "reconnecting" meanwhile. Empty: no notice.
void SetConnectionNotice(std::function<void(bool reconnecting)> notice);

// While one lives on this thread, a lost server connection is tried once, without the wait:
// for work that keeps its own retries (a station sending what it kept while offline), which
// must not hold the program for the whole wait at each try.
class NoReconnectWait
{
public:
    NoReconnectWait();
    ~NoReconnectWait();
    NoReconnectWait(const NoReconnectWait &) = delete;
    NoReconnectWait &operator=(const NoReconnectWait &) = delete;

private:
    bool m_outer;
};

} // namespace Sql
