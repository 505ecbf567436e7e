/*
 * Pulls tokens from an outside XML document through one checked step. ReadNextSafely is that step,
 * ReadInnerXml loops on it to rebuild an element's content as markup, and both word their failures
 * with the reader's line and column. The position lives in the caller's reader, so a failed call
 * leaves it where it stopped.
 */
#include "XmlInput.h"

#include <QCoreApplication>

namespace Interchange {

namespace {
QString tr(const char *text)
{
    return QCoreApplication::translate("Interchange", text);
}
} // namespace

QString XmlErrorText(const QXmlStreamReader &xml)
{
    return tr("Line %1, column %2: %3").arg(xml.lineNumber()).arg(xml.columnNumber()).arg(xml.errorString());
}

bool ReadNextSafely(QXmlStreamReader &xml, QString *error)
{
    const QXmlStreamReader::TokenType token = xml.readNext();
    // A DTD is a well-formed token that raises no reader error, so the hasError() test below would
    // let it through.
    if (token == QXmlStreamReader::DTD) {
        *error = tr("Line %1, column %2: the file declares a document type; such files are not read, "
                    "because their entities could read other files.")
                     .arg(xml.lineNumber())
                     .arg(xml.columnNumber());
        return false;
    }
    if (token == QXmlStreamReader::EntityReference) {
        *error = tr("Line %1, column %2: the entity \"%3\" is not declared.")
                     .arg(xml.lineNumber())
                     .arg(xml.columnNumber())
                     .arg(xml.name());
        return false;
    }
    if (xml.hasError()) {
        *error = XmlErrorText(xml);
        return false;
    }
    return true;
}

bool ReadInnerXml(QXmlStreamReader &xml, QString *inner, QString *error)
{
    inner->clear();
    // The caller must stand on the element's start tag, which counts as depth 1. For p holding the
    // text a and then b holding c, depth goes 1, 2, 1, 0: b's end tag is written at 1, p's own is
    // left out at 0.
    int depth = 1;
    while (depth > 0) {
        if (!ReadNextSafely(xml, error))
            return false;
        if (xml.atEnd()) {
            *error = XmlErrorText(xml);
            return false;
        }
        switch (xml.tokenType()) {
        case QXmlStreamReader::StartElement:
            ++depth;
            *inner += QLatin1Char('<') + xml.name().toString();
            for (const QXmlStreamAttribute &a : xml.attributes())
                *inner += QLatin1Char(' ') + a.name().toString() + QLatin1String("=\"")
                          + a.value().toString().toHtmlEscaped() + QLatin1Char('"');
            *inner += QLatin1Char('>');
            break;
        case QXmlStreamReader::EndElement:
            if (--depth > 0)
                *inner += QLatin1String("</") + xml.name().toString() + QLatin1Char('>');
            break;
        case QXmlStreamReader::Characters:
            *inner += xml.text().toString().toHtmlEscaped();
            break;
        default: break;
        }
    }
    return true;
}

} // namespace Interchange
