/*
 * Runs simulated stations against a database and reports what was written, lost or duplicated, or
 * checks an existing journal file against a database without simulating anything.
 * SimulateCommand() has parse() turn the arguments into one Arguments value, whose checkJournal
 * string decides between the two modes. Both end in a comparison of what the stations believe they
 * wrote with what the database holds, printed by printComparison(). Results go to `out`, while
 * progress, usage and errors go to `err`. The exit code is 2 for bad arguments, 1 for a failure or
 * an unclean result, and 0 otherwise.
 */
#include "SimulateCommands.h"

#include "StationSimulator.h"
#include "core/Database.h"

#include <QLoggingCategory>
#include <QSqlDatabase>

#include <cmath>
#include <optional>

namespace {

// The accepted ranges are not listed here; number() names them when it refuses a value. Which
// options exclude each other is enforced at the end of parse(), so they may come in any order.
const char *Usage = "usage: quorinthctl simulate LOCATION --stations N [--minutes M] [--answer-every S] [--journal FILE]\n"
                    "                            [--verify LOCATION]\n"
                    "                            [--kill-every S [--stale-after S] | --cut-off AT:SECONDS | --journals on]\n"
                    "       quorinthctl simulate LOCATION --check-journal FILE";

// A non-empty checkJournal selects the journal check. That mode uses only the two addresses from
// `options`; the rest matters to a simulation alone.
struct Arguments {
    StationSimulator::Options options;
    QString checkJournal;
};

// Both bounds are accepted, so --stations takes 1 and 10000 but not 0. On refusal the message is
// already written to `err`, and callers just return without adding their own.
std::optional<double> number(const QString &option, const QString &text, double min, double max, QTextStream &err)
{
    bool ok = false;
    const double n = text.toDouble(&ok);
    if (!ok || n < min || n > max) {
        err << "quorinthctl simulate: " << option << " takes a number from " << min << " to " << max << ", not \""
            << text << "\"" << Qt::endl;
        return std::nullopt;
    }
    return n;
}

// Needs at least one argument, since a[0] is read as the location unchecked. An empty result means
// the reason has been printed. An option given twice keeps its last value.
std::optional<Arguments> parse(const QStringList &a, QTextStream &err)
{
    Arguments args;
    args.options.address = Database::Locate(a[0]);
    bool haveStations = false;
    bool haveStaleAfter = false;
    // Options come in pairs after the location, hence the step of 2. With "LOCATION --stations"
    // the size is 2 and i + 1 is 2, so the missing value ends in the usage text instead of a read
    // past the end.
    for (qsizetype i = 1; i < a.size(); i += 2) {
        if (i + 1 >= a.size()) {
            err << Usage << Qt::endl;
            return std::nullopt;
        }
        const QString &option = a[i];
        const QString &value = a[i + 1];
        std::optional<double> n;
        if (option == QLatin1String("--stations")) {
            // The test asks whether a number came back, not whether it is non-zero, and *n may be
            // read only after it has passed.
            if (!(n = number(option, value, 1, 10000, err)))
                return std::nullopt;
            args.options.stations = int(*n);
            haveStations = true;
        } else if (option == QLatin1String("--minutes")) {
            if (!(n = number(option, value, 0.05, 600, err)))
                return std::nullopt;
            args.options.minutes = *n;
        } else if (option == QLatin1String("--answer-every")) {
            if (!(n = number(option, value, 0.01, 3600, err)))
                return std::nullopt;
            args.options.answerEverySeconds = *n;
        } else if (option == QLatin1String("--kill-every")) {
            if (!(n = number(option, value, 0.1, 86400, err)))
                return std::nullopt;
            args.options.killEverySeconds = *n;
        } else if (option == QLatin1String("--stale-after")) {
            if (!(n = number(option, value, 1, 3600, err)))
                return std::nullopt;
            // The option is stored as an int, which would silently turn 2.5 into 2, so a fraction
            // is refused instead.
            if (*n != std::floor(*n)) {
                err << "quorinthctl simulate: --stale-after takes whole seconds, not \"" << value << "\"" << Qt::endl;
                return std::nullopt;
            }
            args.options.staleAfterSeconds = int(*n);
            haveStaleAfter = true;
        } else if (option == QLatin1String("--cut-off")) {
            // Empty parts are kept: "10:" splits into "10" and "", and number() then refuses the
            // empty one. "1:2:3" gives three parts and fails the count below.
            const QStringList parts = value.split(QLatin1Char(':'));
            std::optional<double> at, seconds;
            if (parts.size() != 2) {
                err << "quorinthctl simulate: --cut-off takes AT:SECONDS (seconds into the run, and for how long), not \""
                    << value << "\"" << Qt::endl;
                return std::nullopt;
            }
            // A start of 0 is valid, so "0:30" cuts the stations off from the beginning for 30 s.
            // The length is at least 1, which lets the check at the end of parse() recognise a
            // cut-off by cutOffSeconds > 0.
            if (!(at = number(option, parts[0], 0, 86400, err)) || !(seconds = number(option, parts[1], 1, 86400, err)))
                return std::nullopt;
            args.options.cutOffAtSeconds = *at;
            args.options.cutOffSeconds = *seconds;
        } else if (option == QLatin1String("--journals")) {
            // "off" is accepted too and, unlike "on", may be combined with --kill-every.
            if (value != QLatin1String("on") && value != QLatin1String("off")) {
                err << "quorinthctl simulate: --journals takes on or off, not \"" << value << "\"" << Qt::endl;
                return std::nullopt;
            }
            args.options.journals = value == QLatin1String("on");
        } else if (option == QLatin1String("--journal")) {
            args.options.journalPath = value;
        } else if (option == QLatin1String("--verify")) {
            args.options.verifyAddress = Database::Locate(value);
        } else if (option == QLatin1String("--check-journal")) {
            args.checkJournal = value;
        } else {
            err << Usage << Qt::endl;
            return std::nullopt;
        }
    }
    // Exactly one of --stations and --check-journal must be given: with both, or with neither, the
    // two sides of the == are equal and the usage is shown. --stale-after needs --kill-every, and
    // --kill-every rules out a cut-off and journals.
    if (haveStations == !args.checkJournal.isEmpty() || (haveStaleAfter && args.options.killEverySeconds <= 0) ||
        (args.options.killEverySeconds > 0 && (args.options.cutOffSeconds > 0 || args.options.journals))) {
        err << Usage << Qt::endl;
        return std::nullopt;
    }
    return args;
}

// Shared by both modes. It leaves out unrecordedRows, which checkJournal() prints itself.
void printComparison(const StationSimulator::Comparison &c, QTextStream &out)
{
    out << "  in the database: " << c.storedAttempts << " attempts, " << c.storedAnswers << " answers of this run"
        << Qt::endl
        << "  lost rows: " << c.lostRows << Qt::endl
        << "  duplicated rows: " << c.duplicatedRows << Qt::endl;
}

// Returns the process's exit code. The journal is read first, so an unreadable one fails before
// any connection is opened.
int checkJournal(const Arguments &args, QTextStream &out, QTextStream &err)
{
    StationSimulator::Beliefs beliefs;
    QString error;
    if (!StationSimulator::ReadJournal(args.checkJournal, &beliefs, &error)) {
        err << error << Qt::endl;
        return 1;
    }
    const QString connection = QStringLiteral("simulator-check");
    // --verify takes precedence here; without it the rows are looked for in the location given
    // first.
    const QString &location = args.options.verifyAddress.isEmpty() ? args.options.address : args.options.verifyAddress;
    if (!Database::Open(connection, location, &error)) {
        err << "Could not open the database: " << error << Qt::endl;
        return 1;
    }
    StationSimulator::Comparison c;
    // The database handle is a temporary that is gone when this statement ends, so none is still
    // held when the connection is closed. Closing comes before the result is looked at, so a
    // failed comparison closes it as well.
    const bool ok = StationSimulator::Compare(QSqlDatabase::database(connection, false), beliefs, true, &c, &error);
    Database::Close(connection);
    if (!ok) {
        err << error << Qt::endl;
        return 1;
    }
    qint64 answers = 0, finished = 0;
    for (const auto &a : std::as_const(beliefs.attempts)) {
        answers += a.answers.size();
        finished += a.finished ? 1 : 0;
    }
    out << "Journal: " << beliefs.attempts.size() << " attempts (" << finished << " finished), " << answers
        << " answers recorded" << Qt::endl;
    printComparison(c, out);
    out << "  written as the process ended, not yet recorded: " << c.unrecordedRows << Qt::endl;
    // Unrecorded rows are reported but do not fail the check: 0 lost, 0 duplicated and 3
    // unrecorded still returns 0.
    return c.lostRows == 0 && c.duplicatedRows == 0 ? 0 : 1;
}

} // namespace

