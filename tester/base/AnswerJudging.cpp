#include "AnswerJudging.h"

#include <numeric>

bool HasAnswerRows(int testType)
{
    return testType == TestType::SingleChoice || testType == TestType::MultipleChoice ||
           testType == TestType::OrderedAnswerSet;
}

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
    switch (testType) {
    case TestType::SingleChoice:
        return given.count(one) == 1;
    case TestType::MultipleChoice:
        return given.contains(one);
    case TestType::OrderedAnswerSet:
        for (const QString &text : given)
            if (text.isEmpty())
                return false;
        return true;
    default:
        return true;
    }
}

Judgement JudgeAnswer(int testType, const QList<AnswerEntry> &answerOrder, const QStringList &given)
{
    Judgement j;
    if (testType == TestType::Essay) {
        j.correct = true;
        return j;
    }
    if (!HasAnswerRows(testType))
        return j;

    QStringList expected;
    QStringList right;
    for (qsizetype i = 0; i < answerOrder.size(); ++i) {
        const int correct = answerOrder[i].correct;
        expected << QString::number(correct);
        if (correct != 0)
            right << QString::number(testType == TestType::OrderedAnswerSet ? correct : int(i) + 1);
    }
    j.rightAnswersText = right.join(QStringLiteral(", "));
    j.correct = !answerOrder.isEmpty() && given == expected;
    return j;
}
