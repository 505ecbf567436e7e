/*
 * Moves rich text between a document and a record's named column through the value-based
 * overloads; saving checks that the column exists before building any RTF.
 */
#include "richtext/RichTextRecord.h"

#include <QSqlRecord>

namespace RichText {

bool SaveRichTextToField(const QTextDocument &document, QSqlRecord &record, const QString &column)
{
    if (record.indexOf(column) < 0)
        return false;
    record.setValue(column, SaveRichTextToField(document));
    return true;
}

bool LoadRichTextFromField(QTextDocument &document, const QSqlRecord &record, const QString &column)
{
    return LoadRichTextFromField(document, record.value(column));
}

} // namespace RichText
