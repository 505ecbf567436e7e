/*
 * Moves questions between files and a database in both directions. Importing reads each file,
 * turns it into a plan and writes that plan on its own, so one bad file does not stop the others.
 * Exporting reads the chosen banks into memory, closes the database and then writes a single file.
 * Both commands check their arguments before opening the database, and both list the notes about
 * skipped or changed questions under the totals.
 */
#include "InterchangeCommands.h"

#include "CtlDatabase.h"
#include "InterchangeExport.h"
#include "InterchangeFiles.h"
#include "InterchangeImport.h"
#include "core/Database.h"

#include <QFileInfo>
#include <QSqlDatabase>

#include <algorithm>

namespace {

using namespace Interchange;

const char *const ImportUsage = "usage: quorinthctl import LOCATION FILE... [--bank NAME] [--dry-run]";
const char *const ExportUsage =
    "usage: quorinthctl export-bank LOCATION OUT [--bank NAME]... --format gift|moodle|qti21|qti30";

// Writes one indented line for each note, for example: skipped "Capitals": reason. The quoted part
// is left out when the note has no question text.
void printNotes(const QList<Note> &notes, QTextStream &out)
{
    for (const Note &n : notes) {
        out << "  " << (n.kind == Note::Kind::Skipped ? "skipped" : "changed");
        if (!n.question.isEmpty())
            out << " \"" << n.question << "\"";
        out << ": " << n.reason << Qt::endl;
    }
}

} // namespace

int ImportCommand(const QStringList &args, QTextStream &out, QTextStream &err)
{
    const QString location = args[0];
    QStringList files;
    QString bank;
    bool dryRun = false;
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--dry-run")) {
            dryRun = true;
        } else if (args[i] == QLatin1String("--bank")) {
            // The increment steps onto the option's value, so the loop does not go on to take the
            // bank name for a file. A missing or blank name is a usage error.
            if (++i >= args.size() || args[i].trimmed().isEmpty()) {
                err << ImportUsage << Qt::endl;
                return 2;
            }
            bank = args[i];
        } else if (args[i].startsWith(QLatin1String("--"))) {
            err << "quorinthctl import: unknown option " << args[i] << Qt::endl << ImportUsage << Qt::endl;
            return 2;
        } else {
            files << args[i];
        }
    }
    if (files.isEmpty()) {
        err << ImportUsage << Qt::endl;
        return 2;
    }
    const QString connection = QStringLiteral("quorinthctl-import");
    if (!CtlDatabase::OpenCurrent(location, connection, err))
        return 1;
    int imported = 0;
    {
        // The handle lives in this inner block so that it is gone before Database::Close; Qt wants
        // no QSqlDatabase object left in use when its connection is removed.
        const QSqlDatabase db = QSqlDatabase::database(connection);
        for (const QString &path : files) {
            // Starts a line that each outcome below finishes with its own counts.
            out << path << ": ";
            const ReadResult read = ReadQuestionFile(path);
            if (!read.ok()) {
                out << "imported 0, skipped 0" << Qt::endl;
                err << path << ": " << read.error << Qt::endl;
                continue;
            }
            // Only the last suffix is dropped from the file name: unit.one.xml is passed on as
            // unit.one.
            const ImportPlan plan = PlanImport(read, bank, QFileInfo(path).completeBaseName());
            // A dry run keeps this planned count; a real import replaces it with the number
            // WriteImport reports.
            int written = int(plan.tests.size());
            if (!dryRun && !plan.tests.isEmpty()) {
                ImportWrite result;
                Sql::Failure failure;
                if (!WriteImport(db, plan, &result, &failure)) {
                    out << "imported 0, skipped " << plan.skipped << Qt::endl;
                    err << path << ": nothing was imported: " << failure.text << Qt::endl;
                    continue;
                }
                written = result.tests;
            }
            imported += written;
            out << (dryRun ? "would import " : "imported ") << written << ", skipped " << plan.skipped << Qt::endl;
            printNotes(plan.notes, out);
        }
    }
    Database::Close(connection);
    // One imported test in any file is enough for 0, even when other files failed.
    return imported > 0 ? 0 : 1;
}

int ExportBankCommand(const QStringList &args, QTextStream &out, QTextStream &err)
{
    const QString location = args[0];
    const QString path = args[1];
    QStringList banks;
    std::optional<Format> format;
    // Options are read in pairs from index 2. With five arguments, index 4 has no partner and the
    // usage text is shown.
    for (qsizetype i = 2; i < args.size(); i += 2) {
        if (i + 1 >= args.size()) {
            err << ExportUsage << Qt::endl;
            return 2;
        }
        if (args[i] == QLatin1String("--bank")) {
            banks << args[i + 1];
        } else if (args[i] == QLatin1String("--format")) {
            format = FormatNamed(args[i + 1]);
            if (!format) {
                err << "quorinthctl export-bank: unknown format \"" << args[i + 1] << "\"" << Qt::endl
                    << ExportUsage << Qt::endl;
                return 2;
            }
        } else {
            err << ExportUsage << Qt::endl;
            return 2;
        }
    }
    if (!format) {
        err << ExportUsage << Qt::endl;
        return 2;
    }
    const QString connection = QStringLiteral("quorinthctl-export-bank");
    if (!CtlDatabase::OpenCurrent(location, connection, err))
        return 1;
    QList<Question> questions;
    QList<Note> notes, writeNotes;
    QString error;
    bool ok = ReadForExport(QSqlDatabase::database(connection), banks, &questions, &notes, &error);
    // The questions are already in memory, so the connection is not needed while the file is
    // written.
    Database::Close(connection);
    if (ok)
        ok = WriteQuestionFile(path, *format, questions, &writeNotes, &error);
    if (!ok) {
        err << "quorinthctl export-bank: " << error << Qt::endl;
        return 1;
    }
    const auto skippedIn = [](const QList<Note> &list) {
        return std::count_if(list.begin(), list.end(), [](const Note &n) { return n.kind == Note::Kind::Skipped; });
    };
    // Merging first lets the skipped total cover reading and writing, while the exported count
    // subtracts only what writing skipped. With 10 questions read, 2 skipped in reading and 1 in
    // writing, the line says exported 9, skipped 3.
    notes += writeNotes;
    out << "exported " << questions.size() - skippedIn(writeNotes) << " as " << FormatName(*format) << ", skipped "
        << skippedIn(notes) << Qt::endl;
    printNotes(notes, out);
    return 0;
}
