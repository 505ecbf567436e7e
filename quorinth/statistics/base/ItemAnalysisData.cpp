#include "ItemAnalysisData.h"

#include "AnswerJudging.h"

#include "core/AnswerChoices.h"
#include "core/QuestionTypes.h"
#include "core/SchemaAdditions.h"
#include "core/SqlAccess.h"
#include "core/SqlDialect.h"

#include <QHash>
#include <QSet>
#include <QSqlError>
#include <QThread>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <thread>
#include <vector>
#include <optional>

namespace ItemAnalysisData {

namespace {

using ItemStatistics::Given;
using ItemStatistics::Input;
using ItemStatistics::Item;

// Attempts named in one "IN (...)" list, well under every engine's limit of bound values.
constexpr qsizetype IdsPerStatement = 500;
// Below this many attempts one connection reads them fast enough; above, up to MaxRuns read
// runs of them at once.
constexpr qsizetype ParallelFrom = 20000;
constexpr int MaxRuns = 4;
// Rows of a result table read by one statement of a range.
constexpr qint64 RowsPerStatement = 200000;

QString analysedAttempts(const ResultsFilter::Where &where)
{
    // "+": the test group's index would lead the engine through most of the table row by row
    // even where the filter's dates pick a few; a scan or the dates' index is faster.
    QString sql = QStringLiteral("select ID, result_tests_count from results_students where +test_group_ID=?"
                                 " and result_test_finished=1");
    if (!where.isEmpty())
        sql += QStringLiteral(" and ") + where.clause;
    return sql + QStringLiteral(" order by ID");
}

// An item while the rows are read: how it is known, and what is known of it.
struct RawItem {
    enum class Match { Text, Id } match = Match::Text;
    bool essay = false;
    QByteArray bank, question; // as stored (UTF-8): what text-matched rows must equal
    int testId = 0;            // 0: no test of the banks is known to be it
    int type = 0;
    double points = 0;
    QString bankName;
    QVariant storedQuestion; // of the test, for an item matched by ID
    int mergedInto = -1;
};

// Runs `sql` (ending in "where") for the attempts `ids` (ascending) by `column`, which leads an
// index: one statement over their ID range when they are most of it, else a list of IDs at a
// time. Rows of other attempts in the range are left to the caller to skip.
bool ForAttempts(const QSqlDatabase &db, const QList<int> &ids, const QString &sql, const char *column,
                 const std::function<void(const SqlDialect::RawRow &)> &row, QString *error)
{
    if (ids.isEmpty())
        return true;
    const QString name = QLatin1String(column);
    const qint64 span = qint64(ids.last()) - ids.first() + 1;
    if (span <= 4 * qint64(ids.size()))
        return Sql::ReadEachRaw(db, sql + QStringLiteral(" %1 between ? and ?").arg(name), {ids.first(), ids.last()},
                                row, error);
    for (qsizetype from = 0; from < ids.size(); from += IdsPerStatement) {
        const QList<int> slice = ids.mid(from, IdsPerStatement);
        QVariantList values;
        for (int id : slice)
            values << id;
        if (!Sql::ReadEachRaw(db, sql + QStringLiteral(" %1 in (%2)").arg(name, Sql::Placeholders(slice.size())),
                              values, row, error))
            return false;
    }
    return true;
}

// A question's length and its last bytes (its last words: the start of a rich text is mostly
// the same header in every question). Hashing every row's whole text would cost more than the
// rest of the read; the bytes are compared anyway.
size_t sampleHash(QByteArrayView text)
{
    constexpr qsizetype Sample = 32;
    const qsizetype from = std::max<qsizetype>(0, text.size() - Sample);
    return qHashMulti(text.size(), qHashBits(text.data() + from, text.size() - from));
}

// Items found by the bytes of their bank and question as stored: millions of rows are matched
// without making a string of each.
class TextItems
{
public:
    explicit TextItems(QList<RawItem> *items) : m_items(items) {}

