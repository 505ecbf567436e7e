/*
 * Makes the PostgreSQL server usable through Qt SQL, with libpq underneath. A query enters through
 * ServerResult, which turns its '?' marks into '$n' and hands text and values to runStatement;
 * transaction control takes the same way through runControl. runStatement chooses by the
 * statement's first word and the connection's transaction state whether the session key travels
 * along in a pipeline. The key is set for one transaction at a time, so each BEGIN and each data
 * statement outside a transaction carries it anew. Results are read into client memory whole, and
 * ServerResult owns them until its next run.
 */
#include "core/ServerDriver.h"

#include <QDate>
#include <QDateTime>
#include <QMetaType>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>
#include <QSqlResult>
#include <QTime>
#include <QTimeZone>

#include <libpq-fe.h>

#include <cmath>
#include <limits>
#include <vector>

// PGconn is only forward declared in libpq's header, so Qt must be told that a pointer to it is
// opaque before the pointer can become a metatype and travel in a QVariant.
Q_DECLARE_OPAQUE_POINTER(PGconn *)
Q_DECLARE_METATYPE(PGconn *)

namespace ServerSql {

namespace {
// Tells whether a '$' or an 'E' belongs to the name before it, in which case it opens no quote.
bool isIdentifierChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

// The tag of a dollar quote starting at `i` ("$$" or "$name$"), or empty when there is none.
QString dollarTagAt(const QString &sql, qsizetype i)
{
    if (i > 0 && isIdentifierChar(sql[i - 1]))
        return {}; // part of a name, like "a$1"
    qsizetype j = i + 1;
    // A digit may not come first in a tag: "$1" therefore gives no tag, while "$a1$" gives "$a1$"
    // and "$$" gives "$$", the loop then not running at all.
    while (j < sql.size() && (sql[j].isLetter() || sql[j] == QLatin1Char('_') || (j > i + 1 && sql[j].isDigit())))
        ++j;
    if (j < sql.size() && sql[j] == QLatin1Char('$'))
        return sql.mid(i, j - i + 1);
    return {};
}
} // namespace

// Copies the statement piece by piece and numbers only the question marks that stand outside
// strings, quoted identifiers, comments and dollar quotes. "a = ? AND b = '?' AND c = ?" becomes
// "a = $1 AND b = '?' AND c = $2" with a count of 2. The numbers follow the order of the marks,
// which must be the order of the bound values. An operator spelled with '?' would be numbered too.
QString NumberPlaceholders(const QString &sql, int *count)
{
    QString out;
    out.reserve(sql.size() + 16);
    int n = 0;
    const qsizetype size = sql.size();
    for (qsizetype i = 0; i < size;) {
        const QChar c = sql[i];
        const QChar next = i + 1 < size ? sql[i + 1] : QChar();
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // A string or quoted identifier; a doubled quote stays inside. E'...' strings also
            // take a backslash before a quote.
            const bool backslashes = c == QLatin1Char('\'') && i > 0 &&
                                     (sql[i - 1] == QLatin1Char('E') || sql[i - 1] == QLatin1Char('e')) &&
                                     (i < 2 || !isIdentifierChar(sql[i - 2]));
            // From the character after the opening quote, a doubled quote is stepped over as a
            // pair, so 'it''s ?' is one string and its question mark stays.
            qsizetype j = i + 1;
            while (j < size) {
                if (backslashes && sql[j] == QLatin1Char('\\')) {
                    j += 2;
                    continue;
                }
                if (sql[j] == c) {
                    if (j + 1 < size && sql[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            // The end is capped at the size because j may lie at the end when the quote is never
            // closed, or one past it after a trailing backslash. An unclosed string is copied up
            // to the end of the text.
            const qsizetype end = qMin(size, j + 1);
            out += QStringView(sql).mid(i, end - i);
            i = end;
        } else if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
            // The line break is left for the next turn of the loop, which copies it as an ordinary
            // character, so the comment still ends where it did.
            qsizetype j = sql.indexOf(QLatin1Char('\n'), i);
            j = j < 0 ? size : j;
            out += QStringView(sql).mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            // Block comments nest.
            int depth = 1;
            qsizetype j = i + 2;
            while (j < size && depth > 0) {
                if (sql[j] == QLatin1Char('/') && j + 1 < size && sql[j + 1] == QLatin1Char('*')) {
                    ++depth;
                    j += 2;
                } else if (sql[j] == QLatin1Char('*') && j + 1 < size && sql[j + 1] == QLatin1Char('/')) {
                    --depth;
                    j += 2;
                } else {
                    ++j;
                }
            }
            out += QStringView(sql).mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char('$') && !dollarTagAt(sql, i).isEmpty()) {
            const QString tag = dollarTagAt(sql, i);
            qsizetype j = sql.indexOf(tag, i + tag.size());
            // The closing tag must equal the opening one exactly, so "$$" inside a "$body$" quote
            // ends nothing. Without a closing tag the rest of the text counts as quoted.
            j = j < 0 ? size : j + tag.size();
            out += QStringView(sql).mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char('?')) {
            // The number is raised before use because the server's parameters count from 1.
            out += QLatin1Char('$') + QString::number(++n);
            ++i;
        } else {
            out += c;
            ++i;
        }
    }
    if (count)
        *count = n;
    return out;
}

Kind KindOf(const QString &sql)
{
    qsizetype i = 0;
    const qsizetype size = sql.size();
    // Past white space, comments and opening brackets to the first word.
    for (;;) {
        while (i < size && (sql[i].isSpace() || sql[i] == QLatin1Char('(')))
            ++i;
        if (i + 1 < size && sql[i] == QLatin1Char('-') && sql[i + 1] == QLatin1Char('-')) {
            const qsizetype end = sql.indexOf(QLatin1Char('\n'), i);
            i = end < 0 ? size : end + 1;
        } else if (i + 1 < size && sql[i] == QLatin1Char('/') && sql[i + 1] == QLatin1Char('*')) {
            const qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? size : end + 2;
        } else {
            break;
        }
    }
    qsizetype j = i;
    while (j < size && sql[j].isLetter())
        ++j;
    const QString word = sql.mid(i, j - i).toLower();
    if (word == QLatin1String("begin") || word == QLatin1String("start"))
        return Kind::Begin;
    static const char *const data[] = {"select", "insert", "update", "delete", "with", "values", "table", "merge"};
    for (const char *w : data)
        if (word == QLatin1String(w))
            return Kind::Data;
    return Kind::Other;
}

} // namespace ServerSql

namespace {

// The OIDs of built-in types are fixed in PostgreSQL's catalogue and the same in every database,
// so they can be compared without a query. Types that extensions or users create get their OIDs on
// each database and fall to the text default.
constexpr Oid BoolOid = 16, ByteaOid = 17, CharOid = 18, NameOid = 19, Int8Oid = 20, Int2Oid = 21, Int4Oid = 23,
              RegprocOid = 24, TextOid = 25, OidOid = 26, XidOid = 28, CidOid = 29, Float4Oid = 700,
              Float8Oid = 701, BpcharOid = 1042, VarcharOid = 1043, DateOid = 1082, TimeOid = 1083,
              TimestampOid = 1114, TimestamptzOid = 1184, NumericOid = 1700;

// The session key goes as a value, never in the text: other sessions of the login see
// statement texts in pg_stat_activity.
const char *const SetKeySql = "SELECT set_config('quorinth.session_key', $1, true)";

// The Qt type a column of this OID is announced with, in record() and for null values. It has to
// agree with what ServerResult::data() returns for the same OID under the default precision
// policy; a type added to one belongs in the other.
QMetaType typeOf(Oid oid)
{
    switch (oid) {
    case BoolOid: return QMetaType::fromType<bool>();
    case Int2Oid:
    case Int4Oid:
    case OidOid:
    case RegprocOid:
    case XidOid:
    case CidOid: return QMetaType::fromType<int>();
    case Int8Oid: return QMetaType::fromType<qlonglong>();
    case Float4Oid:
    case Float8Oid:
    case NumericOid: return QMetaType::fromType<double>();
    case ByteaOid: return QMetaType::fromType<QByteArray>();
    case DateOid: return QMetaType::fromType<QDate>();
    case TimeOid: return QMetaType::fromType<QTime>();
    case TimestampOid:
    case TimestamptzOid: return QMetaType::fromType<QDateTime>();
    default: return QMetaType::fromType<QString>();
    }
}

double realOf(const char *text)
{
    const QByteArray v(text);
    if (v == "NaN")
        return std::numeric_limits<double>::quiet_NaN();
    if (v == "Infinity")
        return std::numeric_limits<double>::infinity();
    if (v == "-Infinity")
        return -std::numeric_limits<double>::infinity();
    return v.toDouble();
}

// The server's ISO form ("2026-12-13 09:05:30.25+01") as Qt reads it.
QDateTime dateTimeOf(const char *text, bool withZone)
{
    QString v = QString::fromLatin1(text);
    v.replace(QLatin1Char(' '), QLatin1Char('T'));
    if (withZone) {
        // "+01" and "+05:30" as Qt's ISO reading wants them: "+01:00".
        const qsizetype sign = qMax(v.lastIndexOf(QLatin1Char('+')), v.lastIndexOf(QLatin1Char('-')));
        // In "2026-12-13T09:05:30.25+01" the sign stands at 22 of 25 characters, so exactly three
        // are left and ":00" is added; "+05:30" leaves six and stays as it is. The test against 10
        // keeps the hyphens of the date, at 4 and 7, from being taken for an offset.
        if (sign > 10 && v.size() - sign == 3)
            v += QStringLiteral(":00");
        return QDateTime::fromString(v, Qt::ISODateWithMs).toLocalTime();
    }
    // Without an offset the text is read as local wall-clock time, which matches how Parameters
    // writes a local QDateTime.
    return QDateTime::fromString(v, Qt::ISODateWithMs);
}

// A value as the server's text input for it (or bytes for a bytea), or null.
struct Parameters {
    // The five vectors run in parallel, one entry per value, as libpq takes them. `values` points
    // into the byte arrays held here, so the object must live until the call that sends it has
    // returned.
    std::vector<QByteArray> storage;
    std::vector<const char *> values;
    std::vector<int> lengths;
    std::vector<int> formats;
    std::vector<Oid> types;
    bool hasNul = false;

    explicit Parameters(const QVariantList &list)
    {
        storage.reserve(size_t(list.size()));
        for (const QVariant &v : list) {
            Oid type = 0; // the server infers it from where the value is used
            int format = 0;
            QByteArray text;
            // A null is sent as a null pointer with no type, whatever type the QVariant was
            // declared with, so the server takes the type from the place of use.
            bool null = v.isNull();
            if (!null) {
                switch (v.typeId()) {
                case QMetaType::Bool: text = v.toBool() ? "true" : "false"; break;
                case QMetaType::Int:
                case QMetaType::Short:
                case QMetaType::Long:
                case QMetaType::LongLong:
                case QMetaType::Char:
                case QMetaType::SChar: text = QByteArray::number(v.toLongLong()); break;
                case QMetaType::UInt:
                case QMetaType::UShort:
                case QMetaType::ULong:
                case QMetaType::ULongLong:
                case QMetaType::UChar: text = QByteArray::number(v.toULongLong()); break;
                case QMetaType::Double:
                case QMetaType::Float: {
                    // A whole number goes untyped, so it fits any column (an integer one too); a
                    // fraction as numeric, as a number written into the statement would be (an
                    // integer column then takes it rounded, a comparison keeps the fraction).
                    const double d = v.toDouble();
                    // 3.0 goes out as "3" and 2.5 as a numeric "2.5". Below 1e15 a double holds
                    // whole numbers exactly and they fit a qint64, so the conversion loses
                    // nothing; larger ones go as numeric.
                    if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 1e15) {
                        text = QByteArray::number(qint64(d));
                        break;
                    }
                    type = NumericOid;
                    text = std::isnan(d)   ? QByteArray("NaN")
                           : std::isinf(d) ? QByteArray(d > 0 ? "Infinity" : "-Infinity")
                                           : QByteArray::number(d, 'g', QLocale::FloatingPointShortest);
                    break;
                }
                case QMetaType::QByteArray:
                    // Bytes go in binary format, the only one here whose length libpq reads. Zero
                    // bytes inside are therefore kept, and nothing needs escaping.
                    text = v.toByteArray();
                    type = ByteaOid;
                    format = 1;
                    break;
                case QMetaType::QDate: text = v.toDate().toString(Qt::ISODate).toLatin1(); break;
                case QMetaType::QTime: text = v.toTime().toString(QStringLiteral("HH:mm:ss.zzz")).toLatin1(); break;
                case QMetaType::QDateTime: {
                    const QDateTime dt = v.toDateTime();
                    // A local time is written without an offset, so a timestamp column stores the
                    // wall-clock time itself. Any other time spec keeps its offset or "Z" in the
                    // text.
                    text = (dt.timeSpec() == Qt::LocalTime ? dt.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"))
                                                           : dt.toString(Qt::ISODateWithMs))
                               .toLatin1();
                    break;
                }
                default:
                    text = v.toString().toUtf8();
                    // The server holds no NUL in a text; sent as a C string it would be cut
                    // short there and the rest lost without a word.
                    if (text.contains('\0'))
                        hasNul = true;
                    break;
                }
            }
            storage.push_back(text);
            values.push_back(null ? nullptr : storage.back().constData());
            lengths.push_back(int(storage.back().size()));
            formats.push_back(format);
            types.push_back(type);
        }
    }
    int count() const { return int(values.size()); }
};

// The failure `result` (or the connection, without one) reports, with its SQLSTATE. A
// connection that broke gives no state of its own: it reads as class 08, as the server's
// connection failures do.
QSqlError errorOf(PGconn *conn, const PGresult *result, const QString &what, QSqlError::ErrorType type)
{
    // A result without the field gives a null pointer, which becomes an empty string, so the
    // checks below cover both a missing result and a result without a state. Call this before the
    // result is cleared or the connection finished, as both texts are read from them.
    QString state = result ? QString::fromLatin1(PQresultErrorField(result, PG_DIAG_SQLSTATE)) : QString();
    QString message = result ? QString::fromUtf8(PQresultErrorMessage(result)) : QString();
    if (message.trimmed().isEmpty() && conn)
        message = QString::fromUtf8(PQerrorMessage(conn));
    if (state.isEmpty() && (!conn || PQstatus(conn) != CONNECTION_OK))
        state = QStringLiteral("08006");
    return QSqlError(what, message.trimmed(), type, state);
}

// No result at all counts as a failure: libpq returns null when it could not send or ran out of
// memory. States this driver does not handle, such as a started COPY, are failures too.
bool failed(const PGresult *r)
{
    if (!r)
        return true;
    switch (PQresultStatus(r)) {
    case PGRES_COMMAND_OK:
    case PGRES_TUPLES_OK:
    case PGRES_EMPTY_QUERY:
    case PGRES_PIPELINE_SYNC: return false;
    default: return true;
    }
}

// One statement of a pipeline; null parameters mean it has none. The step does not own them, so
// they must outlive runPipeline.
struct Step {
    QByteArray text;
    const Parameters *parameters;
};

// The steps as one pipeline, ended by one sync: one round trip, and one transaction on the
// server (the implicit one of the extended protocol, or the one a BEGIN among them starts).
// Returns the result of step `keep`, or the first failure, and whether all of it went well.
bool runPipeline(PGconn *conn, const std::vector<Step> &steps, size_t keep, PGresult **kept)
{
    *kept = nullptr;
    // Entering fails when the connection is still busy with another command. Nothing has been sent
    // then, and the caller gets false without a result.
    if (PQenterPipelineMode(conn) != 1)
        return false;
    bool sent = true;
    for (const Step &s : steps) {
        const Parameters *p = s.parameters;
        sent = sent && PQsendQueryParams(conn, s.text.constData(), p ? p->count() : 0, p ? p->types.data() : nullptr,
                                         p ? p->values.data() : nullptr, p ? p->lengths.data() : nullptr,
                                         p ? p->formats.data() : nullptr, 0) == 1;
    }
    // The sync ends the implicit transaction and makes the server answer. Once one send has
    // failed, the later ones and the sync are skipped, and so is the reading loop.
    sent = sent && PQpipelineSync(conn) == 1;
    PGresult *failure = nullptr;
    PGresult *wanted = nullptr;
    size_t step = 0;
    bool synced = false;
    int emptyInARow = 0;
    // libpq closes the results of each step with a null, and those nulls move `step` on. For a
    // SELECT sent with the key the order is: key row, null (step 1), the SELECT's rows, null (step
    // 2), sync. With `keep` at 1 the SELECT's rows are the ones held back and the key's row is
    // cleared.
    while (sent && !synced) {
        PGresult *r = PQgetResult(conn);
        if (!r) {
            // The end of one step's results; two in a row only when the connection broke.
            if (++emptyInARow > 1 || PQstatus(conn) != CONNECTION_OK)
                break;
            ++step;
            continue;
        }
        emptyInARow = 0;
        const ExecStatusType status = PQresultStatus(r);
        if (status == PGRES_PIPELINE_SYNC) {
            synced = true;
            PQclear(r);
        } else if (status == PGRES_FATAL_ERROR && !failure) {
            // Only the first error is held, since it is the cause; the steps after it come back as
            // aborted and are cleared.
            failure = r;
        } else if (step == keep && !wanted && status != PGRES_PIPELINE_ABORTED) {
            wanted = r;
        } else {
            PQclear(r);
        }
    }
    if (PQexitPipelineMode(conn) != 1) {
        // Whatever is left (a broken connection) is read away so the connection can leave.
        while (PGresult *r = PQgetResult(conn))
            PQclear(r);
        PQexitPipelineMode(conn);
    }
    // A failure outranks the wanted result even when that step itself went well, because an error
    // in any step undoes the implicit transaction they share. The caller then owns the failed
    // result and must clear it.
    if (failure) {
        PQclear(wanted);
        *kept = failure;
        return false;
    }
    // Here `kept` stays null, so the error text has to come from the connection.
    if (!sent || !synced) {
        PQclear(wanted);
        return false;
    }
    *kept = wanted;
    return wanted != nullptr;
}

// Runs one statement the driver's way: a BEGIN together with the session key; a read or write
// outside a transaction inside a transaction of its own with the key; anything else as it is.
bool runStatement(const ServerDriver *driver, const QByteArray &text, const QVariantList &values, PGresult **result)
{
    PGconn *conn = driver->connection();
    *result = nullptr;
    if (!conn)
        return false;
    const Parameters parameters(values);
    // Refused before anything is sent. The caller sees false with no result, which looks like a
    // lost connection, so ServerResult::run looks for the NUL again to name the real reason.
    if (parameters.hasNul)
        return false;
    const QByteArray &key = driver->sessionKey();
    const ServerSql::Kind kind = ServerSql::KindOf(QString::fromUtf8(text));
    // Without a session key nothing is wrapped and every statement goes out plainly.
    if (!key.isEmpty() && PQstatus(conn) == CONNECTION_OK) {
        const QVariantList keyValue{QString::fromLatin1(key)};
        const Parameters keyParameter(keyValue);
        // The key follows BEGIN because the setting lasts only as long as the transaction it is
        // made in. The kept result is that of step 0, the BEGIN.
        if (kind == ServerSql::Kind::Begin)
            return runPipeline(conn, {{text, &parameters}, {SetKeySql, &keyParameter}}, 0, result);
        // Only when idle: inside an open transaction the key came with its BEGIN, and sending it
        // again would cost work for nothing. Here the key goes first, so that it is in force when
        // the statement runs, and the statement's result is step 1. A pipeline step takes a single
        // statement, unlike the simple protocol below.
        if (kind == ServerSql::Kind::Data && PQtransactionStatus(conn) == PQTRANS_IDLE)
            return runPipeline(conn, {{SetKeySql, &keyParameter}, {text, &parameters}}, 1, result);
    }
    // Without values through the simple protocol, which takes several statements at once.
    *result = parameters.count() == 0
                  ? PQexec(conn, text.constData())
                  : PQexecParams(conn, text.constData(), parameters.count(), parameters.types.data(),
                                 parameters.values.data(), parameters.lengths.data(), parameters.formats.data(), 0);
    // The failed result stays in `result` for the caller, which reads the error from it and then
    // clears it.
    if (failed(*result))
        return false;
    // COMMIT of a transaction that had failed ends it as ROLLBACK without an error: nothing was
    // stored, which a caller must not take for stored.
    return !(kind == ServerSql::Kind::Other && qstrcmp(PQcmdStatus(*result), "ROLLBACK") == 0 &&
             QString::fromUtf8(text).trimmed().startsWith(QLatin1String("commit"), Qt::CaseInsensitive));
}

// Why runStatement gave false, with the SQLSTATE.
QSqlError failureOf(PGconn *conn, const PGresult *result, const QString &what, QSqlError::ErrorType type)
{
    // A result that did not fail, from a run that gave false, can only be the COMMIT answered with
    // ROLLBACK. It carries no error of its own, so text and SQLSTATE are supplied here.
    if (result && !failed(result))
        return QSqlError(what, QStringLiteral("The transaction had failed and was rolled back."),
                         QSqlError::TransactionError, QStringLiteral("25P02"));
    return errorOf(conn, result, what, type);
}

// One query's result. It holds the server's rows as text in a PGresult that it owns, and converts
// a value each time it is asked for. Since all rows are local, moving between them only changes
// the position, and another query may run on the same connection meanwhile.
class ServerResult final : public QSqlResult
{
public:
    explicit ServerResult(const ServerDriver *driver) : QSqlResult(driver) {}
    ~ServerResult() override { clearResult(); }

    QVariant handle() const override { return {}; }

protected:
    QVariant data(int column) override
    {
        if (!m_result || column < 0 || column >= PQnfields(m_result) || at() < 0 || at() >= PQntuples(m_result))
            return {};
        const Oid oid = PQftype(m_result, column);
        // A null keeps its column's type, so a caller can still tell a null date from a null text.
        if (PQgetisnull(m_result, at(), column))
            return QVariant(typeOf(oid));
        const char *v = PQgetvalue(m_result, at(), column);
        switch (oid) {
        case BoolOid: return QVariant(v[0] == 't');
        case Int2Oid:
        case Int4Oid:
        case OidOid:
        case RegprocOid:
        case XidOid:
        // Read through 64 bits because OIDs and transaction IDs are unsigned and may not fit a
        // signed 32-bit parse.
        case CidOid: return QVariant(int(QByteArray(v).toLongLong()));
        case Int8Oid: return QVariant(qlonglong(QByteArray(v).toLongLong()));
        case NumericOid:
            // Only numeric can go out as text, which keeps all its digits; floats have just the
            // precision of a double and follow the switch below in every case.
            if (numericalPrecisionPolicy() == QSql::HighPrecision)
                return QVariant(QString::fromLatin1(v));
            [[fallthrough]];
        case Float4Oid:
        case Float8Oid: {
            const double d = realOf(v);
            switch (numericalPrecisionPolicy()) {
            case QSql::LowPrecisionInt32: return QVariant(int(d));
            case QSql::LowPrecisionInt64: return QVariant(qlonglong(d));
            default: return QVariant(d);
            }
        }
        case ByteaOid: {
            size_t length = 0;
            // libpq allocates the decoded bytes, so they are copied into the QByteArray first and
            // then given back with PQfreemem, not with free or delete.
            unsigned char *bytes = PQunescapeBytea(reinterpret_cast<const unsigned char *>(v), &length);
            const QByteArray out(reinterpret_cast<const char *>(bytes), qsizetype(length));
            PQfreemem(bytes);
            return QVariant(out);
        }
        case DateOid: return QVariant(QDate::fromString(QString::fromLatin1(v), Qt::ISODate));
        case TimeOid: return QVariant(QTime::fromString(QString::fromLatin1(v), Qt::ISODateWithMs));
        case TimestampOid: return QVariant(dateTimeOf(v, false));
        case TimestamptzOid: return QVariant(dateTimeOf(v, true));
        default: return QVariant(QString::fromUtf8(v, PQgetlength(m_result, at(), column)));
        }
    }

    bool isNull(int column) override
    {
        // A position or column outside the result counts as null, and so does having no result.
        return !m_result || at() < 0 || at() >= PQntuples(m_result) || column < 0 ||
               column >= PQnfields(m_result) || PQgetisnull(m_result, at(), column);
    }

    // Runs a text directly. Its question marks are not numbered, so here '?' reaches the server
    // unchanged, and an earlier prepared statement is forgotten.
    bool reset(const QString &sql) override
    {
        setQuery(sql);
        m_prepared = false;
        return run(sql.toUtf8(), {});
    }

    // Nothing goes to the server here, so a syntax error or an unknown table shows only at exec().
    // Qt has already turned named placeholders into '?' by then, because the driver does not
    // announce named ones.
    bool prepare(const QString &sql) override
    {
        clearResult();
        setActive(false);
        setAt(QSql::BeforeFirstRow);
        m_text = ServerSql::NumberPlaceholders(sql).toUtf8();
        m_prepared = true;
        return true;
    }

    bool exec() override
    {
        if (!m_prepared) {
            setLastError(QSqlError(QStringLiteral("No statement was prepared."), {}, QSqlError::StatementError));
            return false;
        }
        return run(m_text, boundValues());
    }

    bool fetch(int row) override
    {
        if (!m_result || row < 0 || row >= PQntuples(m_result))
            return false;
        // A forward-only query must not step back, though the rows would still be here; asking for
        // the current row again is allowed.
        if (isForwardOnly() && row < at())
            return false;
        setAt(row);
        return true;
    }

    bool fetchFirst() override { return fetch(0); }
    bool fetchLast() override { return m_result && fetch(PQntuples(m_result) - 1); }

    // -1 means unknown in Qt, given for statements that return no rows; a SELECT without matches
    // gives 0.
    int size() override { return m_result && isSelect() ? PQntuples(m_result) : -1; }

    int numRowsAffected() override
    {
        if (!m_result)
            return -1;
        const char *tuples = PQcmdTuples(m_result);
        // The count is an empty text for commands that touch no rows, such as CREATE TABLE, and -1
        // is given then.
        return tuples && *tuples ? QByteArray(tuples).toInt() : -1;
    }

    QSqlRecord record() const override
    {
        QSqlRecord rec;
        if (!m_result || !isSelect())
            return rec;
        for (int i = 0; i < PQnfields(m_result); ++i) {
            QSqlField field(QString::fromUtf8(PQfname(m_result, i)), typeOf(PQftype(m_result, i)));
            // The OID is passed on as the SQL type, so a caller can tell apart types that typeOf
            // maps to the same Qt type.
            field.setSqlType(int(PQftype(m_result, i)));
            rec.append(field);
        }
        return rec;
    }

    void detachFromResultSet() override {} // the rows are held here; nothing stays on the server

private:
    const ServerDriver *serverDriver() const { return static_cast<const ServerDriver *>(driver()); }

    void clearResult()
    {
        // PQclear accepts null, and resetting the pointer makes a second call harmless.
        PQclear(m_result);
        m_result = nullptr;
    }

    bool run(const QByteArray &text, const QVariantList &values)
    {
        // The old rows and the position go first, so a failed run leaves an inactive result and
        // not the rows of the statement before.
        clearResult();
        setActive(false);
        setAt(QSql::BeforeFirstRow);
        setSelect(false);
        PGresult *result = nullptr;
        const bool ok = runStatement(serverDriver(), text, values, &result);
        if (!ok && !result && Parameters(values).hasNul) {
            setLastError(QSqlError(QStringLiteral("Could not run the statement."),
                                   QStringLiteral("A text value holds a NUL character, which the server cannot store."),
                                   QSqlError::StatementError, QStringLiteral("22021")));
            return false;
        }
        if (!ok) {
            // The error copies its text out of the result, so the result may be cleared only
            // afterwards.
            setLastError(failureOf(serverDriver()->connection(), result, QStringLiteral("Could not run the statement."),
                                   QSqlError::StatementError));
            PQclear(result);
            return false;
        }
        m_result = result;
        // Judged by whether rows came back and not by the statement's word, so INSERT ...
        // RETURNING counts as a select and can be stepped through.
        setSelect(PQresultStatus(m_result) == PGRES_TUPLES_OK);
        setActive(true);
        return true;
    }

    PGresult *m_result = nullptr;
    QByteArray m_text;
    bool m_prepared = false;
};

// Installed by open() in place of libpq's own processor, which writes notices to stderr.
void ignoreNotice(void *, const char *)
{
    // Notices (an index that already exists, a BEGIN inside a transaction) are not errors.
}

} // namespace

// Registers the driver with Qt on the first call and gives the name to pass to
// QSqlDatabase::addDatabase. The static initialiser runs once even when threads call together. Qt
// takes ownership of the creator.
QString ServerDriver::Name()
{
    static const QString name = [] {
        const QString n = QStringLiteral("QUORINTHPG");
        QSqlDatabase::registerSqlDriver(n, new QSqlDriverCreator<ServerDriver>);
        return n;
    }();
    return name;
}

ServerDriver::ServerDriver(QObject *parent) : QSqlDriver(parent)
{
    // The handle's type is found by the name libpq gives it.
    static const int registered = qRegisterMetaType<PGconn *>("PGconn*");
    Q_UNUSED(registered);
}

ServerDriver::~ServerDriver()
{
    if (m_conn)
        PQfinish(m_conn);
}

// What is not listed here Qt treats as absent: with no LastInsertId, for example, a new row's ID
// has to be fetched with RETURNING.
bool ServerDriver::hasFeature(DriverFeature feature) const
{
    switch (feature) {
    case Transactions:
    case QuerySize:
    case BLOB:
    case Unicode:
    case PreparedQueries:
    case PositionalPlaceholders:
    case LowPrecisionNumbers: return true;
    default: return false;
    }
}

bool ServerDriver::open(const QString &db, const QString &user, const QString &password, const QString &host,
                        int port, const QString &connOpts)
{
    // An open connection is ended first, so opening twice leaves no session behind.
    close();
    QList<QByteArray> keys, values;
    auto add = [&](const char *key, const QString &value) {
        // An empty value is left out altogether, so libpq falls back on its environment variables
        // and defaults.
        if (!value.isEmpty()) {
            keys << key;
            values << value.toUtf8();
        }
    };
    add("host", host);
    add("port", port > 0 ? QString::number(port) : QString());
    add("dbname", db);
    add("user", user);
    // Normally empty: libpq reads ~/.pgpass or PGPASSWORD itself.
    add("password", password);
    // The encoding as a start-up value, not a SET: a pooler keeps start-up values per client.
    add("client_encoding", QStringLiteral("UTF8"));
    // "sslmode=require;connect_timeout=5" gives two pairs. A part without '=' or without a name
    // before it is skipped. libpq takes the last of repeated keywords, so an option here overrides
    // the same setting added above.
    const QStringList options = connOpts.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString &option : options) {
        const qsizetype eq = option.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        keys << option.left(eq).trimmed().toUtf8();
        values << option.mid(eq + 1).trimmed().toUtf8();
    }
    // libpq wants two arrays of C strings ended by null. The pointers are taken once both lists
    // are complete, and the lists must live until the connect call returns.
    std::vector<const char *> k, v;
    for (qsizetype i = 0; i < keys.size(); ++i) {
        k.push_back(keys[i].constData());
        v.push_back(values[i].constData());
    }
    k.push_back(nullptr);
    v.push_back(nullptr);
    m_conn = PQconnectdbParams(k.data(), v.data(), 0);
    if (!m_conn || PQstatus(m_conn) != CONNECTION_OK) {
        // A failed attempt usually still returns a connection object, which holds the reason. The
        // error is read from it first, and then it has to be finished like a working one.
        setLastError(errorOf(m_conn, nullptr, QStringLiteral("Could not connect to the server."),
                             QSqlError::ConnectionError));
        if (m_conn)
            PQfinish(m_conn);
        m_conn = nullptr;
        setOpenError(true);
        return false;
    }
    PQsetNoticeProcessor(m_conn, ignoreNotice, nullptr);
    setOpen(true);
    setOpenError(false);
    return true;
}

