#pragma once
// A results history for the demonstration database: attempts written the way the testing
// station writes them (one results_students row per attempt, one results_tests row per
// answered choice or ordered test, one results_essay row per answered essay), drawn from the
// database's own active test groups, their banks and their students. A fixed seed makes the
// same count give the same rows.

#include <QString>
#include <functional>

namespace DemoAttempts {

// Enough for any benchmark; keeps every generated ID far inside the 32-bit columns.
constexpr qint64 MaxAttempts = 10'000'000;

struct Summary {
    qint64 attempts = 0;
    qint64 testAnswers = 0;
    qint64 essayAnswers = 0;
};

// Adds `count` attempts (1..MaxAttempts) in one transaction on the open connection.
// `progress`, when set, is called now and then with the number of attempts written so far.
bool Add(const QString &connection, qint64 count, Summary *summary, QString *error,
         const std::function<void(qint64)> &progress = {});

} // namespace DemoAttempts
