/*
 * Reads Moodle XML into questions and writes questions as Moodle XML. Reading is one pass over a
 * token stream: ReadQuestion gathers a <question> into a RawQuestion, whatever the order of its
 * elements, and Convert then makes a Question of it or a note that it was skipped. The reading
 * helpers start on an element's start and, when they succeed, leave the reader on its end; their
 * callers count on that to keep their place. A category entry applies to the questions after it,
 * and the writer puts one out whenever the category changes.
 */
#include "MoodleXmlFormat.h"
#include "InterchangeText.h"

#include "XmlInput.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QSet>
#include <QTextDocumentFragment>
#include <QUrl>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace Interchange {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("Interchange", text);
}

// Stands in Moodle's texts for the place of a question's own files. Reading builds the keys of the
// pictures with it, and writing puts it before each file name.
const QString PluginFile = u"@@PLUGINFILE@@"_s;

Text::Kind KindOf(QStringView format)
{
    if (format == u"html")
        return Text::Kind::Html;
    if (format == u"markdown")
        return Text::Kind::Markdown;
    // A missing format attribute ends here as well.
    return Text::Kind::Plain; // plain_text, moodle_auto_format, none
}

// ---- Reading. Every token goes through ReadNextSafely; no DOM, so a large file streams.

bool Next(QXmlStreamReader &xml, QString *error)
{
    if (!ReadNextSafely(xml, error))
        return false;
    if (xml.atEnd()) { // the document ended inside an element
        *error = XmlErrorText(xml);
        return false;
    }
    return true;
}

// The character data of the current element (CDATA or not), nested elements' text included,
// into `*text` unless it is null (the element is skipped); the reader ends on the element's end.
bool ReadAll(QXmlStreamReader &xml, QString *text, QString *error)
{
    // If an element occurs twice, the later text replaces the earlier one.
    if (text)
        text->clear();
    // The reader already stands inside the element, so the depth starts at 1. For
    // <text>a<b>c</b>d</text> it goes 1, 2, 1, 0 and the text becomes "acd".
    for (int depth = 1; depth > 0;) {
        if (!Next(xml, error))
            return false;
        if (xml.isStartElement())
            ++depth;
        else if (xml.isEndElement())
            --depth;
        else if (text && xml.isCharacters())
            *text += xml.text();
    }
    return true;
}

bool Skip(QXmlStreamReader &xml, QString *error)
{
    return ReadAll(xml, nullptr, error);
}

// Calls `child` for each child element of the current one, until its end.
template<typename Child>
bool ForEachChild(QXmlStreamReader &xml, QString *error, Child child)
{
    while (Next(xml, error)) {
        // `child` must have read its element to the end, so an end seen here belongs to the
        // current element. A child that returns false has set *error itself.
        if (xml.isEndElement())
            return true;
        if (xml.isStartElement() && !child(xml.name()))
            return false;
    }
    return false;
}

using Files = QMap<QString, QByteArray>;

// <file name="a b.png" path="/" encoding="base64">: stored under the reference the HTML uses,
// "@@PLUGINFILE@@/a%20b.png", and under the name as written when that differs.
bool ReadFile(QXmlStreamReader &xml, Files *files, QString *error)
{
    // Taken before ReadAll, which moves the reader on and so loses the attributes of this element.
    const QXmlStreamAttributes attributes = xml.attributes();
    const QString name = attributes.value(QLatin1String("name")).toString();
    QString path = attributes.value(QLatin1String("path")).toString();
    const QString encoding = attributes.value(QLatin1String("encoding")).toString();
    QString content;
    // The content is read even if the file is ignored below, as the reader has to reach the
    // element's end either way.
    if (!ReadAll(xml, &content, error))
        return false;
    // A file without a name or in another encoding is passed over without failing the import; a
    // text that shows it will have that picture reported as missing. No encoding at all is taken
    // as base64.
    if (name.isEmpty() || (!encoding.isEmpty() && encoding != u"base64"))
        return true;
    // Brings the path to the form "/.../" so the pieces join into one key: "" becomes "/", and
    // "sub" becomes "/sub/", which gives "@@PLUGINFILE@@/sub/a.png".
    if (!path.startsWith(u'/'))
        path.prepend(u'/');
    if (!path.endsWith(u'/'))
        path += u'/';
    // Line breaks within the base64 text are skipped by the decoder.
    const QByteArray data = QByteArray::fromBase64(content.toLatin1());
    files->insert(PluginFile + path + QString::fromLatin1(QUrl::toPercentEncoding(name)), data);
    files->insert(PluginFile + path + name, data);
    return true;
}

