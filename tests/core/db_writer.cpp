// Inserts rows into results_tests from its own process: db_writer FILE TAG COUNT.
#include "core/Database.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() != 4)
        return 2;
    QString error;
    if (!Database::Open(QStringLiteral("writer"), a[1], &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    QSqlDatabase db = QSqlDatabase::database(QStringLiteral("writer"));
    const int count = a[3].toInt();
    for (int i = 0; i < count; ++i) {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("INSERT INTO results_tests (No_ID, result_correct, result_test_bank) VALUES (?, 1, ?)"));
        q.addBindValue(i);
        q.addBindValue(a[2]);
        if (!q.exec()) {
            std::fprintf(stderr, "row %d: %s\n", i, qPrintable(q.lastError().text()));
            return 1;
        }
    }
    return 0;
}
