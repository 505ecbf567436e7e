#include "PrintoutLayout.h"

#include <algorithm>

namespace PrintoutLayout {

BankBlock BankBlockLayout(const PrintoutChoices &c)
{
    BankBlock block;
    int used = 0;
    auto add = [&](BankField field, int rows) {
        block.rows.append({field, BankRowTop(used), rows});
        used += rows;
    };
    // The count and the score draw the rule over themselves when at least two rows stand
    // above them; the later one wins.
    auto addRuled = [&](BankField field) {
        if (used >= 2)
            block.ruleTop = BankRowTop(used);
        else
            block.ruleTop.reset();
        add(field, 1);
    };
    if (c.bankName)
        add(BankField::Name, 1);
    if (c.bankAuthor)
        add(BankField::Author, 1);
    if (c.bankDescription)
        add(BankField::Description, 2);
    if (c.testsCount)
        addRuled(BankField::TestCount);
    if (c.bankScore)
        addRuled(BankField::Score);
    block.shown = used > 0;
    block.height = block.shown ? BankRowHeight * used + 10 : 0;
    return block;
}

PrintedParts PartsOf(const PrintoutChoices &c)
{
    PrintedParts p;
    p.bankBlock = BankBlockLayout(c).shown;
    p.title = p.bankBlock ? c.title : QStringLiteral("Custom Report");
    if (c.questionText) {
        p.questionNo = c.questionNo;
        p.questionType = c.questionType;
        p.questionPoints = c.questionPoints;
        p.questionIntroduction = c.questionIntroduction;
        p.question = true;
    }
    // The bank block hides the answer count; the answers' own choice decides it when answers
    // print.
    p.answersCount = !p.bankBlock;
    if (c.answers) {
        p.answers = true;
        p.answerNo = c.answerNo;
        p.rightAnswers = c.rightAnswers;
        p.answersCount = c.answersCount;
    }
    return p;
}

PageFlow::PageFlow(double pageHeight) : m_pageHeight(pageHeight) {}

void PageFlow::breakPage()
{
    if (m_y > 0) {
        ++m_page;
        m_y = 0;
    }
}

void PageFlow::keepTogether(double first, double next)
{
    const double roomAfter = m_pageHeight - m_y - first;
    // place() keeps `next` here when it fits, or when it is cut anyway and enough room is left.
    const bool nextStartsHere = next <= roomAfter || (next > m_pageHeight && roomAfter >= m_pageHeight / 4);
    if (!nextStartsHere)
        breakPage();
}

QList<Piece> PageFlow::place(double height, const FitCut &fitCut)
{
    QList<Piece> pieces;
    const double room = m_pageHeight - m_y;
    if (height <= room) {
        pieces.append({m_page, m_y, 0, height});
        m_y += height;
        return pieces;
    }
    // A block that fits on a page keeps whole; a taller one is cut, but not into a sliver.
    if (height <= m_pageHeight || room < m_pageHeight / 4)
        breakPage();
    double offset = 0;
    while (height - offset > 0) {
        double slice = std::min(height - offset, m_pageHeight - m_y);
        if (fitCut && offset + slice < height) {
            const double cut = fitCut(offset + slice);
            if (cut > offset && cut < offset + slice)
                slice = cut - offset;
        }
        pieces.append({m_page, m_y, offset, slice});
        offset += slice;
        m_y += slice;
        if (height - offset > 0) {
            ++m_page;
            m_y = 0;
        }
    }
    return pieces;
}

} // namespace PrintoutLayout