// A text element of Moodle's: format="..." with <text> and its <file>s inside.
bool ReadTextField(QXmlStreamReader &xml, Text *text, Files *files, QString *error)
{
    text->kind = KindOf(xml.attributes().value(QLatin1String("format")));
    return ForEachChild(xml, error, [&](QStringView name) {
        if (name == u"text") {
            if (!ReadAll(xml, &text->text, error))
                return false;
            text->text = text->text.trimmed();
            if (text->text.isEmpty()) // an empty text has no format worth keeping
                text->kind = Text::Kind::Plain;
            return true;
        }
        if (name == u"file" && files)
            return ReadFile(xml, files, error);
        return Skip(xml, error);
    });
}

// The fraction is a percentage of the grade: 100 is fully right, and negative values take points
// off.
struct RawAnswer {
    double fraction = 0;
    Text text;
};

// A question as the file words it. The values stay strings until all elements are read, because
// what they mean depends on the type. `files` collects the pictures of all its texts, answers
// included.
struct RawQuestion {
    QString type;
    QString name;
    Text question, general, incorrect;
    QString grade, single, category, image, imageData;
    QList<RawAnswer> answers;
    Files files;
};

bool ReadAnswer(QXmlStreamReader &xml, RawQuestion *q, QString *error)
{
    RawAnswer answer;
    const QXmlStreamAttributes attributes = xml.attributes();
    // A missing or unreadable fraction gives 0, which makes the answer a wrong one.
    answer.fraction = attributes.value(QLatin1String("fraction")).toDouble();
    answer.text.kind = KindOf(attributes.value(QLatin1String("format")));
    const bool ok = ForEachChild(xml, error, [&](QStringView name) {
        if (name == u"text") {
            if (!ReadAll(xml, &answer.text.text, error))
                return false;
            answer.text.text = answer.text.text.trimmed();
            if (answer.text.text.isEmpty())
                answer.text.kind = Text::Kind::Plain;
            return true;
        }
        if (name == u"file")
            return ReadFile(xml, &q->files, error);
        return Skip(xml, error); // its own feedback: not kept
    });
    // Kept in file order, which carries the right order of an ordering question and helps to tell
    // the answers of a true/false one.
    q->answers.append(answer);
    return ok;
}

bool ReadQuestion(QXmlStreamReader &xml, RawQuestion *q, QString *error)
{
    q->type = xml.attributes().value(QLatin1String("type")).toString();
    return ForEachChild(xml, error, [&](QStringView name) {
        if (name == u"name") {
            Text text;
            const bool ok = ReadTextField(xml, &text, nullptr, error);
            // The title goes on one line: simplified() turns line breaks and runs of blanks into
            // single spaces.
            q->name = text.text.simplified();
            return ok;
        }
        if (name == u"category") {
            Text text;
            const bool ok = ReadTextField(xml, &text, nullptr, error);
            q->category = text.text;
            return ok;
        }
        if (name == u"questiontext")
            return ReadTextField(xml, &q->question, &q->files, error);
        if (name == u"generalfeedback")
            return ReadTextField(xml, &q->general, &q->files, error);
        if (name == u"incorrectfeedback")
            return ReadTextField(xml, &q->incorrect, &q->files, error);
        if (name == u"answer")
            return ReadAnswer(xml, q, error);
        // These values stand directly in their element, without a <text> inside.
        if (name == u"defaultgrade")
            return ReadAll(xml, &q->grade, error);
        if (name == u"single")
            return ReadAll(xml, &q->single, error);
        // Moodle 1.9 kept one picture beside the text instead of in it.
        if (name == u"image")
            return ReadAll(xml, &q->image, error);
        if (name == u"image_base64")
            return ReadAll(xml, &q->imageData, error);
        // Elements we have no use for must still be read to their end.
        return Skip(xml, error);
    });
}

