/*
 * Turns a list of questions into the bytes of a QTI 2.1 or 3.0 zip package. Each question becomes
 * a WrittenItem holding its XML, its pictures and the paths they will have in the package; the
 * manifest and the zip entries are then both built from that list, so their names agree. Every
 * rich text is first loaded into a QTextDocument, and RichWriter walks that document, writing
 * markup into the same stream writer that is producing the item around it. Skipped questions and
 * missing pictures are reported through the notes and do not stop the export, whereas a package
 * over the size limits gives an error and no bytes.
 */
#include "QtiFormat.h"

#include "InterchangeText.h"
#include "ZipPackage.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QSet>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <QUrl>
#include <QXmlStreamWriter>

#include <algorithm>
#include <vector>

// Writing QTI packages: one item per question, pictures beside them, the manifest.

namespace Interchange {

namespace {

// The functions here belong to no QObject class, so the translation context is fixed by hand.
// Translations are looked up under "Interchange".
QString tr(const char *text)
{
    return QCoreApplication::translate("Interchange", text);
}

struct Names {
    QtiVersion version;
    // The 2.1 name in the version's spelling.
    QString element(const char *name) const
    {
        const QString n = QString::fromLatin1(name);
        return version == QtiVersion::V2_1 ? n : QStringLiteral("qti-") + Kebab(n);
    }
    QString attribute(const char *name) const
    {
        const QString n = QString::fromLatin1(name);
        return version == QtiVersion::V2_1 ? n : Kebab(n);
    }
    // Every capital becomes a hyphen and its small letter, so maxChoices turns into max-choices. A
    // name that began with a capital would get a leading hyphen, so names must start with a small
    // letter.
    static QString Kebab(const QString &camel)
    {
        QString out;
        for (const QChar c : camel) {
            if (c.isUpper())
                out += QLatin1Char('-') + c.toLower();
            else
                out += c;
        }
        return out;
    }
};

// Characters XML 1.0 cannot carry.
QString XmlSafe(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const ushort u = c.unicode();
        // Of the control characters below 0x20, XML 1.0 allows just tab, line feed and carriage
        // return. The loop works on UTF-16 units and keeps surrogates, so a character written as a
        // pair stays whole.
        if ((u < 0x20 && u != 0x09 && u != 0x0a && u != 0x0d) || u == 0xfffe || u == 0xffff)
            continue;
        out += c;
    }
    return out;
}

// Writes the content of a document inside whatever element is open at the time, and closes
// everything it opened itself. The caller must have switched automatic formatting off, or
// indentation would get into the text. The writer, the map and the set are borrowed and have to
// outlive this object.
struct RichWriter {
    QXmlStreamWriter &w;
    // The picture names of the question's HTML and the file each is written to, relative to the item.
    const QMap<QString, QString> &pictureFiles;
    // Collects the names of pictures that the text uses but the map lacks. Being a set, it holds a
    // name once even if the picture appears in several places of the question.
    QSet<QString> *missing;

    // With inlineIfOneParagraph a single ordinary paragraph is written without its p element,
    // which suits short texts such as choices. A list item, a heading or an aligned paragraph
    // still goes through frame(), because without a block element that property would be lost. An
    // empty document still has one block, so it writes nothing in the inline case and an empty p
    // otherwise.
    void text(const QTextDocument &doc, bool inlineIfOneParagraph)
    {
        QTextFrame *root = doc.rootFrame();
        if (inlineIfOneParagraph && doc.blockCount() == 1 && root->childFrames().isEmpty()) {
            const QTextBlock block = doc.begin();
            if (!block.textList() && block.blockFormat().headingLevel() == 0 && AlignClass(block).isEmpty()) {
                inlines(block);
                return;
            }
        }
        frame(root);
    }

