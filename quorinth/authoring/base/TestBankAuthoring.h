#pragma once
// The rules of the Test Banks window and its dialogs without windows: the bank dialog's check
// and save, deleting a bank with everything in it, Move Up/Down, and the highlighted row's
// commands. Each write is one unit that keeps the banks' positions 1..N.

#include "AuthoringQueries.h"
#include "TestAuthoring.h"

#include <QSqlDatabase>
#include <QString>

#include <optional>

namespace TestBankAuthoring {

using TestAuthoring::Direction;
using TestAuthoring::WriteResult;

struct BankForm {
    QString name, author, description; // stored as typed, blanks included
};
BankForm FormOf(const AuthoringQueries::Bank &bank);
// "Please enter Test Bank name." when the name is blank after trimming.
std::optional<QString> CheckBank(const BankForm &form);
// The dialog's Ok as one unit: the check, then the new bank after the last one (`editedId`
// 0) or the edited row (a row another copy removed is an error). Bank names need not be unique.
WriteResult SaveBank(const QSqlDatabase &db, const BankForm &form, int editedId);

// "Delete Test Bank?" with the bank's name.
QString DeleteQuestion(const QString &name);
QString DeleteErrorMessage(); // "Error on deleting."
// One unit: the bank's answers, tests and row, then the banks behind it close up. Links of
// test groups that name the bank stay.
WriteResult DeleteBank(const QSqlDatabase &db, int bankId);

// Swaps the bank with its neighbour (positions read in the unit); notMoved, with nothing
// written, when the neighbouring position is not found exactly once.
WriteResult MoveBank(const QSqlDatabase &db, int bankId, Direction direction);

// The Test Banks window's commands for the highlighted row (`row` 1-based, 0 for none).
struct BankCommands {
    bool select = false, edit = false, remove = false, moveUp = false, moveDown = false;
    bool operator==(const BankCommands &) const = default;
};
BankCommands BankCommandsFor(int row, int orderNo, int bankCount);

} // namespace TestBankAuthoring
