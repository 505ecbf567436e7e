#pragma once
// The positions an order box offers, for the station's answer rows and the test editor's
// answer slots alike.

#include <QStringList>

// What an order box offers when its list opens: the empty entry, then every number from 1
// to answerCount that no other box holds, in ascending order (the box's own number stays
// offered); `selected` is the index of the box's current number, or 0 (the empty entry).
struct OrderOffer {
    QStringList items;
    int selected = 0;
};
OrderOffer OrderChoices(int answerCount, const QStringList &boxTexts, int row);
