#pragma once
// The three grids of the results page: the attempts a filter lists, and the current attempt's
// answered tests and essays. The attempt list can hold a million rows, so its model keeps only
// the pages of rows that were looked at lately and reads any other page when a view asks for
// it, starting from the nearest page it holds (or either end of the list). The two detail
// lists are a few rows each and are read whole.
// Rich columns show as plain text; the rich-text layer is not linked here, so the window
// hands that function in, as it does for the test list.

#include "ResultsFilter.h"
#include "ResultsQueries.h"
#include "RowListModel.h"

#include <QHash>
#include <QSqlDatabase>

#include <functional>
#include <optional>

using PlainTextOfField = std::function<QString(const QVariant &stored)>;

class AttemptListModel : public ListModelBase
{
    Q_OBJECT
public:
    enum Column {
        NumberColumn, FirstNameColumn, LastNameColumn, DateColumn, StartTimeColumn, FinishTimeColumn,
        CompletedColumn, StudentIdColumn, GroupColumn, TestGroupColumn, MaxPointsColumn, EarnedPointsColumn,
        TestsCountColumn, CorrectTestsColumn, ColumnCount
    };
    // Rows read at a time, and the most pages held at once.
    static constexpr int PageSize = 50;
    static constexpr int HeldPages = 64;

    explicit AttemptListModel(QObject *parent = nullptr);

    // Counts what `where` lists and reads the first page. On a failure the list is closed
    // (no rows) and `error` says why.
    bool open(const QSqlDatabase &db, const ResultsFilter::Where &where, QString *error);
    void close();
    bool isOpen() const { return m_open; }
    const ResultsFilter::Where &where() const { return m_where; }

    // The attempt of `row`; its page is read when not held. None when the read fails (then
    // readFailed was sent) or the row is past what the database still has.
    std::optional<ResultsQueries::Attempt> attempt(int row) const;
    // The attempt's ID, or 0.
    int idAt(int row) const;

    void setFormats(const QString &shortDate, const QString &time);
    // "Student ID" and "Student Group" follow the designations.
    void setStudentWords(const QString &student, const QString &studentGroup);

    // How many pages are held now (never all of a long list).
    int heldPages() const { return int(m_pages.size()); }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

Q_SIGNALS:
    // A page could not be read: its rows show empty.
    void readFailed(const QString &error) const;

private:
    const QList<ResultsQueries::Attempt> *page(int number) const;
    bool readPage(int number, QList<ResultsQueries::Attempt> *rows, QString *error) const;

    QSqlDatabase m_db;
    ResultsFilter::Where m_where;
    bool m_open = false;
    int m_count = 0;
    QString m_dateFormat, m_timeFormat;
    // Read lazily from const data(): a cache, not the model's state.
    mutable QHash<int, QList<ResultsQueries::Attempt>> m_pages;
    mutable QList<int> m_recent; // page numbers, most recently used last
};

// "No.", "Correct", "Point", "Time", "Test Name", "Test Bank".
class AnsweredTestListModel : public RowListModel<ResultsQueries::AnsweredTest>
{
    Q_OBJECT
public:
    enum Column { NumberColumn, CorrectColumn, PointColumn, TimeColumn, TestNameColumn, TestBankColumn, ColumnCount };

    AnsweredTestListModel(PlainTextOfField plainText, QObject *parent = nullptr);
    bool reload(const QSqlDatabase &db, int attemptId, QString *error = nullptr);
    void setTimeFormat(const QString &format) { m_timeFormat = format; }

protected:
    QVariant cell(int index, int column, int role) const override;
    void rowsReplaced() override;

private:
    PlainTextOfField m_plainText;
    QStringList m_names;
    QString m_timeFormat;
};

// "No.", "Essay Question", "Points", "Checked up", "Score".
class EssayListModel : public RowListModel<ResultsQueries::Essay>
{
    Q_OBJECT
public:
    enum Column { NumberColumn, QuestionColumn, PointsColumn, CheckedUpColumn, ScoreColumn, ColumnCount };

    EssayListModel(PlainTextOfField plainText, QObject *parent = nullptr);
    bool reload(const QSqlDatabase &db, int attemptId, QString *error = nullptr);

protected:
    QVariant cell(int index, int column, int role) const override;
    void rowsReplaced() override;

private:
    PlainTextOfField m_plainText;
    QStringList m_questions;
};
