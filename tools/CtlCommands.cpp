/*
 * Runs one quorinthctl command line and turns its outcome into an exit code. A single static table
 * holds the commands' names, help texts, argument limits and handlers; RunCtlCommand looks the
 * first word up there, checks the number of remaining words against the limits and hands them to
 * the handler. The help and the manual page are built from the same table, so a new row reaches
 * all three. Handlers write results to out and complaints or progress to err, and return 0 for
 * success, 2 for a wrong command line and mostly 1 for a failed operation.
 */
#include "CtlCommands.h"

#include "AdminCommands.h"
#include "CtlHelp.h"
#include "DemoDatabase.h"
#include "InterchangeCommands.h"
#include "ItemAnalysisCommands.h"
#include "JournalCommands.h"
#include "MigrateCommands.h"
#include "PrintCommands.h"
#include "ResultsCommands.h"
#include "RtfCommands.h"
#include "ServerRoles.h"
#include "SimulateCommands.h"
#include "core/Database.h"
#include "core/DatabaseLocation.h"
#include "core/DatabaseSetup.h"
#include "core/InitialDatabase.h"
#include "core/ProgramVersion.h"
#include "core/Schema.h"
#include "core/SchemaAdditions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <functional>
#include <optional>

// Must stay at global scope: inside the unnamed namespace below it would declare a different
// function, local to this file, and the table's station-db row would no longer reach the real one.
// The parameter types have to match the definition, or the program does not link.
int StationDatabaseCommand(const QStringList &args, QTextStream &out, QTextStream &err); // StationCommands.cpp

