#include "CtlCommands.h"

#include "AdminCommands.h"
#include "DemoDatabase.h"
#include "PrintCommands.h"
#include "ResultsCommands.h"
#include "RtfCommands.h"
#include "SimulateCommands.h"
#include "core/Database.h"
#include "core/InitialDatabase.h"
#include "core/Schema.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <functional>

int StationDatabaseCommand(const QStringList &args, QTextStream &out, QTextStream &err); // StationCommands.cpp

namespace {

const QString ReadConnection = QStringLiteral("quorinthctl-read");

struct Command {
    const char *name;
    const char *arguments;
    const char *help;
    std::function<int(const QStringList &, QTextStream &, QTextStream &)> run;
    int minArguments = 1;
    int maxArguments = 1;
};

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

int init(const QStringList &a, QTextStream &out, QTextStream &err)
{
    QString error;
    if (!InitialDatabase::Create(a[0], &error)) {
        err << error << Qt::endl;
        return 1;
    }
    out << "Created " << createdName(a[0]) << Qt::endl
        << "  " << Schema::Tables().size() << " tables (schema version " << Schema::CurrentVersion << ")" << Qt::endl
        << "  designations: Group, Groups, Student, Students" << Qt::endl
        << "  administrator account \"" << InitialDatabase::FirstAdminLogin << "\" without a password" << Qt::endl;
    return 0;
}

// "--attempts N": a positive whole number up to the generator's limit, or nothing (0).
bool attemptsOption(const QStringList &a, qint64 *attempts, QTextStream &err)
{
    *attempts = 0;
    if (a.size() == 1)
        return true;
    if (a[1] != QLatin1String("--attempts") || a.size() != 3) {
        err << "usage: quorinthctl demo FOLDER [--attempts N]" << Qt::endl;
        return false;
    }
    bool ok = false;
    const qint64 n = a[2].toLongLong(&ok);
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
    QString error;
    const QString listing = Schema::ListingOf(QSqlDatabase::database(ReadConnection), &error);
    Database::Close(ReadConnection);
    if (!error.isEmpty()) {
        err << error << Qt::endl;
        return 1;
    }
    out << listing << Qt::endl;
    return 0;
}

int version(const QStringList &a, QTextStream &out, QTextStream &err)
{
    if (!openFolder(a[0], err))
        return 1;
    out << Schema::VersionOf(QSqlDatabase::database(ReadConnection)) << Qt::endl;
    Database::Close(ReadConnection);
    return 0;
}

const QList<Command> &commands()
{
    static const QList<Command> list = {
        {"init", "FOLDER", "create FOLDER/Quorinth.mdb: empty schema, designations, account \"admin\"", init},
        {"demo", "FOLDER [--attempts N]", "create FOLDER/Quorinth.mdb with demonstration banks, students and test groups;"
                                          " --attempts adds N attempts with their answers", demo, 1, 3},
        {"schema", "FOLDER", "print the schema listing of FOLDER/Quorinth.mdb", schema},
        {"version", "FOLDER", "print the schema version of FOLDER/Quorinth.mdb (2.5 or Unknown)", version},
        {"station-db", "FOLDER|--show", "point the testing station at FOLDER, or show its folder (exit 1: unusable)", StationDatabaseCommand},
        {"admin-db", "FOLDER|--show", "point Quorinth at FOLDER, or show its folder (exit 1: unusable)", AdminCommands::DatabaseFolder},
        {"backup", "FOLDER TARGET [--overwrite]", "copy FOLDER/Quorinth.mdb to TARGET/Quorinth.mdb (exit 3: in use)", AdminCommands::Backup, 2, 3},
        {"compact", "FOLDER", "compact FOLDER/Quorinth.mdb and print its sizes (exit 3: in use)", AdminCommands::Compact},
        {"export-results", "FOLDER OUT [OPTIONS]", "write the attempts with their answers to OUT.xlsx, or to OUT.csv"
         " and OUT-answers.csv; OPTIONS: --from DATE, --to DATE (yyyy-MM-dd), --group NAME", ExportResultsCommand, 2, 8},
        {"print-bank", "FOLDER OUT.pdf [OPTIONS]", "write the test bank printout to OUT.pdf; OPTIONS: --bank NAME"
         " (repeatable; default every bank), --title TEXT", PrintBankCommand, 2, 1000},
        {"simulate", "LOCATION OPTIONS", "N stations taking attempts at once, then the database checked against what they"
         " wrote; OPTIONS: --stations N, --minutes M (1), --answer-every S (5), --journal FILE; or --check-journal FILE"
         " after a killed run (exit 1: rows lost, doubled or errors shown)", SimulateCommand, 3, 9},
        {"rtf-text", "FILE", "print the plain text of an RTF file as grids show it (- = stdin)", RtfTextCommand},
        {"rtf-roundtrip", "FILE", "read an RTF file and print it written back as RTF (- = stdin)", RtfRoundtripCommand},
    };
    return list;
}

void usage(QTextStream &s)
{
    s << "usage: quorinthctl COMMAND ARGUMENTS" << Qt::endl;
    qsizetype nameWidth = 0, argumentsWidth = 0;
    for (const Command &c : commands()) {
        nameWidth = std::max(nameWidth, qsizetype(qstrlen(c.name)));
        argumentsWidth = std::max(argumentsWidth, qsizetype(qstrlen(c.arguments)));
    }
    for (const Command &c : commands())
        s << "  " << QString::fromLatin1(c.name).leftJustified(nameWidth + 1)
          << QString::fromLatin1(c.arguments).leftJustified(argumentsWidth + 1) << c.help << Qt::endl;
}

} // namespace

int RunCtlCommand(const QStringList &args, QTextStream &out, QTextStream &err)
{
    if (args.isEmpty() || args[0] == QLatin1String("--help") || args[0] == QLatin1String("-h")) {
        usage(args.isEmpty() ? err : out);
        return args.isEmpty() ? 2 : 0;
    }
    for (const Command &c : commands()) {
        if (args[0] != QLatin1String(c.name))
            continue;
        const QStringList rest = args.mid(1);
        if (rest.size() < c.minArguments || rest.size() > c.maxArguments) {
            err << "usage: quorinthctl " << c.name << " " << c.arguments << Qt::endl;
            return 2;
        }
        return c.run(rest, out, err);
    }
    err << "unknown command: " << args[0] << Qt::endl;
    usage(err);
    return 2;
}
