#pragma once
// Classical test statistics of the items (questions) of one test group's attempts: plain
// numbers in, plain numbers out, no database. ItemAnalysisData reads the input from the
// results; the statistics window and quorinthctl item-analysis show what comes back.
//
// Every variance, standard deviation and covariance is the sample one (divided by n - 1).
// A figure that cannot be computed (too few attempts, no variance) is left empty
// (std::nullopt), never shown as 0.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace ItemStatistics {

// One answer row of a choice or ordered item, as the editor stored it.
struct AnswerRow {
    int answerId = 0;
    QString text;          // plain text
    bool right = false;    // choice items: marked right
    int rightPosition = 0; // ordered items: its place in the right order (1..N); 0 otherwise
};

struct Item {
    QString bank;
    QString question; // plain text
    QVariant stored;  // the question as stored (rich text), to show it in full; null when unknown
    int type = 0;     // QuestionTypes::Code as stored
    double points = 0; // the item's full points (> 0 for facility and SD to be defined)
    // Known only for items of attempts that kept the answers chosen; empty otherwise.
    QList<AnswerRow> answers;
};

// What a student gave on a choice or ordered item, when kept: the answer IDs marked (choice)
// or each answer ID with the position given to it (ordered).
struct Given {
    QList<int> marked;                     // choice: answer IDs marked
    QList<std::pair<int, int>> positions;  // ordered: (answer ID, position given)
};

// One analysed mark of an attempt. Millions of them are held at once: what was given is kept
// apart, for the few marks that have it.
struct Mark {
    int item = 0;      // index into Input::items
    int given = -1;    // index into Input::givens; -1: not kept
    double mark = 0;   // points when judged right, else 0; an essay's score
};

struct AttemptMarks {
    QList<Mark> marks; // at most one per item; a mark whose item is out of range is ignored
};

struct Input {
    QList<Item> items;
    QList<AttemptMarks> attempts;
    QList<Given> givens;
};

// Per answer of a choice or ordered item whose givens are known.
struct AnswerFigures {
    AnswerRow row;
    int chosen = 0; // choice: how many marked it; ordered: how many put it in its right place
    // Choice: for a wrong answer, the mean total (percent of each attempt's maximum) of those
    // who marked it. Ordered: of those who put it elsewhere (or left it out). Empty when nobody
    // did, and always for a right choice answer. Only attempts whose givens are known count.
    std::optional<double> meanTotalOfChoosers;
};

// The flags' texts as shown and exported.
inline constexpr const char *NegativeDiscrimination = "negative discrimination";
inline constexpr const char *Weak = "weak";
inline constexpr const char *VeryEasy = "very easy";
inline constexpr const char *VeryHard = "very hard";

struct ItemFigures {
    Item item;
    int attempts = 0;                        // attempts holding a mark for it
    std::optional<double> facility;          // 100 x mean mark / points
    std::optional<double> sd;                // 100 x SD of the mark / points (0 when all marks agree)
    std::optional<double> discrimination;    // 100 x corr(mark, rest of the total), -100..100
    std::optional<double> efficiency;        // 100 x cov(mark, rest) / largest cov possible
    QStringList flags;                       // in the order of the constants above
    QList<AnswerFigures> answers;            // empty unless the givens were kept
};

// Said instead of the whole-test figures when the attempts do not all hold the same items.
inline constexpr const char *DifferentTests = "attempts drew different tests";

// Every figure but `attempts` and `totals` is empty unless sameItems.
struct TestFigures {
    bool sameItems = false; // every analysed attempt holds the same items (true when there are none)
    int attempts = 0;       // analysed attempts (those holding at least one mark)
    // Of the totals as a percentage of the maximum total (the sum of the items' points).
    std::optional<double> mean, median, sd;
    // Sample skewness G1 = k3 / k2^1.5 and excess kurtosis G2 = k4 / k2^2 (k-statistics) of
    // the totals; they need 3 and 4 attempts and some variance.
    std::optional<double> skewness, kurtosis;
    std::optional<double> alpha;         // 100 x p/(p-1) x (1 - sum item variances / variance of totals)
    std::optional<double> errorRatio;    // 100 x sqrt(1 - alpha/100)
    std::optional<double> standardError; // errorRatio x sd / 100
    // Each analysed attempt's total as a percentage of its own maximum (the sum of its items'
    // points: the common maximum when sameItems), in the attempts' order, for the histogram;
    // attempts without points are left out. Given whatever the attempts drew.
    QList<double> totals;
};

struct Analysis {
    TestFigures test;
    QList<ItemFigures> items; // in Input::items' order; items no attempt holds are left out
};

Analysis Analyse(const Input &input);

} // namespace ItemStatistics
