#pragma once
// GIFT (the plain-text question format): reading and writing.

#include "InterchangeModel.h"

namespace Interchange {

// `text` is the whole file, already decoded.
ReadResult ReadGift(const QString &text);
// The questions as GIFT; `notes` gets what GIFT cannot carry (ordered sets are skipped).
QString WriteGift(const QList<Question> &questions, QList<Note> *notes);

} // namespace Interchange
