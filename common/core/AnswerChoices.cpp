/*
 * Write turns unreadable values into 0, while Read is strict and refuses the whole text for one
 * malformed pair.
 */
#include "core/AnswerChoices.h"

namespace AnswerChoices {

QString Write(const QList<int> &ids, const QStringList &given)
{
    QStringList parts;
    for (qsizetype i = 0; i < ids.size(); ++i) {
        bool ok = false;
        // value(i) gives an empty string past the end of given, so missing entries become 0.
        const int value = given.value(i).trimmed().toInt(&ok);
        parts << QStringLiteral("%1:%2").arg(ids[i]).arg(ok ? value : 0);
    }
    return parts.join(QLatin1Char(','));
}

bool Read(const QString &text, Pairs *pairs)
{
    pairs->clear();
    if (text.isEmpty())
        return true;
    // Filled separately so that a bad later pair leaves the caller's list empty.
    Pairs read;
    for (const QStringView part : QStringView(text).split(QLatin1Char(','))) {
        const qsizetype colon = part.indexOf(QLatin1Char(':'));
        bool idOk = false, valueOk = false;
        // For "5" or ":1" idOk stays false, which refuses the text.
        const int id = colon > 0 ? part.left(colon).toInt(&idOk) : 0;
        const int value = colon > 0 ? part.mid(colon + 1).toInt(&valueOk) : 0;
        if (!idOk || !valueOk)
            return false;
        read.append({id, value});
    }
    *pairs = std::move(read);
    return true;
}

} // namespace AnswerChoices