QString TypeName(const QString &type)
{
    // The names are only marked for translation here and translated at each lookup, so the static
    // map does not fix the language of the first call.
    static const QMap<QString, const char *> names = {
        {u"matching"_s, QT_TRANSLATE_NOOP("Interchange", "Matching")},
        {u"shortanswer"_s, QT_TRANSLATE_NOOP("Interchange", "Short answer")},
        {u"numerical"_s, QT_TRANSLATE_NOOP("Interchange", "Numerical")},
        {u"multianswer"_s, QT_TRANSLATE_NOOP("Interchange", "Cloze (embedded answers)")},
        {u"cloze"_s, QT_TRANSLATE_NOOP("Interchange", "Cloze (embedded answers)")},
        {u"description"_s, QT_TRANSLATE_NOOP("Interchange", "Description")},
        {u"calculated"_s, QT_TRANSLATE_NOOP("Interchange", "Calculated")},
        {u"calculatedsimple"_s, QT_TRANSLATE_NOOP("Interchange", "Calculated")},
        {u"calculatedmulti"_s, QT_TRANSLATE_NOOP("Interchange", "Calculated")},
        {u"ddwtos"_s, QT_TRANSLATE_NOOP("Interchange", "Drag and drop into text")},
        {u"gapselect"_s, QT_TRANSLATE_NOOP("Interchange", "Select missing words")},
        {u"ddimageortext"_s, QT_TRANSLATE_NOOP("Interchange", "Drag and drop onto image")},
        {u"ddmarker"_s, QT_TRANSLATE_NOOP("Interchange", "Drag and drop markers")},
        {u"randomsamatch"_s, QT_TRANSLATE_NOOP("Interchange", "Random short-answer matching")},
        {u"random"_s, QT_TRANSLATE_NOOP("Interchange", "Random")},
    };
    const auto found = names.constFind(type);
    if (found != names.constEnd())
        return tr(found.value());
    // A type not in the list is shown under the file's own name for it.
    return type.isEmpty() ? tr("Untyped") : type;
}

// Accepts true/1 and false/0 in any case and with blanks around. Anything else, an empty value
// included, gives `otherwise`.
bool IsTrue(const QString &value, bool otherwise)
{
    const QString v = value.trimmed().toLower();
    if (v == u"true"_s || v == u"1"_s)
        return true;
    if (v == u"false"_s || v == u"0"_s)
        return false;
    return otherwise;
}

