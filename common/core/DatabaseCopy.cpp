#include "core/DatabaseCopy.h"

#include "core/Schema.h"
#include "core/SqlAccess.h"
#include "core/SqlDialect.h"

#include <QCryptographicHash>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <functional>

namespace DatabaseCopy {

namespace {

using Schema::ColumnType;

// Values bound per statement at most: well below both engines' limits, few round trips.
constexpr int MaxBoundValues = 4000;

bool isWholeNumber(ColumnType type)
{
    return type == ColumnType::AutoInc || type == ColumnType::Integer || type == ColumnType::Word;
}

QString tableName(const Schema::Table &table)
{
    return QString::fromLatin1(table.name);
}

QString columnList(const Schema::Table &table)
{
    QStringList names;
    for (const Schema::Column &c : table.columns)
        names << QString::fromLatin1(c.name);
    return names.join(QStringLiteral(", "));
}

int batchRows(const Schema::Table &table)
{
    return std::clamp(MaxBoundValues / int(table.columns.size()), 1, BatchRows);
}

// A value as both engines store it for the column: a whole number or text, each with a
// typed null. A file may hand a DATETIME back as a number (its column affinity) and a server
// hands WORD back as a small integer; both become what the column means.
QVariant canonical(const QVariant &value, ColumnType type)
{
    if (isWholeNumber(type))
        return value.isNull() ? QVariant(QMetaType::fromType<qlonglong>()) : QVariant(value.toLongLong());
    if (value.isNull())
        return QVariant(QMetaType::fromType<QString>());
    const QString text = value.toString();
    // An empty text stays empty text, never NULL.
    return QVariant(text.isNull() ? QStringLiteral("") : text);
}

// One row into the checksum: NULL, a number and a text each marked, texts with their length,
// so that NULL, "" and 0 differ and no two rows run together.
void addToChecksum(QCryptographicHash &hash, const QVariantList &row, const Schema::Table &table)
{
    QByteArray bytes;
    for (int i = 0; i < row.size(); ++i) {
        const QVariant &v = row[i];
        if (v.isNull()) {
            bytes += '\0';
        } else if (isWholeNumber(table.columns[i].type)) {
            bytes += 'I' + QByteArray::number(v.toLongLong()) + '\x1f';
        } else {
            const QByteArray utf8 = v.toString().toUtf8();
            bytes += 'T' + QByteArray::number(utf8.size()) + ':' + utf8;
        }
    }
    bytes += '\x1e';
    hash.addData(bytes);
}

// Hands the table's rows to `batch` in ID order, at most batchRows() at a time, values
// canonical. Stops with false when `batch` does.
bool readInBatches(const QSqlDatabase &db, const Schema::Table &table,
                   const std::function<bool(const QList<QVariantList> &)> &batch, QString *error)
{
    const QString select = QStringLiteral("SELECT %1 FROM %2 ").arg(columnList(table), tableName(table));
    const QString order = QStringLiteral("ORDER BY ID LIMIT %1").arg(batchRows(table));
    std::optional<qlonglong> after; // none: the first batch
    for (;;) {
        QList<QVariantList> rows;
        const bool read = Sql::ReadEach(
            db, after ? select + QStringLiteral("WHERE ID > ? ") + order : select + order,
            after ? QVariantList{*after} : QVariantList{},
            [&](const QSqlQuery &q) {
                QVariantList row;
                for (int i = 0; i < table.columns.size(); ++i)
                    row << canonical(q.value(i), table.columns[i].type);
                rows << row;
            },
            error);
        if (!read)
            return false;
        if (rows.isEmpty())
            return true;
        if (!batch(rows))
            return false;
        after = rows.last().first().toLongLong();
    }
}

// A read of the whole database as of one moment, held until the object goes.
class Snapshot
{
public:
    explicit Snapshot(const QSqlDatabase &db) : m_db(db) {}
    ~Snapshot()
    {
        if (m_open && !QSqlQuery(m_db).exec(QStringLiteral("ROLLBACK")))
            Sql::Fail(nullptr, QStringLiteral("The read transaction could not be ended."), QStringLiteral("copy"));
    }
    Snapshot(const Snapshot &) = delete;
    Snapshot &operator=(const Snapshot &) = delete;