    // An empty result means left or default alignment. frame() then writes no class attribute, and
    // text() takes it as a sign that the paragraph needs no element of its own.
    static QString AlignClass(const QTextBlock &block)
    {
        const Qt::Alignment a = block.blockFormat().alignment() & Qt::AlignHorizontal_Mask;
        if (a & Qt::AlignHCenter)
            return QStringLiteral("qti-align-center");
        if (a & Qt::AlignRight)
            return QStringLiteral("qti-align-right");
        if (a & Qt::AlignJustify)
            return QStringLiteral("qti-align-justify");
        return {};
    }

    // Walks the blocks and child frames in document order and calls itself for nested frames. Qt
    // keeps list items as ordinary blocks that each point to their QTextList, so the enclosing ol
    // or ul has to be rebuilt here from runs of blocks sharing one list. A paragraph, two items of
    // one list and another paragraph become p, ul with two li, p.
    void frame(QTextFrame *f)
    {
        QTextList *openList = nullptr;
        auto closeList = [&] {
            if (openList)
                w.writeEndElement();
            openList = nullptr;
        };
        for (auto it = f->begin(); !it.atEnd(); ++it) {
            if (QTextFrame *child = it.currentFrame()) {
                // A table or nested frame ends the running list first, since its markup would
                // otherwise land directly inside ol or ul.
                closeList();
                if (auto *t = qobject_cast<QTextTable *>(child))
                    table(t);
                else
                    frame(child);
                continue;
            }
            const QTextBlock block = it.currentBlock();
            QTextList *list = block.textList();
            // Lists are compared by pointer, so two different lists that follow each other
            // directly get separate elements. A block outside any list has a null pointer, which
            // closes the open list and starts none.
            if (list != openList) {
                closeList();
                if (list) {
                    const auto style = list->format().style();
                    const bool ordered = style == QTextListFormat::ListDecimal || style == QTextListFormat::ListLowerAlpha
                                         || style == QTextListFormat::ListUpperAlpha
                                         || style == QTextListFormat::ListLowerRoman
                                         || style == QTextListFormat::ListUpperRoman;
                    w.writeStartElement(ordered ? QStringLiteral("ol") : QStringLiteral("ul"));
                    openList = list;
                }
            }
            const int heading = block.blockFormat().headingLevel();
            // Being in a list takes precedence over a heading level: a list item is written as li
            // even if it also has one. Level 0 means no heading, and a level above 6 has no HTML
            // element, so both become p.
            w.writeStartElement(list ? QStringLiteral("li")
                                     : heading >= 1 && heading <= 6 ? QStringLiteral("h%1").arg(heading)
                                                                    : QStringLiteral("p"));
            const QString align = AlignClass(block);
            if (!align.isEmpty())
                w.writeAttribute(QStringLiteral("class"), align);
            inlines(block);
            w.writeEndElement();
        }
        closeList();
    }

    void table(QTextTable *t)
    {
        w.writeStartElement(QStringLiteral("table"));
        w.writeStartElement(QStringLiteral("tbody"));
        for (int row = 0; row < t->rows(); ++row) {
            w.writeStartElement(QStringLiteral("tr"));
            for (int column = 0; column < t->columns(); ++column) {
                // For a position inside a merged cell, cellAt() returns the merged cell itself,
                // whose row() and column() name its top left corner. With a cell at row 0, column
                // 0 that spans two columns, column 1 gives a cell whose column() is 0, so it is
                // passed over and the cell is written once.
                const QTextTableCell cell = t->cellAt(row, column);
                if (cell.row() != row || cell.column() != column)
                    continue; // covered by a spanning cell
                w.writeStartElement(QStringLiteral("td"));
                if (cell.rowSpan() > 1)
                    w.writeAttribute(QStringLiteral("rowspan"), QString::number(cell.rowSpan()));
                if (cell.columnSpan() > 1)
                    w.writeAttribute(QStringLiteral("colspan"), QString::number(cell.columnSpan()));
                bool first = true;
                // The paragraphs of a cell are written without p elements and separated by br, so
                // three paragraphs have two breaks between them.
                for (auto it = cell.begin(); !it.atEnd(); ++it) {
                    if (!it.currentFrame()) {
                        if (!first)
                            w.writeEmptyElement(QStringLiteral("br"));
                        inlines(it.currentBlock());
                        first = false;
                    }
                }
                w.writeEndElement();
            }
            w.writeEndElement();
        }
        w.writeEndElement();
        w.writeEndElement();
    }