// Adds one question or one note to the result. The raw question is taken over, since its pictures
// are moved out at the end.
void Convert(RawQuestion &&raw, const QString &category, ReadResult *result)
{
    Question q;
    q.title = raw.name;
    q.category = category;
    q.question = raw.question;
    q.explanationRight = raw.general;
    q.explanationWrong = raw.incorrect;
    bool gradeOk = false;
    // An absent or unreadable grade leaves the points unset, which the import counts as 1.
    const double grade = raw.grade.trimmed().toDouble(&gradeOk);
    if (gradeOk)
        q.points = grade;

    if (raw.type == u"multichoice"_s) {
        // Without a <single> element the question counts as single choice.
        const bool single = IsTrue(raw.single, true);
        q.type = single ? QuestionTypes::Code::SingleChoice : QuestionTypes::Code::MultipleChoice;
        // In a single choice only a full 100 is right, so a half-right answer of 50 becomes a
        // wrong one; the small tolerance allows for inexact decimals. In a multiple choice any
        // positive share is right: 33.33333 is, 0 and -50 are not.
        for (const RawAnswer &a : std::as_const(raw.answers))
            q.answers.append({a.text, single ? std::abs(a.fraction - 100) < 1e-6 : a.fraction > 0, 0});
    } else if (raw.type == u"truefalse"_s) {
        // The answers are "true" and "false" (in either order); which is right is in the fractions.
        bool trueRight = false, falseRight = false;
        for (qsizetype i = 0; i < raw.answers.size(); ++i) {
            const RawAnswer &a = raw.answers.at(i);
            const QString label = PlainOf(a.text).trimmed().toLower();
            // A label in another language matches neither word, so the place decides: the first
            // answer is taken as true, a later one as false. With "Vrai" at 0 and "Faux" at 100,
            // false is the right answer.
            const bool isTrue = label == u"true"_s || (label != u"false"_s && i == 0);
            (isTrue ? trueRight : falseRight) = std::abs(a.fraction - 100) < 1e-6;
        }
        q.type = QuestionTypes::Code::SingleChoice;
        // Built anew with our own labels, True first, whatever the file's wording and order.
        q.answers = {Answer{{Text::Kind::Plain, tr("True")}, trueRight, 0},
                     Answer{{Text::Kind::Plain, tr("False")}, falseRight, 0}};
    } else if (raw.type == u"essay"_s) {
        q.type = QuestionTypes::Code::Essay;
    } else if (raw.type == u"ordering"_s) {
        // The file lists the items in their right order (the fraction repeats the position).
        q.type = QuestionTypes::Code::OrderedSet;
        // The place in the file is the position, counted from 1; the fraction is not looked at.
        for (qsizetype i = 0; i < raw.answers.size(); ++i)
            q.answers.append({raw.answers.at(i).text, false, int(i + 1)});
    } else {
        // The note can name the question because its title and text were copied before the type
        // was judged.
        result->notes.append(
            SkippedType(TypeName(raw.type), QuestionWords(q)));
        return;
    }

    if (!raw.image.trimmed().isEmpty()) {
        const QString reference = PluginFile + u'/' + raw.image.trimmed();
        // The picture needs an <img> tag, so a text that is not HTML is made so first. Escaping
        // comes before the line breaks are replaced, otherwise the <br> tags would be escaped as
        // well.
        if (q.question.kind != Text::Kind::Html)
            q.question = {Text::Kind::Html, q.question.text.toHtmlEscaped().replace(u'\n', u"<br>"_s)};
        q.question.text += u" <img src=\""_s + reference.toHtmlEscaped() + u"\">"_s;
        // Without data the reference stays in the text, and the import then reports the picture as
        // missing.
        if (!raw.imageData.trimmed().isEmpty())
            raw.files.insert(reference, QByteArray::fromBase64(raw.imageData.toLatin1()));
    }
    q.pictures = std::move(raw.files);
    result->questions.append(std::move(q));
}

// ---- Writing.

QString Number(double value, int decimals)
{
    // Fixed decimals without the idle zeros: with five of them, 33.3333333 gives "33.33333" and
    // 100 gives "100". The test for a point keeps the zeros of a whole number from being cut.
    QString number = QString::number(value, 'f', decimals);
    if (number.contains(u'.')) {
        while (number.endsWith(u'0'))
            number.chop(1);
        if (number.endsWith(u'.'))
            number.chop(1);
    }
    // A tiny negative value can round to "-0", which is written as plain zero.
    return number == u"-0"_s ? u"0"_s : number;
}

// Characters XML 1.0 cannot hold at all; a text that had them would make the file unreadable.
QString XmlSafe(QString text)
{
    text.removeIf([](QChar c) { return c.unicode() < 0x20 && c != u'\n' && c != u'\t' && c != u'\r'; });
    return text;
}

// Writes one document: begin(), then categories and questions in file order, then end().
// question() first sets `pictures` and `fileNames`, on which all its text elements depend.
class Writer
{
public:
    explicit Writer(QByteArray *out) : w(out) { w.setAutoFormatting(true); }

    void begin()
    {
        w.writeStartDocument();
        w.writeStartElement(u"quiz"_s);
    }
    void end()
    {
        w.writeEndElement();
        w.writeEndDocument();
    }

    // Moodle has a category as a question of its own type, whose path holds for the questions
    // after it.
    void category(const QString &name)
    {
        w.writeStartElement(u"question"_s);
        w.writeAttribute(u"type"_s, u"category"_s);
        w.writeStartElement(u"category"_s);
        w.writeTextElement(u"text"_s, XmlSafe(MoodlePathOfCategory(name)));
        w.writeEndElement();
        w.writeEndElement();
    }