    int find(bool essay, QByteArrayView bank, QByteArrayView question, double points)
    {
        const size_t hash = qHashMulti(essay ? 1u : 0u, qHashBits(bank.data(), bank.size()), sampleHash(question));
        QList<int> &candidates = m_byText[hash];
        for (int i : std::as_const(candidates)) {
            RawItem &item = (*m_items)[i];
            if (item.essay == essay && QByteArrayView(item.bank) == bank && QByteArrayView(item.question) == question) {
                item.points = std::max(item.points, points);
                return i;
            }
        }
        RawItem item;
        item.essay = essay;
        item.bank = bank.toByteArray();
        item.question = question.toByteArray();
        item.type = essay ? int(QuestionTypes::Code::Essay) : 0;
        item.points = points;
        m_items->append(item);
        candidates.append(int(m_items->size()) - 1);
        return int(m_items->size()) - 1;
    }

private:
    QList<RawItem> *m_items;
    QHash<size_t, QList<int>> m_byText;
};

class Reader
{
public:
    Reader(const QSqlDatabase &db, const ResultsFilter::Where &where, int testGroupId, const PlainText &plainText,
           const ReadOptions &options)
        : m_db(db), m_where(where), m_testGroupId(testGroupId), m_plainText(plainText), m_options(options)
    {
    }

    bool read(Input *input, QString *error)
    {
        m_input = input;
        *m_input = {};
        if (!readAttempts(error))
            return false;
        if (m_ids.isEmpty())
            return true;
        if (!readDraws(error) || !readTextRows(error) || !matchTextItemsToTests(error) ||
            !readTests(error) || !readChoices(error))
            return false;
        assemble();
        return true;
    }

private:
    bool readAttempts(QString *error)
    {
        return Sql::ReadEachRaw(
            m_db, analysedAttempts(m_where), QVariantList{m_testGroupId} + m_where.values,
            [this](const SqlDialect::RawRow &r) {
                m_ids << int(r.integer(0));
                m_testsCounts << int(r.integer(1));
            },
            error);
    }

    // The index of an analysed attempt; -1 for any other.
    int attemptOf(qint64 id) const
    {
        const qint64 at = id - m_ids.first();
        return at >= 0 && at < qint64(m_index.size()) ? m_index[std::size_t(at)] : -1;
    }

    bool forAttempts(const QString &sql, const char *column, const std::function<void(const SqlDialect::RawRow &)> &row,
                     QString *error)
    {
        return ForAttempts(m_db, m_ids, sql, column, row, error);
    }

    void indexAttempts()
    {
        m_index.assign(std::size_t(qint64(m_ids.last()) - m_ids.first() + 1), -1);
        for (int i = 0; i < m_ids.size(); ++i)
            m_index[std::size_t(m_ids[i] - m_ids.first())] = i;
        m_input->attempts.resize(m_ids.size());
        // Each attempt's marks in one allocation: it holds at most its count of tests.
        for (int i = 0; i < m_ids.size(); ++i)
            m_input->attempts[i].marks.reserve(qBound(0, m_testsCounts[i], 1000));
        m_drawn.assign(m_ids.size(), false);
    }

    static void addMark(ItemStatistics::AttemptMarks &attempt, int item, double mark)
    {
        // Two alike tests in one attempt cannot be told apart by their rows: the first counts.
        for (const ItemStatistics::Mark &m : std::as_const(attempt.marks))
            if (m.item == item)
                return;
        ItemStatistics::Mark m;
        m.item = item;
        m.mark = mark;
        attempt.marks.append(m);
    }

    // Attempts a station tracked know each drawn test by its ID: their answers are read
    // from the draw, not matched by text.
    bool readDraws(QString *error)
    {
        indexAttempts();
        bool held = false;
        if (!SchemaAdditions::Holds(m_db, &held, error))
            return false;
        m_hasAdditions = held;
        if (!held)
            return true;
        return forAttempts(
            QStringLiteral("select d.draw_result_id, d.draw_test_id, d.draw_answered, d.draw_correct, d.draw_points,"
                           " t.test_type, t.test_point from attempt_draws d left join tests t on t.ID=d.draw_test_id"
                           " where"),
            "d.draw_result_id",
            [this](const SqlDialect::RawRow &r) {
                const int attempt = attemptOf(r.integer(0));
                if (attempt < 0)
                    return;
                m_drawn[attempt] = true;
                const int testId = int(r.integer(1));
                const bool known = !r.isNull(5);
                const int type = int(r.integer(5));
                // Essays are read from their own rows, which carry the score.
                if (known && QuestionTypes::IsEssay(type))
                    return;
                const int item = idItem(testId, known ? type : 0, known ? r.real(6) : 0);
                const bool answered = r.integer(2) == 1;
                const double points = r.real(4);
                if (!known)
                    m_items[item].points = std::max(m_items[item].points, points);
                if (answered)
                    m_answered.insert({attempt, testId});
                addMark(m_input->attempts[attempt], item, answered && r.integer(3) == 1 ? points : 0.0);
            },
            error);
    }