    // A fragment is a run of text with one character format. Each fragment opens the elements it
    // needs and closes them before the next begins, so formats that overlap in the text still give
    // properly nested XML.
    void inlines(const QTextBlock &block)
    {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            const QTextCharFormat format = fragment.charFormat();
            if (format.isImageFormat()) {
                const QTextImageFormat image = format.toImageFormat();
                // Qt stores a picture as one placeholder character and joins neighbours with equal
                // formats into one fragment. The same picture three times in a row can thus be one
                // fragment of length 3, and needs three img elements.
                for (int i = 0; i < fragment.length(); ++i)
                    picture(image);
                continue;
            }
            QStringList classes;
            if (format.fontUnderline())
                classes << QStringLiteral("qti-underline");
            // A class is written just for a colour that was actually set, so ordinary text gets no
            // span. The class name carries the colour itself: name() gives #ff0000 for red, and
            // dropping the first character leaves quorinth-color-ff0000.
            if (format.hasProperty(QTextFormat::ForegroundBrush) && format.foreground().style() != Qt::NoBrush)
                classes << QStringLiteral("quorinth-color-%1").arg(format.foreground().color().name().mid(1));
            // Counts the elements opened for this fragment, so that the loop at the end closes
            // exactly as many. A new format added here must raise it too, or the nesting of the
            // rest of the item breaks.
            int open = 0;
            if (!classes.isEmpty()) {
                w.writeStartElement(QStringLiteral("span"));
                w.writeAttribute(QStringLiteral("class"), classes.join(QLatin1Char(' ')));
                ++open;
            }
            if (format.fontWeight() > QFont::Normal) {
                w.writeStartElement(QStringLiteral("strong"));
                ++open;
            }
            if (format.fontItalic()) {
                w.writeStartElement(QStringLiteral("em"));
                ++open;
            }
            if (format.verticalAlignment() == QTextCharFormat::AlignSubScript) {
                w.writeStartElement(QStringLiteral("sub"));
                ++open;
            } else if (format.verticalAlignment() == QTextCharFormat::AlignSuperScript) {
                w.writeStartElement(QStringLiteral("sup"));
                ++open;
            }
            // Inside a paragraph Qt holds a forced line break as the Unicode line separator, which
            // becomes br here. Empty pieces write no text, so two separators in a row give two br
            // elements.
            const QStringList lines = XmlSafe(fragment.text()).split(QChar::LineSeparator);
            for (qsizetype i = 0; i < lines.size(); ++i) {
                if (i > 0)
                    w.writeEmptyElement(QStringLiteral("br"));
                if (!lines.at(i).isEmpty())
                    w.writeCharacters(lines.at(i));
            }
            while (open-- > 0)
                w.writeEndElement();
        }
    }

    // The lookup uses the image name exactly as it stands in the document, so it has to equal a
    // key of the question's pictures. An unknown name leaves no img behind and is noted for the
    // report at the end of WriteItem().
    void picture(const QTextImageFormat &image)
    {
        const auto file = pictureFiles.constFind(image.name());
        if (file == pictureFiles.constEnd()) {
            missing->insert(image.name());
            return;
        }
        // writeEmptyElement() leaves the tag open until something else is written, which is why
        // the attributes may follow it. Width and height are left out unless positive.
        w.writeEmptyElement(QStringLiteral("img"));
        w.writeAttribute(QStringLiteral("src"), *file);
        w.writeAttribute(QStringLiteral("alt"), QString());
        if (image.width() > 0)
            w.writeAttribute(QStringLiteral("width"), QString::number(qRound(image.width())));
        if (image.height() > 0)
            w.writeAttribute(QStringLiteral("height"), QString::number(qRound(image.height())));
    }
};