namespace {

// openFolder opens this name, and schema and version close it before they return. Sharing one name
// works because a run carries out a single command.
const QString ReadConnection = QStringLiteral("quorinthctl-read");

// One row of the command table. Rows are filled by position, so the order of the fields matters,
// and the two limits come last because a row may leave them out.
struct Command {
    const char *name;
    // Shown in help and usage lines, never parsed. A change to the accepted words needs the limits
    // below and the handler changed too.
    const char *arguments;
    const char *help;
    // Receives the words after the command's name, so index 0 is the first argument; the value it
    // returns is handed back as the exit code.
    std::function<int(const QStringList &, QTextStream &, QTextStream &)> run;
    // Handlers rely on this limit instead of checking again: Backup reads args[0] and args[1] at
    // once because its row says at least 2. Lowering it in a row would let such a handler read
    // past the end of the list.
    int minArguments = 1;
    int maxArguments = 1;
};

// On true the connection stays open under ReadConnection and the caller has to close it; on false
// the reason is already printed and the caller just returns 1.
bool openFolder(const QString &folder, QTextStream &err)
{
    const QString path = Database::Locate(folder);
    QString error;
    if (!Database::Open(ReadConnection, path, &error)) {
        err << "Could not open the database: " << error << Qt::endl;
        return false;
    }
    return true;
}

// What init and demo made: the file in the folder, or the server database as its URL.
QString createdName(const QString &location)
{
    return Database::IsServerAddress(location) ? Database::Locate(location)
                                               : QDir(location).filePath(QString::fromLatin1(Database::FileName));
}

// Adds the additions the database at `location` lacks, as its owner. False after saying why.
bool addAdditions(const QString &location, int *before, int *after, QTextStream &err)
{
    QString error;
    // Before and after receive the additions' version on either side of the call; printAdditions
    // compares them to tell whether anything was added.
    const bool ok = DatabaseSetup::AddAdditions(location, before, after, &error);
    if (!ok)
        err << error << Qt::endl;
    return ok;
}

// Says what became of the additions, from their version before and after the command.
void printAdditions(int before, int after, QTextStream &out)
{
    // Tested first, since a database from a newer release also has before equal to after and would
    // otherwise be reported as merely present.
    if (after > SchemaAdditions::LatestVersion)
        out << "  additions version " << after << " (of a newer release), left as they are" << Qt::endl;
    else if (after == before)
        out << "  additions version " << after << " (present)" << Qt::endl;
    else
        out << "  additions version " << after << " (added)" << Qt::endl;
}

// Shared by the folder and server forms of init, for a database just created. The table count and
// version come from Schema, but the designations are plain text here and must be kept in step with
// the first rows by hand.
void printInitialContent(QTextStream &out)
{
    out << "  " << Schema::Tables().size() << " tables (schema version " << Schema::CurrentVersion << ")" << Qt::endl
        << "  designations: Group, Groups, Student, Students" << Qt::endl
        << "  administrator account \"" << InitialDatabase::FirstAdminLogin << "\" without a password" << Qt::endl;
}

int initFolder(const QString &folder, QTextStream &out, QTextStream &err)
{
    QString error;
    int before = 0, after = 0;
    // One call makes the file and its additions, so unlike initServer there is no half-finished
    // state to explain here, only success or the error text.
    if (!DatabaseSetup::CreateFolderDatabase(folder, &before, &after, &error)) {
        err << error << Qt::endl;
        return 1;
    }
    const QString created = QDir(folder).filePath(QString::fromLatin1(Database::FileName));
    out << "Created " << created << Qt::endl;
    printInitialContent(out);
    printAdditions(before, after, out);
    return 0;
}

// "--admin-role NAME --station-role NAME" (either, in any order) over the database's
// defaults. False after saying why.
bool roleOptions(const QStringList &a, const QString &database, ServerRoles::Names *names, QTextStream &err)
{
    *names = ServerRoles::DefaultNames(database);
    // Walks the words after the URL in pairs. With URL --admin-role X, i is 1 and i + 1 is 2,
    // inside the size of 3; a trailing option without its name gives i + 1 equal to the size and
    // ends in the usage line. An option given twice keeps its last name.
    for (qsizetype i = 1; i < a.size(); i += 2) {
        const bool admin = a[i] == QLatin1String("--admin-role");
        if ((!admin && a[i] != QLatin1String("--station-role")) || i + 1 >= a.size()) {
            err << "usage: quorinthctl init URL [--admin-role NAME] [--station-role NAME]" << Qt::endl;
            return false;
        }
        (admin ? names->admin : names->station) = a[i + 1];
    }
    QString error;
    // Both names are checked, defaults included, because the default is derived from the
    // database's name and may itself be refused; the message then names the option that replaces
    // it.
    for (const auto &[option, name] : {std::pair{"--admin-role", names->admin}, std::pair{"--station-role", names->station}})
        if (!ServerRoles::CheckName(name, &error)) {
            err << "quorinthctl init: " << error << " Give another with " << option << " NAME." << Qt::endl;
            return false;
        }
    // Compared after the defaults are merged, so giving one role the other's default name is
    // caught as well.
    if (names->admin == names->station) {
        err << "quorinthctl init: the administrator and station roles must differ (both \"" << names->admin << "\")."
            << Qt::endl;
        return false;
    }
    return true;
}

// A server database: an empty one gets the schema and first rows, then the roles; one that
// holds the current schema (made earlier, or by migrate) gets only the roles, again if need be.
int initServer(const QStringList &a, QTextStream &out, QTextStream &err)
{
    // Filled by whichever step fails and printed right after it. Mistakes in the URL or options
    // return 2 before any connection is opened; from there on failures return 1.
    QString error;
    const std::optional<DatabaseLocation> location = DatabaseLocation::Parse(a[0], &error);
    if (!location) {
        err << error << Qt::endl;
        return 2;
    }
    ServerRoles::Names names;
    if (!roleOptions(a, location->database, &names, err))
        return 2;
    const QString url = location->ToString();
    const QString connection = QStringLiteral("quorinthctl-init");
    if (!Database::Open(connection, url, &error)) {
        err << "Could not open the database: " << error << Qt::endl;
        return 1;
    }
    // The catalogue and version are read and the connection closed before either result is judged,
    // so each return below leaves no connection open.
    QList<SqlDialect::CatalogueTable> tables;
    const bool read = SqlDialect::ReadCatalogue(QSqlDatabase::database(connection), &tables, &error);
    const QString version = Schema::VersionOf(QSqlDatabase::database(connection));
    Database::Close(connection);
    if (!read) {
        err << error << Qt::endl;
        return 1;
    }
    const bool empty = tables.isEmpty();
    // Tables of any other version stop the command before its first write. An empty database has
    // no version worth comparing, so it is let through.
    if (!empty && version != QLatin1String(Schema::CurrentVersion)) {
        err << "The database \"" << url << "\" holds tables of another schema (version " << version
            << "); it was left unchanged." << Qt::endl;
        return 1;
    }
    // Create runs only for an empty database. Once it has succeeded, a later failure leaves a
    // current schema, which a second run accepts and completes; this is why the messages below can
    // advise running init again.
    if (empty && !InitialDatabase::Create(url, &error)) {
        err << error << Qt::endl;
        return 1;
    }
    // The roles' grants name the additions' tables, so they come first.
    int before = 0, after = 0;
    if (!addAdditions(url, &before, &after, err)) {
        if (empty)
            err << "The schema is in place; run quorinthctl init again to add the rest." << Qt::endl;
        return 1;
    }
    QStringList created;
    // Apply is reached only if the connection opened. It fills created with the roles it had to
    // make, which the report below uses to tell new roles from existing ones.
    const bool applied = Database::Open(connection, url, &error) &&
                         ServerRoles::Apply(QSqlDatabase::database(connection), names, &created, &error);
    Database::Close(connection);
    if (!applied) {
        err << "The roles could not be set: " << error << Qt::endl;
        if (empty)
            err << "The schema is in place; run quorinthctl init again to set the roles." << Qt::endl;
        return 1;
    }
    if (empty) {
        out << "Created " << url << Qt::endl;
        printInitialContent(out);
    } else {
        out << "Schema version " << Schema::CurrentVersion << " found in " << url << "; its tables were left as they are"
            << Qt::endl;
    }
    printAdditions(before, after, out);
    for (const auto &[role, what] : {std::pair{names.admin, "the administrator program"}, std::pair{names.station, "the testing station"}})
        out << "  role \"" << role << "\" for " << what << (created.contains(role) ? " (created, without login)" : " (existing)")
            << Qt::endl;
    // The programs keep no session state, so a transaction pooler (pgbouncer) in front of the
    // server needs nothing but the logins: the same grants, the same login in its auth file.
    out << "  logins, also through a transaction pooler: CREATE ROLE station_07 LOGIN PASSWORD '...' IN ROLE "
        << ServerRoles::QuoteIdentifier(names.station) << "; (the same for an office with "
        << ServerRoles::QuoteIdentifier(names.admin) << "), and the login in the pooler's auth_file" << Qt::endl;
    return 0;
}

// The form of the first argument decides between server and folder.
int init(const QStringList &a, QTextStream &out, QTextStream &err)
{
    if (Database::IsServerAddress(a[0]))
        return initServer(a, out, err);
    // The table allows five words for the server form, a URL and two option pairs, so the folder
    // form has to refuse extras itself.
    if (a.size() != 1) {
        err << "quorinthctl init: role options are for a database server (postgresql://user@host:port/dbname)" << Qt::endl;
        return 2;
    }
    return initFolder(a[0], out, err);
}

// "--attempts N": a positive whole number up to the generator's limit, or nothing (0).
bool attemptsOption(const QStringList &a, qint64 *attempts, QTextStream &err)
{
    *attempts = 0;
    if (a.size() == 1)
        return true;
    // Reading a[1] is fine here because a single word has already returned. Two words, --attempts
    // without its number, end in the usage line.
    if (a[1] != QLatin1String("--attempts") || a.size() != 3) {
        err << "usage: quorinthctl demo FOLDER [--attempts N]" << Qt::endl;
        return false;
    }
    bool ok = false;
    const qint64 n = a[2].toLongLong(&ok);
    // Text that is no number, or too large for 64 bits, clears ok. An explicit 0 is refused too,
    // since 0 means to the caller that the option was not given.
    if (!ok || n < 1 || n > DemoAttempts::MaxAttempts) {
        err << "quorinthctl demo: --attempts takes a whole number from 1 to " << DemoAttempts::MaxAttempts
            << ", not \"" << a[2] << "\"" << Qt::endl;
        return false;
    }
    *attempts = n;
    return true;
}

int demo(const QStringList &a, QTextStream &out, QTextStream &err)
{
    qint64 attempts = 0;
    if (!attemptsOption(a, &attempts, err))
        return 2;
    QString error;
    DemoAttempts::Summary summary;
    // Zero attempts selects the plain demonstration database and leaves summary unused. Progress
    // goes to err, so out carries only the final report.
    const bool ok = attempts == 0
                        ? CreateDemoDatabase(a[0], &error)
                        : CreateDemoDatabaseWithAttempts(a[0], attempts, &summary, &error, [&](qint64 done) {
                              err << "  " << done << " of " << attempts << " attempts written" << Qt::endl;
                          });
    if (!ok) {
        err << error << Qt::endl;
        return 1;
    }
    out << "Created " << createdName(a[0]) << " with demonstration content" << Qt::endl
        << "  administrator account \"" << InitialDatabase::FirstAdminLogin << "\" without a password" << Qt::endl;
    if (attempts > 0)
        out << "  " << summary.attempts << " attempts with " << summary.testAnswers << " test answers and "
            << summary.essayAnswers << " essays" << Qt::endl;
    return 0;
}

int schema(const QStringList &a, QTextStream &out, QTextStream &err)
{
    if (!openFolder(a[0], err))
        return 1;
    QString error, listing, additionsListing;
    int additions = 0;
    {
        // The handle lives in its own block so that it is gone before Close: Qt expects no
        // QSqlDatabase copies to remain when a connection is removed.
        const QSqlDatabase db = QSqlDatabase::database(ReadConnection);
        listing = Schema::ListingOf(db, &error);
        // The listing is returned as text, so an empty error is the sign of success. If the
        // version cannot be read, the additions are not listed.
        if (error.isEmpty() && SchemaAdditions::ReadVersion(db, &additions, &error))
            additionsListing = SchemaAdditions::ListingOf(db, &error);
    }
    Database::Close(ReadConnection);
    // Nothing is printed until both listings are read, so a failure never leaves half a schema on
    // out.
    if (!error.isEmpty()) {
        err << error << Qt::endl;
        return 1;
    }
    out << listing << Qt::endl;
    // The additions after the 2.5 tables, apart, so the listing above stays the version's.
    out << Qt::endl << "Additions beside the " << Schema::CurrentVersion << " tables, version " << additions
        << (additionsListing.isEmpty() ? QStringLiteral(": none") : QStringLiteral(":")) << Qt::endl;
    if (!additionsListing.isEmpty())
        out << additionsListing << Qt::endl;
    return 0;
}

int version(const QStringList &a, QTextStream &out, QTextStream &err)
{
    if (!openFolder(a[0], err))
        return 1;
    // The handle is a temporary that ends with this statement, so the connection is free to be
    // closed on the next line.
    out << Schema::VersionOf(QSqlDatabase::database(ReadConnection)) << Qt::endl;
    Database::Close(ReadConnection);
    return 0;
}

// Built on the first call and kept for the rest of the run, so references to its rows stay valid
// while a command runs. Row order is also the order handed to the help.
const QList<Command> &commands()
{
    // Rows without numbers at the end take exactly one argument. For demo, 1 to 3 covers FOLDER
    // alone or FOLDER --attempts N; two words pass the count and are refused by attemptsOption.
    static const QList<Command> list = {
        {"init", "FOLDER|URL [ROLES]", "create FOLDER/Quorinth.mdb, or the schema in an empty server database:"
         " designations, account \"admin\"; on a server also its two roles (only those on a current schema);"
         " ROLES: --admin-role NAME --station-role NAME", init, 1, 5},
        {"demo", "FOLDER [--attempts N]", "create FOLDER/Quorinth.mdb with demonstration banks, students and test groups;"
                                          " --attempts adds N attempts with their answers", demo, 1, 3},
        {"schema", "FOLDER", "print the schema listing of FOLDER/Quorinth.mdb, then the tables added beside it", schema},
        {"version", "FOLDER", "print the schema version of FOLDER/Quorinth.mdb (2.5 or Unknown)", version},
        {"station-db", "FOLDER|--show", "point the testing station at FOLDER, or show its folder (exit 1: unusable)", StationDatabaseCommand},
        {"admin-db", "FOLDER|--show", "point Quorinth at FOLDER, or show its folder (exit 1: unusable)", AdminCommands::DatabaseFolder},
        {"backup", "FOLDER TARGET [--overwrite]", "copy FOLDER/Quorinth.mdb to TARGET/Quorinth.mdb (exit 3: in use)", AdminCommands::Backup, 2, 3},
        {"compact", "FOLDER", "compact FOLDER/Quorinth.mdb and print its sizes (exit 3: in use)", AdminCommands::Compact},
        {"migrate", "SOURCE TARGET", "copy the database from a folder to an empty server database (URL) or from a"
         " server to a new Quorinth.mdb in a folder, then compare every table (exit 1: refused or different)",
         MigrateCommand, 2, 2},
        {"export-results", "FOLDER OUT [OPTIONS]", "write the attempts with their answers to OUT.xlsx, or to OUT.csv"
         " and OUT-answers.csv; OPTIONS: --from DATE, --to DATE (yyyy-MM-dd), --group NAME", ExportResultsCommand, 2, 8},
        {"item-analysis", "LOCATION --test-group NAME [OPTIONS]", "the item statistics (facility, discrimination,"
         " internal consistency...) of the test group's finished attempts, as JSON or written to OUT.csv or OUT.xlsx;"
         " OPTIONS: --from DATE, --to DATE (yyyy-MM-dd), --group NAME, --json (the default) or OUT.csv|OUT.xlsx;"
         " exit 1: no such test group", ItemAnalysisCommand, 3, 10},
        {"print-bank", "FOLDER OUT.pdf [OPTIONS]", "write the test bank printout to OUT.pdf; OPTIONS: --bank NAME"
         " (repeatable; default every bank), --title TEXT", PrintBankCommand, 2, 1000},
        {"simulate", "LOCATION OPTIONS", "N stations taking attempts at once, then the database checked against what they"
         " wrote; OPTIONS: --stations N, --minutes M (1), --answer-every S (5), --journal FILE, --kill-every S (a"
         " station dies about every S seconds and its attempt is resumed; needs the additions), --stale-after S (30),"
         " --cut-off AT:SECONDS (every station loses the database AT seconds into the run for SECONDS and keeps its"
         " answers in a journal meanwhile; needs the additions; not with --kill-every), --journals on (journals"
         " without the cut-off, for an outage made outside);"
         " or --check-journal FILE after a killed run (exit 1: rows lost, doubled or errors shown, or an attempt not"
         " resumed or not finished)", SimulateCommand, 3, 13},
        {"send-journal", "FILE LOCATION", "send the answers a station kept in its journal FILE (a copy from a station that"
         " could not send them) to the database, each once; entries changed outside the station are refused (exit 1:"
         " some refused or left)", SendJournalCommand, 2, 2},
        {"import", "LOCATION FILE... [OPTIONS]", "import the questions of GIFT, Moodle XML or QTI files (the format is"
         " read from the content) into test banks named by their categories, each file in one write unit;"
         " OPTIONS: --bank NAME (all into that bank), --dry-run (write nothing); exit 1: nothing imported",
         ImportCommand, 2, 1000},
        {"export-bank", "LOCATION OUT --format F [--bank NAME]...", "write the tests of the banks (default every"
         " bank) to OUT as F: gift, moodle, qti21 or qti30 (a zip content package)", ExportBankCommand, 4, 1000},
        {"rtf-text", "FILE", "print the plain text of an RTF file as grids show it (- = stdin)", RtfTextCommand},
        {"rtf-roundtrip", "FILE", "read an RTF file and print it written back as RTF (- = stdin)", RtfRoundtripCommand},
    };
    return list;
}

// Copies the texts for CtlHelp and leaves out handlers and limits, which the help has no use for.
QList<CtlHelp::Entry> helpEntries()
{
    QList<CtlHelp::Entry> entries;
    for (const Command &c : commands())
        entries.append({c.name, c.arguments, c.help});
    return entries;
}

// The caller picks the stream: out when help was asked for, err when the command line was wrong.
void usage(QTextStream &s)
{
    s << CtlHelp::Usage(helpEntries()) << Qt::flush;
}

bool isHelpOption(const QString &arg)
{
    return arg == QLatin1String("--help") || arg == QLatin1String("-h");
}

} // namespace

