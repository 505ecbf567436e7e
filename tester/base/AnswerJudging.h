#pragma once
// Judging what a student gave on one test, the display order of its answers (the choices an
// order box offers are shared with the test editor: core/OrderOffer). Plain data in, plain data out; the testing window reads its
// controls into these lists and shows what comes back.

#include "core/OrderOffer.h"
#include "core/QuestionTypes.h"

#include <QList>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>

// The station shows at most this many answer rows.
inline constexpr int MaxAnswerRows = 10;

using QuestionTypes::HasAnswerRows;

// One answer of the test on screen, in display order.
struct AnswerEntry {
    int id = 0;
    int correct = 0; // 1/0 for choice tests, the position for an ordered set
};

// A permutation of 0..count-1: the identity, or a uniformly random order.
QList<int> DisplayOrder(int count, bool shuffle, QRandomGenerator &rng);

// `given` holds one entry per shown row: "1"/"0" for the radio button or check box of a
// choice row, the order box's text for an ordered row.
// Whether the student gave an answer at all: one radio button, at least one check box,
// every order box filled. A test with no rows cannot take an answer and passes.
bool AnswerGiven(int testType, const QStringList &given);

struct Judgement {
    bool correct = false;
    QString rightAnswersText; // "2" or "1, 4" (rows as shown), "3, 1, 2" (positions)
};

// All or nothing: the given list must equal the expected one row for row. An essay counts
// as correct (only for choosing its explanation; it is never scored here). A test of
// unknown type, or a choice test without answers, is never correct.
Judgement JudgeAnswer(int testType, const QList<AnswerEntry> &answerOrder, const QStringList &given);