    void question(const Question &q, QList<Note> *notes)
    {
        // Both steps must come before the first text element, which looks its pictures up here.
        pictures = &q.pictures;
        namePictures(q.pictures);
        const QString who = QuestionWords(q);
        const bool essay = q.type == QuestionTypes::Code::Essay;
        const bool ordering = q.type == QuestionTypes::Code::OrderedSet;

        w.writeStartElement(u"question"_s);
        w.writeAttribute(u"type"_s, essay ? u"essay"_s : ordering ? u"ordering"_s : u"multichoice"_s);
        w.writeStartElement(u"name"_s);
        // A question without a title goes by its first words.
        w.writeTextElement(u"text"_s, XmlSafe(!q.title.isEmpty() ? q.title : who));
        w.writeEndElement();
        textElement(u"questiontext"_s, q.question);
        textElement(u"generalfeedback"_s, q.explanationRight);
        // Points that were not given are written as 1, the value the import assumes too.
        w.writeTextElement(u"defaultgrade"_s, QString::number(q.points.value_or(1), 'f', 7));
        w.writeTextElement(u"penalty"_s, u"0"_s);
        w.writeTextElement(u"hidden"_s, u"0"_s);

        if (essay) {
            w.writeTextElement(u"responseformat"_s, u"editor"_s);
            w.writeTextElement(u"responserequired"_s, u"1"_s);
            w.writeTextElement(u"responsefieldlines"_s, u"15"_s);
            w.writeTextElement(u"attachments"_s, u"0"_s);
            w.writeTextElement(u"attachmentsrequired"_s, u"0"_s);
            textElement(u"graderinfo"_s, {Text::Kind::Html, {}});
            textElement(u"responsetemplate"_s, {Text::Kind::Html, {}});
            // An essay has no place for this text, so the loss is reported, not passed over in
            // silence.
            if (!q.explanationWrong.isEmpty())
                notes->append({Note::Kind::Changed, who,
                               tr("the feedback for a wrong answer is left out: Moodle essays have none")});
        } else if (ordering) {
            // qtype_ordering: every item, graded by its absolute position.
            w.writeTextElement(u"layouttype"_s, u"VERTICAL"_s);
            w.writeTextElement(u"selecttype"_s, u"ALL"_s);
            w.writeTextElement(u"selectcount"_s, u"0"_s);
            w.writeTextElement(u"gradingtype"_s, u"ABSOLUTE_POSITION"_s);
            w.writeTextElement(u"showgrading"_s, u"SHOW"_s);
            w.writeTextElement(u"numberingstyle"_s, u"none"_s);
            combinedFeedback(q.explanationWrong);
            QList<Answer> inOrder = q.answers;
            // Moodle takes the order in the file as the right one, so the items go out by position
            // and the order shown to the student is not kept. Items A, B, C with positions 3, 1, 2
            // are written as B, C, A.
            std::stable_sort(inOrder.begin(), inOrder.end(),
                             [](const Answer &a, const Answer &b) { return a.position < b.position; });
            for (qsizetype i = 0; i < inOrder.size(); ++i)
                answer(QString::number(double(i + 1), 'f', 7), inOrder.at(i).text);
        } else {
            const bool single = q.type == QuestionTypes::Code::SingleChoice;
            w.writeTextElement(u"single"_s, single ? u"true"_s : u"false"_s);
            w.writeTextElement(u"shuffleanswers"_s, u"true"_s);
            w.writeTextElement(u"answernumbering"_s, u"abc"_s);
            combinedFeedback(q.explanationWrong);
            // A multiple choice's right answers share 100% and its wrong ones -100%, so that
            // marking everything scores nothing, as with us.
            const auto rightCount = std::count_if(q.answers.cbegin(), q.answers.cend(), [](const Answer &a) { return a.right; });
            const auto wrongCount = q.answers.size() - rightCount;
            for (const Answer &a : q.answers) {
                // With two right and two wrong answers they get 50 and -50 each; three right ones
                // get 33.33333 each. A count is used as divisor only for an answer of its own
                // kind, so it is at least 1 there.
                const double fraction = single ? (a.right ? 100 : 0)
                                               : a.right ? 100.0 / double(rightCount) : -100.0 / double(wrongCount);
                answer(Number(fraction, 5), a.text);
            }
        }
        w.writeEndElement();
    }

private:
    // Moodle wants each file beside the text that shows it, under a plain file name.
    void namePictures(const QMap<QString, QByteArray> &all)
    {
        // Names need to differ within one question only, so each question starts afresh.
        fileNames.clear();
        QSet<QString> taken;
        for (auto it = all.cbegin(); it != all.cend(); ++it) {
            // Only the part after the last slash is kept, so "a/pic.png" and "b/pic.png" would
            // collide; they become "pic.png" and "2-pic.png". A key that ends in a slash leaves
            // nothing and gets a stock name.
            QString name = it.key().section(u'/', -1);
            if (name.isEmpty())
                name = u"picture.png"_s;
            const QString base = name;
            for (int n = 2; taken.contains(name); ++n)
                name = QString::number(n) + u'-' + base;
            taken.insert(name);
            fileNames.insert(it.key(), name);
        }
    }