// Brings the three kinds of text to one document model, so that RichWriter needs no case for each
// kind.
void LoadText(QTextDocument *doc, const Text &text)
{
    switch (text.kind) {
    case Text::Kind::Html: doc->setHtml(text.text); break;
    case Text::Kind::Markdown: doc->setMarkdown(text.text); break;
    case Text::Kind::Plain: doc->setPlainText(text.text); break;
    }
}

// The first bytes count before the name, so a PNG called photo.jpg gets png. For other data an
// extension of one to five letters or digits is taken from the name in small letters, and without
// one the answer is png.
QString PictureSuffix(const QString &name, const QByteArray &bytes)
{
    if (bytes.startsWith("\x89PNG"))
        return QStringLiteral("png");
    if (bytes.startsWith("\xff\xd8"))
        return QStringLiteral("jpg");
    if (bytes.startsWith("GIF8"))
        return QStringLiteral("gif");
    static const QRegularExpression suffix(QStringLiteral("\\.([A-Za-z0-9]{1,5})$"));
    const auto m = suffix.match(name);
    return m.hasMatch() ? m.captured(1).toLower() : QStringLiteral("png");
}

// The identifier appears both in the item's XML and in the manifest and must be the same in both.
// Path and picture paths are counted from the root of the package.
struct WrittenItem {
    QString identifier;
    QString path;
    QByteArray xml;
    QList<QPair<QString, QByteArray>> pictures; // package path, bytes
};

