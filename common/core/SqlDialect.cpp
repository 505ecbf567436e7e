/*
 * Gives callers one set of calls over two engines, a SQLite file and a PostgreSQL server. Most
 * functions first ask IsServer, which goes by the connection's driver name, then either hand over
 * to the Server namespace or pick its SQL, or work on the file through Qt or SQLite's own C
 * interface. A connection is added, then opened by the caller, then passed to PrepareConnection,
 * and only after that can statements use fold_case. Failures come back as false with the engine's
 * text in an optional error string; IsBusy and IsOutage sort statement errors into those worth
 * retrying and those worth waiting out.
 */
#include "core/SqlDialect.h"

#include "core/SqlDialectServer.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QStringList>
#include <QUrl>

#include <sqlite3.h>

namespace SqlDialect {

namespace {

// SQLite calls this for each fold_case(x) it evaluates. NULL stays NULL, so comparisons with it
// keep their usual SQL meaning; a number is first turned into text by the engine.
void foldCaseFunction(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (argc != 1 || sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    // The text must be fetched before its length: this call converts the value to UTF-16, and the
    // byte count below then refers to that form. The count is in bytes, two to a code unit, so
    // "Ab" gives 4 bytes and 2 units.
    const auto *text = static_cast<const char16_t *>(sqlite3_value_text16(argv[0]));
    const int bytes = sqlite3_value_bytes16(argv[0]);
    // The same folding as Database::FoldCase.
    const QString folded = QString::fromUtf16(text, bytes / 2).toCaseFolded();
    // SQLITE_TRANSIENT makes the engine take its own copy, which is needed because `folded` is
    // gone when this function returns.
    sqlite3_result_text16(ctx, folded.utf16(), int(folded.size() * 2), SQLITE_TRANSIENT);
}

// Gets the SQLite connection out of Qt's driver; the variant holds the pointer itself, so its data
// is a pointer to that pointer. Call it only for a file: a server driver's handle is another type
// and the cast would misread it. Callers must expect null when the connection is not open.
sqlite3 *rawHandle(const QSqlDatabase &db)
{
    const QVariant handle = db.driver()->handle();
    return handle.isValid() ? *static_cast<sqlite3 *const *>(handle.data()) : nullptr;
}

// A view of whichever row the statement currently stands on. It holds no values and does not own
// the statement, so one object serves the whole loop in ReadFileRows, and what it returns changes
// with each step.
class SqliteRow final : public RawRow
{
public:
    explicit SqliteRow(sqlite3_stmt *statement) : m_statement(statement) {}
    bool isNull(int column) const override { return sqlite3_column_type(m_statement, column) == SQLITE_NULL; }
    qint64 integer(int column) const override { return sqlite3_column_int64(m_statement, column); }
    double real(int column) const override { return sqlite3_column_double(m_statement, column); }
    // The bytes belong to the engine and last only until the next step or a conversion of the same
    // column; a callback that keeps them must copy. The text is asked for before the length so
    // that the length counts UTF-8 bytes.
    QByteArrayView utf8(int column) const override
    {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
        return text ? QByteArrayView(text, sqlite3_column_bytes(m_statement, column)) : QByteArrayView();
    }
    // Goes by how this particular value is stored, not by the column's declared type: a DATETIME
    // column filled through SqlDates comes back as a QString, and two rows may give different
    // types for one column.
    QVariant value(int column) const override
    {
        switch (sqlite3_column_type(m_statement, column)) {
        case SQLITE_NULL: return {};
        case SQLITE_INTEGER: return integer(column);
        case SQLITE_FLOAT: return real(column);
        case SQLITE_BLOB:
            return QByteArray(static_cast<const char *>(sqlite3_column_blob(m_statement, column)),
                              sqlite3_column_bytes(m_statement, column));
        default: return QString::fromUtf8(utf8(column));
        }
    }

private:
    sqlite3_stmt *m_statement;
};

// Binds one value at a position counted from 1. Types without a case of their own travel as their
// text form. Blobs and text are bound with SQLITE_TRANSIENT because the local byte arrays end with
// this call, before the statement is stepped.
bool bindValue(sqlite3_stmt *statement, int index, const QVariant &v)
{
    // Catches typed nulls as well as invalid variants: SqlDates::DateValue gives a null string for
    // an invalid date, which must be stored as NULL and not as empty text.
    if (v.isNull())
        return sqlite3_bind_null(statement, index) == SQLITE_OK;
    switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return sqlite3_bind_int64(statement, index, v.toLongLong()) == SQLITE_OK;
    case QMetaType::Double:
        return sqlite3_bind_double(statement, index, v.toDouble()) == SQLITE_OK;
    case QMetaType::QByteArray: {
        const QByteArray bytes = v.toByteArray();
        return sqlite3_bind_blob(statement, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT) == SQLITE_OK;
    }
    default: {
        const QByteArray text = v.toString().toUtf8();
        return sqlite3_bind_text(statement, index, text.constData(), int(text.size()), SQLITE_TRANSIENT) == SQLITE_OK;
    }
    }
}

} // namespace

// One result code runs through preparing, binding and stepping, so the first failure skips what
// follows. Only the first statement in `sql` is run. More values than placeholders is an error,
// while placeholders left without a value read as NULL. A query with no rows succeeds without
// calling `row`.
bool ReadFileRows(const QSqlDatabase &db, const QString &sql, const QVariantList &values,
                  const std::function<void(const RawRow &)> &row, QString *error)
{
    sqlite3 *raw = IsServer(db) ? nullptr : rawHandle(db);
    if (!raw) {
        if (error) *error = QStringLiteral("The database is not open.");
        return false;
    }
    sqlite3_stmt *statement = nullptr;
    const QByteArray text = sql.toUtf8();
    int rc = sqlite3_prepare_v2(raw, text.constData(), int(text.size()), &statement, nullptr);
    for (int i = 0; rc == SQLITE_OK && i < values.size(); ++i)
        if (!bindValue(statement, i + 1, values[i]))
            rc = SQLITE_ERROR;
    if (rc == SQLITE_OK) {
        const SqliteRow current(statement);
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW)
            row(current);
    }
    // The loop ends on any code other than SQLITE_ROW; only SQLITE_DONE means that the rows ran
    // out. The message is read before the statement is finalized, while the failed call is still
    // the connection's latest.
    const bool ok = rc == SQLITE_DONE;
    if (!ok && error)
        *error = QString::fromUtf8(sqlite3_errmsg(raw));
    // Finished before returning, so no read lock stays on the shared file.
    sqlite3_finalize(statement);
    return ok;
}