void ServerDriver::close()
{
    if (m_conn) {
        PQfinish(m_conn);
        m_conn = nullptr;
    }
    setOpen(false);
    setOpenError(false);
}

bool ServerDriver::isOpen() const
{
    // A connection the server ended is not open: the next use makes it again.
    return m_conn && PQstatus(m_conn) == CONNECTION_OK;
}

QSqlResult *ServerDriver::createResult() const
{
    return new ServerResult(this);
}

QVariant ServerDriver::handle() const
{
    // The pointer stays the driver's: it is valid until close() or the destructor, and the
    // receiver must not finish it.
    return QVariant::fromValue(m_conn);
}

// Goes through runStatement like any query, so BEGIN brings the session key and a COMMIT that the
// server turned into a rollback is reported as failed.
bool ServerDriver::runControl(const QString &sql, const QString &what)
{
    PGresult *result = nullptr;
    const bool ok = runStatement(this, sql.toUtf8(), {}, &result);
    if (!ok)
        setLastError(failureOf(m_conn, result, what, QSqlError::TransactionError));
    PQclear(result);
    return ok;
}

bool ServerDriver::beginTransaction()
{
    return runControl(QStringLiteral("BEGIN"), QStringLiteral("Could not start a transaction."));
}

bool ServerDriver::commitTransaction()
{
    return runControl(QStringLiteral("COMMIT"), QStringLiteral("Could not commit the transaction."));
}

bool ServerDriver::rollbackTransaction()
{
    return runControl(QStringLiteral("ROLLBACK"), QStringLiteral("Could not roll the transaction back."));
}

QString ServerDriver::escapeIdentifier(const QString &identifier, IdentifierType) const
{
    // A name already in quotes is taken as finished, so quoting twice changes nothing. Otherwise a
    // quote inside is doubled: a"b becomes "a""b". Quoted names keep their letter case on the
    // server.
    if (identifier.size() >= 2 && identifier.startsWith(QLatin1Char('"')) && identifier.endsWith(QLatin1Char('"')))
        return identifier;
    return QLatin1Char('"') + QString(identifier).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}