    int idItem(int testId, int type, double points)
    {
        const auto found = m_byId.constFind(testId);
        if (found != m_byId.cend())
            return *found;
        RawItem item;
        item.match = RawItem::Match::Id;
        item.testId = testId;
        item.type = type;
        item.points = points;
        m_items.append(item);
        m_byId.insert(testId, int(m_items.size()) - 1);
        return int(m_items.size()) - 1;
    }

    // The rows matched by text: the 2.5 rows of untracked attempts and every attempt's essays.
    // Most of the history is read as ranges of the tables' rows, a few attempts by their IDs;
    // on a file several runs are read at once, each on a connection of its own, with items and
    // marks of its own that are merged afterwards.
    struct RowRange {
        qint64 first = 0, last = -1;
    };
    struct TextRun {
        QList<int> ids;                // these attempts' rows, or
        RowRange testRows, essayRows;  // the rows in these ranges
        QList<RawItem> items;
        struct Found {
            int attempt, item;
            double mark;
        };
        QList<Found> marks;
        QString error;
        bool ok = true;
    };

    bool readTextRows(QString *error)
    {
        QList<TextRun> run;
        if (!planTextRuns(&run, error))
            return false;
        if (run.size() == 1) {
            run[0].ok = readTextRun(m_db, run[0]);
        } else {
            std::vector<std::thread> threads;
            for (qsizetype r = 0; r < run.size(); ++r)
                threads.emplace_back([this, &run, r] { readTextRunOwnConnection(run[r], r); });
            for (std::thread &t : threads)
                t.join();
        }
        for (const TextRun &r : std::as_const(run))
            if (!r.ok)
                return Sql::Fail(error, r.error, QStringLiteral("item analysis"));
        mergeTextRuns(run);
        return true;
    }

    bool planTextRuns(QList<TextRun> *runs, QString *error)
    {
        const bool parallel = !SqlDialect::IsServer(m_db) &&
                              (m_options.runs > 1 || (m_options.runs == 0 && m_ids.size() >= ParallelFrom));
        const int count = parallel ? qBound(1, m_options.runs > 1 ? m_options.runs : QThread::idealThreadCount(), MaxRuns) : 1;
        RowRange attempts, tests, essays;
        if (!rowRange(QStringLiteral("results_students"), &attempts, error))
            return false;
        // Most of every attempt there is: one pass over the tables beats finding each one's rows.
        if (4 * qint64(m_ids.size()) >= attempts.last - attempts.first + 1) {
            if (!rowRange(QStringLiteral("results_tests"), &tests, error) ||
                !rowRange(QStringLiteral("results_essay"), &essays, error))
                return false;
            const auto part = [count](const RowRange &all, int r) {
                const qint64 per = (all.last - all.first + count) / count;
                return RowRange{all.first + r * per, std::min(all.last, all.first + (r + 1) * per - 1)};
            };
            for (int r = 0; r < count; ++r) {
                TextRun run;
                run.testRows = part(tests, r);
                run.essayRows = part(essays, r);
                runs->append(run);
            }
            return true;
        }
        const qsizetype per = (m_ids.size() + count - 1) / count;
        for (int r = 0; r < count; ++r) {
            TextRun run;
            run.ids = m_ids.mid(r * per, per);
            runs->append(run);
        }
        return true;
    }

    // The first and last row ID of a table (none when empty: last < first).
    bool rowRange(const QString &table, RowRange *range, QString *error)
    {
        *range = {};
        return Sql::ReadEachRaw(
            // Each by itself: the engine finds either at once, both together by a scan.
            m_db, QStringLiteral("select (select min(ID) from %1), (select max(ID) from %1)").arg(table), {},
            [range](const SqlDialect::RawRow &r) {
                if (!r.isNull(0))
                    *range = {r.integer(0), r.integer(1)};
            },
            error);
    }