    // The HTML with each picture's <img src> pointing at its file; `used` gets the pictures.
    QString withFileReferences(const QString &html, QStringList *used) const
    {
        // The first group keeps the tag up to src, and the blank it ends with stops attributes
        // such as data-src from matching. The value is in one of the other three groups: double
        // quoted, single quoted or bare.
        static const QRegularExpression source(
            u"(<img\\b[^>]*?\\s)src\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s>\"']+))"_s,
            QRegularExpression::CaseInsensitiveOption);
        QString out;
        qsizetype from = 0;
        for (const QRegularExpressionMatch &m : source.globalMatch(html)) {
            // At most one of the three groups holds text, so joining them gives the value.
            QString key = m.captured(2) + m.captured(3) + m.captured(4);
            // In HTML an ampersand within an address is written &amp;, while the map may hold the
            // bare character.
            if (!fileNames.contains(key))
                key.replace(u"&amp;"_s, u"&"_s);
            // A picture we do not have: `from` stays where it is, so the tag is copied unchanged
            // with the next piece.
            if (!fileNames.contains(key))
                continue;
            out += QStringView(html).mid(from, m.capturedStart() - from);
            out += m.captured(1) + u"src=\""_s + PluginFile
                   + u'/' + QString::fromLatin1(QUrl::toPercentEncoding(fileNames.value(key))) + u'"';
            from = m.capturedEnd();
            // A picture shown twice in the text needs its file once.
            if (!used->contains(key))
                used->append(key);
        }
        // The rest after the last replaced tag, or the whole text when nothing was replaced.
        out += QStringView(html).mid(from);
        return out;
    }

    static QString formatName(Text::Kind kind)
    {
        switch (kind) {
        case Text::Kind::Html: return u"html"_s;
        case Text::Kind::Markdown: return u"markdown"_s;
        case Text::Kind::Plain: break;
        }
        return u"plain_text"_s;
    }

    // <text> in CDATA (the writer splits a "]]>" inside it) and the files it shows.
    void textBody(const Text &text)
    {
        QStringList used;
        const QString body = text.kind == Text::Kind::Html ? withFileReferences(text.text, &used) : text.text;
        w.writeStartElement(u"text"_s);
        if (!body.isEmpty())
            w.writeCDATA(XmlSafe(body));
        w.writeEndElement();
        for (const QString &key : std::as_const(used)) {
            w.writeStartElement(u"file"_s);
            // The file is written under its plain name while the text refers to it
            // percent-encoded: "a b.png" here, "a%20b.png" there.
            w.writeAttribute(u"name"_s, XmlSafe(fileNames.value(key)));
            w.writeAttribute(u"path"_s, u"/"_s);
            w.writeAttribute(u"encoding"_s, u"base64"_s);
            w.writeCharacters(QString::fromLatin1(pictures->value(key).toBase64()));
            w.writeEndElement();
        }
    }

    void textElement(const QString &element, const Text &text)
    {
        w.writeStartElement(element);
        // An empty text is marked html whatever its kind says.
        w.writeAttribute(u"format"_s, text.isEmpty() ? u"html"_s : formatName(text.kind));
        textBody(text);
        w.writeEndElement();
    }

    // The three feedback fields of choice and ordering questions. We hold a text for wrong answers
    // alone, so the other two are written empty.
    void combinedFeedback(const Text &wrong)
    {
        textElement(u"correctfeedback"_s, {Text::Kind::Html, {}});
        textElement(u"partiallycorrectfeedback"_s, {Text::Kind::Html, {}});
        textElement(u"incorrectfeedback"_s, wrong);
    }

