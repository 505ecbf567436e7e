/*
 * Reads banks and their tests for the printout, turning each result row into a plain struct.
 * ReadBanks() builds its condition from the kind of choice and ReadTests() takes one bank's ID
 * from that result; both empty their list first and return what Sql::ReadEach reports.
 */
#include "PrintoutQueries.h"

#include "core/QuestionTypes.h"

#include "core/SqlAccess.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace PrintoutQueries {

namespace {

// Ends in a space so that a condition and the order can be appended. The readers take columns by
// position, so a change here must be matched in ReadBanks(). The sum is null for a bank without
// tests, which toInt() turns into 0.
const QString BanksSql = QStringLiteral(
    "select ID, test_bank_name, test_bank_author, test_bank_description, "
    "(select count(*) from tests where No_ID=test_banks.ID) as TestCount, "
    "(select sum(test_point) from tests where No_ID=test_banks.ID) as TestScore from test_banks ");

} // namespace

bool ReadBanks(const QSqlDatabase &db, const PrintoutChoices &choices, QList<PrintedBank> *banks, QString *error)
{
    banks->clear();
    QString where;
    QVariantList values;
    switch (choices.banks) {
    case PrintoutChoices::Banks::All:
        break;
    case PrintoutChoices::Banks::Current:
        if (choices.currentBankId <= 0)
            return true;
        where = QStringLiteral("where ID=? ");
        values << choices.currentBankId;
        break;
    case PrintoutChoices::Banks::Chosen:
        if (choices.chosenBankIds.isEmpty())
            return true;
        where = QStringLiteral("where ID in (%1) ").arg(Sql::Placeholders(choices.chosenBankIds.size()));
        // The sequence of the IDs does not reach the result: for 7 and 3 the order by clause
        // decides which bank comes first.
        for (int id : choices.chosenBankIds)
            values << id;
        break;
    }
    return Sql::ReadEach(
        db, BanksSql + where + QStringLiteral("order by order_no, ID"), values,
        [banks](const QSqlQuery &q) {
            banks->append({q.value(0).toInt(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                           q.value(4).toInt(), q.value(5).toInt()});
        },
        error);
}

bool ReadTests(const QSqlDatabase &db, int bankId, QList<PrintedTest> *tests, QString *error)
{
    tests->clear();
    return Sql::ReadEach(
        db,
        QStringLiteral("select ID, test_type, test_point, test_name, test_introduction, "
                       "(select count(*) from answers where No_ID=tests.ID) as AnswerCount "
                       "from tests where No_ID=? order by order_no, ID"),
        {bankId},
        [tests](const QSqlQuery &q) {
            tests->append({q.value(0).toInt(), TypeName(q.value(1)), q.value(2), q.value(3), q.value(4),
                           q.value(5).toInt()});
        },
        error);
}

QString TypeName(const QVariant &type)
{
    bool ok = false;
    const int t = type.toInt(&ok);
    // Without the `ok` check, text that is no number would be looked up as type 0.
    return ok ? QuestionTypes::NameOf(t) : QString();
}

bool IsCrossed(const QVariant &correct)
{
    bool ok = false;
    return correct.toInt(&ok) == 1 && ok;
}

} // namespace PrintoutQueries