int SimulateCommand(const QStringList &a, QTextStream &out, QTextStream &err)
{
    const std::optional<Arguments> args = parse(a, err);
    if (!args)
        return 2;
    // Each failure is counted and shown below; the engine's own lines for thousands of
    // stations would bury the summary.
    QLoggingCategory::setFilterRules(QStringLiteral("quorinth.sql.info=false\nquorinth.sql.warning=false"));
    if (!args->checkJournal.isEmpty())
        return checkJournal(*args, out, err);

    const StationSimulator::Options &o = args->options;
    StationSimulator::Report r;
    QString error;
    if (!StationSimulator::Run(o, &r, &error, [&err](qint64 answers) { err << "  " << answers << " answers written" << Qt::endl; })) {
        err << error << Qt::endl;
        return 1;
    }
    out << "Simulated " << o.stations << " stations for " << QString::number(r.elapsedSeconds, 'f', 1)
        << " s, answering every " << o.answerEverySeconds << " s (logged in within "
        << QString::number(r.loginSeconds, 'f', 1) << " s)" << Qt::endl
        << "  attempts written: " << r.attemptsStarted << " (" << r.attemptsFinished << " finished)" << Qt::endl
        << "  answers written: " << r.answersWritten << Qt::endl;
    // Without a comparison the counts mean nothing, so they are called unknown rather than printed
    // as numbers; the cause follows on `err` below.
    if (r.comparisonError.isEmpty())
        printComparison(r.comparison, out);
    else
        out << "  lost and duplicated rows: not known, the database could not be compared" << Qt::endl;
    if (r.killing)
        out << "  stations killed mid-attempt: " << r.killed << Qt::endl
            << "  attempts resumed: " << r.resumed << Qt::endl
            << "  attempts not finished: " << r.attemptsNotFinished << Qt::endl;
    if (r.cuttingOff)
        out << "  cut off from the database: " << o.cutOffSeconds << " s from " << o.cutOffAtSeconds << " s into the run"
            << Qt::endl;
    if (r.journaling)
        out << "  answers kept on the stations while cut off: " << r.answersKept << Qt::endl
            << "  attempts not started while cut off: " << r.startsRefused << Qt::endl
            << "  stations still keeping answers at the end: " << r.stationsStillKeeping << Qt::endl;
    // Only a cut-off made here has a known moment of return.
    if (r.cuttingOff)
        out << "  seconds from the return until every kept answer was stored: "
            << QString::number(r.slowestSendSeconds, 'f', 1) << Qt::endl;
    out << "  errors shown to a student: " << r.errorsShown << Qt::endl
        << "  reconnect notices: " << r.reconnectNotices << Qt::endl
        << "  answer write latency: p50 " << QString::number(r.LatencyPercentile(50), 'f', 1) << " ms, p99 "
        << QString::number(r.LatencyPercentile(99), 'f', 1) << " ms, max "
        << QString::number(r.LatencyPercentile(100), 'f', 1) << " ms (" << r.answerLatencyMs.size() << " writes)"
        << Qt::endl;
    for (const QString &sample : std::as_const(r.errorSamples))
        err << "  error: " << sample << Qt::endl;
    if (!r.comparisonError.isEmpty())
        err << "The database could not be compared with what the stations wrote: " << r.comparisonError << Qt::endl;
    // A run that completes can still return 1: the verdict is the report's own, given after the
    // whole summary has been printed.
    return r.Clean() ? 0 : 1;
}