    void readTextRunOwnConnection(TextRun &run, qsizetype number)
    {
        const QString name = QStringLiteral("item-analysis-%1-%2").arg(quintptr(this)).arg(number);
        {
            QSqlDatabase db = QSqlDatabase::cloneDatabase(m_db, name);
            run.ok = db.open();
            if (!run.ok)
                run.error = db.lastError().text();
            else
                run.ok = readTextRun(db, run);
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }

    // Reads only into the run: the runs read at once share nothing they write.
    bool readTextRun(const QSqlDatabase &db, TextRun &run)
    {
        TextItems items(&run.items);
        // About one mark per row of the ranges read: taken at once, not grown row by row.
        if (run.ids.isEmpty())
            run.marks.reserve(qsizetype(std::max<qint64>(0, run.testRows.last - run.testRows.first + 1)));
        const auto tests = [&](const SqlDialect::RawRow &r) {
            const int attempt = attemptOf(r.integer(0));
            if (attempt < 0 || m_drawn[attempt])
                return;
            const double points = r.real(2);
            run.marks.append({attempt, items.find(false, r.utf8(3), r.utf8(4), points), r.integer(1) == 1 ? points : 0.0});
        };
        const auto essays = [&](const SqlDialect::RawRow &r) {
            const int attempt = attemptOf(r.integer(0));
            if (attempt < 0)
                return;
            const int item = items.find(true, {}, r.utf8(1), r.real(4));
            // An essay not yet scored has no mark.
            if (r.integer(2) == 1)
                run.marks.append({attempt, item, r.real(3)});
        };
        const QString testSql = QStringLiteral("select No_ID, result_correct, result_point, result_test_bank,"
                                               " result_test_name from results_tests where");
        const QString essaySql = QStringLiteral("select No_ID, result_essay_question, result_essay_checkedup,"
                                                " result_essay_score, result_essay_points from results_essay where");
        if (!run.ids.isEmpty())
            return ForAttempts(db, run.ids, testSql, "No_ID", tests, &run.error) &&
                   ForAttempts(db, run.ids, essaySql, "No_ID", essays, &run.error);
        return readRange(db, testSql, run.testRows, tests, &run.error) &&
               readRange(db, essaySql, run.essayRows, essays, &run.error);
    }

    // A range of rows a slice at a time: a server's driver holds a statement's whole result,
    // which for a history of millions of rows would be gigabytes at once.
    static bool readRange(const QSqlDatabase &db, const QString &sql, const RowRange &range,
                          const std::function<void(const SqlDialect::RawRow &)> &row, QString *error)
    {
        for (qint64 first = range.first; first <= range.last; first += RowsPerStatement)
            if (!Sql::ReadEachRaw(db, sql + QStringLiteral(" ID between ? and ?"),
                                  {first, std::min(range.last, first + RowsPerStatement - 1)}, row, error))
                return false;
        return true;
    }

    void mergeTextRuns(QList<TextRun> &runs)
    {
        TextItems global(&m_items);
        for (TextRun &run : runs) {
            QList<int> toGlobal;
            for (const RawItem &item : std::as_const(run.items))
                toGlobal << global.find(item.essay, item.bank, item.question, item.points);
            for (const TextRun::Found &f : std::as_const(run.marks))
                addMark(m_input->attempts[f.attempt], toGlobal[f.item], f.mark);
            run.marks = {}; // freed run by run
        }
    }

    // A text-matched item whose bank and question are those of a test in the banks is that
    // test: an ID-matched item of it takes its marks, else it learns its ID and type.
    bool matchTextItemsToTests(QString *error)
    {
        const qsizetype textItems = m_items.size();
        for (int i = 0; i < textItems; ++i) {
            RawItem &item = m_items[i];
            if (item.match != RawItem::Match::Text)
                continue;
            item.storedQuestion = QString::fromUtf8(item.question);
            item.bankName = QString::fromUtf8(item.bank);
            QList<QSqlRecord> rows;
            const QString tests = QStringLiteral("select t.ID, t.test_type, b.test_bank_name from tests t join test_banks b"
                                                 " on b.ID=t.No_ID where t.test_name=? and ");
            const bool ok = item.essay ? Sql::ReadRows(m_db, tests + QStringLiteral("t.test_type=? order by t.ID"),
                                                       {item.storedQuestion, int(QuestionTypes::Code::Essay)}, &rows, error)
                                       : Sql::ReadRows(m_db, tests + QStringLiteral("b.test_bank_name=? order by t.ID"),
                                                       {item.storedQuestion, item.bankName}, &rows, error);
            if (!ok)
                return false;
            // Two tests alike in one bank cannot be told apart by their results: neither is it.
            if (rows.size() != 1)
                continue;
            const int testId = rows.first().value(0).toInt();
            item.testId = testId;
            item.type = rows.first().value(1).toInt();
            if (item.essay)
                item.bankName = rows.first().value(2).toString();
            const auto byId = m_byId.constFind(testId);
            if (byId != m_byId.cend()) {
                item.mergedInto = *byId;
                m_items[*byId].points = std::max(m_items[*byId].points, item.points);
            } else {
                m_byId.insert(testId, i);
            }
        }
        return true;
    }

    // The bank, question and answers of every item known by its test.
    bool readTests(QString *error)
    {
        QList<int> ids;
        for (const RawItem &item : std::as_const(m_items))
            if (item.testId > 0 && item.mergedInto < 0)
                ids << item.testId;
        for (qsizetype from = 0; from < ids.size(); from += IdsPerStatement) {
            const QList<int> slice = ids.mid(from, IdsPerStatement);
            QVariantList values;
            for (int id : slice)
                values << id;
            const QString in = Sql::Placeholders(slice.size());
            bool ok = Sql::ReadEach(
                m_db,
                QStringLiteral("select t.ID, t.test_name, t.test_type, b.test_bank_name from tests t left join test_banks b"
                               " on b.ID=t.No_ID where t.ID in (%1)")
                    .arg(in),
                values,
                [this](const QSqlQuery &q) {
                    RawItem &item = m_items[m_byId.value(q.value(0).toInt())];
                    if (item.match == RawItem::Match::Id) {
                        item.storedQuestion = q.value(1);
                        item.bankName = q.value(3).toString();
                    }
                    item.type = q.value(2).toInt();
                },
                error);
            ok = ok && Sql::ReadEach(
                           m_db,
                           QStringLiteral("select No_ID, ID, answer, correct from answers where No_ID in (%1)"
                                          " order by No_ID, ID")
                               .arg(in),
                           values,
                           [this](const QSqlQuery &q) {
                               const int item = m_byId.value(q.value(0).toInt());
                               QList<ItemStatistics::AnswerRow> &rows = m_answers[item];
                               if (rows.size() >= MaxAnswerRows) // the first in ID order, as the station shows them
                                   return;
                               ItemStatistics::AnswerRow row;
                               row.answerId = q.value(1).toInt();
                               row.text = m_plainText(q.value(2));
                               const int correct = q.value(3).toInt();
                               if (QuestionTypes::CorrectIsPosition(m_items[item].type))
                                   row.rightPosition = correct;
                               else
                                   row.right = correct == 1;
                               rows << row;
                           },
                           error);
            if (!ok)
                return false;
        }
        return true;
    }

    // What the students gave, where the station kept it.
    bool readChoices(QString *error)
    {
        if (!m_hasAdditions || m_answered.isEmpty())
            return true;
        return forAttempts(
            QStringLiteral("select choice_result_id, choice_test_id, choice_given from attempt_choices where"),
            "choice_result_id",
            [this](const SqlDialect::RawRow &r) {
                const int attempt = attemptOf(r.integer(0));
                const int testId = int(r.integer(1));
                AnswerChoices::Pairs pairs;
                if (attempt < 0 || !m_answered.contains({attempt, testId}) ||
                    !AnswerChoices::Read(QString::fromUtf8(r.utf8(2)), &pairs))
                    return;
                const int item = m_byId.value(testId);
                for (ItemStatistics::Mark &m : m_input->attempts[attempt].marks) {
                    if (m.item != item)
                        continue;
                    Given given;
                    for (const auto &[answerId, value] : std::as_const(pairs)) {
                        given.positions.append({answerId, value});
                        if (value == 1)
                            given.marked.append(answerId);
                    }
                    m.given = int(m_input->givens.size());
                    m_input->givens.append(given);
                }
            },
            error);
    }

    int finalItemOf(int raw) const
    {
        while (m_items[raw].mergedInto >= 0)
            raw = m_items[raw].mergedInto;
        return raw;
    }

    void assemble()
    {
        QList<int> finalIndex(m_items.size(), -1);
        for (int i = 0; i < m_items.size(); ++i) {
            if (m_items[i].mergedInto >= 0)
                continue;
            const RawItem &raw = m_items[i];
            Item item;
            item.bank = raw.bankName;
            item.question = raw.storedQuestion.isNull() ? QString() : m_plainText(raw.storedQuestion);
            item.stored = raw.storedQuestion;
            item.type = raw.type;
            item.points = raw.points;
            if (QuestionTypes::HasAnswerRows(raw.type) && !QuestionTypes::IsEssay(raw.type))
                item.answers = m_answers.value(i);
            finalIndex[i] = int(m_input->items.size());
            m_input->items.append(item);
        }
        for (ItemStatistics::AttemptMarks &a : m_input->attempts)
            for (ItemStatistics::Mark &m : a.marks)
                m.item = finalIndex[finalItemOf(m.item)];
        // Attempts without a single mark (every essay unscored) are not analysed.
        m_input->attempts.removeIf([](const ItemStatistics::AttemptMarks &a) { return a.marks.isEmpty(); });
    }

    QSqlDatabase m_db;
    ResultsFilter::Where m_where;
    int m_testGroupId = 0;
    PlainText m_plainText;
    ReadOptions m_options;
    Input *m_input = nullptr;
    bool m_hasAdditions = false;

    QList<int> m_ids;              // analysed attempts, ascending
    QList<int> m_testsCounts;      // their tests' counts
    std::vector<int> m_index;      // attempt ID - first ID -> index into m_ids, or -1
    std::vector<bool> m_drawn;     // attempts read from their draw
    QList<RawItem> m_items;
    QHash<int, int> m_byId;
    QHash<int, QList<ItemStatistics::AnswerRow>> m_answers; // by raw item
    QSet<std::pair<int, int>> m_answered; // (attempt index, test ID) answered in the draw
};

} // namespace

bool ListTestGroups(const QSqlDatabase &db, const ResultsFilter::Where &where, QList<TestGroupChoice> *groups,
                    QString *error)
{
    groups->clear();
    QString sql = QStringLiteral("select test_group_ID, max(result_test_group_name), count(*) from results_students"
                                 " where result_test_finished=1");
    if (!where.isEmpty())
        sql += QStringLiteral(" and ") + where.clause;
    sql += QStringLiteral(" group by test_group_ID");
    const bool ok = Sql::ReadEach(
        db, sql, where.values,
        [groups](const QSqlQuery &q) { groups->append({q.value(0).toInt(), q.value(1).toString(), q.value(2).toInt()}); },
        error);
    if (!ok) {
        groups->clear();
        return false;
    }
    std::sort(groups->begin(), groups->end(), [](const TestGroupChoice &a, const TestGroupChoice &b) {
        const int byName = QString::localeAwareCompare(a.name, b.name);
        return byName != 0 ? byName < 0 : a.id < b.id;
    });
    return true;
}

bool FindTestGroup(const QSqlDatabase &db, const QString &name, int *id, bool *found, QString *error)
{
    *id = 0;
    *found = false;
    QVariant value;
    const QString folded = SqlDialect::FoldCase(QStringLiteral("?"));
    if (!Sql::ReadValue(db,
                        QStringLiteral("select min(ID) from test_groups where %1=%2")
                            .arg(SqlDialect::FoldCase(QStringLiteral("test_group_name")), folded),
                        {name}, &value, error))
        return false;
    if (value.isNull() &&
        !Sql::ReadValue(db,
                        QStringLiteral("select min(test_group_ID) from results_students where %1=%2")
                            .arg(SqlDialect::FoldCase(QStringLiteral("result_test_group_name")), folded),
                        {name}, &value, error))
        return false;
    *found = !value.isNull();
    *id = value.toInt();
    return true;
}

bool ReadInput(const QSqlDatabase &db, const ResultsFilter::Where &where, int testGroupId, const PlainText &plainText,
               ItemStatistics::Input *input, QString *error, const ReadOptions &options)
{
    Reader reader(db, where, testGroupId, plainText, options);
    if (reader.read(input, error))
        return true;
    *input = {};
    return false;
}

} // namespace ItemAnalysisData
