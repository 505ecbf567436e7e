#pragma once
// The rich column helpers on a record (the current row of a data set). Apart from RichText.h
// because they need Qt Sql, which the rich text itself does not.

#include "richtext/RichText.h"

class QSqlRecord;

namespace RichText {

// The save form sets the named column's value (false when the record has no such column); the
// caller writes the record back.
bool SaveRichTextToField(const QTextDocument &document, QSqlRecord &record, const QString &column);
bool LoadRichTextFromField(QTextDocument &document, const QSqlRecord &record, const QString &column);

} // namespace RichText