// Builds the whole XML of one question in memory. The number goes into the identifier, the file
// names and the last resort for the title, so it must be unique within the package. A question
// that needs answers but has none gives a note and no item; an essay is written without any.
std::optional<WrittenItem> WriteItem(const Question &q, int number, QtiVersion version, QList<Note> *notes)
{
    const Names n{version};
    const bool v3 = version == QtiVersion::V3_0;
    const QString plain = PlainOf(q.question);
    const QString words = QuestionWords(q);
    const bool choices = q.type != QuestionTypes::Code::Essay;
    if (choices && q.answers.isEmpty()) {
        notes->append(Note{Note::Kind::Skipped, words, tr("the question has no answers")});
        return std::nullopt;
    }

    WrittenItem item;
    item.identifier = QStringLiteral("item-%1").arg(number);
    item.path = QStringLiteral("items/%1.xml").arg(item.identifier);
    QMap<QString, QString> pictureFiles;
    int pictureNumber = 0;
    // Every picture of the question is packed, whether or not a text uses it. Since the item
    // itself lies in items/, the two paths differ: the first picture of item 3, a PNG, is
    // images/item-3-1.png in src and items/images/item-3-1.png in the package. Numbered names keep
    // pictures of different questions apart and keep unusual characters out of the paths.
    for (auto it = q.pictures.cbegin(); it != q.pictures.cend(); ++it) {
        const QString file = QStringLiteral("images/item-%1-%2.%3").arg(number).arg(++pictureNumber).arg(PictureSuffix(it.key(), it.value()));
        pictureFiles.insert(it.key(), file);
        item.pictures.append({QStringLiteral("items/") + file, it.value()});
    }
    QSet<QString> missing;

    QByteArray out;
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(1);
    RichWriter rich{w, pictureFiles, &missing};
    // Inside content every character counts, so no indentation is added there.
    auto content = [&](const QString &element, const Text &text, bool inlineIfOneParagraph) {
        w.writeStartElement(element);
        w.setAutoFormatting(false);
        QTextDocument doc;
        LoadText(&doc, text);
        rich.text(doc, inlineIfOneParagraph);
        w.writeEndElement();
        w.setAutoFormatting(true);
    };

    w.writeStartDocument();
    // Namespaces declared before any element is started are attached to the next one, here the
    // root element.
    w.writeDefaultNamespace(v3 ? QStringLiteral("http://www.imsglobal.org/xsd/imsqtiasi_v3p0")
                               : QStringLiteral("http://www.imsglobal.org/xsd/imsqti_v2p1"));
    w.writeNamespace(QStringLiteral("http://www.w3.org/2001/XMLSchema-instance"), QStringLiteral("xsi"));
    w.writeStartElement(n.element("assessmentItem"));
    // A location hint for 2.1 readers; 3.0 packages are known by their namespace alone.
    if (!v3)
        w.writeAttribute(QStringLiteral("xsi:schemaLocation"),
                         QStringLiteral("http://www.imsglobal.org/xsd/imsqti_v2p1 "
                                        "http://www.imsglobal.org/xsd/qti/qtiv2p1/imsqti_v2p1.xsd"));
    w.writeAttribute(QStringLiteral("identifier"), item.identifier);
    QString title = XmlSafe(q.title.simplified());
    // Emptiness is tested after cleaning, so a title made up wholly of characters XML cannot carry
    // also falls back to the first words of the question, and then to its number.
    if (title.isEmpty())
        title = XmlSafe(FirstWords(plain));
    if (title.isEmpty())
        title = tr("Question %1").arg(number);
    w.writeAttribute(QStringLiteral("title"), title);
    w.writeAttribute(QStringLiteral("adaptive"), QStringLiteral("false"));
    w.writeAttribute(n.attribute("timeDependent"), QStringLiteral("false"));

    auto value = [&](const QString &text) { w.writeTextElement(n.element("value"), text); };
    // The identifier comes from the place of the answer in q.answers, counted from 1. The correct
    // response and the simpleChoice elements both use it, and scoring depends on the two matching.
    const auto choiceId = [](qsizetype index) { return QStringLiteral("choice-%1").arg(index + 1); };

    w.writeStartElement(n.element("responseDeclaration"));
    w.writeAttribute(QStringLiteral("identifier"), QStringLiteral("RESPONSE"));
    switch (q.type) {
    case QuestionTypes::Code::SingleChoice: w.writeAttribute(QStringLiteral("cardinality"), QStringLiteral("single")); break;
    case QuestionTypes::Code::MultipleChoice: w.writeAttribute(QStringLiteral("cardinality"), QStringLiteral("multiple")); break;
    case QuestionTypes::Code::OrderedSet: w.writeAttribute(QStringLiteral("cardinality"), QStringLiteral("ordered")); break;
    case QuestionTypes::Code::Essay: w.writeAttribute(QStringLiteral("cardinality"), QStringLiteral("single")); break;
    }
    w.writeAttribute(n.attribute("baseType"), choices ? QStringLiteral("identifier") : QStringLiteral("string"));
    if (choices) {
        QStringList correct;
        // Sorts the indexes and not the answers, so the choices keep their stored order while the
        // correct response lists them by position. Positions 2, 3 and 1 give the indexes 2, 0, 1
        // and so choice-3, choice-1, choice-2. The stable sort leaves answers with equal positions
        // in stored order.
        if (q.type == QuestionTypes::Code::OrderedSet) {
            QList<qsizetype> order;
            for (qsizetype i = 0; i < q.answers.size(); ++i)
                order << i;
            std::stable_sort(order.begin(), order.end(),
                             [&](qsizetype a, qsizetype b) { return q.answers.at(a).position < q.answers.at(b).position; });
            for (const qsizetype i : order)
                correct << choiceId(i);
        } else {
            for (qsizetype i = 0; i < q.answers.size(); ++i) {
                if (q.answers.at(i).right)
                    correct << choiceId(i);
            }
        }
        // With no answer marked right the element is left out and not written empty.
        if (!correct.isEmpty()) {
            w.writeStartElement(n.element("correctResponse"));
            for (const QString &c : correct)
                value(c);
            w.writeEndElement();
        }
    }
    w.writeEndElement();

    // A question without points counts as 1. The same number becomes the normal maximum of SCORE
    // and the default of MAXSCORE, which the scoring rule below copies, so the two have to stay
    // equal.
    const double points = q.points.value_or(1);
    w.writeStartElement(n.element("outcomeDeclaration"));
    w.writeAttribute(QStringLiteral("identifier"), QStringLiteral("SCORE"));
    w.writeAttribute(QStringLiteral("cardinality"), QStringLiteral("single"));
    w.writeAttribute(n.attribute("baseType"), QStringLiteral("float"));
    w.writeAttribute(n.attribute("normalMaximum"), QString::number(points));
    w.writeStartElement(n.element("defaultValue"));
    value(QStringLiteral("0"));
    w.writeEndElement();
    w.writeEndElement();
    w.writeStartElement(n.element("outcomeDeclaration"));
    w.writeAttribute(QStringLiteral("identifier"), QStringLiteral("MAXSCORE"));
    w.writeAttribute(QStringLiteral("cardinality"), QStringLiteral("single"));
    w.writeAttribute(n.attribute("baseType"), QStringLiteral("float"));
    w.writeStartElement(n.element("defaultValue"));
    value(QString::number(points));
    w.writeEndElement();
    w.writeEndElement();
    // This flag decides both whether FEEDBACK is declared and whether the response processing sets
    // it, so no rule refers to an undeclared outcome.
    const bool feedback = !q.explanationRight.isEmpty() || !q.explanationWrong.isEmpty();
    if (feedback) {
        w.writeStartElement(n.element("outcomeDeclaration"));
        w.writeAttribute(QStringLiteral("identifier"), QStringLiteral("FEEDBACK"));
        w.writeAttribute(QStringLiteral("cardinality"), QStringLiteral("single"));
        w.writeAttribute(n.attribute("baseType"), QStringLiteral("identifier"));
        w.writeEndElement();
    }

    w.writeStartElement(n.element("itemBody"));
    w.setAutoFormatting(false);
    {
        QTextDocument doc;
        LoadText(&doc, q.question);
        // The question is written with block elements even when it is a single paragraph, because
        // itemBody takes blocks and not bare text.
        rich.text(doc, false);
    }
    w.setAutoFormatting(true);
    switch (q.type) {
    case QuestionTypes::Code::SingleChoice:
    case QuestionTypes::Code::MultipleChoice:
        w.writeStartElement(n.element("choiceInteraction"));
        w.writeAttribute(n.attribute("responseIdentifier"), QStringLiteral("RESPONSE"));
        w.writeAttribute(QStringLiteral("shuffle"), QStringLiteral("false"));
        // In QTI a maximum of 0 means that any number of choices may be picked.
        w.writeAttribute(n.attribute("maxChoices"),
                         q.type == QuestionTypes::Code::SingleChoice ? QStringLiteral("1") : QStringLiteral("0"));
        break;
    case QuestionTypes::Code::OrderedSet:
        w.writeStartElement(n.element("orderInteraction"));
        w.writeAttribute(n.attribute("responseIdentifier"), QStringLiteral("RESPONSE"));
        w.writeAttribute(QStringLiteral("shuffle"), QStringLiteral("false"));
        break;
    case QuestionTypes::Code::Essay:
        w.writeStartElement(n.element("extendedTextInteraction"));
        w.writeAttribute(n.attribute("responseIdentifier"), QStringLiteral("RESPONSE"));
        break;
    }
    if (choices) {
        for (qsizetype i = 0; i < q.answers.size(); ++i) {
            w.writeStartElement(n.element("simpleChoice"));
            w.writeAttribute(QStringLiteral("identifier"), choiceId(i));
            w.setAutoFormatting(false);
            QTextDocument doc;
            LoadText(&doc, q.answers.at(i).text);
            rich.text(doc, true);
            w.writeEndElement();
            w.setAutoFormatting(true);
        }
    }
    w.writeEndElement(); // interaction
    w.writeEndElement(); // itemBody

    // Scoring: the full points (MAXSCORE) for the correct response, else nothing. The
    // match_correct template would give 1 whatever the points, so the rule is written out.
    auto setOutcome = [&](const QString &outcome, const char *baseType, const QString &text) {
        w.writeStartElement(n.element("setOutcomeValue"));
        w.writeAttribute(QStringLiteral("identifier"), outcome);
        w.writeStartElement(n.element("baseValue"));
        w.writeAttribute(n.attribute("baseType"), QString::fromLatin1(baseType));
        w.writeCharacters(text);
        w.writeEndElement();
        w.writeEndElement();
    };
    if (choices) {
        w.writeStartElement(n.element("responseProcessing"));
        w.writeStartElement(n.element("responseCondition"));
        w.writeStartElement(n.element("responseIf"));
        w.writeStartElement(n.element("match"));
        // The match compares the whole response with the whole correct response, so there are no
        // partial points. With 2.5 points and two right answers, picking just those two gives 2.5,
        // and picking one of them, or a third as well, gives 0.
        w.writeEmptyElement(n.element("variable"));
        w.writeAttribute(QStringLiteral("identifier"), QStringLiteral("RESPONSE"));
        w.writeEmptyElement(n.element("correct"));
        w.writeAttribute(QStringLiteral("identifier"), QStringLiteral("RESPONSE"));
        w.writeEndElement();
        w.writeStartElement(n.element("setOutcomeValue"));
        w.writeAttribute(QStringLiteral("identifier"), QStringLiteral("SCORE"));
        w.writeEmptyElement(n.element("variable"));
        w.writeAttribute(QStringLiteral("identifier"), QStringLiteral("MAXSCORE"));
        w.writeEndElement();
        if (feedback)
            setOutcome(QStringLiteral("FEEDBACK"), "identifier", QStringLiteral("correct"));
        w.writeEndElement(); // responseIf
        w.writeStartElement(n.element("responseElse"));
        setOutcome(QStringLiteral("SCORE"), "float", QStringLiteral("0"));
        if (feedback)
            setOutcome(QStringLiteral("FEEDBACK"), "identifier", QStringLiteral("incorrect"));
        w.writeEndElement();
        w.writeEndElement(); // responseCondition
        w.writeEndElement();
    } else if (feedback) {
        // An essay is marked by hand: its explanation is shown after any answer.
        w.writeStartElement(n.element("responseProcessing"));
        // The value must equal the identifier of the modalFeedback that the right explanation of
        // an essay gets below.
        setOutcome(QStringLiteral("FEEDBACK"), "identifier", QStringLiteral("general"));
        w.writeEndElement();
    }

    // The feedback is shown when FEEDBACK holds this identifier, so it must be one of the words
    // set in the response processing. For 3.0 the text goes into a content body element of its
    // own, while for 2.1 it stands directly in modalFeedback.
    auto modal = [&](const QString &identifier, const Text &text) {
        w.writeStartElement(n.element("modalFeedback"));
        w.writeAttribute(n.attribute("outcomeIdentifier"), QStringLiteral("FEEDBACK"));
        w.writeAttribute(n.attribute("showHide"), QStringLiteral("show"));
        w.writeAttribute(QStringLiteral("identifier"), identifier);
        if (v3)
            content(n.element("contentBody"), text, true);
        else {
            w.setAutoFormatting(false);
            QTextDocument doc;
            LoadText(&doc, text);
            rich.text(doc, true);
            w.setAutoFormatting(true);
        }
        w.writeEndElement();
    };
    if (!q.explanationRight.isEmpty())
        modal(choices ? QStringLiteral("correct") : QStringLiteral("general"), q.explanationRight);
    if (!q.explanationWrong.isEmpty())
        modal(QStringLiteral("incorrect"), q.explanationWrong);

    w.writeEndElement(); // assessmentItem
    w.writeEndDocument();
    item.xml = out;

    // The set is complete once every text of the question has been written, so this has to come
    // after the last use of the rich writer.
    for (const QString &name : std::as_const(missing))
        notes->append(Note{Note::Kind::Changed, words, tr("the picture \"%1\" is missing and was left out").arg(name)});
    return item;
}

