/*
 * Keeps the question types in one constant table and answers every query from it. Find searches
 * the table by stored number, and the name and predicate functions read the entry it returns. An
 * unknown number gives nullptr there, and so an empty name or false from the others.
 */
#include "QuestionTypes.h"

#include <QCoreApplication>

namespace QuestionTypes {

const QList<QuestionType> &All()
{
    // Names are only marked for translation here and translated in NameOf at each call, so they
    // follow a change of language. Both places must use the same context, "QuestionTypes".
    static const QList<QuestionType> types = {
        {Code::SingleChoice, QT_TRANSLATE_NOOP("QuestionTypes", "Single Choice"), true, Judging::OneMarked,
         ResultsTable::Tests},
        {Code::MultipleChoice, QT_TRANSLATE_NOOP("QuestionTypes", "Multiple Choice"), true, Judging::AllMarked,
         ResultsTable::Tests},
        {Code::Essay, QT_TRANSLATE_NOOP("QuestionTypes", "Essay"), false, Judging::ByHand, ResultsTable::Essays},
        {Code::OrderedSet, QT_TRANSLATE_NOOP("QuestionTypes", "Ordered Answer Set"), true, Judging::Positions,
         ResultsTable::Tests},
    };
    return types;
}

const QuestionType *Find(int code)
{
    // Returning the address is sound because the static list is never changed after it is built.
    for (const QuestionType &type : All())
        if (int(type.code) == code)
            return &type;
    return nullptr;
}

QString NameOf(int code)
{
    const QuestionType *type = Find(code);
    return type ? QCoreApplication::translate("QuestionTypes", type->name) : QString();
}

QString Name(Code code)
{
    return NameOf(int(code));
}

bool HasAnswerRows(int code)
{
    const QuestionType *type = Find(code);
    return type && type->answerRows;
}

bool IsEssay(int code)
{
    const QuestionType *type = Find(code);
    return type && type->results == ResultsTable::Essays;
}

bool CorrectIsPosition(int code)
{
    const QuestionType *type = Find(code);
    return type && type->judging == Judging::Positions;
}

} // namespace QuestionTypes
