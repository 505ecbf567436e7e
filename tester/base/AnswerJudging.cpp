/*
 * Orders a test's answers for display, tells whether an answer was given, and judges it by
 * comparing the given rows with the expected ones, without keeping state between calls.
 */
#include "AnswerJudging.h"

#include <numeric>

// Each step may pick slot i itself, which keeps the orders equally likely. A negative count gives
// an empty list.
QList<int> DisplayOrder(int count, bool shuffle, QRandomGenerator &rng)
{
    QList<int> order(qMax(0, count));
    std::iota(order.begin(), order.end(), 0);
    if (shuffle)
        for (qsizetype i = order.size() - 1; i > 0; --i)
            order.swapItemsAt(i, qsizetype(rng.bounded(quint32(i + 1))));
    return order;
}

bool AnswerGiven(int testType, const QStringList &given)
{
    if (given.isEmpty())
        return true;
    const QString one = QStringLiteral("1");
    const QuestionTypes::QuestionType *type = QuestionTypes::Find(testType);
    // An unknown type is treated like one judged by hand, so it passes.
    switch (type ? type->judging : QuestionTypes::Judging::ByHand) {
    case QuestionTypes::Judging::OneMarked:
        return given.count(one) == 1;
    case QuestionTypes::Judging::AllMarked:
        return given.contains(one);
    case QuestionTypes::Judging::Positions:
        for (const QString &text : given)
            if (text.isEmpty())
                return false;
        return true;
    case QuestionTypes::Judging::ByHand:
        return true;
    }
    return true;
}

Judgement JudgeAnswer(int testType, const QList<AnswerEntry> &answerOrder, const QStringList &given)
{
    Judgement j;
    if (QuestionTypes::IsEssay(testType)) {
        j.correct = true;
        return j;
    }
    if (!HasAnswerRows(testType))
        return j;

    // Choice rows 0, 1, 0, 1 give the text "2, 4"; positions 3, 1, 2 give "3, 1, 2".
    QStringList expected;
    QStringList right;
    for (qsizetype i = 0; i < answerOrder.size(); ++i) {
        const int correct = answerOrder[i].correct;
        expected << QString::number(correct);
        if (correct != 0)
            right << QString::number(QuestionTypes::CorrectIsPosition(testType) ? correct : int(i) + 1);
    }
    j.rightAnswersText = right.join(QStringLiteral(", "));
    // Lists of different length are unequal, so a missing row makes the answer wrong.
    j.correct = !answerOrder.isEmpty() && given == expected;
    return j;
}
