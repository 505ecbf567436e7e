#pragma once
// Every statement of test authoring: test banks (test_banks), their tests (tests) and the
// tests' answers (answers). Values are always bound. Positions (order_no) are read inside the
// write unit that uses them, never taken from a list read earlier, so two copies adding or
// moving at once cannot hand out one position twice.

#include "core/SqlAccess.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <optional>

namespace AuthoringQueries {

// --- test banks ----------------------------------------------------------------------------

struct Bank {
    int id = 0;
    int orderNo = 0;
    QString name, author, description;
};
// Every bank by position (ID breaks a tie).
bool ReadBanks(const QSqlDatabase &db, QList<Bank> *banks, QString *error);
// The banks a test of `bankId` can move to, by position.
bool ReadOtherBanks(const QSqlDatabase &db, int bankId, QList<Bank> *banks, QString *error);
// The bank's position; none when another copy removed it.
bool ReadBankPosition(Sql::WriteUnit &unit, int bankId, std::optional<int> *orderNo);

struct BankColumns {
    QString name, author, description;
};
// Appended after the last bank: position = highest position + 1.
bool InsertBank(Sql::WriteUnit &unit, const BankColumns &columns, int *id);
// A row another copy deleted fails the unit.
bool UpdateBank(Sql::WriteUnit &unit, int id, const BankColumns &columns);
// The bank's answers, tests and row, then the banks behind it move up one. The answers go by
// a sub-select, so the statement stays the same size however many tests the bank holds.
bool DeleteBank(Sql::WriteUnit &unit, int id, int orderNo);

// A row with its position, for swapping neighbours.
struct Placed {
    int id = 0;
    int orderNo = 0;
};
// The banks at positions `first` and `second`, by position.
bool ReadBankPair(Sql::WriteUnit &unit, int first, int second, QList<Placed> *rows);
bool SetBankPosition(Sql::WriteUnit &unit, int id, int orderNo);

// --- tests ---------------------------------------------------------------------------------

// One row of the test list: the question as stored (rich text).
struct ListedTest {
    int id = 0;
    int orderNo = 0;
    QVariant question;
};
// The bank's tests by position (ID breaks a tie).
bool ReadTestList(const QSqlDatabase &db, int bankId, QList<ListedTest> *tests, QString *error);
// Sum of test_point of the bank's tests; 0 for none.
bool BankScore(const QSqlDatabase &db, int bankId, int *score, QString *error);

struct TestRow {
    int id = 0;
    int bankId = 0;
    int orderNo = 0;
    QVariant type, points; // as stored (may be NULL or out of range)
    QVariant question, introduction;
    QVariant explanationMode, explanationRight, explanationWrong;
};
// `*test` stays empty when the test no longer exists.
bool ReadTest(const QSqlDatabase &db, int testId, std::optional<TestRow> *test, QString *error);
bool ReadTest(Sql::WriteUnit &unit, int testId, std::optional<TestRow> *test);

struct AnswerRow {
    int id = 0;
    QVariant text;
    QVariant correct;
};
// The test's answers in ID order (the order both programs show them in), at most `limit`.
bool ReadAnswers(const QSqlDatabase &db, int testId, int limit, QList<AnswerRow> *answers, QString *error);
bool CountAnswers(const QSqlDatabase &db, int testId, int *count, QString *error);
// The IDs of all the test's answers, in ID order.
bool ReadAnswerIds(Sql::WriteUnit &unit, int testId, QList<int> *ids);

// What a save writes into the row. `explanationWrong` is written only when it holds a value
// (the row keeps its stored one otherwise); test_hidden is never written.
struct TestColumns {
    int type = 1;
    QVariant points = 1; // a number, or a stored value kept as it was
    QVariant question, introduction, explanationRight;
    int explanationMode = 0;
    std::optional<QVariant> explanationWrong;
};
// Appended after the bank's last test: position = highest position + 1.
bool InsertTest(Sql::WriteUnit &unit, int bankId, const TestColumns &columns, int *id, int *orderNo);
// Bank and position stay as stored. A row another copy deleted fails the unit.
bool UpdateTest(Sql::WriteUnit &unit, int id, const TestColumns &columns);
// The test's answers and row, then the tests behind it in its bank move up one.
bool DeleteTest(Sql::WriteUnit &unit, int id, int bankId, int orderNo);

bool InsertAnswer(Sql::WriteUnit &unit, int testId, const QVariant &text, int correct);
bool UpdateAnswer(Sql::WriteUnit &unit, int answerId, const QVariant &text, int correct);
bool DeleteAnswer(Sql::WriteUnit &unit, int answerId);

// The tests of a bank at positions `first` and `second`, by position.
bool ReadTestPair(Sql::WriteUnit &unit, int bankId, int first, int second, QList<Placed> *rows);
bool SetTestPosition(Sql::WriteUnit &unit, int id, int orderNo);
// The test goes to the end of `targetBankId` (position read here); the tests behind its old
// place in `sourceBankId` move up one.
bool MoveTestToBank(Sql::WriteUnit &unit, int id, int sourceBankId, int sourceOrderNo, int targetBankId,
                    int *newOrderNo);

} // namespace AuthoringQueries
