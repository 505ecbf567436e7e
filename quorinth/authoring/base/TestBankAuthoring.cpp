/*
 * Checks, saves, deletes and reorders test banks, and decides which commands the bank list offers.
 * Each write goes through RunWrite from TestAuthoring, which supplies the write unit and the
 * result. Deleting and moving first read the bank's position inside the unit and end with rowGone
 * when the bank no longer exists.
 */
#include "TestBankAuthoring.h"

#include <QCoreApplication>

#include <algorithm>

namespace TestBankAuthoring {

namespace {
using namespace AuthoringQueries;
using TestAuthoring::RunWrite;

QString tr(const char *text)
{
    return QCoreApplication::translate("TestBankAuthoring", text);
}
} // namespace

BankForm FormOf(const Bank &bank)
{
    return {bank.name, bank.author, bank.description};
}

std::optional<QString> CheckBank(const BankForm &form)
{
    // Trimming serves the check only: "  " is refused, but " Math " is stored with its blanks.
    if (form.name.trimmed().isEmpty())
        return tr("Please enter Test Bank name.");
    return std::nullopt;
}

WriteResult SaveBank(const QSqlDatabase &db, const BankForm &form, int editedId)
{
    if (const std::optional<QString> message = CheckBank(form))
        return WriteResult::Refused(TestAuthoring::Refusal{*message, TestAuthoring::Field::Name});
    const BankColumns columns{form.name, form.author, form.description};
    return RunWrite(db, editedId, [&](Sql::WriteUnit &unit, WriteResult &written) {
        // RunWrite starts the result with editedId. For a new bank that is 0, and InsertBank
        // replaces it with the new ID; an edited bank keeps its own.
        return editedId == 0 ? InsertBank(unit, columns, &written.id) : UpdateBank(unit, editedId, columns);
    });
}

QString DeleteQuestion(const QString &name)
{
    return tr("Delete Test Bank?") + QStringLiteral("\n\r") + name;
}

QString DeleteErrorMessage()
{
    return tr("Error on deleting.");
}

WriteResult DeleteBank(const QSqlDatabase &db, int bankId)
{
    return RunWrite(db, bankId, [&](Sql::WriteUnit &unit, WriteResult &) {
        std::optional<int> orderNo;
        if (!ReadBankPosition(unit, bankId, &orderNo))
            return false;
        if (!orderNo)
            return unit.rowGone();
        // The position read above goes along so that the banks behind this one can close up.
        return AuthoringQueries::DeleteBank(unit, bankId, *orderNo);
    });
}

WriteResult MoveBank(const QSqlDatabase &db, int bankId, Direction direction)
{
    return RunWrite(db, bankId, [&](Sql::WriteUnit &unit, WriteResult &result) {
        std::optional<int> n;
        if (!ReadBankPosition(unit, bankId, &n))
            return false;
        if (!n)
            return unit.rowGone();
        // The swap rules are shared with tests; only the two callbacks differ. Banks form a single
        // sequence, so no parent ID is passed.
        return SwapWithNeighbour(
            *n, direction, [&](int low, int high, QList<Placed> *pair) { return ReadBankPair(unit, low, high, pair); },
            [&](int id, int orderNo) { return SetBankPosition(unit, id, orderNo); }, &result);
    });
}

BankCommands BankCommandsFor(int row, int orderNo, int bankCount)
{
    BankCommands c;
    const bool current = row > 0 && bankCount > 0;
    c.select = c.edit = c.remove = current;
    c.moveUp = current && row > 1;
    // For row 1 at position 1 of 2, moveUp is off and moveDown on.
    c.moveDown = current && orderNo < bankCount;
    return c;
}

} // namespace TestBankAuthoring
