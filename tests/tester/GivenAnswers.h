#pragma once
// What a student gives on the choice test on screen: the right rows, or the wrong ones.

#include "AttemptController.h"

#include <QStringList>

inline QStringList GivenAnswers(const AttemptController &c, bool right)
{
    QStringList rows;
    for (const AnswerEntry &a : c.session().answerOrder)
        rows << QString::number((a.correct == 1) == right ? 1 : 0);
    return rows;
}