// Any driver name other than the server's counts as a file, even that of a connection that was
// never set up. The file branches therefore still have to cope with a null handle.
Engine EngineOf(const QSqlDatabase &db)
{
    return db.driverName() == Server::DriverName() ? Engine::Server : Engine::File;
}

QSqlDatabase AddServerConnection(const QString &connectionName, const DatabaseLocation &location)
{
    return Server::AddConnection(connectionName, location);
}

// The path is percent-encoded apart from "/" and ":", since a "?" or "#" in a file name would
// otherwise end the path part of the URI: "/data/room #1.db" becomes
// "file:/data/room%20%231.db?mode=rw". Both markers are filled by one arg call, so an encoded
// "%2B" in the path is not mistaken for the marker %2.
QSqlDatabase AddConnection(const QString &connectionName, const QString &filePath, bool create, int busyTimeoutMs)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
    // URI form so that a missing file is an error instead of a new empty database.
    const QString uri = QStringLiteral("file:%1?mode=%2")
                            .arg(QString::fromUtf8(QUrl::toPercentEncoding(QDir::fromNativeSeparators(filePath), "/:")),
                                 create ? QStringLiteral("rwc") : QStringLiteral("rw"));
    db.setDatabaseName(uri);
    // Without QSQLITE_OPEN_URI the whole URI could be taken as a plain file name and its mode
    // ignored. The options take effect when the connection is opened, so they are set here
    // beforehand.
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1").arg(busyTimeoutMs));
    return db;
}

QString FilePathOf(const QSqlDatabase &db)
{
    if (IsServer(db))
        return {};
    sqlite3 *raw = rawHandle(db);
    const char *path = raw ? sqlite3_db_filename(raw, "main") : nullptr;
    return path ? QString::fromUtf8(path) : QString();
}

