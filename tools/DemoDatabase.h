#pragma once
#include <QString>

// Creates `folder`/Quorinth.mdb like InitialDatabase::Create, then adds demonstration
// content: banks with all four test types, student groups with students, and active test
// groups in list and typed mode.
bool CreateDemoDatabase(const QString &folder, QString *error = nullptr);
