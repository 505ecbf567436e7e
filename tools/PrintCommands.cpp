// quorinthctl print-bank: the printout the editor's Export wizard previews, written to a PDF
// with the wizard's default fields. Without --bank every bank prints; each --bank adds one by
// name, compared without regard to case as everywhere in the program.

#include "PrintCommands.h"

#include "AuthoringQueries.h"
#include "TestBankReport.h"
#include "CtlDatabase.h"
#include "core/Database.h"

#include <QDir>
#include <QFileInfo>
#include <QPdfWriter>

#include <optional>

namespace {

const QString Connection = QStringLiteral("quorinthctl-print");
const char *const Usage = "usage: quorinthctl print-bank FOLDER OUT.pdf [--bank NAME]... [--title TEXT]";

struct Request {
    QString folder, path;
    QStringList bankNames;
    std::optional<QString> title;
};

bool readRequest(const QStringList &args, Request *r, QTextStream &err)
{
    r->folder = args[0];
    r->path = args[1];
    if (!r->path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)) {
        err << "quorinthctl print-bank: the output file must end in .pdf, not \"" << r->path << "\"" << Qt::endl;
        return false;
    }
    for (qsizetype i = 2; i < args.size(); i += 2) {
        if (i + 1 >= args.size() || (args[i] != QLatin1String("--bank") && args[i] != QLatin1String("--title"))) {
            err << Usage << Qt::endl;
            return false;
        }
        if (args[i] == QLatin1String("--bank"))
            r->bankNames << args[i + 1];
        else
            r->title = args[i + 1];
    }
    return true;
}

// Every bank with one of the names, in the list's order; an unknown name is an error naming it.
bool chooseBanks(const QSqlDatabase &db, const QStringList &names, PrintoutChoices *choices, QTextStream &err)
{
    if (names.isEmpty()) {
        choices->banks = PrintoutChoices::Banks::All;
        return true;
    }
    QList<AuthoringQueries::Bank> banks;
    QString error;
    if (!AuthoringQueries::ReadBanks(db, &banks, &error)) {
        err << error << Qt::endl;
        return false;
    }
    choices->banks = PrintoutChoices::Banks::Chosen;
    for (const QString &name : names) {
        bool found = false;
        for (const AuthoringQueries::Bank &bank : banks) {
            if (bank.name.compare(name, Qt::CaseInsensitive) != 0)
                continue;
            found = true;
            if (!choices->chosenBankIds.contains(bank.id))
                choices->chosenBankIds << bank.id;
        }
        if (!found) {
            err << "quorinthctl print-bank: there is no test bank named \"" << name << "\"" << Qt::endl;
            return false;
        }
    }
    return true;
}

int print(const Request &r, QTextStream &out, QTextStream &err)
{
    if (!CtlDatabase::OpenCurrent(r.folder, Connection, err))
        return 1;
    const QSqlDatabase db = QSqlDatabase::database(Connection);
    QString error;
    PrintoutChoices choices;
    if (r.title)
        choices.title = *r.title;
    if (!chooseBanks(db, r.bankNames, &choices, err))
        return 1;

    // Qt Gui's PDF writer at the resolution of a high-resolution printer: the same file as the
    // editor's printout to PDF, without linking the printing (and widget) libraries.
    QPdfWriter pdf(r.path);
    pdf.setResolution(1200);
    pdf.setTitle(choices.title);
    TestBankReport::Summary summary;
    if (!TestBankReport::Print(db, choices, &pdf, &summary, &error)) {
        err << error << Qt::endl;
        return 1;
    }
    out << summary.banks << " test banks, " << summary.tests << " tests on " << summary.pages << " pages written to"
        << Qt::endl
        << "  " << QDir::toNativeSeparators(QFileInfo(r.path).absoluteFilePath()) << Qt::endl;
    return 0;
}

} // namespace

int PrintBankCommand(const QStringList &args, QTextStream &out, QTextStream &err)
{
    Request request;
    if (!readRequest(args, &request, err))
        return 2;
    const int rc = print(request, out, err);
    Database::Close(Connection);
    return rc;
}
