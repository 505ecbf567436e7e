#pragma once
// The two grids of test authoring: the editor's test list ("No.", "Tests": the question as
// plain text) and the Test Banks window's list ("No.", "Test Banks"), rows in position order.
// The question is stored as rich text; turning it into plain text needs the rich-text layer,
// which this window-free library does not link, so the window hands that function in.

#include "AuthoringQueries.h"
#include "RowListModel.h"

#include <QSqlDatabase>

#include <functional>

class TestListModel : public RowListModel<AuthoringQueries::ListedTest>
{
    Q_OBJECT
public:
    enum Column { NumberColumn, TestColumn, ColumnCount };
    enum Role { TestIdRole = Qt::UserRole + 1, OrderNoRole };
    using PlainText = std::function<QString(const QVariant &stored)>;

    explicit TestListModel(PlainText plainText, QObject *parent = nullptr);

    // The tests of `bankId`; on a failed read the model is left empty.
    bool reload(const QSqlDatabase &db, int bankId, QString *error = nullptr);

protected:
    QVariant cell(int index, int column, int role) const override;
    void rowsReplaced() override;

private:
    PlainText m_plainText;
    QStringList m_texts; // converted once per read, not at every paint
};

class BankListModel : public RowListModel<AuthoringQueries::Bank>
{
    Q_OBJECT
public:
    enum Column { NumberColumn, NameColumn, ColumnCount };
    enum Role { BankIdRole = Qt::UserRole + 1, OrderNoRole };

    explicit BankListModel(QObject *parent = nullptr);

    bool reload(const QSqlDatabase &db, QString *error = nullptr);

protected:
    QVariant cell(int index, int column, int role) const override;
};
