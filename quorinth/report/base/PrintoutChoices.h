#pragma once
// What the test bank printout shows: which banks, which of their fields, of their tests and of
// the tests' answers, and the report's title. The Export wizard fills it; the report and
// quorinthctl print-bank read it.

#include <QList>
#include <QString>

struct PrintoutChoices {
    enum class Banks { Current, All, Chosen };
    Banks banks = Banks::All;
    int currentBankId = 0;    // Banks::Current
    QList<int> chosenBankIds; // Banks::Chosen, in the wizard's list order

    // The bank block.
    bool bankName = true, bankAuthor = true, bankDescription = false, testsCount = false, bankScore = false;
    // The questions; the four after questionText count only while it is checked.
    bool questionText = true, questionNo = true, questionType = true, questionPoints = true,
         questionIntroduction = false;
    // The answers; answerNo and rightAnswers count only while answers is checked.
    bool answers = true, answerNo = true, rightAnswers = true, answersCount = false;

    QString title = QStringLiteral("Custom Report");

    // No bank field, no question text and no answers: the report would be empty
    // ("Nothing to show!").
    bool NothingToShow() const
    {
        return !(bankName || bankAuthor || bankDescription || testsCount || bankScore) && !questionText && !answers;
    }
};
