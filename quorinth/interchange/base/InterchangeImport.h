#pragma once
// What an import writes, and writing it. The plan turns what a reader found into tests as the
// editor would save them (rich text, points 1..255, answers with their marks or positions), and
// tells what it skips or changes and why; the write puts the whole plan into the banks in one
// write unit, so a failure midway leaves nothing.

#include "InterchangeModel.h"
#include "core/SqlAccess.h"

#include <QSqlDatabase>
#include <QStringList>

#include <functional>

namespace Interchange {

struct PlannedAnswer {
    QString rtf;
    int correct = 0; // 1/0 for choice tests, the position for an ordered set
};

struct PlannedTest {
    QString bank;
    QString firstWords; // for the preview and reports
    QuestionTypes::Code type = QuestionTypes::Code::SingleChoice;
    int points = 1;
    QString questionRtf;
    int explanationMode = 0; // 0 none, 1 one explanation, 2 right and wrong
    QString explanationRightRtf, explanationWrongRtf;
    QList<PlannedAnswer> answers;
    QStringList remarks; // what was changed on the way, as in the plan's notes
};

struct ImportPlan {
    QList<PlannedTest> tests;
    QList<Note> notes; // every question skipped or changed, in file order
    int skipped = 0;
};

// `intoBank` non-empty: every test goes there; else each to the bank named by its category,
// and those without one to `fallbackBank` (for example the file's name).
ImportPlan PlanImport(const ReadResult &read, const QString &intoBank, const QString &fallbackBank);
// Every planned test into the one bank `bank`.
void PutAllInto(ImportPlan &plan, const QString &bank);
// The banks the plan writes into, in first-use order.
QStringList BanksOf(const ImportPlan &plan);

struct ImportWrite {
    int tests = 0;
    int banksCreated = 0;
};
// Adds the planned tests at the end of their banks (a bank of that name, compared without
// regard to case, is used when there is one, else made at the end of the list). `progress(done, total)` is called as tests are written; returning false
// cancels (nothing stays written).
bool WriteImport(const QSqlDatabase &db, const ImportPlan &plan, ImportWrite *written, Sql::Failure *failure,
                 const std::function<bool(int, int)> &progress = {});

} // namespace Interchange
