#pragma once
// Reads what the item statistics need from the results: the finished attempts of one test
// group that a results filter lists, each with its marks per item.
//
// An item is a test as stored with the attempt. 2.5 result rows carry the question's text and
// the bank's name, not the test's ID, so their items are matched by bank and question text
// (essays, whose rows carry no bank, by question text). Attempts a station tracked (the
// additions' draw) know each drawn test's ID and are matched by it; a drawn test left
// unanswered is a mark of 0. Where the station kept the answers chosen, they come too. A test
// matched by ID whose bank and text are those of a text-matched item is that item.
//
// An essay's mark is its score once scored; unscored essays are left out of their item.
// Question texts become plain text through `plainText` (the rich text layer's
// RichFieldPlainText): this library does not link it.

#include "ItemStatistics.h"
#include "ResultsFilter.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <functional>

namespace ItemAnalysisData {

using PlainText = std::function<QString(const QVariant &stored)>;

// A test group among the finished attempts a filter lists.
struct TestGroupChoice {
    int id = 0;
    QString name; // as stored with its attempts
    int attempts = 0;
};
// By name, then ID.
bool ListTestGroups(const QSqlDatabase &db, const ResultsFilter::Where &where, QList<TestGroupChoice> *groups,
                    QString *error);

// The test group of that name (without regard to case) in test_groups, or else among the
// attempts; false in `*found` when neither knows it.
bool FindTestGroup(const QSqlDatabase &db, const QString &name, int *id, bool *found, QString *error);

// How many connections read the rows at once on a file: 0 as many as the machine's cores allow
// (at most 4) for a large history, one for a small one; 1 the given connection alone; N that
// many (at most 4) whatever the size. The input is the same either way.
struct ReadOptions {
    int runs = 0;
};

// The input of ItemStatistics::Analyse for the finished attempts of `testGroupId` that
// `where` lists.
bool ReadInput(const QSqlDatabase &db, const ResultsFilter::Where &where, int testGroupId, const PlainText &plainText,
               ItemStatistics::Input *input, QString *error, const ReadOptions &options = {});

} // namespace ItemAnalysisData
