/*
 * Offers each number no other box holds. With three answers, boxes "2", "", "1" and row 0, the
 * items are "", "2", "3" and selected is 1.
 */
#include "OrderOffer.h"

OrderOffer OrderChoices(int answerCount, const QStringList &boxTexts, int row)
{
    OrderOffer offer;
    offer.items << QString();
    const QString own = row >= 0 && row < boxTexts.size() ? boxTexts[row] : QString();
    for (int n = 1; n <= answerCount; ++n) {
        const QString number = QString::number(n);
        bool heldByOther = false;
        for (int r = 0; r < answerCount && r < boxTexts.size(); ++r)
            if (r != row && boxTexts[r] == number)
                heldByOther = true;
        if (heldByOther)
            continue;
        // Taken before the append, when the size equals the index the number will get.
        if (number == own)
            offer.selected = int(offer.items.size());
        offer.items << number;
    }
    return offer;
}
