/*
 * Runs the reads and writes on test_banks, tests and answers. Reads for display take a database
 * handle and an error text, while the steps of a change take the caller's Sql::WriteUnit, so
 * several can be joined in one unit, and signal failure by returning false. Inserting takes the
 * highest position plus one, and deleting or moving away shifts the later rows down by one, which
 * keeps a gapless order gapless. A swap is put together by the caller from a pair read and two
 * position writes.
 */
#include "AuthoringQueries.h"

#include <QSqlQuery>

#include <QSqlRecord>

namespace AuthoringQueries {

namespace {
// toBanks reads these columns by index, so their order must match it. The trailing space lets each
// reader append its own where or order by clause.
const QString BankColumnsSql = QStringLiteral("select ID, order_no, test_bank_name, test_bank_author, "
                                              "test_bank_description from test_banks ");
// Shared by both ReadTest overloads. toTest looks the columns up by name, so their order is free,
// but a name changed in one place only would read as an invalid QVariant.
const QString SelectTest = QStringLiteral(
    "select ID, No_ID, order_no, test_type, test_point, test_name, test_introduction, test_explanation_mode, "
    "test_explanation_right, test_explanation_wrong from tests where ID=?");

QList<Bank> toBanks(const QList<QSqlRecord> &records)
{
    QList<Bank> banks;
    for (const QSqlRecord &r : records)
        banks.append({r.value(0).toInt(), r.value(1).toInt(), r.value(2).toString(), r.value(3).toString(),
                      r.value(4).toString()});
    return banks;
}

// Expects ID first and order_no second, as both pair queries select them.
QList<Placed> toPlaced(const QList<QSqlRecord> &records)
{
    QList<Placed> rows;
    for (const QSqlRecord &r : records)
        rows.append({r.value(0).toInt(), r.value(1).toInt()});
    return rows;
}

// No record gives nullopt rather than an error, so the callers can tell a test that is gone (true,
// empty) from a read that failed (false).
std::optional<TestRow> toTest(const QList<QSqlRecord> &records)
{
    if (records.isEmpty())
        return std::nullopt;
    const QSqlRecord &r = records.first();
    TestRow t;
    t.id = r.value(QStringLiteral("ID")).toInt();
    t.bankId = r.value(QStringLiteral("No_ID")).toInt();
    t.orderNo = r.value(QStringLiteral("order_no")).toInt();
    // From here on the values stay QVariant, so a stored NULL reaches the caller as such instead
    // of turning into 0 or an empty string.
    t.type = r.value(QStringLiteral("test_type"));
    t.points = r.value(QStringLiteral("test_point"));
    t.question = r.value(QStringLiteral("test_name"));
    t.introduction = r.value(QStringLiteral("test_introduction"));
    t.explanationMode = r.value(QStringLiteral("test_explanation_mode"));
    t.explanationRight = r.value(QStringLiteral("test_explanation_right"));
    t.explanationWrong = r.value(QStringLiteral("test_explanation_wrong"));
    return t;
}

// `sql` has to select the highest order_no of the list being extended. With no rows max() yields
// NULL, which toInt() turns into 0, so the first row gets position 1; with positions 1 to 4 in use
// the result is 5. On failure *orderNo is left untouched.
bool nextPosition(Sql::WriteUnit &unit, const QString &sql, const QVariantList &values, int *orderNo)
{
    QVariant highest;
    if (!unit.readValue(sql, values, &highest))
        return false;
    *orderNo = highest.toInt() + 1;
    return true;
}
} // namespace

// --- test banks ----------------------------------------------------------------------------

bool ReadBanks(const QSqlDatabase &db, QList<Bank> *banks, QString *error)
{
    banks->clear();
    QList<QSqlRecord> records;
    if (!Sql::ReadRows(db, BankColumnsSql + QStringLiteral("order by order_no, ID"), {}, &records, error))
        return false;
    *banks = toBanks(records);
    return true;
}

bool ReadOtherBanks(const QSqlDatabase &db, int bankId, QList<Bank> *banks, QString *error)
{
    banks->clear();
    QList<QSqlRecord> records;
    if (!Sql::ReadRows(db, BankColumnsSql + QStringLiteral("where ID<>? order by order_no, ID"), {bankId}, &records,
                       error))
        return false;
    *banks = toBanks(records);
    return true;
}

bool ReadBankPosition(Sql::WriteUnit &unit, int bankId, std::optional<int> *orderNo)
{
    // Cleared first, so a failed read cannot leave an earlier position behind. The return value
    // tells only whether the read worked; a missing bank is true with no value.
    orderNo->reset();
    QList<QSqlRecord> records;
    if (!unit.read(QStringLiteral("select order_no from test_banks where ID=?"), {bankId}, &records))
        return false;
    if (!records.isEmpty())
        *orderNo = records.first().value(0).toInt();
    return true;
}

bool InsertBank(Sql::WriteUnit &unit, const BankColumns &columns, int *id)
{
    int orderNo = 0;
    if (!nextPosition(unit, QStringLiteral("select max(order_no) from test_banks"), {}, &orderNo))
        return false;
    // Receives the key of the new row; *id is assigned only after the insert has succeeded.
    QVariant newId;
    if (!unit.exec(QStringLiteral("insert into test_banks (order_no, test_bank_name, test_bank_author, "
                                  "test_bank_description) values (?,?,?,?)"),
                   {orderNo, columns.name, columns.author, columns.description}, Sql::Rows::One, &newId))
        return false;
    *id = newId.toInt();
    return true;
}

bool UpdateBank(Sql::WriteUnit &unit, int id, const BankColumns &columns)
{
    // Rows::One is what turns an ID that no longer exists into a failure. The position is not
    // among the columns, so editing a bank cannot move it.
    return unit.exec(QStringLiteral("update test_banks set test_bank_name=?, test_bank_author=?, "
                                    "test_bank_description=? where ID=?"),
                     {columns.name, columns.author, columns.description, id}, Sql::Rows::One);
}

bool DeleteBank(Sql::WriteUnit &unit, int id, int orderNo)
{
    // The order matters: the answers are found through the tests, so they must go while the tests
    // still exist. The first two deletes demand no row count, since a bank may be empty. `orderNo`
    // must be the bank's current position: removing position 2 of 4 turns 3 and 4 into 2 and 3.
    // The && chain stops at the first failure, so nothing is shifted if the bank row was already
    // gone.
    return unit.exec(QStringLiteral("delete from answers where No_ID in (select ID from tests where No_ID=?)"), {id}) &&
           unit.exec(QStringLiteral("delete from tests where No_ID=?"), {id}) &&
           unit.exec(QStringLiteral("delete from test_banks where ID=?"), {id}, Sql::Rows::One) &&
           unit.exec(QStringLiteral("update test_banks set order_no=order_no-1 where order_no>?"), {orderNo});
}

bool ReadBankPair(Sql::WriteUnit &unit, int first, int second, QList<Placed> *rows)
{
    rows->clear();
    QList<QSqlRecord> records;
    // Sorting puts the lower position first whichever way round the arguments come. An unused
    // position gives fewer than two rows and a repeated one may give more, so the caller has to
    // check the size before swapping.
    if (!unit.read(QStringLiteral("select ID, order_no from test_banks where order_no=? or order_no=? "
                                  "order by order_no, ID"),
                   {first, second}, &records))
        return false;
    *rows = toPlaced(records);
    return true;
}

bool SetBankPosition(Sql::WriteUnit &unit, int id, int orderNo)
{
    // A swap takes two of these calls, and after the first both rows can share a position, so both
    // belong in the same unit.
    return unit.exec(QStringLiteral("update test_banks set order_no=? where ID=?"), {orderNo, id}, Sql::Rows::One);
}

// --- tests ---------------------------------------------------------------------------------

bool ReadTestList(const QSqlDatabase &db, int bankId, QList<ListedTest> *tests, QString *error)
{
    tests->clear();
    // A bank may hold thousands of tests: the rows go straight into the list.
    const bool ok = Sql::ReadEach(
        db, QStringLiteral("select ID, order_no, test_name from tests where No_ID=? order by order_no, ID"), {bankId},
        [tests](const QSqlQuery &q) { tests->append({q.value(0).toInt(), q.value(1).toInt(), q.value(2)}); }, error);
    // Rows are appended while the query runs, so a failure part way would otherwise leave the
    // caller an incomplete list.
    if (!ok)
        tests->clear();
    return ok;
}

bool BankScore(const QSqlDatabase &db, int bankId, int *score, QString *error)
{
    // sum() skips NULL points and yields NULL for a bank without tests, which toInt() turns into
    // 0. *score is written only on success.
    QVariant sum;
    if (!Sql::ReadValue(db, QStringLiteral("select sum(test_point) from tests where No_ID=?"), {bankId}, &sum, error))
        return false;
    *score = sum.toInt();
    return true;
}

bool ReadTest(const QSqlDatabase &db, int testId, std::optional<TestRow> *test, QString *error)
{
    QList<QSqlRecord> records;
    test->reset();
    if (!Sql::ReadRows(db, SelectTest, {testId}, &records, error))
        return false;
    *test = toTest(records);
    return true;
}

// For use inside a change, where the row must be read in the same unit as the writes that depend
// on it.
bool ReadTest(Sql::WriteUnit &unit, int testId, std::optional<TestRow> *test)
{
    QList<QSqlRecord> records;
    test->reset();
    if (!unit.read(SelectTest, {testId}, &records))
        return false;
    *test = toTest(records);
    return true;
}

bool ReadAnswers(const QSqlDatabase &db, int testId, int limit, QList<AnswerRow> *answers, QString *error)
{
    answers->clear();
    QList<QSqlRecord> records;
    // Answers past `limit` are left out without any sign; CountAnswers gives the full number to
    // compare with.
    if (!Sql::ReadRows(db, QStringLiteral("select ID, answer, correct from answers where No_ID=? order by ID limit ?"),
                       {testId, limit}, &records, error))
        return false;
    for (const QSqlRecord &r : records)
        answers->append({r.value(0).toInt(), r.value(1), r.value(2)});
    return true;
}

bool CountAnswers(const QSqlDatabase &db, int testId, int *count, QString *error)
{
    QVariant value;
    if (!Sql::ReadValue(db, QStringLiteral("select count(*) from answers where No_ID=?"), {testId}, &value, error))
        return false;
    *count = value.toInt();
    return true;
}

bool ReadAnswerIds(Sql::WriteUnit &unit, int testId, QList<int> *ids)
{
    ids->clear();
    QList<QSqlRecord> records;
    // Takes no limit, unlike ReadAnswers, so answers beyond the displayed ones are included.
    if (!unit.read(QStringLiteral("select ID from answers where No_ID=? order by ID"), {testId}, &records))
        return false;
    for (const QSqlRecord &r : records)
        ids->append(r.value(0).toInt());
    return true;
}

bool InsertTest(Sql::WriteUnit &unit, int bankId, const TestColumns &c, int *id, int *orderNo)
{
    // Positions count separately in each bank, hence the filter. *orderNo is already filled when
    // the insert runs, so it means something only if the whole function returns true.
    if (!nextPosition(unit, QStringLiteral("select max(order_no) from tests where No_ID=?"), {bankId}, orderNo))
        return false;
    QVariant newId;
    // The values must follow the column order. A missing explanationWrong goes in as an empty
    // QVariant, as a new row has no stored text to keep.
    if (!unit.exec(QStringLiteral("insert into tests (order_no, No_ID, test_name, test_type, test_point, "
                                  "test_introduction, test_explanation_mode, test_explanation_right, "
                                  "test_explanation_wrong) values (?,?,?,?,?,?,?,?,?)"),
                   {*orderNo, bankId, c.question, c.type, c.points, c.introduction, c.explanationMode,
                    c.explanationRight, c.explanationWrong.value_or(QVariant())},
                   Sql::Rows::One, &newId))
        return false;
    *id = newId.toInt();
    return true;
}

bool UpdateTest(Sql::WriteUnit &unit, int id, const TestColumns &c)
{
    QString sql = QStringLiteral("update tests set test_name=?, test_type=?, test_point=?, test_introduction=?, "
                                 "test_explanation_mode=?, test_explanation_right=?");
    QVariantList values{c.question, c.type, c.points, c.introduction, c.explanationMode, c.explanationRight};
    // Column and value are added together, because values are bound by place. Leaving the column
    // out keeps the stored text, whereas an optional that holds a NULL variant still overwrites
    // it.
    if (c.explanationWrong) {
        sql += QStringLiteral(", test_explanation_wrong=?");
        values << *c.explanationWrong;
    }
    // The ID comes last to match the where clause: seven values in all, or eight with the
    // wrong-answer explanation.
    values << id;
    return unit.exec(sql + QStringLiteral(" where ID=?"), values, Sql::Rows::One);
}

bool DeleteTest(Sql::WriteUnit &unit, int id, int bankId, int orderNo)
{
    // Answers are deleted without a row count, as a test may have none, but the test row itself
    // must exist. If it is already gone the chain stops before the shift, so the later tests are
    // not moved up twice. Deleting position 3 of 5 turns 4 and 5 into 3 and 4.
    return unit.exec(QStringLiteral("delete from answers where No_ID=?"), {id}) &&
           unit.exec(QStringLiteral("delete from tests where ID=?"), {id}, Sql::Rows::One) &&
           unit.exec(QStringLiteral("update tests set order_no=order_no-1 where No_ID=? and order_no>?"),
                     {bankId, orderNo});
}

bool InsertAnswer(Sql::WriteUnit &unit, int testId, const QVariant &text, int correct)
{
    // Answers carry no position of their own; the reads order them by ID.
    return unit.exec(QStringLiteral("insert into answers (No_ID, answer, correct) values (?,?,?)"),
                     {testId, text, correct}, Sql::Rows::One);
}

bool UpdateAnswer(Sql::WriteUnit &unit, int answerId, const QVariant &text, int correct)
{
    // Updating in place keeps the ID, and with it the answer's place in the order.
    return unit.exec(QStringLiteral("update answers set answer=?, correct=? where ID=?"), {text, correct, answerId},
                     Sql::Rows::One);
}

bool DeleteAnswer(Sql::WriteUnit &unit, int answerId)
{
    return unit.exec(QStringLiteral("delete from answers where ID=?"), {answerId}, Sql::Rows::One);
}

bool ReadTestPair(Sql::WriteUnit &unit, int bankId, int first, int second, QList<Placed> *rows)
{
    rows->clear();
    QList<QSqlRecord> records;
    // The bank filter is needed because the same positions occur in every bank. As with banks, the
    // result may not hold exactly two rows.
    if (!unit.read(QStringLiteral("select ID, order_no from tests where No_ID=? and (order_no=? or order_no=?) "
                                  "order by order_no, ID"),
                   {bankId, first, second}, &records))
        return false;
    *rows = toPlaced(records);
    return true;
}

bool SetTestPosition(Sql::WriteUnit &unit, int id, int orderNo)
{
    return unit.exec(QStringLiteral("update tests set order_no=? where ID=?"), {orderNo, id}, Sql::Rows::One);
}

bool MoveTestToBank(Sql::WriteUnit &unit, int id, int sourceBankId, int sourceOrderNo, int targetBankId,
                    int *newOrderNo)
{
    // The target's highest position is read before the test joins it, and the source is closed up
    // after the test has left. Moving position 2 of 4 into a bank of three gives it position 4
    // there, and the source's 3 and 4 become 2 and 3. The two banks must differ: within one bank
    // the last update would shift the moved test as well, leaving *newOrderNo one too high.
    return nextPosition(unit, QStringLiteral("select max(order_no) from tests where No_ID=?"), {targetBankId},
                        newOrderNo) &&
           unit.exec(QStringLiteral("update tests set No_ID=?, order_no=? where ID=?"), {targetBankId, *newOrderNo, id},
                     Sql::Rows::One) &&
           unit.exec(QStringLiteral("update tests set order_no=order_no-1 where No_ID=? and order_no>?"),
                     {sourceBankId, sourceOrderNo});
}

} // namespace AuthoringQueries