// Expects the words without the program's name: args[0] is the command itself.
int RunCtlCommand(const QStringList &args, QTextStream &out, QTextStream &err)
{
    // The empty test comes first, as args[0] must not be read from an empty list. No words at all
    // is an error, so the help goes to err with exit code 2; asked for, it goes to out with 0.
    if (args.isEmpty() || args[0] == QLatin1String("--help") || args[0] == QLatin1String("-h")) {
        usage(args.isEmpty() ? err : out);
        return args.isEmpty() ? 2 : 0;
    }
    // Counts only when it stands alone. With a further word it falls through to the table and ends
    // as an unknown command.
    if (args.size() == 1 && args[0] == QLatin1String("--version")) {
        out << "quorinthctl " << ProgramVersion::Text() << Qt::endl;
        return 0;
    }
    // Not in the help: the build writes the manual page from the same table.
    if (args.size() == 1 && args[0] == QLatin1String("--man")) {
        out << CtlHelp::ManPage(helpEntries(), ProgramVersion::Text()) << Qt::flush;
        return 0;
    }
    for (const Command &c : commands()) {
        if (args[0] != QLatin1String(c.name))
            continue;
        const QStringList rest = args.mid(1);
        // Comes before the count check, so that backup --help prints help although backup needs
        // two arguments. Among several words, --help is passed on as an ordinary argument.
        if (rest.size() == 1 && isHelpOption(rest[0])) {
            out << CtlHelp::CommandHelp({c.name, c.arguments, c.help}) << Qt::flush;
            return 0;
        }
        if (rest.size() < c.minArguments || rest.size() > c.maxArguments) {
            err << "usage: quorinthctl " << c.name << " " << c.arguments << Qt::endl;
            return 2;
        }
        return c.run(rest, out, err);
    }
    // Reached only when no row matched, since a matching row returns from inside the loop.
    err << "unknown command: " << args[0] << Qt::endl;
    usage(err);
    return 2;
}
