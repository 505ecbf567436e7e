#include "InterchangeModel.h"

#include <QCoreApplication>

namespace Interchange {

QString FirstWords(const QString &plainText)
{
    // A picture or other object stands in the plain text as U+FFFC: not a word.
    const QString simple = QString(plainText).remove(QChar(0xFFFC)).simplified();
    constexpr qsizetype Limit = 60;
    if (simple.size() <= Limit)
        return simple;
    qsizetype cut = simple.lastIndexOf(QLatin1Char(' '), Limit);
    if (cut < Limit / 2)
        cut = Limit;
    return simple.left(cut) + QStringLiteral("...");
}

Note SkippedType(const QString &sourceType, const QString &firstWords)
{
    return {Note::Kind::Skipped, firstWords,
            QCoreApplication::translate("Interchange", "%1 questions are not supported").arg(sourceType)};
}

} // namespace Interchange
