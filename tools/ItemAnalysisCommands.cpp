/*
 * Turns the command line into a Request, opens the database, reads the attempts that pass the
 * filter, computes the statistics and writes them as JSON or to files. Control runs from
 * ItemAnalysisCommand through readRequest to analyse, and the first failure ends the run with a
 * message. Bad arguments are found before the database is touched and give 2; later failures give
 * 1.
 */
#include "ItemAnalysisCommands.h"

#include "CtlDatabase.h"
#include "ItemAnalysisData.h"
#include "ItemAnalysisExport.h"
#include "ResultsExport.h"
#include "ResultsFilterOptions.h"
#include "core/Database.h"
#include "core/QuestionTypes.h"
#include "richtext/RichText.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>
#include <optional>

namespace {

// Opening, fetching and closing the connection all go by this name, so they must keep using the
// same constant.
const QString Connection = QStringLiteral("quorinthctl-item-analysis");
const QString Command = QStringLiteral("item-analysis");
const char *const Usage = "usage: quorinthctl item-analysis LOCATION --test-group NAME [--from yyyy-MM-dd] "
                          "[--to yyyy-MM-dd] [--group NAME] [--json | OUT.csv | OUT.xlsx]";

// Once readRequest succeeds, json is true exactly when path is empty, and format has a meaning
// only when path is set.
struct Request {
    QString location, testGroup, path;
    bool json = false;
    ResultsExport::Format format = ResultsExport::Format::Csv;
    ResultsFilter::Criteria criteria;
};

// Exit code 2 and a message for arguments that cannot be run.
bool readRequest(const QStringList &args, Request *r, QTextStream &err)
{
    // Needs at least one argument; the location is taken by position, whatever it looks like.
    r->location = args[0];
    bool testGroupGiven = false;
    // The loop has no step of its own: Take moves i past an option and its value, and each branch
    // below moves it past what it used. A new branch that forgets this would loop forever.
    for (qsizetype i = 1; i < args.size();) {
        const ResultsFilterOptions::Taken taken = ResultsFilterOptions::Take(Command, args, &i, &r->criteria, err);
        if (taken == ResultsFilterOptions::Taken::Bad)
            return false;
        if (taken == ResultsFilterOptions::Taken::Yes)
            continue;
        const QString &arg = args[i];
        // As the last argument, without a name after it, this matches no branch and ends at the
        // usage message. When repeated, the last name counts.
        if (arg == QLatin1String("--test-group") && i + 1 < args.size()) {
            r->testGroup = args[i + 1];
            testGroupGiven = true;
            i += 2;
        } else if (arg == QLatin1String("--json") && !r->json && r->path.isEmpty()) {
            r->json = true;
            ++i;
        } else if (!arg.startsWith(QLatin1String("--")) && !r->json && r->path.isEmpty()) {
            const std::optional<ResultsExport::Format> format = ResultsExport::FormatOfPath(arg);
            if (!format) {
                err << "quorinthctl item-analysis: the output file must end in .csv or .xlsx, not \"" << arg << "\""
                    << Qt::endl;
                return false;
            }
            r->path = arg;
            r->format = *format;
            ++i;
        } else {
            err << Usage << Qt::endl;
            return false;
        }
    }
    // Tested by a flag, not by the name being empty, so an empty name still goes on to the lookup.
    if (!testGroupGiven) {
        err << Usage << Qt::endl;
        return false;
    }
    // The whole analysis as JSON unless a file is asked for.
    r->json = r->path.isEmpty();
    return ResultsFilterOptions::DatesInOrder(Command, r->criteria, err);
}

QJsonValue figure(const std::optional<double> &value)
{
    // Missing, infinite and not-a-number values all become null, since JSON has no form for them.
    // Otherwise 0.123456 is scaled to 1234.56, rounded to 1235 and returned as 0.1235.
    if (!value || !std::isfinite(*value))
        return QJsonValue(QJsonValue::Null);
    // Four decimals: far below what a reader compares, and the output stays readable.
    return std::round(*value * 10000.0) / 10000.0;
}

QJsonArray answersJson(const QList<ItemStatistics::AnswerFigures> &answers)
{
    QJsonArray out;
    for (const ItemStatistics::AnswerFigures &a : answers) {
        // An answer counts as right by its flag or by having a position above 0; "position" is
        // added only in the second case, so readers must expect it to be absent.
        QJsonObject o{{QStringLiteral("answer"), a.row.text},
                      {QStringLiteral("right"), a.row.right || a.row.rightPosition > 0},
                      {QStringLiteral("chosen"), a.chosen},
                      {QStringLiteral("mean_total"), figure(a.meanTotalOfChoosers)}};
        if (a.row.rightPosition > 0)
            o.insert(QStringLiteral("position"), a.row.rightPosition);
        out.append(o);
    }
    return out;
}

int analyse(const Request &r, QTextStream &out, QTextStream &err)
{
    if (!CtlDatabase::OpenCurrent(r.location, Connection, err))
        return 1;
    // This handle goes away when the function returns, before the caller closes the connection; Qt
    // wants no handle in use when a connection is removed.
    const QSqlDatabase db = QSqlDatabase::database(Connection);
    QString error;
    ResultsFilter::Where where;
    int testGroupId = 0;
    bool found = false;
    // The lookup runs only if the filter could be built, so error holds the message of the step
    // that failed. A name that matches nothing is not an error here; it comes back through found.
    if (!ResultsFilter::BuildWhere(r.criteria, &where, &error) ||
        !ItemAnalysisData::FindTestGroup(db, r.testGroup, &testGroupId, &found, &error)) {
        err << error << Qt::endl;
        return 1;
    }
    if (!found) {
        err << "quorinthctl item-analysis: no test group is named \"" << r.testGroup << "\"" << Qt::endl;
        return 1;
    }
    ItemStatistics::Input input;
    if (!ItemAnalysisData::ReadInput(db, where, testGroupId, RichText::RichFieldPlainText, &input, &error)) {
        err << error << Qt::endl;
        return 1;
    }
    const ItemStatistics::Analysis analysis = ItemStatistics::Analyse(input);
    if (r.json) {
        // Nothing else goes to out in this mode, so the output parses as one JSON document.
        out << QJsonDocument(ItemAnalysisJson(analysis)).toJson(QJsonDocument::Indented);
        return 0;
    }
    QStringList files;
    if (!ItemAnalysisExport::Write(analysis, r.testGroup, r.path, r.format, &files, &error)) {
        err << error << Qt::endl;
        return 1;
    }
    out << analysis.test.attempts << " attempts, " << analysis.items.size() << " items written to" << Qt::endl;
    // The paths come from the list Write filled, not from the requested path.
    for (const QString &f : std::as_const(files))
        out << "  " << QDir::toNativeSeparators(f) << Qt::endl;
    return 0;
}

} // namespace

