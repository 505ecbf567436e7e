/*
 * Converts question texts between the formats' markup and the RTF of our fields, pictures
 * included. On the way in, the markup is loaded into a document that fetches nothing itself, the
 * pictures are added to it as resources, and it is saved as RTF. On the way out, the stored RTF is
 * loaded, the body of its HTML is cut out and its pictures go as PNG into the caller's map. The
 * plain forms used to name a question in notes come from here too.
 */
#include "InterchangeText.h"

#include "richtext/RichText.h"

#include <QBuffer>
#include <QImage>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFragment>
#include <QUrl>

#include <optional>

namespace Interchange {

namespace {

// Qt resolves a picture it has no resource for by reading its address as a file; an imported
// text must never reach the disk that way.
class ImportedDocument : public QTextDocument
{
protected:
    // Qt asks here for resources that were not added to the document, so those given through
    // addResource are still found.
    QVariant loadResource(int, const QUrl &) override { return {}; }
};

// A document can hold frames and tables too: walk those blocks as well.
void collectNames(const QTextDocument &document, QStringList *names)
{
    for (QTextBlock block = document.firstBlock(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (format.isImageFormat() && !names->contains(format.toImageFormat().name()))
                *names << format.toImageFormat().name();
        }
}

std::optional<QByteArray> findPicture(const QMap<QString, QByteArray> &pictures, const QString &name)
{
    // The name is tried as written, then decoded, then encoded: "pic%201.png" also finds "pic
    // 1.png", and the other way round. The characters / @ : stay unencoded so that a prefix such
    // as "@@PLUGINFILE@@/" still matches.
    for (const QString &key : {name, QUrl::fromPercentEncoding(name.toUtf8()),
                               QString::fromUtf8(QUrl::toPercentEncoding(name, "/@:"))}) {
        const auto it = pictures.constFind(key);
        if (it != pictures.cend())
            return *it;
    }
    return std::nullopt;
}

// Every picture the text names, from the file's own pictures; the missing ones named.
void supplyPictures(ImportedDocument &document, const QMap<QString, QByteArray> &pictures, QStringList *missing)
{
    QStringList names;
    collectNames(document, &names);
    for (const QString &name : names) {
        const std::optional<QByteArray> bytes = findPicture(pictures, name);
        QImage image;
        if (bytes)
            image.loadFromData(*bytes);
        // Data that cannot be decoded as an image counts as missing too. The resource goes under
        // the same name the document uses, or it would not be found when saving.
        if (!image.isNull())
            document.addResource(QTextDocument::ImageResource, QUrl(name), image);
        else if (missing && !missing->contains(name))
            *missing << name;
    }
}

} // namespace

QString ToRtf(const Text &text, const QMap<QString, QByteArray> &pictures, QStringList *missing)
{
    if (text.isEmpty())
        return {};
    if (text.kind == Text::Kind::Plain)
        return RichText::PlainTextToRtf(text.text.trimmed());
    ImportedDocument document;
    if (text.kind == Text::Kind::Markdown)
        document.setMarkdown(text.text);
    else
        document.setHtml(text.text);
    // Has to come before saving, which takes the pictures from the document's resources.
    supplyPictures(document, pictures, missing);
    return RichText::SaveRichTextToField(document);
}

QString PlainOf(const Text &text)
{
    switch (text.kind) {
    case Text::Kind::Plain: return text.text.trimmed();
    case Text::Kind::Html: return QTextDocumentFragment::fromHtml(text.text).toPlainText().trimmed();
    case Text::Kind::Markdown: return QTextDocumentFragment::fromMarkdown(text.text).toPlainText().trimmed();
    }
    return {};
}

QString QuestionWords(const Question &question, const std::optional<Text> &text)
{
    const QString words = FirstWords(PlainOf(text.value_or(question.question)));
    // A question made of a picture alone has no words left, hence the title.
    return words.isEmpty() ? FirstWords(question.title) : words;
}

Text HtmlOf(const QString &rtf, QMap<QString, QByteArray> *pictures)
{
    if (RichText::IsRichFieldEmpty(rtf))
        return {};
    QTextDocument document;
    RichText::LoadRichTextFromField(document, rtf);
    QString html = document.toHtml();
    // toHtml writes a whole page and its body tag carries attributes, so the content starts after
    // the next '>' and not right after "<body".
    const qsizetype bodyStart = html.indexOf(QLatin1Char('>'), html.indexOf(QLatin1String("<body")));
    const qsizetype bodyEnd = html.lastIndexOf(QLatin1String("</body>"));
    if (bodyStart >= 0 && bodyEnd > bodyStart)
        html = html.mid(bodyStart + 1, bodyEnd - bodyStart - 1).trimmed();
    QStringList names;
    collectNames(document, &names);
    for (const QString &name : names) {
        const QVariant resource = document.resource(QTextDocument::ImageResource, QUrl(name));
        const QImage image = resource.value<QImage>();
        if (image.isNull())
            continue;
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        // A map that already holds two pictures continues with "picture-3.png".
        const QString file = QStringLiteral("picture-%1.png").arg(pictures->size() + 1);
        pictures->insert(file, png);
        // toHtml writes the name escaped, so it is searched for in that form. All uses of the
        // picture change at once.
        html.replace(QLatin1String("src=\"") + name.toHtmlEscaped() + QLatin1Char('"'),
                     QLatin1String("src=\"") + file + QLatin1Char('"'));
    }
    return {Text::Kind::Html, html};
}

} // namespace Interchange