// The function and the settings made here belong to the connection, not to the file, so this has
// to run after each open; Reconnect does so. SQLITE_DETERMINISTIC tells the engine that equal
// input gives equal output, which it requires of functions used in an index.
bool PrepareConnection(QSqlDatabase &db, QString *error)
{
    if (IsServer(db))
        return Server::PrepareConnection(db, error);
    sqlite3 *raw = rawHandle(db);
    if (!raw || sqlite3_create_function_v2(raw, "fold_case", 1, SQLITE_UTF16 | SQLITE_DETERMINISTIC, nullptr,
                                           foldCaseFunction, nullptr, nullptr, nullptr) != SQLITE_OK) {
        if (error) *error = QStringLiteral("The database engine could not be prepared.");
        return false;
    }
    // Both programs write; a file the system only lets us read is refused here rather than
    // at the first answer a student gives.
    if (sqlite3_db_readonly(raw, "main") == 1) {
        if (error) *error = QStringLiteral("The database file is read-only.");
        return false;
    }
    QSqlQuery q(db);
    // Reading the catalogue proves the file is a database, not just any file. Nothing here
    // changes the file: it may turn out to belong to another program (UseSharedJournal).
    for (const char *sql : {"PRAGMA foreign_keys=OFF", "SELECT count(*) FROM sqlite_master"}) {
        if (!q.exec(QString::fromLatin1(sql))) {
            if (error) *error = q.lastError().text();
            return false;
        }
    }
    return true;
}

void UseSessionKey(const QSqlDatabase &db, const QString &key)
{
    if (IsServer(db))
        Server::UseSessionKey(db, key);
}

bool UseSharedJournal(QSqlDatabase &db, QString *error)
{
    if (IsServer(db))
        return true;
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("PRAGMA journal_mode=DELETE"))) {
        if (error) *error = q.lastError().text();
        return false;
    }
    return true;
}