    bool begin(QString *error)
    {
        QSqlQuery q(m_db);
        // A file: the first read takes the shared lock, which then holds every writer off
        // until the end. A server: every statement sees the same snapshot.
        if (!q.exec(SqlDialect::BeginSnapshotSql(m_db)))
            return Sql::Fail(error, q);
        m_open = true;
        if (!q.exec(QStringLiteral("SELECT count(*) FROM %1").arg(tableName(Schema::Tables().first()))))
            return Sql::Fail(error, q);
        return true;
    }

private:
    QSqlDatabase m_db;
    bool m_open = false;
};

// The next ID the target hands out follows `last` (none: the sequence starts afresh).
bool writeSequence(Sql::WriteUnit &unit, const QString &table, std::optional<qint64> last)
{
    for (const auto &[sql, values] : SqlDialect::SetIdSequenceStatements(unit.database(), table, last))
        if (!unit.exec(sql, values))
            return false;
    return true;
}

QString insertStatement(const Schema::Table &table, qsizetype rows)
{
    const QString one = QLatin1Char('(') + Sql::Placeholders(table.columns.size()) + QLatin1Char(')');
    QStringList all;
    for (qsizetype i = 0; i < rows; ++i)
        all << one;
    return QStringLiteral("INSERT INTO %1 (%2) VALUES %3").arg(tableName(table), columnList(table), all.join(QLatin1Char(',')));
}

} // namespace

bool ReadSequences(const QSqlDatabase &db, QList<std::optional<qint64>> *sequences, QString *error)
{
    sequences->clear();
    for (const Schema::Table &table : Schema::Tables()) {
        std::optional<qint64> value;
        if (!SqlDialect::ReadIdSequence(db, tableName(table), &value, error))
            return false;
        sequences->append(value);
    }
    return true;
}

bool Summarize(const QSqlDatabase &db, QList<TableSummary> *summaries, QString *error)
{
    summaries->clear();
    Snapshot snapshot(db);
    QList<std::optional<qint64>> sequences;
    if (!snapshot.begin(error) || !ReadSequences(db, &sequences, error))
        return false;
    for (qsizetype t = 0; t < Schema::Tables().size(); ++t) {
        const Schema::Table &table = Schema::Tables()[t];
        TableSummary summary{tableName(table), 0, {}, sequences[t]};
        QCryptographicHash hash(QCryptographicHash::Sha256);
        const bool ok = readInBatches(
            db, table,
            [&](const QList<QVariantList> &rows) {
                for (const QVariantList &row : rows)
                    addToChecksum(hash, row, table);
                summary.rows += rows.size();
                return true;
            },
            error);
        if (!ok)
            return false;
        summary.checksum = hash.result().toHex();
        summaries->append(summary);
    }
    return true;
}

bool Copy(const QSqlDatabase &source, const QSqlDatabase &target, bool createSchema, QList<TableSummary> *copied,
          QString *error)
{
    Snapshot snapshot(source);
    QList<std::optional<qint64>> sequences;
    if (!snapshot.begin(error) || !ReadSequences(source, &sequences, error))
        return false;
    QList<TableSummary> summaries;
    const bool ok = Sql::RunWriteUnit(
        target,
        [&](Sql::WriteUnit &unit) {
            summaries.clear(); // a unit tried again starts over
            if (createSchema)
                for (const QString &sql : Schema::CreateStatements(SqlDialect::EngineOf(target)))
                    if (!unit.exec(sql))
                        return false;
            for (qsizetype t = 0; t < Schema::Tables().size(); ++t) {
                const Schema::Table &table = Schema::Tables()[t];
                TableSummary summary{tableName(table), 0, {}, sequences[t]};
                QCryptographicHash hash(QCryptographicHash::Sha256);
                qint64 lastId = 0;
                QString readError;
                const bool tableCopied = readInBatches(
                    source, table,
                    [&](const QList<QVariantList> &rows) {
                        QVariantList values;
                        for (const QVariantList &row : rows) {
                            addToChecksum(hash, row, table);
                            values += row;
                        }
                        summary.rows += rows.size();
                        lastId = rows.last().first().toLongLong();
                        return unit.exec(insertStatement(table, rows.size()), values);
                    },
                    &readError);
                if (!tableCopied)
                    return readError.isEmpty() ? false : unit.fail(Sql::Failure{Sql::Failure::Kind::Engine, readError});
                summary.checksum = hash.result().toHex();
                // Never behind the rows copied, whatever the source's sequence said.
                std::optional<qint64> last = sequences[t];
                if (lastId > 0 && (!last || *last < lastId))
                    last = lastId;
                if (!writeSequence(unit, summary.table, last))
                    return false;
                summaries << summary;
            }
            return true;
        },
        error);
    if (ok && copied)
        *copied = summaries;
    return ok;
}

} // namespace DatabaseCopy
