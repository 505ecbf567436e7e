#pragma once
// What a student gave on a choice or ordered test, stored by the station with each answer
// (attempt_choices.choice_given) and read by the item statistics. One "ID:value" pair per
// answer row shown, in display order, joined by commas: "12:1,15:0,9:0" for a choice test
// (1 marked), "12:2,15:1,9:3" for an ordered one (the position given; 0 when left empty).

#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

namespace AnswerChoices {

using Pairs = QList<std::pair<int, int>>; // (answer ID, value)

// `ids` and `given` run in parallel (the rows as shown; `given` as the station reads its
// controls: "1"/"0", or an order box's text). A value that is not a whole number is 0.
QString Write(const QList<int> &ids, const QStringList &given);
// False for a text not written by Write (nothing is read then).
bool Read(const QString &text, Pairs *pairs);

} // namespace AnswerChoices
