// quorinthctl export-results: the attempts of a database, narrowed by dates and a student
// group the way the results page's filter narrows them, written with their answers to CSV or
// XLSX by the same code as the page's "Export..." (ResultsExport).

#include "ResultsCommands.h"

#include "ResultsExport.h"
#include "ResultsFilter.h"
#include "ResultsFilterOptions.h"
#include "CtlDatabase.h"
#include "core/Database.h"
#include "richtext/RichText.h"

#include <QDir>

namespace {

// ExportResultsCommand closes the connection under this same name after exportResults has opened
// and used it, so all three places must agree on it.
const QString Connection = QStringLiteral("quorinthctl-results");
const char *const Usage =
    "usage: quorinthctl export-results FOLDER OUT.csv|OUT.xlsx [--from yyyy-MM-dd] [--to yyyy-MM-dd] [--group NAME]";

// Large exports say how far they are, every this many attempts.
constexpr qint64 ProgressStep = 100000;

// The command line once checked. An option that was not given leaves its part of the criteria as
// constructed, so a missing date stays an invalid QDate.
struct Request {
    QString folder, path;
    ResultsExport::Format format = ResultsExport::Format::Csv;
    ResultsFilter::Criteria criteria;
};

// Exit code 2 and a message for arguments that cannot be run.
bool readRequest(const QStringList &args, Request *r, QTextStream &err)
{
    r->folder = args[0];
    r->path = args[1];
    const std::optional<ResultsExport::Format> format = ResultsExport::FormatOfPath(r->path);
    if (!format) {
        err << "quorinthctl export-results: the output file must end in .csv or .xlsx, not \"" << r->path << "\""
            << Qt::endl;
        return false;
    }
    r->format = *format;
    for (qsizetype i = 2; i < args.size();) {
        const ResultsFilterOptions::Taken taken =
            ResultsFilterOptions::Take(QStringLiteral("export-results"), args, &i, &r->criteria, err);
        if (taken == ResultsFilterOptions::Taken::Bad)
            return false;
        if (taken == ResultsFilterOptions::Taken::No) {
            err << Usage << Qt::endl;
            return false;
        }
    }
    return ResultsFilterOptions::DatesInOrder(QStringLiteral("export-results"), r->criteria, err);
}

// Returns 0 when the export is written and 1 on each failure, with the reason on err. The
// connection stays open on every path, for the caller to close.
int exportResults(const Request &r, QTextStream &out, QTextStream &err)
{
    if (!CtlDatabase::OpenCurrent(r.folder, Connection, err))
        return 1;
    // This handle goes out of scope on return, before the caller closes the connection; Qt wants
    // no QSqlDatabase copy left when a connection is removed.
    const QSqlDatabase db = QSqlDatabase::database(Connection);
    QString error;
    ResultsFilter::Where where;
    if (!ResultsFilter::BuildWhere(r.criteria, &where, &error)) {
        err << error << Qt::endl;
        return 1;
    }
    ResultsExport::Options options;
    options.progress = [&err](qint64 written) {
        // Progress goes to err, at exact multiples of the step such as 100000 and 200000, so out
        // carries only the final summary.
        if (written % ProgressStep == 0)
            err << "  " << written << " attempts written" << Qt::endl;
        return true;
    };
    ResultsExport::Summary summary;
    if (!ResultsExport::ExportResults(db, where, r.path, r.format, RichText::RichFieldPlainText, options, &summary, &error)) {
        err << error << Qt::endl;
        return 1;
    }
    out << summary.attempts << " attempts, " << summary.answers << " answers written to" << Qt::endl;
    for (const QString &f : summary.files)
        out << "  " << QDir::toNativeSeparators(f) << Qt::endl;
    return 0;
}

} // namespace

int ExportResultsCommand(const QStringList &args, QTextStream &out, QTextStream &err)
{
    Request request;
    if (!readRequest(args, &request, err))
        return 2;
    // The result is held back so that the connection is closed after a failure as well as after
    // success.
    const int rc = exportResults(request, out, err);
    Database::Close(Connection);
    return rc;
}
