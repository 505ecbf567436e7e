#pragma once
#include "DemoAttempts.h"

#include <QString>
#include <functional>

// Creates `folder`/Quorinth.mdb like InitialDatabase::Create, then adds demonstration
// content: banks with all four test types, student groups with students, and active test
// groups in list and typed mode.
bool CreateDemoDatabase(const QString &folder, QString *error = nullptr);

// The same with a results history of `attempts` attempts (1..DemoAttempts::MaxAttempts). A
// history spanning years needs a test group open all that time: an arithmetic bank and a
// "Term examination" open for the whole history are added for it. Nothing is left behind
// when it fails.
bool CreateDemoDatabaseWithAttempts(const QString &folder, qint64 attempts, DemoAttempts::Summary *summary,
                                    QString *error = nullptr, const std::function<void(qint64)> &progress = {});
