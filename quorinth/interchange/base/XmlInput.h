#pragma once
// Reading XML from outside safely: a document type declaration is refused before anything
// is read (so no entity is ever expanded, external or internal), and a malformed file is
// reported with its line and column.

#include <QString>
#include <QXmlStreamReader>

namespace Interchange {

// Reads the next token; false (with `*error` set) at a DTD or a malformed document. Use it
// in place of QXmlStreamReader::readNext() everywhere an outside file is read.
bool ReadNextSafely(QXmlStreamReader &xml, QString *error);
// "Line L, column C: what" for the reader's current error.
QString XmlErrorText(const QXmlStreamReader &xml);
// The content of the current element as markup (XHTML inside QTI), elements without their
// namespace prefixes and text escaped, read safely; the reader ends on the element's end.
// (Moodle's HTML is the element's text itself: readElementText gives it.)
bool ReadInnerXml(QXmlStreamReader &xml, QString *inner, QString *error);

} // namespace Interchange
