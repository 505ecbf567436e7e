#pragma once
// The printout's reads: the chosen banks with their test count and score, a bank's tests by
// position with their answer count and type name, and (through AuthoringQueries) a test's
// answers by ID. Values are always bound; an empty choice of banks runs no statement.

#include "PrintoutChoices.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

namespace PrintoutQueries {

struct PrintedBank {
    int id = 0;
    QString name, author, description;
    int testCount = 0;
    int score = 0; // sum of the tests' points; 0 for a bank without tests
};

// The banks the choices name, by position (ID breaks a tie). Chosen with no IDs, or Current
// without a bank, gives an empty list without asking the database.
bool ReadBanks(const QSqlDatabase &db, const PrintoutChoices &choices, QList<PrintedBank> *banks, QString *error);

struct PrintedTest {
    int id = 0;
    QString typeName; // "Single Choice", ...; empty for a type outside 1..4
    QVariant points;  // as stored
    QVariant question, introduction;
    int answerCount = 0;
};

// The bank's tests by position (ID breaks a tie).
bool ReadTests(const QSqlDatabase &db, int bankId, QList<PrintedTest> *tests, QString *error);

// The name the printout gives a stored test_type.
QString TypeName(const QVariant &type);

// Whether an answer's box is crossed: `correct` is 1 (a right choice, or the first position of
// an ordered set); later positions, 0 and anything else stay empty.
bool IsCrossed(const QVariant &correct);

} // namespace PrintoutQueries