    // The fraction comes ready as text because the callers want different forms: trimmed
    // percentages for choices, seven decimals for the places of an ordering.
    void answer(const QString &fraction, const Text &text)
    {
        w.writeStartElement(u"answer"_s);
        w.writeAttribute(u"fraction"_s, fraction);
        w.writeAttribute(u"format"_s, formatName(text.kind));
        textBody(text);
        w.writeEndElement();
    }

    QXmlStreamWriter w;
    // Points into the question passed to question(), so it is of use only during that call.
    const QMap<QString, QByteArray> *pictures = nullptr;
    QMap<QString, QString> fileNames; // picture name -> file name, of the question being written
};

} // namespace

// Takes the context and the "top" level off the path and joins the other levels with slashes:
// "$course$/top/Biology/Cells" becomes "Biology/Cells", and "$course$/top" alone becomes "", which
// is no category.
QString CategoryFromMoodlePath(const QString &path)
{
    QString rest = path.trimmed();
    static const QRegularExpression context(u"^\\$(course|system|coursecategory|module|cat)\\$(/|$)"_s);
    rest.remove(context);
    // Only "top" as a whole level goes, so "topics" stays. The slash left in front makes an empty
    // part, which the split drops.
    if (rest == u"top"_s || rest.startsWith(u"top/"_s))
        rest.remove(0, 3);
    // "//" is a slash within a name; single slashes divide the levels.
    QStringList levels;
    // A private-use character holds the place of "//" during the split, so "Input//Output/Basics"
    // gives the levels "Input/Output" and "Basics". Once joined, the slash within a name looks
    // like any other.
    for (const QString &level : rest.replace(u"//"_s, QChar(0xE000)).split(u'/', Qt::SkipEmptyParts)) {
        const QString name = QString(level).replace(QChar(0xE000), u'/').trimmed();
        if (!name.isEmpty())
            levels.append(name);
    }
    return levels.join(u'/');
}

// Slashes in the category become levels of the path. The result for an empty category is read back
// as empty by CategoryFromMoodlePath.
QString MoodlePathOfCategory(const QString &category)
{
    return category.isEmpty() ? u"$course$/top"_s : u"$course$/top/"_s + category;
}

ReadResult ReadMoodleXml(const QByteArray &data)
{
    ReadResult result;
    // A file with nothing in it is no fault: it yields no questions and no error.
    if (data.trimmed().isEmpty())
        return result;
    QXmlStreamReader xml(data);
    QString error;
    // Starts from a fresh result, so questions and notes gathered before the fault are dropped.
    const auto fail = [&] {
        ReadResult failed;
        failed.error = error;
        return failed;
    };

    // The prolog, then <quiz>.
    for (;;) {
        if (!ReadNextSafely(xml, &error))
            return fail();
        if (xml.atEnd())
            return result;
        if (xml.isStartElement())
            break;
    }
    if (xml.name() != u"quiz") {
        error = tr("This is not a Moodle XML file: its first element is <%1>, not <quiz>.").arg(xml.name());
        return fail();
    }

    // Carried from one question to the next; questions ahead of the first category entry have
    // none.
    QString category;
    const bool ok = ForEachChild(xml, &error, [&](QStringView name) {
        if (name != u"question")
            return Skip(xml, &error);
        RawQuestion raw;
        if (!ReadQuestion(xml, &raw, &error))
            return false;
        // A category entry is not a question of its own: it changes the current category and adds
        // nothing to the result.
        if (raw.type == u"category"_s)
            category = CategoryFromMoodlePath(raw.category);
        else
            Convert(std::move(raw), category, &result);
        return true;
    });
    if (!ok)
        return fail();
    // Whatever follows </quiz> must still be well-formed.
    while (!xml.atEnd()) {
        if (!ReadNextSafely(xml, &error))
            return fail();
    }
    return result;
}

QByteArray WriteMoodleXml(const QList<Question> &questions, QList<Note> *notes)
{
    QByteArray out;
    Writer writer(&out);
    writer.begin();
    QString category; // the first question's category is written unless it is none
    for (const Question &q : questions) {
        // Compared with the question just before, so the order of the list is kept and a category
        // that returns later is written again. Categories A, A, B and none give three entries, the
        // last one leading back to the top.
        if (q.category != category) {
            writer.category(q.category);
            category = q.category;
        }
        writer.question(q, notes);
    }
    writer.end();
    return out;
}

} // namespace Interchange
