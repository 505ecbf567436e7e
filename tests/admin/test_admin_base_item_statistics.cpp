// Classical item statistics: every figure of small fixtures against numbers worked out by hand
// (the arithmetic is in the comments) and against a textbook reference written here apart from
// the implementation (raw-sum formulas, full sorts, the G1/G2 forms of skewness and kurtosis).

#include "ItemStatistics.h"
#include "fixtures/TestEnvironment.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

using namespace ItemStatistics;

namespace {

using Figure = std::optional<double>;

struct ItemExpect {
    int attempts = 0;
    Figure facility, sd, discrimination, efficiency;
    QStringList flags;
};

struct TestExpect {
    bool sameItems = true;
    int attempts = 0;
    Figure mean, median, sd, skewness, kurtosis, alpha, errorRatio, standardError;
};

// Equal up to rounding: relative for ordinary figures, absolute near zero (a skewness of 0).
bool Near(double a, double b)
{
    return std::abs(a - b) <= std::max(1e-9 * std::abs(b), 1e-12);
}

QString Show(const Figure &f)
{
    return f ? QString::number(*f, 'g', 17) : QStringLiteral("empty");
}

// Both empty, or both there and equal within rounding.
#define CHECK_FIGURE(actual, expected)                                                                        \
    do {                                                                                                      \
        const Figure actual_ = (actual), expected_ = (expected);                                              \
        if (!expected_)                                                                                       \
            QVERIFY2(!actual_, qPrintable(QStringLiteral(#actual " should be empty, is %1").arg(Show(actual_)))); \
        else {                                                                                                \
            QVERIFY2(actual_, qPrintable(QStringLiteral(#actual " is empty, should be %1").arg(Show(expected_)))); \
            QVERIFY2(Near(*actual_, *expected_),                                                              \
                     qPrintable(QStringLiteral(#actual " is %1, should be %2").arg(Show(actual_), Show(expected_)))); \
        }                                                                                                     \
    } while (false)

Item MakeItem(const QString &question, int type, double points, const QList<AnswerRow> &answers = {})
{
    Item item;
    item.bank = QStringLiteral("Bank");
    item.question = question;
    item.type = type;
    item.points = points;
    item.answers = answers;
    return item;
}

AnswerRow Row(int id, bool right, int rightPosition = 0)
{
    AnswerRow row;
    row.answerId = id;
    row.text = QStringLiteral("answer %1").arg(id);
    row.right = right;
    row.rightPosition = rightPosition;
    return row;
}

Mark MarkOf(int item, double mark)
{
    Mark m;
    m.item = item;
    m.mark = mark;
    return m;
}

Mark Chose(Input &input, int item, double mark, const QList<int> &marked)
{
    Mark m = MarkOf(item, mark);
    m.given = int(input.givens.size());
    input.givens.append({marked, {}});
    return m;
}

Mark Placed(Input &input, int item, double mark, const QList<std::pair<int, int>> &positions)
{
    Mark m = MarkOf(item, mark);
    m.given = int(input.givens.size());
    input.givens.append({{}, positions});
    return m;
}

// Every attempt holds every item; a row of the matrix is an attempt's marks in item order.
Input Matrix(const QList<Item> &items, const QList<QList<double>> &rows)
{
    Input input;
    input.items = items;
    for (const QList<double> &row : rows) {
        AttemptMarks a;
        for (int i = 0; i < row.size(); ++i)
            a.marks << MarkOf(i, row[i]);
        input.attempts << a;
    }
    return input;
}

// The normal fixture: four items, six attempts, every attempt holds every item.
//            A  B  C  D  total  % of 5
//   1:       1  1  2  1    5     100
//   2:       1  1  1  0    3      60
//   3:       1  0  2  1    4      80
//   4:       0  1  0  0    1      20
//   5:       1  0  1  1    3      60
//   6:       0  0  0  0    0       0
// A single choice (1 point; 11 right, 12 and 13 wrong), B multiple choice (1 point; 21 and 22
// right, 23 wrong), C essay (2 points), D ordered (1 point; 31, 32, 33 in that order). The
// givens are kept except A's of attempt 6.
Input Normal()
{
    Input input;
    input.items << MakeItem(QStringLiteral("A"), 1, 1, {Row(11, true), Row(12, false), Row(13, false)})
                << MakeItem(QStringLiteral("B"), 2, 1, {Row(21, true), Row(22, true), Row(23, false)})
                << MakeItem(QStringLiteral("C"), 3, 2)
                << MakeItem(QStringLiteral("D"), 4, 1, {Row(31, false, 1), Row(32, false, 2), Row(33, false, 3)});
    const QList<int> a[6] = {{11}, {11}, {11}, {12}, {11}, {13}};
    const QList<int> b[6] = {{21, 22}, {21, 22}, {21}, {21, 22}, {23}, {22, 23}};
    const double c[6] = {2, 1, 2, 0, 1, 0};
    const QList<std::pair<int, int>> d[6] = {
        {{31, 1}, {32, 2}, {33, 3}}, {{31, 2}, {32, 1}, {33, 3}}, {{31, 1}, {32, 2}, {33, 3}},
        {{31, 3}, {32, 2}, {33, 1}}, {{31, 1}, {32, 2}, {33, 3}},
        {{31, 1}, {33, 2}}, // 32 not placed at all: not in its right place
    };
    const double markA[6] = {1, 1, 1, 0, 1, 0}, markB[6] = {1, 1, 0, 1, 0, 0}, markD[6] = {1, 0, 1, 0, 1, 0};
    for (int k = 0; k < 6; ++k) {
        AttemptMarks at;
        at.marks << (k == 5 ? MarkOf(0, markA[k]) : Chose(input, 0, markA[k], a[k])) << Chose(input, 1, markB[k], b[k])
                 << MarkOf(2, c[k]) << Placed(input, 3, markD[k], d[k]);
        input.attempts << at;
    }
    return input;
}

// The normal fixture with every mark and point raised by a billion: the spreads, correlations
// and alpha are those of the normal fixture, which sums of raw squares (about 6e18 here) lose.
Input Shifted()
{
    Input input = Normal();
    const double shift = 1e9;
    for (Item &item : input.items)
        item.points += shift;
    for (AttemptMarks &a : input.attempts)
        for (Mark &m : a.marks)
            m.mark += shift;
    return input;
}

// Some attempts drew some of P, Q, R (1 point each), one attempt holds nothing.
//        P  Q  R  total
//   1:   1  1  1    3
//   2:   0  1  -    1
//   3:   1  -  0    1
//   4:   0  0  0    0
//   5:   1  1  -    2
//   6:   -  -  -        (no marks: not analysed)
Input DifferentDraws()
{
    Input input;
    input.items << MakeItem(QStringLiteral("P"), 1, 1) << MakeItem(QStringLiteral("Q"), 1, 1)
                << MakeItem(QStringLiteral("R"), 1, 1);
    const QList<QList<std::pair<int, double>>> rows = {
        {{0, 1}, {1, 1}, {2, 1}}, {{0, 0}, {1, 1}}, {{0, 1}, {2, 0}}, {{0, 0}, {1, 0}, {2, 0}}, {{0, 1}, {1, 1}}, {}};
    for (const auto &row : rows) {
        AttemptMarks a;
        for (const auto &[item, mark] : row)
            a.marks << MarkOf(item, mark);
        input.attempts << a;
    }
    return input;
}

// A deterministic mixed fixture: five items of every kind, marks in halves (exact in binary,
// so the raw-sum reference is exact too); with `draws`, attempts leave out one item in turn.
Input Generated(int attempts, bool draws)
{
    Input input;
    input.items << MakeItem(QStringLiteral("g1"), 1, 1) << MakeItem(QStringLiteral("g2"), 2, 2)
                << MakeItem(QStringLiteral("g3"), 3, 3) << MakeItem(QStringLiteral("g4"), 4, 1)
                << MakeItem(QStringLiteral("g5"), 1, 1);
    quint32 seed = 12345;
    const auto next = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        return double((seed >> 8) & 0xffff) / 65536.0;
    };
    for (int k = 0; k < attempts; ++k) {
        const double ability = next();
        AttemptMarks a;
        for (int i = 0; i < input.items.size(); ++i) {
            if (draws && k % 7 == i)
                continue;
            const double points = input.items[i].points;
            double mark = 0;
            if (input.items[i].type == 3)
                mark = std::floor(std::min(1.0, ability * 0.7 + next() * 0.5) * points * 2) / 2;
            else
                mark = next() < 0.15 + 0.7 * ability ? points : 0;
            a.marks << MarkOf(i, mark);
        }
        input.attempts << a;
    }
    return input;
}

// ---- The reference: straightforward textbook formulas on a dense matrix. ----

double Mean(const std::vector<double> &x)
{
    double s = 0;
    for (double v : x)
        s += v;
    return s / double(x.size());
}

// cov = (sum xy - sum x sum y / n) / (n - 1)
double RawCov(const std::vector<double> &x, const std::vector<double> &y)
{
    double sx = 0, sy = 0, sxy = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        sx += x[i];
        sy += y[i];
        sxy += x[i] * y[i];
    }
    const double n = double(x.size());
    return (sxy - sx * sy / n) / (n - 1);
}

ItemExpect ReferenceItem(const Input &input, int item)
{
    std::vector<double> marks, rests;
    for (const AttemptMarks &a : input.attempts) {
        double total = 0;
        std::optional<double> own;
        for (const Mark &m : a.marks) {
            total += m.mark;
            if (m.item == item)
                own = m.mark;
        }
        if (own) {
            marks.push_back(*own);
            rests.push_back(total - *own);
        }
    }
    ItemExpect e;
    e.attempts = int(marks.size());
    const double points = input.items[item].points;
    const double n = double(marks.size());
    if (points > 0) {
        e.facility = 100 * Mean(marks) / points;
        if (n >= 2)
            e.sd = 100 * std::sqrt(RawCov(marks, marks)) / points;
    }
    if (n >= 2) {
        // r = (n sxy - sx sy) / sqrt((n sxx - sx^2)(n syy - sy^2))
        double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
        for (size_t i = 0; i < marks.size(); ++i) {
            sx += marks[i];
            sy += rests[i];
            sxx += marks[i] * marks[i];
            syy += rests[i] * rests[i];
            sxy += marks[i] * rests[i];
        }
        const double vx = n * sxx - sx * sx, vy = n * syy - sy * sy;
        if (vx > 0 && vy > 0)
            e.discrimination = 100 * (n * sxy - sx * sy) / std::sqrt(vx * vy);
        std::vector<double> sm = marks, sr = rests;
        std::sort(sm.begin(), sm.end());
        std::sort(sr.begin(), sr.end());
        const double largest = RawCov(sm, sr);
        if (largest > 1e-12)
            e.efficiency = 100 * RawCov(marks, rests) / largest;
    }
    if (e.discrimination && *e.discrimination < 0)
        e.flags << QString::fromLatin1(NegativeDiscrimination);
    if (e.efficiency && *e.efficiency < 15)
        e.flags << QString::fromLatin1(Weak);
    if (e.facility && *e.facility > 95)
        e.flags << QString::fromLatin1(VeryEasy);
    if (e.facility && *e.facility < 5)
        e.flags << QString::fromLatin1(VeryHard);
    return e;
}

// Only for inputs whose attempts all hold every item.
TestExpect ReferenceTest(const Input &input)
{
    TestExpect e;
    std::vector<std::vector<double>> columns(input.items.size());
    std::vector<double> totals, percents;
    double maximum = 0;
    for (const Item &item : input.items)
        maximum += item.points;
    for (const AttemptMarks &a : input.attempts) {
        double total = 0;
        for (const Mark &m : a.marks) {
            total += m.mark;
            columns[m.item].push_back(m.mark);
        }
        totals.push_back(total);
        percents.push_back(100 * total / maximum);
    }
    const double n = double(totals.size());
    e.attempts = int(totals.size());
    e.mean = Mean(percents);
    std::vector<double> sorted = percents;
    std::sort(sorted.begin(), sorted.end());
    const size_t h = sorted.size() / 2;
    e.median = sorted.size() % 2 ? sorted[h] : (sorted[h - 1] + sorted[h]) / 2;
    e.sd = std::sqrt(RawCov(percents, percents));
    // g1 = m3 / m2^1.5, G1 = sqrt(n (n-1)) / (n-2) g1; g2 = m4 / m2^2 - 3,
    // G2 = (n-1) / ((n-2)(n-3)) ((n+1) g2 + 6)
    double m2 = 0, m3 = 0, m4 = 0;
    for (double p : percents) {
        const double d = p - *e.mean;
        m2 += d * d / n;
        m3 += d * d * d / n;
        m4 += d * d * d * d / n;
    }
    e.skewness = std::sqrt(n * (n - 1)) / (n - 2) * m3 / std::pow(m2, 1.5);
    e.kurtosis = (n - 1) / ((n - 2) * (n - 3)) * ((n + 1) * (m4 / (m2 * m2) - 3) + 6);
    double itemVariances = 0;
    for (const auto &column : columns)
        itemVariances += RawCov(column, column);
    const double p = double(input.items.size());
    e.alpha = 100 * p / (p - 1) * (1 - itemVariances / RawCov(totals, totals));
    e.errorRatio = 100 * std::sqrt(1 - *e.alpha / 100);
    e.standardError = *e.errorRatio * *e.sd / 100;
    return e;
}

void CheckItem(const ItemFigures &f, const ItemExpect &e)
{
    QCOMPARE(f.attempts, e.attempts);
    CHECK_FIGURE(f.facility, e.facility);
    CHECK_FIGURE(f.sd, e.sd);
    CHECK_FIGURE(f.discrimination, e.discrimination);
    CHECK_FIGURE(f.efficiency, e.efficiency);
    QCOMPARE(f.flags, e.flags);
}

void CheckTest(const TestFigures &t, const TestExpect &e)
{
    QCOMPARE(t.sameItems, e.sameItems);
    QCOMPARE(t.attempts, e.attempts);
    CHECK_FIGURE(t.mean, e.mean);
    CHECK_FIGURE(t.median, e.median);
    CHECK_FIGURE(t.sd, e.sd);
    CHECK_FIGURE(t.skewness, e.skewness);
    CHECK_FIGURE(t.kurtosis, e.kurtosis);
    CHECK_FIGURE(t.alpha, e.alpha);
    CHECK_FIGURE(t.errorRatio, e.errorRatio);
    CHECK_FIGURE(t.standardError, e.standardError);
}

ItemExpect Expect(int attempts, Figure facility, Figure sd, Figure discrimination, Figure efficiency,
                  const QStringList &flags = {})
{
    return ItemExpect{attempts, facility, sd, discrimination, efficiency, flags};
}

const QString Negative = QString::fromLatin1(NegativeDiscrimination);
const QString WeakFlag = QString::fromLatin1(Weak);
const QString Easy = QString::fromLatin1(VeryEasy);
const QString Hard = QString::fromLatin1(VeryHard);

} // namespace

Q_DECLARE_METATYPE(ItemStatistics::Input)
Q_DECLARE_METATYPE(ItemExpect)
Q_DECLARE_METATYPE(TestExpect)

class ItemStatisticsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // One item of a fixture (its place in the result) against hand-worked figures.
    void itemFigures_data()
    {
        QTest::addColumn<Input>("input");
        QTest::addColumn<int>("row");
        QTest::addColumn<ItemExpect>("expect");

        // A: marks 1 1 1 0 1 0 (mean 2/3), rests 4 2 3 1 2 0 (mean 2).
        // var(mark) = (4 x 1/9 + 2 x 4/9) / 5 = 4/15; var(rest) = (4+0+1+1+0+4) / 5 = 2;
        // cov = (1/3 (2+0+1+0) + (-2/3)(-1-2)) / 5 = 3/5. r = 0.6 / sqrt(8/15).
        // The two zeros already have the two smallest rests: largest cov = cov, efficiency 100.
        QTest::newRow("normal: single choice")
            << Normal() << 0 << Expect(6, 100.0 * 4 / 6, 100 * std::sqrt(4.0 / 15), 60 / std::sqrt(8.0 / 15), 100.0);
        // B: marks 1 1 0 1 0 0 (mean 1/2), rests 4 2 4 0 3 0 (mean 13/6).
        // var(mark) = 6 x 1/4 / 5 = 3/10; var(rest) = (sum r^2 - 6 (13/6)^2) / 5 = (45 - 169/6) / 5 = 101/30;
        // cov = sum (m - 1/2) r / 5 = (1/2 (4+2+0) - 1/2 (4+3+0)) / 5 = -1/10.
        // Sorted: marks 0 0 0 1 1 1 against rests 0 0 2 3 4 4: (1/2)(11 - 2) / 5 = 9/10.
        QTest::newRow("normal: multiple choice, strong students wrong")
            << Normal() << 1
            << Expect(6, 50.0, 100 * std::sqrt(0.3), -10 / std::sqrt(0.3 * 101 / 30), -100.0 / 9,
                      {Negative, WeakFlag});
        // C (2 points): marks 2 1 2 0 1 0 (mean 1), rests 3 2 2 1 2 0 (mean 5/3).
        // var(mark) = (1+0+1+1+0+1) / 5 = 4/5; var(rest) = sum r^2 / 5 - 6 (5/3)^2 / 5 = (22 - 50/3) / 5 = 16/15;
        // cov = sum (m - 1) r / 5 = (3 + 2 - 1 - 0) / 5 = 4/5; SD = 100 sqrt(4/5) / 2.
        // Sorted marks 0 0 1 1 2 2 against rests 0 1 2 2 2 3: sum (m - 1) r = -1 + 5 = 4: efficiency 100.
        QTest::newRow("normal: essay")
            << Normal() << 2 << Expect(6, 50.0, 50 * std::sqrt(0.8), 80 / std::sqrt(0.8 * 16 / 15), 100.0);
        // D: marks 1 0 1 0 1 0, rests 4 3 3 1 2 0 (mean 13/6); var(mark) = 3/10;
        // var(rest) = (sum r^2 - 6 (13/6)^2) / 5 = (39 - 169/6) / 5 = 13/6;
        // cov = (1/2)(4+3+2) - (1/2)(3+1+0)) / 5 = 1/2; sorted rests 0 1 2 3 3 4 give (1/2)(10 - 3) / 5 = 7/10.
        QTest::newRow("normal: ordered")
            << Normal() << 3 << Expect(6, 50.0, 100 * std::sqrt(0.3), 50 / std::sqrt(0.3 * 13 / 6), 100.0 * 5 / 7);

        QTest::newRow("no variance: everyone right")
            << Matrix({MakeItem("x", 1, 1), MakeItem("y", 1, 2), MakeItem("z", 2, 1)},
                      {{1, 2, 1}, {1, 2, 1}, {1, 2, 1}, {1, 2, 1}})
            << 1 << Expect(4, 100.0, 0.0, {}, {}, {Easy});
        QTest::newRow("one attempt: right")
            << Matrix({MakeItem("x", 1, 1), MakeItem("y", 1, 2)}, {{1, 0}}) << 0 << Expect(1, 100.0, {}, {}, {}, {Easy});
        QTest::newRow("one attempt: wrong")
            << Matrix({MakeItem("x", 1, 1), MakeItem("y", 1, 2)}, {{1, 0}}) << 1 << Expect(1, 0.0, {}, {}, {}, {Hard});

        // T: marks 0 0 1 1 1 (mean 3/5), rests 3 3 2 1 0 (mean 9/5).
        // cov = sum (m - 3/5)(r - 9/5) / 4 = (-0.72 - 0.72 + 0.08 - 0.32 - 0.72) / 4 = -0.6;
        // var(mark) = 1.2 / 4 = 0.3; var(rest) = 6.8 / 4 = 1.7; r = -0.6 / sqrt(0.51).
        // Sorted rests 0 1 2 3 3: (1.08 + 0.48 + 0.08 + 0.48 + 0.48) / 4 = 0.65; efficiency = -0.6 / 0.65.
        QTest::newRow("strong students get it wrong")
            << Matrix({MakeItem("T", 1, 1), MakeItem("o1", 1, 1), MakeItem("o2", 1, 1), MakeItem("o3", 1, 1)},
                      {{0, 1, 1, 1}, {0, 1, 1, 1}, {1, 1, 1, 0}, {1, 1, 0, 0}, {1, 0, 0, 0}})
            << 0 << Expect(5, 60.0, 100 * std::sqrt(0.3), -60 / std::sqrt(0.51), -60 / 0.65, {Negative, WeakFlag});

        // Essay of 2.5 points: marks 2.5 1.5 0.5 2 (mean 1.625, facility 1.625 / 2.5 = 65),
        // rests 1 1 0 0 (mean 0.5). sum (m - 1.625)^2 = 0.765625 + 0.015625 + 1.265625 + 0.140625
        // = 2.1875; cov = (0.4375 - 0.0625 + 0.5625 - 0.1875) / 3 = 0.25; var(rest) = 1/3.
        // Sorted marks 0.5 1.5 2 2.5 against 0 0 1 1: (0.5625 + 0.0625 + 0.1875 + 0.4375) / 3 = 1.25 / 3.
        QTest::newRow("essay with a fractional score")
            << Matrix({MakeItem("essay", 3, 2.5), MakeItem("s", 1, 1)}, {{2.5, 1}, {1.5, 1}, {0.5, 0}, {2, 0}}) << 0
            << Expect(4, 65.0, 100 * std::sqrt(2.1875 / 3) / 2.5, 25 / std::sqrt(2.1875 / 9), 60.0);

        QTest::newRow("zero points")
            << Matrix({MakeItem("zero", 1, 0), MakeItem("s", 1, 1)}, {{0, 1}, {0, 0}, {0, 1}}) << 0
            << Expect(3, {}, {}, {}, {});

        // P: marks 1 0 1 0 1 (mean 3/5) over attempts 1-5, rests 2 1 0 0 1 (mean 4/5).
        // cov = (0.48 - 0.12 - 0.32 + 0.48 + 0.08) / 4 = 0.15; var(mark) = 0.3; var(rest) = 2.8 / 4 = 0.7.
        // Sorted rests 0 0 1 1 2: (0.48 + 0.48 + 0.4 x (0.2 + 0.2 + 1.2)) / 4 = 0.4; efficiency 37.5.
        QTest::newRow("different draws: P")
            << DifferentDraws() << 0 << Expect(5, 60.0, 100 * std::sqrt(0.3), 15 / std::sqrt(0.21), 37.5);
        // Q: held by attempts 1, 2, 4, 5: marks 1 1 0 1, rests 2 0 0 1.
        QTest::newRow("different draws: Q") << DifferentDraws() << 1 << ReferenceItem(DifferentDraws(), 1);

        // Every mark a billion higher: the figures that do not depend on the level stay.
        QTest::newRow("large marks keep precision")
            << Shifted() << 3 << Expect(6, 100 * (1e9 + 0.5) / (1e9 + 1), 100 * std::sqrt(0.3) / (1e9 + 1),
                                          50 / std::sqrt(0.3 * 13 / 6), 100.0 * 5 / 7, {Easy});
    }
    void itemFigures()
    {
        QFETCH(Input, input);
        QFETCH(int, row);
        QFETCH(ItemExpect, expect);
        const Analysis analysis = Analyse(input);
        QVERIFY(row < analysis.items.size());
        CheckItem(analysis.items.at(row), expect);
    }

    // The whole test's figures against hand-worked ones.
    void testFigures_data()
    {
        QTest::addColumn<Input>("input");
        QTest::addColumn<TestExpect>("expect");

        // Percent totals 100 60 80 20 60 0: mean 320/6, median (60 + 60) / 2.
        // sum d^2 = 46.67^2 + 6.67^2 + 26.67^2 + 33.33^2 + 6.67^2 + 53.33^2 = 6933.33 = 20800/3, SD = sqrt(20800/15).
        // Raw totals 5 3 4 1 3 0: variance 52/15; item variances 4/15 + 3/10 + 4/5 + 3/10 = 5/3;
        // alpha = 100 x 4/3 x (1 - (5/3) / (52/15)) = 100 x 4/3 x 27/52 = 900/13.
        // Skewness and kurtosis: m2 = 20800/18, m3 = -304000/27, m4 = 65600000/27 (d = 140/3, 20/3,
        // 80/3, -100/3, 20/3, -160/3); G1 = k3 / k2^1.5, G2 = k4 / k2^2 from those.
        {
            const double n = 6, m2 = 20800.0 / 18, m3 = -304000.0 / 27, m4 = 65600000.0 / 27;
            const double k2 = n * m2 / (n - 1), k3 = n * n * m3 / ((n - 1) * (n - 2));
            const double k4 = n * n * ((n + 1) * m4 - 3 * (n - 1) * m2 * m2) / ((n - 1) * (n - 2) * (n - 3));
            const double sd = std::sqrt(20800.0 / 15), errorRatio = 100 * std::sqrt(1 - 9.0 / 13);
            QTest::newRow("normal") << Normal()
                                    << TestExpect{true, 6, 320.0 / 6, 60.0, sd, k3 / std::pow(k2, 1.5), k4 / (k2 * k2),
                                                  900.0 / 13, errorRatio, errorRatio * sd / 100};
            // Raw totals 4e9 + (5 3 4 1 3 0) of 4e9 + 5: the levels move, the spreads scale by
            // 5 / (4e9 + 5) as percentages, the shape and alpha stay.
            const double scale = 5 / (4e9 + 5);
            QTest::newRow("large marks keep precision")
                << Shifted()
                << TestExpect{true, 6, 100 * (4e9 + 16.0 / 6) / (4e9 + 5), 100 * (4e9 + 3) / (4e9 + 5), sd * scale,
                              k3 / std::pow(k2, 1.5), k4 / (k2 * k2), 900.0 / 13, errorRatio, errorRatio * sd * scale / 100};
        }
        QTest::newRow("no variance")
            << Matrix({MakeItem("x", 1, 1), MakeItem("y", 1, 2)}, {{1, 2}, {1, 2}, {1, 2}, {1, 2}})
            << TestExpect{true, 4, 100.0, 100.0, 0.0, {}, {}, {}, {}, {}};
        // The empty attempt is not analysed.
        {
            Input one = Matrix({MakeItem("x", 1, 1), MakeItem("y", 1, 3)}, {{1, 1}});
            one.attempts << AttemptMarks{};
            QTest::newRow("one attempt") << one << TestExpect{true, 1, 50.0, 50.0, {}, {}, {}, {}, {}, {}};
        }
        // Totals 100 50 0: SD 50, skewness 0; alpha = 200 x (1 - (1/3 + 1/3) / 1) = 200/3.
        QTest::newRow("three attempts: no kurtosis")
            << Matrix({MakeItem("x", 1, 1), MakeItem("y", 1, 1)}, {{1, 1}, {1, 0}, {0, 0}})
            << TestExpect{true, 3, 50.0, 50.0, 50.0, 0.0, {}, 200.0 / 3, 100 * std::sqrt(1.0 / 3),
                          50 * std::sqrt(1.0 / 3)};
        // Two items that always agree: alpha 100, no error. Totals 100 0 100 0: m2 = 2500,
        // m4 = 6.25e6; k2 = 10000/3; k4 = 16 (5 x 6.25e6 - 9 x 6.25e6) / 6; G2 = -6.
        QTest::newRow("items that always agree")
            << Matrix({MakeItem("x", 1, 1), MakeItem("y", 1, 1)}, {{1, 1}, {0, 0}, {1, 1}, {0, 0}})
            << TestExpect{true, 4, 50.0, 50.0, std::sqrt(10000.0 / 3), 0.0, -6.0, 100.0, 0.0, 0.0};
        // A single item: no alpha.
        QTest::newRow("one item")
            << Matrix({MakeItem("x", 1, 2)}, {{2}, {0}})
            << TestExpect{true, 2, 50.0, 50.0, std::sqrt(5000.0), {}, {}, {}, {}, {}};
        QTest::newRow("different draws")
            << DifferentDraws() << TestExpect{false, 5, {}, {}, {}, {}, {}, {}, {}, {}};
        // No maximum to take a percentage of; alpha needs none.
        QTest::newRow("zero points")
            << Matrix({MakeItem("x", 1, 0), MakeItem("y", 1, 0)}, {{0, 0}, {0, 0}})
            << TestExpect{true, 2, {}, {}, {}, {}, {}, {}, {}, {}};
        QTest::newRow("no attempts") << Matrix({MakeItem("x", 1, 1)}, {}) << TestExpect{true, 0, {}, {}, {}, {}, {}, {}, {}, {}};
    }
    void testFigures()
    {
        QFETCH(Input, input);
        QFETCH(TestExpect, expect);
        CheckTest(Analyse(input).test, expect);
    }

    // Every item and whole-test figure against the reference on larger mixed fixtures.
    void againstReference_data()
    {
        QTest::addColumn<Input>("input");
        QTest::addColumn<bool>("sameItems");
        QTest::addColumn<int>("items");
        QTest::newRow("normal") << Normal() << true << 4;
        QTest::newRow("generated, 40 attempts") << Generated(40, false) << true << 5;
        QTest::newRow("generated, 2000 attempts") << Generated(2000, false) << true << 5;
        QTest::newRow("generated, different draws") << Generated(60, true) << false << 5;
        QTest::newRow("different draws") << DifferentDraws() << false << 3;
    }
    void againstReference()
    {
        QFETCH(Input, input);
        QFETCH(bool, sameItems);
        QFETCH(int, items);
        const Analysis analysis = Analyse(input);
        QCOMPARE(analysis.items.size(), items);
        for (int i = 0; i < items; ++i) {
            QCOMPARE(analysis.items.at(i).item.question, input.items.at(i).question);
            CheckItem(analysis.items.at(i), ReferenceItem(input, i));
        }
        QCOMPARE(analysis.test.sameItems, sameItems);
        if (sameItems)
            CheckTest(analysis.test, ReferenceTest(input));
    }

    // Each analysed attempt's total as a percentage of its own maximum, for the histogram, also
    // when the attempts drew different tests; none without a maximum.
    void attemptTotals_data()
    {
        QTest::addColumn<Input>("input");
        QTest::addColumn<QList<double>>("totals");
        QTest::newRow("normal") << Normal() << QList<double>{100, 60, 80, 20, 60, 0};
        Input one = Matrix({MakeItem("x", 1, 1), MakeItem("y", 1, 3)}, {{1, 2}, {0, 1}});
        one.attempts.insert(1, AttemptMarks{}); // holds nothing: not there
        QTest::newRow("an empty attempt") << one << QList<double>{75, 25};
        // Totals 3 of 3, 1 of 2, 1 of 2, 0 of 3, 2 of 2; the sixth holds nothing.
        QTest::newRow("different draws") << DifferentDraws() << QList<double>{100, 50, 50, 0, 100};
        QTest::newRow("zero maximum") << Matrix({MakeItem("zero", 1, 0)}, {{0}, {0}}) << QList<double>{};
    }
    void attemptTotals()
    {
        QFETCH(Input, input);
        QFETCH(QList<double>, totals);
        const QList<double> actual = Analyse(input).test.totals;
        QCOMPARE(actual.size(), totals.size());
        for (int k = 0; k < totals.size(); ++k)
            QVERIFY2(Near(actual[k], totals[k]), qPrintable(QStringLiteral("%1: %2").arg(k).arg(actual[k])));
    }

    // Per answer: how many chose it (or placed it right), and the mean percent total of the
    // wrong answer's choosers (or of those who placed it elsewhere).
    void answerFigures_data()
    {
        QTest::addColumn<Input>("input");
        QTest::addColumn<int>("row");
        QTest::addColumn<QList<int>>("chosen");
        QTest::addColumn<QVariantList>("means"); // invalid: empty

        const QVariant none;
        // Attempt 6's given is not known: 11 by 1 2 3 5, 12 by 4 (20 %), 13 by nobody known.
        QTest::newRow("single choice") << Normal() << 0 << QList<int>{4, 1, 0} << QVariantList{none, 20.0, none};
        // 21 by 1 2 3 4, 22 by 1 2 4 6; wrong 23 by 5 (60 %) and 6 (0 %).
        QTest::newRow("multiple choice") << Normal() << 1 << QList<int>{4, 4, 2} << QVariantList{none, none, 30.0};
        // 31 first by 1 3 5 6, elsewhere 2 (60) and 4 (20); 32 second by 1 3 4 5, elsewhere 2 (60)
        // and 6 (0, not placed); 33 third by 1 2 3 5, elsewhere 4 (20) and 6 (0).
        QTest::newRow("ordered") << Normal() << 3 << QList<int>{4, 4, 4} << QVariantList{40.0, 30.0, 10.0};

        // Each attempt's own maximum: attempt 1 holds Q and E (2 of 3 points: 66.67 %), attempt 2
        // Q and F (1 of 2: 50 %), attempt 3 Q alone, right (100 %).
        Input draws;
        draws.items << MakeItem("Q", 1, 1, {Row(1, true), Row(2, false)}) << MakeItem("E", 3, 2) << MakeItem("F", 1, 1);
        draws.attempts << AttemptMarks{{Chose(draws, 0, 0, {2}), MarkOf(1, 2)}}
                       << AttemptMarks{{Chose(draws, 0, 0, {2}), MarkOf(2, 1)}} << AttemptMarks{{Chose(draws, 0, 1, {1})}};
        QTest::newRow("different maxima") << draws << 0 << QList<int>{1, 2}
                                          << QVariantList{none, (200.0 / 3 + 50) / 2};
    }
    void answerFigures()
    {
        QFETCH(Input, input);
        QFETCH(int, row);
        QFETCH(QList<int>, chosen);
        QFETCH(QVariantList, means);
        const ItemFigures f = Analyse(input).items.at(row);
        QCOMPARE(f.answers.size(), input.items.at(row).answers.size());
        for (int k = 0; k < f.answers.size(); ++k) {
            QCOMPARE(f.answers[k].row.answerId, input.items.at(row).answers.at(k).answerId);
            QCOMPARE(f.answers[k].row.text, input.items.at(row).answers.at(k).text);
            QCOMPARE(f.answers[k].chosen, chosen.at(k));
            CHECK_FIGURE(f.answers[k].meanTotalOfChoosers,
                         means.at(k).isValid() ? Figure(means.at(k).toDouble()) : Figure());
        }
    }

    // No answer figures without known givens or without answer rows, nor for an essay.
    void answerFiguresNeedGivensAndRows()
    {
        Input input;
        input.items << MakeItem("unknown givens", 1, 1, {Row(1, true), Row(2, false)})
                    << MakeItem("no rows", 1, 1) << MakeItem("essay", 3, 1, {Row(5, true)});
        for (int k = 0; k < 3; ++k) {
            Mark essay = MarkOf(2, k % 2);
            essay.given = int(input.givens.size());
            input.givens.append(Given{{1}, {}});
            input.attempts << AttemptMarks{{MarkOf(0, k % 2), Chose(input, 1, 1, {7}), essay}};
        }
        const Analysis analysis = Analyse(input);
        QCOMPARE(analysis.items.size(), 3);
        for (const ItemFigures &f : analysis.items) {
            QVERIFY2(f.answers.isEmpty(), qPrintable(f.item.question));
            QVERIFY(f.facility);
        }
    }

    // Items no attempt holds are left out; the rest keep the input's order.
    void itemsNobodyHoldsLeftOut()
    {
        Input input;
        input.items << MakeItem("never 1", 1, 1) << MakeItem("first", 1, 1) << MakeItem("never 2", 2, 1)
                    << MakeItem("second", 3, 2) << MakeItem("never 3", 4, 1);
        input.attempts << AttemptMarks{{MarkOf(3, 2), MarkOf(1, 1)}} << AttemptMarks{{MarkOf(1, 0), MarkOf(3, 1)}};
        const Analysis analysis = Analyse(input);
        QCOMPARE(analysis.items.size(), 2);
        QCOMPARE(analysis.items[0].item.question, QStringLiteral("first"));
        QCOMPARE(analysis.items[1].item.question, QStringLiteral("second"));
        QCOMPARE(analysis.items[0].attempts, 2);
        CHECK_FIGURE(analysis.items[1].facility, Figure(75.0));
        QVERIFY(analysis.test.sameItems); // the same two items in both attempts
        QCOMPARE(analysis.test.attempts, 2);
        CHECK_FIGURE(analysis.test.mean, Figure(100.0 * 2 / 3)); // 3 and 1 of 3 points
    }
};

QUORINTH_TEST_MAIN(ItemStatisticsTest)
#include "test_admin_base_item_statistics.moc"