// Lists each item as a resource with its XML file and its pictures. The href values are the very
// strings later used as zip entry names, so a change to the paths must be made in WriteItem(),
// where both get them.
QByteArray WriteManifest(const QList<WrittenItem> &items, QtiVersion version)
{
    const bool v3 = version == QtiVersion::V3_0;
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(1);
    w.writeStartDocument();
    const QString ns = v3 ? QStringLiteral("http://www.imsglobal.org/xsd/qti/qtiv3p0/imscp_v1p1")
                          : QStringLiteral("http://www.imsglobal.org/xsd/imscp_v1p1");
    w.writeDefaultNamespace(ns);
    w.writeNamespace(QStringLiteral("http://www.w3.org/2001/XMLSchema-instance"), QStringLiteral("xsi"));
    w.writeStartElement(QStringLiteral("manifest"));
    if (!v3)
        w.writeAttribute(QStringLiteral("xsi:schemaLocation"),
                         ns + QStringLiteral(" http://www.imsglobal.org/xsd/qti/qtiv2p1/qtiv2p1_imscpv1p2_v1p0.xsd"));
    w.writeAttribute(QStringLiteral("identifier"), QStringLiteral("quorinth-export"));
    w.writeStartElement(QStringLiteral("metadata"));
    w.writeTextElement(QStringLiteral("schema"), v3 ? QStringLiteral("QTI Package") : QStringLiteral("QTIv2.1 Package"));
    w.writeTextElement(QStringLiteral("schemaversion"), v3 ? QStringLiteral("3.0.0") : QStringLiteral("1.0.0"));
    w.writeEndElement();
    w.writeEmptyElement(QStringLiteral("organizations"));
    w.writeStartElement(QStringLiteral("resources"));
    for (const WrittenItem &item : items) {
        w.writeStartElement(QStringLiteral("resource"));
        w.writeAttribute(QStringLiteral("identifier"), item.identifier);
        w.writeAttribute(QStringLiteral("type"), v3 ? QStringLiteral("imsqti_item_xmlv3p0") : QStringLiteral("imsqti_item_xmlv2p1"));
        w.writeAttribute(QStringLiteral("href"), item.path);
        w.writeEmptyElement(QStringLiteral("file"));
        w.writeAttribute(QStringLiteral("href"), item.path);
        for (const auto &picture : item.pictures) {
            w.writeEmptyElement(QStringLiteral("file"));
            w.writeAttribute(QStringLiteral("href"), picture.first);
        }
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

} // namespace

// Returns the finished zip, or an empty array with *error set if the limits are exceeded. On
// success *error is left as it was. An empty list, or one where every question is skipped, still
// gives a package holding just the manifest.
QByteArray WriteQtiPackage(const QList<Question> &questions, QtiVersion version, QList<Note> *notes, QString *error)
{
    QList<WrittenItem> items;
    int number = 0;
    for (const Question &q : questions) {
        // The number moves on just after a successful item, so a skipped question leaves no gap:
        // if the second of three is skipped, the third becomes item-2.
        if (auto item = WriteItem(q, number + 1, version, notes)) {
            items << *item;
            ++number;
        }
    }
    // Starts at 1 for the manifest; every item adds one for its XML and one for each picture. Two
    // items with three pictures between them make 1 + 2 + 3 = 6 entries.
    qint64 entries = 1;
    qint64 bytes = 0;
    // Sizes are summed before anything is packed. The byte limit of 0xf0000000 lies 256 MiB below
    // the 4 GiB that plain zip can address, which leaves room for the manifest and the zip's own
    // headers, neither of which is counted here.
    for (const WrittenItem &item : std::as_const(items)) {
        entries += 1 + item.pictures.size();
        bytes += item.xml.size();
        for (const auto &picture : item.pictures)
            bytes += picture.second.size();
    }
    // Beyond these the plain zip format needs zip64, which is not written.
    if (entries > 0xfffe || bytes > qint64(0xf0000000)) {
        *error = tr("The questions are too many or too large for one package.");
        return {};
    }
    ZipWriter zip;
    zip.add(QStringLiteral("imsmanifest.xml"), WriteManifest(items, version));
    for (const WrittenItem &item : std::as_const(items)) {
        zip.add(item.path, item.xml);
        for (const auto &picture : item.pictures)
            zip.add(picture.first, picture.second);
    }
    return zip.finish();
}

} // namespace Interchange
