// Interim: plain-text bodies only, until the full RTF reader and writer land.
#include "richtext/RichText.h"

#include <QRegularExpression>
#include <QTextDocument>

namespace RichText {

QString PlainTextToRtf(const QString &text)
{
    QString body;
    for (QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('{') || c == QLatin1Char('}'))
            body += QLatin1Char('\\') + c;
        else if (c == QLatin1Char('\n'))
            body += QStringLiteral("\\par\n");
        else if (c.unicode() > 127)
            body += QStringLiteral("\\u%1?").arg(qint16(c.unicode()));
        else
            body += c;
    }
    return QStringLiteral("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 %1\\par\n}").arg(body);
}

QString SaveRichTextToField(const QTextDocument &document)
{
    return PlainTextToRtf(document.toPlainText());
}

static QString crudeRtfText(const QString &rtf)
{
    QString out;
    int depth = 0;
    for (int i = 0; i < rtf.size(); ++i) {
        const QChar c = rtf[i];
        if (c == QLatin1Char('{')) { ++depth; continue; }
        if (c == QLatin1Char('}')) { --depth; continue; }
        if (c == QLatin1Char('\\')) {
            int j = i + 1;
            if (j < rtf.size() && !rtf[j].isLetter()) { if (rtf[j] != QLatin1Char('\n')) out += rtf[j]; i = j; continue; }
            while (j < rtf.size() && rtf[j].isLetter()) ++j;
            const QString word = rtf.mid(i + 1, j - i - 1);
            int k = j; while (k < rtf.size() && (rtf[k].isDigit() || rtf[k] == QLatin1Char('-'))) ++k;
            if (word == QLatin1String("par")) out += QLatin1Char('\n');
            if (word == QLatin1String("u")) { out += QChar(char16_t(rtf.mid(j, k - j).toShort())); if (k < rtf.size() && rtf[k] == QLatin1Char('?')) ++k; }
            if (word == QLatin1String("fonttbl")) { int d = 1; while (k < rtf.size() && d > 0) { if (rtf[k] == QLatin1Char('{')) ++d; if (rtf[k] == QLatin1Char('}')) --d; ++k; } --depth; }
            if (k < rtf.size() && rtf[k] == QLatin1Char(' ')) ++k;
            i = k - 1; continue;
        }
        if (c != QLatin1Char('\n') && c != QLatin1Char('\r')) out += c;
    }
    if (out.endsWith(QLatin1Char('\n'))) out.chop(1);
    return out.trimmed();
}

bool LoadRichTextFromField(QTextDocument &document, const QVariant &value)
{
    const QString text = value.toString();
    document.clear();
    if (text.size() > 5 && text.startsWith(QLatin1String("{\\rtf")))
        document.setPlainText(crudeRtfText(text));
    else
        document.setPlainText(text);
    return true;
}

bool LoadRtfOnly(QTextDocument &document, const QVariant &value)
{
    const QString text = value.toString();
    document.clear();
    if (!text.startsWith(QLatin1String("{\\rtf")))
        return false;
    document.setPlainText(crudeRtfText(text));
    return true;
}

QString DocumentPlainText(const QTextDocument &document)
{
    return document.toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
}

QString RichFieldPlainText(const QVariant &value)
{
    QTextDocument doc;
    LoadRichTextFromField(doc, value);
    return DocumentPlainText(doc);
}

bool IsRichFieldEmpty(const QVariant &value)
{
    QTextDocument doc;
    LoadRichTextFromField(doc, value);
    return doc.toPlainText().isEmpty();
}

} // namespace RichText