QJsonObject ItemAnalysisJson(const ItemStatistics::Analysis &analysis)
{
    const ItemStatistics::TestFigures &t = analysis.test;
    QJsonObject o{{QStringLiteral("attempts"), t.attempts},
                  {QStringLiteral("same_items"), t.sameItems},
                  {QStringLiteral("mean"), figure(t.mean)},
                  {QStringLiteral("median"), figure(t.median)},
                  {QStringLiteral("sd"), figure(t.sd)},
                  {QStringLiteral("skewness"), figure(t.skewness)},
                  {QStringLiteral("kurtosis"), figure(t.kurtosis)},
                  {QStringLiteral("alpha"), figure(t.alpha)},
                  {QStringLiteral("error_ratio"), figure(t.errorRatio)},
                  {QStringLiteral("standard_error"), figure(t.standardError)}};
    // The note appears only when same_items is false.
    if (!t.sameItems)
        o.insert(QStringLiteral("note"), QString::fromLatin1(ItemStatistics::DifferentTests));
    QJsonArray items;
    for (const ItemStatistics::ItemFigures &f : analysis.items) {
        QJsonObject item{{QStringLiteral("bank"), f.item.bank},
                         {QStringLiteral("question"), f.item.question},
                         {QStringLiteral("type"), QuestionTypes::NameOf(f.item.type)},
                         {QStringLiteral("points"), f.item.points},
                         {QStringLiteral("attempts"), f.attempts},
                         {QStringLiteral("facility"), figure(f.facility)},
                         {QStringLiteral("sd"), figure(f.sd)},
                         {QStringLiteral("discrimination"), figure(f.discrimination)},
                         {QStringLiteral("efficiency"), figure(f.efficiency)},
                         {QStringLiteral("flags"), QJsonArray::fromStringList(f.flags)}};
        // Items without answer figures have no "answers" key at all, rather than an empty array.
        if (!f.answers.isEmpty())
            item.insert(QStringLiteral("answers"), answersJson(f.answers));
        items.append(item);
    }
    o.insert(QStringLiteral("items"), items);
    return o;
}

int ItemAnalysisCommand(const QStringList &args, QTextStream &out, QTextStream &err)
{
    Request request;
    if (!readRequest(args, &request, err))
        return 2;
    // The code is kept so that the connection is closed after success and failure alike; analyse
    // returns from many places and leaves closing to this function.
    const int rc = analyse(request, out, err);
    Database::Close(Connection);
    return rc;
}
