/*
 * Fills the two lists from the database and answers cell requests from the rows held in memory. A
 * reload reads through AuthoringQueries and passes the result to setRows; the test list also keeps
 * one converted text per row, which cell looks up by the same index as the row.
 */
#include "AuthoringListModels.h"

TestListModel::TestListModel(PlainText plainText, QObject *parent)
    : RowListModel({tr("No."), tr("Tests")}, parent), m_plainText(std::move(plainText))
{
}

bool TestListModel::reload(const QSqlDatabase &db, int bankId, QString *error)
{
    QList<AuthoringQueries::ListedTest> rows;
    const bool ok = AuthoringQueries::ReadTestList(db, bankId, &rows, error);
    // A failed read replaces the rows too, so the tests of the bank shown before do not linger.
    setRows(ok ? rows : QList<AuthoringQueries::ListedTest>{});
    return ok;
}

void TestListModel::rowsReplaced()
{
    // Must stay parallel to rows(): leftovers would pair questions with the wrong rows.
    m_texts.clear();
    for (const auto &t : rows())
        m_texts.append(m_plainText ? m_plainText(t.question) : t.question.toString());
}

QVariant TestListModel::cell(int index, int column, int role) const
{
    switch (role) {
    case Qt::DisplayRole: return column == TestColumn ? QVariant(m_texts.at(index)) : QVariant();
    // The roles ignore the column, so the ID can be taken from either cell of a row.
    case TestIdRole: return row(index).id;
    case OrderNoRole: return row(index).orderNo;
    default: return {};
    }
}

BankListModel::BankListModel(QObject *parent) : RowListModel({tr("No."), tr("Test Banks")}, parent) {}

bool BankListModel::reload(const QSqlDatabase &db, QString *error)
{
    QList<AuthoringQueries::Bank> rows;
    const bool ok = AuthoringQueries::ReadBanks(db, &rows, error);
    setRows(ok ? rows : QList<AuthoringQueries::Bank>{});
    return ok;
}

QVariant BankListModel::cell(int index, int column, int role) const
{
    const AuthoringQueries::Bank &b = row(index);
    switch (role) {
    case Qt::DisplayRole: return column == NameColumn ? QVariant(b.name) : QVariant();
    case BankIdRole: return b.id;
    case OrderNoRole: return b.orderNo;
    default: return {};
    }
}
