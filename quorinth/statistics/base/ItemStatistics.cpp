#include "ItemStatistics.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

// Hundreds of thousands of attempts with millions of marks go through here, so the marks are
// read twice (once for the attempts' totals and each item's count, once to lay every item's
// marks and rests out side by side) and everything after works on those contiguous arrays.
// Sums are taken of values centred on their mean, so large totals keep their precision.

namespace ItemStatistics {

namespace {

constexpr int SingleChoice = 1;
constexpr int MultipleChoice = 2;
constexpr int OrderedSet = 4;

// Values whose spread is within rounding of their size are taken as all equal: a rest worked
// out as total - mark may differ from its fellows by an ulp or two where the marks are
// fractions.
bool AllEqual(double lo, double hi)
{
    return hi - lo <= 1e-10 * std::max(std::abs(lo), std::abs(hi));
}

// A normalised figure within rounding of zero is zero, so that rounding alone never raises
// "negative discrimination".
double SnapZero(double v)
{
    return std::abs(v) < 1e-9 ? 0.0 : v;
}

// Marks of an item usually take a handful of values (0 and the points, or an essay's few
// scores); that many blocks of ordered rests are found with nth_element instead of sorting.
constexpr int FewValues = 16;

struct ItemSums {
    int count = 0;
    qsizetype offset = 0;    // of its marks in the laid-out arrays
    qsizetype fill = 0;      // marks laid out so far
    int answerBase = -1;     // of its answer rows in the answer tallies; -1 when not tallied
    int answerRows = 0;
    int knownGivens = 0;
    double variance = 0;     // sample variance of its marks (for alpha)
};

struct AnswerTally {
    int answerId = 0;
    int rightPosition = 0;
    bool right = false;
    int chosen = 0;
    double totalSum = 0; // percent totals of those counted for meanTotalOfChoosers
    int totalCount = 0;
};

// Largest possible sum of (mark - mean) (rest - mean) over the same values: both in ascending
// order. Reorders both spans.
double LargestCentredCoProduct(double *marks, double *rests, qsizetype n, double meanMark, double meanRest)
{
    std::array<double, FewValues> values{};
    std::array<qsizetype, FewValues> counts{};
    int distinct = 0;
    bool few = true;
    for (qsizetype i = 0; i < n && few; ++i) {
        int k = 0;
        while (k < distinct && values[k] != marks[i])
            ++k;
        if (k == distinct) {
            if (distinct == FewValues) {
                few = false;
                break;
            }
            values[distinct] = marks[i];
            counts[distinct] = 0;
            ++distinct;
        }
        ++counts[k];
    }
    double sum = 0;
    if (few) {
        std::array<int, FewValues> order{};
        for (int k = 0; k < distinct; ++k)
            order[k] = k;
        std::sort(order.begin(), order.begin() + distinct, [&](int a, int b) { return values[a] < values[b]; });
        // The j-th smallest mark value goes with the next counts[j] smallest rests.
        double *begin = rests;
        double *const end = rests + n;
        for (int j = 0; j < distinct; ++j) {
            const int k = order[j];
            double *const blockEnd = begin + counts[k];
            if (j + 1 < distinct)
                std::nth_element(begin, blockEnd, end);
            double block = 0;
            for (double *r = begin; r != blockEnd; ++r)
                block += *r - meanRest;
            sum += (values[k] - meanMark) * block;
            begin = blockEnd;
        }
        return sum;
    }
    std::sort(marks, marks + n);
    std::sort(rests, rests + n);
    for (qsizetype i = 0; i < n; ++i)
        sum += (marks[i] - meanMark) * (rests[i] - meanRest);
    return sum;
}

// Mean, median, SD, skewness and kurtosis of the totals as percentages of `maximum`. The
// moments are taken of the raw totals and scaled after, since a percentage of a large total
// would round away the differences between totals. Reorders `totals`. Returns the raw totals'
// sample variance where they spread (the coefficient of internal consistency needs it).
std::optional<double> TotalsFigures(std::vector<double> &totals, double maximum, TestFigures *test)
{
    const auto n = static_cast<qsizetype>(totals.size());
    if (n == 0 || !(maximum > 0))
        return std::nullopt;
    const double toPercent = 100.0 / maximum;
    const double reference = totals.front();
    double sum = 0, lo = reference, hi = reference;
    for (double t : totals) {
        sum += t - reference;
        lo = std::min(lo, t);
        hi = std::max(hi, t);
    }
    const double offset = sum / double(n);
    const double mean = reference + offset;
    double s2 = 0, s3 = 0, s4 = 0;
    for (double t : totals) {
        const double d = (t - reference) - offset;
        const double d2 = d * d;
        s2 += d2;
        s3 += d2 * d;
        s4 += d2 * d2;
    }
    test->mean = mean * toPercent;
    const auto middle = totals.begin() + n / 2;
    std::nth_element(totals.begin(), middle, totals.end());
    double median = *middle;
    if (n % 2 == 0)
        median = (median + *std::max_element(totals.begin(), middle)) / 2;
    test->median = median * toPercent;
    if (n < 2)
        return std::nullopt;
    const bool spread = !AllEqual(lo, hi);
    test->sd = spread ? std::sqrt(s2 / double(n - 1)) * toPercent : 0.0;
    if (!spread)
        return std::nullopt;
    const double dn = double(n);
    const double m2 = s2 / dn, m3 = s3 / dn, m4 = s4 / dn;
    const double k2 = dn * m2 / (dn - 1);
    if (!(k2 > 0))
        return std::nullopt;
    if (n >= 3) {
        const double k3 = dn * dn * m3 / ((dn - 1) * (dn - 2));
        test->skewness = k3 / std::pow(k2, 1.5);
    }
    if (n >= 4) {
        const double k4 = dn * dn * ((dn + 1) * m4 - 3 * (dn - 1) * m2 * m2) / ((dn - 1) * (dn - 2) * (dn - 3));
        test->kurtosis = k4 / (k2 * k2);
    }
    return k2;
}

} // namespace

Analysis Analyse(const Input &input)
{
    Analysis result;
    const qsizetype itemCount = input.items.size();
    const qsizetype attemptCount = input.attempts.size();

    std::vector<ItemSums> items(static_cast<size_t>(itemCount));
    std::vector<double> attemptTotal(static_cast<size_t>(attemptCount), 0.0);
    std::vector<double> attemptMax(static_cast<size_t>(attemptCount), 0.0);
    std::vector<char> held(static_cast<size_t>(attemptCount), 0); // holds at least one mark
    std::vector<double> points(static_cast<size_t>(itemCount));
    for (qsizetype i = 0; i < itemCount; ++i)
        points[i] = input.items.at(i).points;
    const auto valid = [itemCount](int item) { return item >= 0 && item < itemCount; };

    // First pass: each attempt's total and maximum, each item's count, and whether every
    // analysed attempt holds the items the first one holds (marks are at most one per item, so
    // as many marks, all of them for those items, is the same set).
    std::vector<char> firstHolds(static_cast<size_t>(itemCount), 0);
    qsizetype firstMarks = -1;
    bool sameItems = true;
    int analysed = 0;
    qsizetype markCount = 0;
    for (qsizetype a = 0; a < attemptCount; ++a) {
        const QList<Mark> &marks = input.attempts.at(a).marks;
        double total = 0, maximum = 0;
        qsizetype holds = 0;
        bool withinFirst = true;
        for (const Mark &m : marks) {
            if (!valid(m.item))
                continue;
            total += m.mark;
            maximum += points[m.item];
            ++items[m.item].count;
            ++holds;
            if (firstMarks >= 0 && !firstHolds[m.item])
                withinFirst = false;
        }
        if (holds == 0)
            continue;
        held[a] = 1;
        ++analysed;
        markCount += holds;
        attemptTotal[a] = total;
        attemptMax[a] = maximum;
        if (firstMarks < 0) {
            firstMarks = holds;
            for (const Mark &m : marks)
                if (valid(m.item))
                    firstHolds[m.item] = 1;
        } else if (holds != firstMarks || !withinFirst) {
            sameItems = false;
        }
    }

    // Where each item's marks go, and room for the answer tallies of items that have them.
    std::vector<AnswerTally> tallies;
    qsizetype widestRows = 0;
    {
        qsizetype offset = 0;
        for (qsizetype i = 0; i < itemCount; ++i) {
            ItemSums &s = items[i];
            s.offset = s.fill = offset;
            offset += s.count;
            const Item &item = input.items.at(i);
            if (s.count == 0 || item.answers.isEmpty()
                || (item.type != SingleChoice && item.type != MultipleChoice && item.type != OrderedSet))
                continue;
            s.answerBase = static_cast<int>(tallies.size());
            s.answerRows = static_cast<int>(item.answers.size());
            widestRows = std::max(widestRows, item.answers.size());
            for (const AnswerRow &row : item.answers) {
                AnswerTally t;
                t.answerId = row.answerId;
                t.rightPosition = row.rightPosition;
                t.right = row.right;
                tallies.push_back(t);
            }
        }
    }

    // Second pass: lay out each item's marks and rests contiguously; tally the givens.
    std::vector<double> markOf(static_cast<size_t>(markCount));
    std::vector<double> restOf(static_cast<size_t>(markCount));
    std::vector<char> hit(static_cast<size_t>(widestRows), 0);
    for (qsizetype a = 0; a < attemptCount; ++a) {
        if (!held[a])
            continue;
        const QList<Mark> &marks = input.attempts.at(a).marks;
        const double total = attemptTotal[a];
        const bool percentKnown = attemptMax[a] > 0;
        const double percent = percentKnown ? 100.0 * total / attemptMax[a] : 0.0;
        for (const Mark &m : marks) {
            if (!valid(m.item))
                continue;
            ItemSums &s = items[m.item];
            markOf[s.fill] = m.mark;
            restOf[s.fill] = total - m.mark;
            ++s.fill;
            if (s.answerBase < 0 || m.given < 0 || m.given >= input.givens.size())
                continue;
            const Given &given = input.givens.at(m.given);
            ++s.knownGivens;
            AnswerTally *rows = tallies.data() + s.answerBase;
            const auto rowOf = [&](int answerId) {
                for (int r = 0; r < s.answerRows; ++r)
                    if (rows[r].answerId == answerId)
                        return r;
                return -1;
            };
            const bool ordered = input.items.at(m.item).type == OrderedSet;
            if (ordered) {
                for (const auto &[answerId, position] : given.positions) {
                    const int r = rowOf(answerId);
                    if (r >= 0 && rows[r].rightPosition == position)
                        hit[r] = 1;
                }
            } else {
                for (int answerId : given.marked) {
                    const int r = rowOf(answerId);
                    if (r >= 0)
                        hit[r] = 1;
                }
            }
            for (int r = 0; r < s.answerRows; ++r) {
                AnswerTally &t = rows[r];
                const bool counted = hit[r] != 0;
                hit[r] = 0;
                if (counted)
                    ++t.chosen;
                // Choice: the wrong answers' choosers; ordered: those who put it elsewhere.
                const bool averaged = ordered ? !counted : (counted && !t.right);
                if (averaged && percentKnown) {
                    t.totalSum += percent;
                    ++t.totalCount;
                }
            }
        }
    }

    // Each item from its own stretch of the arrays.
    for (qsizetype i = 0; i < itemCount; ++i) {
        ItemSums &s = items[i];
        if (s.count == 0)
            continue;
        const Item &item = input.items.at(i);
        ItemFigures f;
        f.item = item;
        f.attempts = s.count;
        double *const mk = markOf.data() + s.offset;
        double *const rs = restOf.data() + s.offset;
        const qsizetype n = s.count;
        // From here on the marks and rests are taken less their first value, so that their mean
        // keeps the digits of their differences however large they are.
        const double markBase = mk[0], restBase = rs[0];
        double sumMark = 0, sumMarkOffset = 0, sumRestOffset = 0;
        double markLo = markBase, markHi = markBase, restLo = restBase, restHi = restBase;
        for (qsizetype k = 0; k < n; ++k) {
            sumMark += mk[k];
            markLo = std::min(markLo, mk[k]);
            markHi = std::max(markHi, mk[k]);
            restLo = std::min(restLo, rs[k]);
            restHi = std::max(restHi, rs[k]);
            mk[k] -= markBase;
            rs[k] -= restBase;
            sumMarkOffset += mk[k];
            sumRestOffset += rs[k];
        }
        const double meanMark = sumMarkOffset / double(n), meanRest = sumRestOffset / double(n);
        double smm = 0, srr = 0, smr = 0;
        for (qsizetype k = 0; k < n; ++k) {
            const double dm = mk[k] - meanMark, dr = rs[k] - meanRest;
            smm += dm * dm;
            srr += dr * dr;
            smr += dm * dr;
        }
        const bool markVaries = !AllEqual(markLo, markHi);
        const bool restVaries = !AllEqual(restLo, restHi);
        if (!markVaries)
            smm = 0;
        s.variance = n >= 2 ? smm / double(n - 1) : 0.0;

        if (item.points > 0) {
            f.facility = 100.0 * sumMark / (double(n) * item.points);
            if (n >= 2)
                f.sd = 100.0 * std::sqrt(s.variance) / item.points;
        }
        if (n >= 2 && markVaries && restVaries) {
            f.discrimination = std::clamp(SnapZero(100.0 * smr / std::sqrt(smm * srr)), -100.0, 100.0);
            const double largest = LargestCentredCoProduct(mk, rs, n, meanMark, meanRest);
            if (largest > 1e-12 * std::sqrt(smm * srr))
                f.efficiency = std::min(SnapZero(100.0 * smr / largest), 100.0);
        }

        if (f.discrimination && *f.discrimination < 0)
            f.flags << QString::fromLatin1(NegativeDiscrimination);
        if (f.efficiency && *f.efficiency < 15)
            f.flags << QString::fromLatin1(Weak);
        // A hair of rounding around the thresholds does not change the flag.
        if (f.facility && *f.facility > 95 + 1e-9)
            f.flags << QString::fromLatin1(VeryEasy);
        if (f.facility && *f.facility < 5 - 1e-9)
            f.flags << QString::fromLatin1(VeryHard);

        if (s.answerBase >= 0 && s.knownGivens > 0) {
            for (int r = 0; r < s.answerRows; ++r) {
                const AnswerTally &t = tallies[s.answerBase + r];
                AnswerFigures a;
                a.row = item.answers.at(r);
                a.chosen = t.chosen;
                if (t.totalCount > 0)
                    a.meanTotalOfChoosers = t.totalSum / t.totalCount;
                f.answers << a;
            }
        }
        result.items << f;
    }

    // The whole test.
    TestFigures &test = result.test;
    test.attempts = analysed;
    test.sameItems = sameItems;
    for (qsizetype a = 0; a < attemptCount; ++a)
        if (held[a] && attemptMax[a] > 0)
            test.totals << 100.0 * attemptTotal[a] / attemptMax[a];
    if (!sameItems || analysed == 0)
        return result;
    double maximum = 0;
    int p = 0;
    double itemVariances = 0;
    for (qsizetype i = 0; i < itemCount; ++i) {
        if (!firstHolds[i])
            continue;
        maximum += points[i];
        ++p;
        itemVariances += items[i].variance;
    }
    std::vector<double> totals;
    totals.reserve(static_cast<size_t>(analysed));
    for (qsizetype a = 0; a < attemptCount; ++a)
        if (held[a])
            totals.push_back(attemptTotal[a]);
    const std::optional<double> totalVariance = TotalsFigures(totals, maximum, &test);
    if (p >= 2 && totalVariance) {
        double alpha = 100.0 * p / (p - 1) * (1 - itemVariances / *totalVariance);
        // Every item the same up to rounding gives 100 a hair over.
        if (std::abs(alpha - 100) < 1e-9)
            alpha = 100;
        test.alpha = alpha;
    }
    if (test.alpha && *test.alpha <= 100) {
        test.errorRatio = 100.0 * std::sqrt(1 - *test.alpha / 100);
        if (test.sd)
            test.standardError = *test.errorRatio * *test.sd / 100;
    }
    return result;
}

} // namespace ItemStatistics