// Opens a short-lived connection of its own, so it can be asked about a file that the normal
// connection failed on.
bool JournalBlocksReading(const QString &filePath)
{
    sqlite3 *raw = nullptr;
    // There is no create flag, so a missing file fails here. That is also CANTOPEN, which is why
    // `opened` is kept apart: only a refusal at the later read points to the journal.
    int rc = sqlite3_open_v2(QFile::encodeName(filePath).constData(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    // The engine looks at the journal at the first read, and refuses to go on (CANTOPEN) when
    // it can open a hot journal for reading only.
    const bool opened = rc == SQLITE_OK;
    if (opened)
        rc = sqlite3_exec(raw, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    // Closed after a failed open too, because SQLite usually hands out a handle even then.
    sqlite3_close(raw);
    return opened && (rc & 0xff) == SQLITE_CANTOPEN;
}

// Values go to the placeholders by position, so their order must match the statement's. On failure
// the reason is left in the query's lastError for the caller.
bool ExecBound(QSqlQuery &query, const QString &sql, const QVariantList &values)
{
    if (values.isEmpty())
        return query.exec(sql);
    if (!query.prepare(sql))
        return false;
    for (const QVariant &v : values)
        query.addBindValue(v);
    return query.exec();
}

// The expression is put into the SQL as it stands, so pass a column name or a "?" and never a
// user's text. Both sides of a comparison need folding: fold_case(name) = fold_case(?).
QString FoldCase(const QString &expression)
{
    return QStringLiteral("fold_case(%1)").arg(expression);
}

bool IsBusy(const QSqlDatabase &db, const QSqlError &error)
{
    if (IsServer(db))
        return Server::IsBusy(error);
    // SQLITE_BUSY (5) and SQLITE_LOCKED (6), with any extended code.
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    if (!ok)
        return false;
    // The low byte is the primary code and the higher bits only refine it: 261 & 0xff is 5, a busy
    // error.
    const int primary = code & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

// For a file, these codes do not overlap with those of IsBusy. Others, such as a broken constraint
// or a damaged file, give false, since waiting would not cure them. An error without a numeric
// code gives false as well.
bool IsOutage(const QSqlDatabase &db, const QSqlError &error)
{
    if (IsServer(db))
        return Server::IsOutage(error);
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    if (!ok)
        return false;
    switch (code & 0xff) {
    case SQLITE_IOERR:
    case SQLITE_FULL:
    case SQLITE_CANTOPEN:
    case SQLITE_READONLY:
    case SQLITE_NOLFS:
        return true;
    default:
        return false;
    }
}

bool IsConnectionLost(const QSqlDatabase &db)
{
    return IsServer(db) && Server::IsConnectionLost(db);
}

// Opens with the name and options the connection already has. Preparing again is essential: the
// new connection knows no fold_case until then.
bool Reconnect(QSqlDatabase &db, QString *error)
{
    db.close();
    if (!db.open()) {
        if (error) *error = db.lastError().text();
        return false;
    }
    return PrepareConnection(db, error);
}

QString BeginWriteUnitSql(const QSqlDatabase &db, bool oneStatement)
{
    // A plain BEGIN would take the write lock only at the first write, where two units that had
    // both read already could block each other.
    if (!IsServer(db))
        return QStringLiteral("BEGIN IMMEDIATE");
    return oneStatement ? QStringLiteral("BEGIN ISOLATION LEVEL READ COMMITTED")
                        : QStringLiteral("BEGIN ISOLATION LEVEL SERIALIZABLE");
}

QString TransactionIdSql(const QSqlDatabase &db)
{
    // Read as text and cast back to xid8 in TransactionStatusSql, so the ID passes through the
    // program unchanged. Asking for it assigns an ID if the transaction has none yet.
    return IsServer(db) ? QStringLiteral("SELECT pg_current_xact_id()::text") : QString();
}

QString TransactionStatusSql(const QSqlDatabase &db)
{
    return IsServer(db) ? QStringLiteral("SELECT pg_xact_status(?::xid8)") : QString();
}

QVariant LastInsertId(const QSqlDatabase &db, const QSqlQuery &query)
{
    return IsServer(db) ? Server::LastInsertId(db, query) : query.lastInsertId();
}

QString BeginSnapshotSql(const QSqlDatabase &db)
{
    return IsServer(db) ? QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY") : QStringLiteral("BEGIN");
}

// `*last` is written only on success. In a file a missing row, a NULL and a 0 all count as "none";
// a seq of 41 means the next row gets 42.
bool ReadIdSequence(const QSqlDatabase &db, const QString &table, std::optional<qint64> *last, QString *error)
{
    if (IsServer(db))
        return Server::ReadIdSequence(db, table, last, error);
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = ?"));
    q.addBindValue(table);
    if (!q.exec()) {
        if (error) *error = q.lastError().text();
        return false;
    }
    *last = std::nullopt;
    if (q.next() && !q.value(0).isNull() && q.value(0).toLongLong() > 0)
        *last = q.value(0).toLongLong();
    return true;
}

QList<QPair<QString, QVariantList>> SetIdSequenceStatements(const QSqlDatabase &db, const QString &table,
                                                            std::optional<qint64> last)
{
    // The third argument of setval says whether the value was already handed out: (41, true) makes
    // the next ID 42, while (1, false) makes it 1.
    if (IsServer(db))
        return {{QStringLiteral("SELECT setval(pg_get_serial_sequence(?, 'id'), ?, ?)"),
                 {table.toLower(), last ? *last : 1, last.has_value()}}};
    // The old row is deleted first because sqlite_sequence has no unique key on the name, so an
    // insert alone could leave two rows for one table. The order of the list therefore matters.
    QList<QPair<QString, QVariantList>> statements{{QStringLiteral("DELETE FROM sqlite_sequence WHERE name = ?"), {table}}};
    if (last)
        statements.append({QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES (?, ?)"), {table, *last}});
    return statements;
}

// VACUUM refuses to run inside a transaction, so `db` must have no write unit or snapshot open.
bool CompactInto(const QSqlDatabase &db, const QString &targetPath, QString *error)
{
    if (IsServer(db)) {
        if (error) *error = QStringLiteral("A database server compacts its own tables (VACUUM).");
        return false;
    }
    QSqlQuery q(db);
    // The target as a bound value: any path, quotes included, is taken literally.
    if (!q.prepare(QStringLiteral("VACUUM INTO ?"))) {
        if (error) *error = q.lastError().text();
        return false;
    }
    q.addBindValue(QDir::toNativeSeparators(targetPath));
    if (!q.exec()) {
        if (error) *error = q.lastError().text();
        return false;
    }
    return true;
}

bool CheckIntegrity(const QSqlDatabase &db, QString *error)
{
    if (IsServer(db)) {
        if (error) *error = QStringLiteral("A database server checks its own tables.");
        return false;
    }
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("PRAGMA integrity_check"))) {
        if (error) *error = q.lastError().text();
        return false;
    }
    // A sound file gives one row "ok"; otherwise one row per problem found.
    QStringList findings;
    while (q.next())
        findings << q.value(0).toString();
    // The whole list is compared, so an answer with no rows does not pass as sound; it gets a
    // message of its own below.
    if (findings == QStringList{QStringLiteral("ok")})
        return true;
    if (error)
        *error = findings.isEmpty() ? QStringLiteral("The integrity check gave no answer.")
                                    : QStringLiteral("The integrity check failed: %1").arg(findings.join(QStringLiteral("; ")));
    return false;
}

// Matches the trimmed, upper-case type, so "nvarchar( 40 )" gives "WIDESTRING(40)" and
// "varchar(10)" gives "STRING(10)". The key test comes first because an auto-increment column is
// also declared INTEGER. A VARCHAR without a length fits no case and lists as "undefined".
QString ListingTypeOfDeclared(const QString &declared, bool primaryKey, bool tableHasAutoInc)
{
    const QString t = declared.trimmed().toUpper();
    if (primaryKey && t == QLatin1String("INTEGER") && tableHasAutoInc)
        return QStringLiteral("AUTOINC");
    static const QRegularExpression sized(QStringLiteral("^(N?VARCHAR)\\s*\\(\\s*(\\d+)\\s*\\)$"));
    const auto m = sized.match(t);
    if (m.hasMatch())
        return (m.captured(1) == QLatin1String("NVARCHAR") ? QStringLiteral("WIDESTRING(%1)")
                                                          : QStringLiteral("STRING(%1)"))
            .arg(m.captured(2));
    if (t == QLatin1String("INTEGER")) return QStringLiteral("INTEGER");
    if (t == QLatin1String("BIGINT")) return QStringLiteral("BIGINT");
    if (t == QLatin1String("TINYINT")) return QStringLiteral("WORD");
    if (t == QLatin1String("SMALLINT")) return QStringLiteral("SMALLINT");
    if (t == QLatin1String("BOOLEAN")) return QStringLiteral("BOOLEAN");
    if (t == QLatin1String("FLOAT") || t == QLatin1String("DOUBLE")) return QStringLiteral("FLOAT");
    if (t == QLatin1String("CURRENCY")) return QStringLiteral("CURRENCY");
    if (t == QLatin1String("DATETIME")) return QStringLiteral("DATETIME");
    if (t == QLatin1String("MEMO")) return QStringLiteral("MEMO");
    if (t == QLatin1String("BLOB")) return QStringLiteral("LONGBINARY");
    return QStringLiteral("undefined");
}

QString TableNamesSql(const QSqlDatabase &db)
{
    if (IsServer(db))
        return QStringLiteral("SELECT table_name FROM information_schema.tables "
                              "WHERE table_schema = current_schema() AND table_type = 'BASE TABLE'");
    return QStringLiteral("SELECT name FROM sqlite_master WHERE type='table'");
}

// The list is emptied first and filled table by table, so after a failure it may hold only some of
// the tables; use it only when the result is true.
bool ReadCatalogue(const QSqlDatabase &db, QList<CatalogueTable> *tables, QString *error)
{
    if (IsServer(db))
        return Server::ReadCatalogue(db, tables, error);
    tables->clear();
    QSqlQuery names(db);
    // The underscore is escaped because LIKE takes a bare one for any character; only names that
    // really begin with "sqlite_", the engine's own tables, are left out.
    if (!names.exec(QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type='table' "
                                   "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name"))) {
        if (error) *error = names.lastError().text();
        return false;
    }
    while (names.next()) {
        CatalogueTable table;
        table.name = names.value(0).toString();
        const bool hasAutoInc = names.value(1).toString().contains(QLatin1String("AUTOINCREMENT"), Qt::CaseInsensitive);
        QSqlQuery info(db);
        // A table name from the catalogue, quoted as an identifier.
        if (!info.exec(QStringLiteral("PRAGMA table_info(\"%1\")")
                           .arg(QString(table.name).replace(QLatin1Char('"'), QStringLiteral("\"\""))))) {
            if (error) *error = info.lastError().text();
            return false;
        }
        // Field 1 is the column's name, 2 its declared type and 5 its place in the primary key,
        // counted from 1, with 0 for columns outside the key.
        while (info.next())
            table.columns.append(
                {info.value(1).toString(), ListingTypeOfDeclared(info.value(2).toString(), info.value(5).toInt() == 1, hasAutoInc)});
        tables->append(table);
    }
    return true;
}

} // namespace SqlDialect
