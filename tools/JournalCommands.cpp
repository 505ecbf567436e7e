/*
 * Sends the entries of an answer journal file to a database and reports how many were stored,
 * already there, refused or left waiting. The journal is opened before the database, so an
 * unusable file ends the command before any connection is made.
 */
#include "JournalCommands.h"

#include "AnswerJournal.h"
#include "CtlDatabase.h"
#include "JournalSending.h"
#include "core/Database.h"
#include "core/SchemaAdditions.h"

#include <QFileInfo>
#include <QSqlDatabase>

int SendJournalCommand(const QStringList &args, QTextStream &out, QTextStream &err)
{
    const QString file = args[0];
    if (!QFileInfo(file).isFile()) {
        err << "No answer journal at " << file << "." << Qt::endl;
        return 2;
    }
    AnswerJournal journal;
    QString error;
    if (!journal.Open(file, &error)) {
        err << error << Qt::endl;
        return 2;
    }
    const QString connection = QStringLiteral("quorinthctl-send-journal");
    if (!CtlDatabase::OpenCurrent(args[1], connection, err))
        return 1;
    // Stays 1 when the additions are not available, and that path still reaches Database::Close.
    int status = 1;
    {
        // Scoped so that the handle is gone before the connection is closed.
        const QSqlDatabase db = QSqlDatabase::database(connection);
        QString why;
        if (!SchemaAdditions::Available(db, &why)) {
            err << why << Qt::endl;
        } else {
            // Every entry the file holds, whatever location the station knew the database by:
            // the keys in the database tell whether an entry belongs there.
            const JournalSending::Outcome sent = JournalSending::SendPending(db, journal, QString());
            out << "sent " << sent.stored << ", already there " << sent.alreadyStored << ", refused " << sent.refused
                << ", left " << sent.waiting << Qt::endl;
            for (const QString &line : sent.refusals)
                out << "  refused: " << line << Qt::endl;
            if (sent.waiting > 0)
                err << "Not everything could be sent: " << sent.lastFailure << Qt::endl;
            // Entries already there count as success: sent 3, already there 2, refused 0, left 0
            // gives 0, while a single refused or waiting entry gives 1.
            status = sent.refused == 0 && sent.waiting == 0 ? 0 : 1;
        }
    }
    Database::Close(connection);
    return status;
}
