#pragma once
// Where things go on the test bank printout, without drawing: what the choices show, the rows of
// a bank's block, and how blocks of given heights fall onto pages. Lengths are report units:
// pixels at 96 per inch.

#include "PrintoutChoices.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace PrintoutLayout {

// One row of the bank block is this high; row r has its top at BankRowTop(r).
constexpr int BankRowHeight = 20;
constexpr int BankRowTop(int row) { return 5 + BankRowHeight * row; }

enum class BankField { Name, Author, Description, TestCount, Score };

struct BankRow {
    BankField field;
    int top = 0;
    int rows = 1; // the description takes two
};

// The bank block the choices give: its shown fields top-down, the rule's top (none when hidden)
// and the block's height. `shown` is false, with no rows, when no bank field is chosen.
struct BankBlock {
    bool shown = false;
    QList<BankRow> rows;
    std::optional<int> ruleTop;
    int height = 0;
};
BankBlock BankBlockLayout(const PrintoutChoices &choices);

// The parts of each test and answer the choices print.
struct PrintedParts {
    QString title;             // the custom title, or "Custom Report" without a bank block
    bool bankBlock = false;
    bool questionNo = true;    // the test's running number (its double rule always prints)
    bool questionType = false, questionPoints = false, questionIntroduction = false, question = false;
    bool answersCount = false;
    bool answers = false, answerNo = false, rightAnswers = false;
};
PrintedParts PartsOf(const PrintoutChoices &choices);

// A block, or the part of it, on one page: its top on the page's body, and which slice of the
// block (from `offset`, `height` high) shows there.
struct Piece {
    int page = 0; // from 0
    double top = 0;
    double offset = 0;
    double height = 0;
};

// Where a block may be cut: given a cut at `y` (from the block's top), the same or an earlier
// place that does not go through a line of text. A cut it moves to the slice's start is
// ignored (a line taller than a page is cut where it falls).
using FitCut = std::function<double(double y)>;

// Lays blocks one under the other on pages of a given body height. A block that does not fit
// in the room left goes to the next page; one taller than a whole page starts where it is
// (or on the next page when little room is left) and continues over as many pages as it needs.
class PageFlow
{
public:
    explicit PageFlow(double pageHeight);

    QList<Piece> place(double height, const FitCut &fitCut = {});
    // The next block starts a new page, unless the current one is still empty.
    void breakPage();
    // Before a block (`first` high) that must not end a page without the start of the one
    // after it (`next` high): breaks the page now unless both would start on this one, by the
    // rules of place().
    void keepTogether(double first, double next);

    int pageCount() const { return m_page + 1; }
    double pageHeight() const { return m_pageHeight; }

private:
    double m_pageHeight;
    int m_page = 0;
    double m_y = 0;
};

} // namespace PrintoutLayout
