/*
 * Checks that ReadMoodleXml turns Moodle XML into the expected questions, notes and errors, and
 * that WriteMoodleXml produces XML which reads back to the same content. Small helpers build input
 * (a quiz wrapper, a question maker) and reduce a Question to strings or lists that can be
 * compared. Most tests come in pairs: a slot ending in _data fills a table, and the slot of the
 * same name runs once for each row. The round-trip tests compare descriptions rather than Question
 * values, because writing gives pictures new names. A last test runs over sample files supplied by
 * a shared helper and skips itself when they are absent.
 */
#include "InterchangeSamples.h"
#include "MoodleXmlFormat.h"

#include "fixtures/TestEnvironment.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTextDocumentFragment>

using namespace Interchange;
using namespace Qt::StringLiterals;
using Code = QuestionTypes::Code;
using Kind = Text::Kind;

// QTest::addColumn, QFETCH and QTEST carry values through QVariant, so these two types must be
// known to the meta-type system before they can be table columns.
Q_DECLARE_METATYPE(Interchange::Text)
Q_DECLARE_METATYPE(QuestionTypes::Code)

namespace {

QByteArray Quiz(const QString &body)
{
    return (u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<quiz>\n"_s + body + u"\n</quiz>\n"_s).toUtf8();
}

// The label a student reads (a picture's stand-in character left out).
QString Plain(const Text &text)
{
    // Markdown takes this path too, so its marks stay in the label: "*it*" is returned as it
    // stands.
    if (text.kind != Kind::Html)
        return text.text.trimmed();
    // The picture character goes before the trimming: "<img> France" renders as that character, a
    // space and the word, and the space becomes a leading one only once the character is gone.
    return QTextDocumentFragment::fromHtml(text.text).toPlainText().remove(QChar::ObjectReplacementCharacter).trimmed();
}

// Labels keep the order of the question's answers, so comparing two lists also checks the order.
// With rightOnly set, wrong answers are left out and the rest keep their order.
QStringList Labels(const Question &q, bool rightOnly = false)
{
    QStringList labels;
    for (const Answer &a : q.answers)
        if (!rightOnly || a.right)
            labels << Plain(a.text);
    return labels;
}

// One entry for each answer, in the answers' own order. The tests expect 0 for choice questions
// and numbers counting from 1 for ordered sets.
QList<int> Positions(const Question &q)
{
    QList<int> positions;
    for (const Answer &a : q.answers)
        positions << a.position;
    return positions;
}

// Gives picture bytes a short, printable identity, so a failed comparison shows readable hex
// instead of binary data.
QString Sha1(const QByteArray &data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha1).toHex());
}

// Each <img src> that names one of the question's pictures replaced by that picture's hash:
// two questions show the same thing whatever names their pictures go by.
QString Resolved(const Text &text, const QMap<QString, QByteArray> &pictures)
{
    // The white space demanded before src keeps data-src from matching. Just one of the two groups
    // captures anything, depending on the quote style, so joining both gives the name.
    static const QRegularExpression source(u"\\ssrc=(?:\"([^\"]*)\"|'([^']*)')"_s);
    // Matches are taken from the untouched text while the replacing happens in this copy.
    // Replacement is by string, not by offset, so earlier changes of length do no harm, and a
    // repeated attribute is replaced everywhere at its first match.
    QString out = text.text;
    for (const QRegularExpressionMatch &m : source.globalMatch(text.text)) {
        // Attribute values are HTML-escaped but the picture keys are not: x&amp;y.png in the text
        // has to look up x&y.png. Names without a picture, such as web addresses, are left as
        // written.
        const QString name = QString(m.captured(1) + m.captured(2)).replace(u"&amp;"_s, u"&"_s);
        if (pictures.contains(name))
            out.replace(m.captured(0), u" src=\"sha1:"_s + Sha1(pictures.value(name)) + u'"');
    }
    // Indexed by the numeric value of the kind, so the order here has to follow the order of the
    // enumerators in Text::Kind.
    static const char *const kinds[] = {"plain", "html", "markdown"};
    return QLatin1String(kinds[int(text.kind)]) + u": "_s + out;
}

// Flattens a question to lines of text, so that a mismatch prints as two strings. Pictures count
// only through the texts that show them, by hash; their names and any picture no text shows play
// no part. Missing points read as "none", which differs from 0, and points are compared to six
// significant digits.
QString Describe(const Question &q)
{
    QStringList lines{u"type %1"_s.arg(int(q.type)), u"title "_s + q.title, u"category "_s + q.category,
                      u"points "_s + (q.points ? QString::number(*q.points) : u"none"_s),
                      u"question "_s + Resolved(q.question, q.pictures),
                      u"right "_s + Resolved(q.explanationRight, q.pictures),
                      u"wrong "_s + Resolved(q.explanationWrong, q.pictures)};
    // Answers are listed in order with their position, so a swap of two answers changes the
    // description even if both are wrong.
    for (const Answer &a : q.answers)
        lines << u"answer %1 %2 %3"_s.arg(a.right ? u"right"_s : u"wrong"_s).arg(a.position).arg(Resolved(a.text, q.pictures));
    return lines.join(u'\n');
}

// Starts a question with HTML texts, one point and answers at position 0. Title and category stay
// empty for the caller to fill; an ordered set needs its answers set afterwards, since positions
// cannot be given here.
Question Make(Code type, const QString &html, const QList<std::pair<QString, bool>> &answers = {})
{
    Question q;
    q.type = type;
    q.question = {Kind::Html, html};
    q.points = 1;
    for (const auto &[text, right] : answers)
        q.answers.append({{Kind::Html, text}, right, 0});
    return q;
}

// Kept as base64 text because it is pasted into XML in that form; the tests decode it to get the
// bytes they expect back.
const QString Png1 = u"iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg=="_s;

} // namespace

// Holds no state: each slot builds its own input, so the tests can run in any order or singly.
class MoodleXmlTest : public QObject
{
    Q_OBJECT

private slots:
    // The answers column lists the labels in the order expected after reading, right is the subset
    // flagged as right, and positions has one number per answer.
    void readsEachSupportedType_data()
    {
        QTest::addColumn<QString>("xml");
        QTest::addColumn<Code>("type");
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<QStringList>("right");
        QTest::addColumn<QList<int>>("positions");
        // The fraction is passed as text so that rows can spell it as a file would, such as
        // 33.33333 or 1.0000000. Each answer also carries feedback, which must neither reach the
        // label nor cause a note.
        const auto answer = [](const char *fraction, const char *text) {
            return u"<answer fraction=\"%1\" format=\"html\"><text>%2</text><feedback format=\"html\"><text>fb</text></feedback></answer>"_s
                .arg(QLatin1String(fraction), QLatin1String(text));
        };
        const auto question = [](const char *type, const QString &inside) {
            return u"<question type=\"%1\"><name><text>Q</text></name><questiontext format=\"html\"><text>Stem</text></questiontext>%2</question>"_s
                .arg(QLatin1String(type), inside);
        };
        // With single set to true only the full 100 makes an answer right: c earns a third of the
        // points and is still expected among the wrong ones.
        QTest::newRow("single choice")
            << question("multichoice", u"<single>true</single>"_s + answer("0", "a") + answer("100", "b") + answer("33.33333", "c"))
            << Code::SingleChoice << QStringList{u"a"_s, u"b"_s, u"c"_s} << QStringList{u"b"_s} << QList<int>{0, 0, 0};
        QTest::newRow("single is the default")
            << question("multichoice", answer("100", "a") + answer("0", "b")) << Code::SingleChoice
            << QStringList{u"a"_s, u"b"_s} << QStringList{u"a"_s} << QList<int>{0, 0};
        // With several answers allowed, a fraction above zero means right: the two answers worth
        // 50 count, while -100 and 0 do not.
        QTest::newRow("multiple choice")
            << question("multichoice", u"<single>false</single>"_s + answer("50", "a") + answer("-100", "b") + answer("50", "c")
                                           + answer("0", "d"))
            << Code::MultipleChoice << QStringList{u"a"_s, u"b"_s, u"c"_s, u"d"_s} << QStringList{u"a"_s, u"c"_s}
            << QList<int>{0, 0, 0, 0};
        // The value 0 must be understood like false. The lone 33.3 is right here, though it would
        // not be under the single choice rule above.
        QTest::newRow("multiple choice, single as 0")
            << question("multichoice", u"<single>0</single>"_s + answer("33.3", "a") + answer("0", "b"))
            << Code::MultipleChoice << QStringList{u"a"_s, u"b"_s} << QStringList{u"a"_s} << QList<int>{0, 0};
        // There is no true/false type to read into, so it becomes a single choice whose labels are
        // capitalised, whatever the case in the file.
        QTest::newRow("true/false, true right")
            << question("truefalse", answer("100", "true") + answer("0", "false")) << Code::SingleChoice
            << QStringList{u"True"_s, u"False"_s} << QStringList{u"True"_s} << QList<int>{0, 0};
        // The file lists false first, yet True is expected first: the order of the two labels is
        // fixed, and the right flag follows the label rather than the place.
        QTest::newRow("true/false, false right, listed first")
            << question("truefalse", answer("100", "false") + answer("0", "true")) << Code::SingleChoice
            << QStringList{u"True"_s, u"False"_s} << QStringList{u"False"_s} << QList<int>{0, 0};
        // The response format and the empty grader information have no counterpart in the result
        // and must pass without a note.
        QTest::newRow("essay") << question("essay", u"<responseformat>editor</responseformat><graderinfo format=\"html\"><text/></graderinfo>"_s)
                               << Code::Essay << QStringList() << QStringList() << QList<int>();
        // Here the fraction carries the place in the order, so 2.0000000 becomes position 2. None
        // of the answers is flagged right, because the order itself is the solution.
        QTest::newRow("ordering")
            << question("ordering", u"<layouttype>VERTICAL</layouttype>"_s + answer("1.0000000", "first")
                                        + answer("2.0000000", "second") + answer("3.0000000", "third"))
            << Code::OrderedSet << QStringList{u"first"_s, u"second"_s, u"third"_s} << QStringList() << QList<int>{1, 2, 3};
    }
    // Beyond the table's columns, this also requires that a supported type gives no notes at all.
    void readsEachSupportedType()
    {
        QFETCH(QString, xml);
        QFETCH(Code, type);
        // The same question is read twice in one quiz, which shows whether anything left over from
        // the first, such as answers or flags, leaks into the second.
        const ReadResult r = ReadMoodleXml(Quiz(xml + xml));
        QVERIFY2(r.ok(), qPrintable(r.error));
        QCOMPARE(r.notes, QList<Note>());
        QCOMPARE(r.questions.size(), 2);
        const Question &q = r.questions.first();
        QCOMPARE(q.type, type);
        QCOMPARE(q.title, u"Q"_s);
        QCOMPARE(q.question, (Text{Kind::Html, u"Stem"_s}));
        QTEST(Labels(q), "answers");
        QTEST(Labels(q, true), "right");
        QTEST(Positions(q), "positions");
        // The last question must match the first in each field that Describe covers, not only in
        // those checked above.
        QCOMPARE(Describe(r.questions.last()), Describe(q));
    }

    // The typeName column is the readable name expected in the note, and firstWords is the text
    // that identifies the question there.
    void reportsTypesItCannotHold_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("typeName");
        QTest::addColumn<QString>("firstWords");
        // Named by the text's first words, whatever the question's name.
        const QString Words = u"Classify the animals below by the group they belong to, from..."_s;
        // The expected words have lost their tags and stop at a word boundary with three dots: the
        // source goes on with "mammals to insects.", which is cut.
        QTest::newRow("matching") << u"matching"_s << u"Animals"_s << u"Matching"_s << Words;
        QTest::newRow("short answer") << u"shortanswer"_s << u"Animal"_s << u"Short answer"_s << Words;
        QTest::newRow("numerical") << u"numerical"_s << u"Number"_s << u"Numerical"_s << Words;
        QTest::newRow("cloze") << u"multianswer"_s << u"Cloze"_s << u"Cloze (embedded answers)"_s << Words;
        QTest::newRow("description") << u"description"_s << u"Intro"_s << u"Description"_s << Words;
        QTest::newRow("drag and drop") << u"ddwtos"_s << u"Drag"_s << u"Drag and drop into text"_s << Words;
        QTest::newRow("calculated") << u"calculated"_s << u"Calc"_s << u"Calculated"_s << Words;
        // A type without a readable name of its own is reported under the raw value of its type
        // attribute.
        QTest::newRow("a plugin we do not know") << u"someplugin"_s << u"Odd"_s << u"someplugin"_s << Words;
        QTest::newRow("no name")
            << u"matching"_s << QString() << u"Matching"_s << u"Classify the animals below by the group they belong to, from..."_s;
    }
    // An unsupported question must cost one note and nothing else: the questions around it are
    // still read and the file is not an error.
    void reportsTypesItCannotHold()
    {
        QFETCH(QString, type);
        QFETCH(QString, name);
        // The body holds nested text and answer elements, in a subquestion and directly, so the
        // reader has to pass over the entire element without taking an inner end tag for the
        // question's own.
        const QString skipped =
            u"<question type=\"%1\"><name><text>%2</text></name><questiontext format=\"html\"><text><![CDATA[<p>Classify "
            "the <b>animals</b> below by the group they belong to, from mammals to insects.</p>]]></text></questiontext>"
            "<subquestion format=\"html\"><text>frog</text><answer><text>amphibian</text></answer></subquestion>"
            "<answer fraction=\"100\"><text>4</text></answer></question>"_s.arg(type, name);
        const QString good = u"<question type=\"truefalse\"><name><text>Good</text></name><questiontext><text>Yes?</text>"
                             "</questiontext><answer fraction=\"100\"><text>true</text></answer><answer fraction=\"0\">"
                             "<text>false</text></answer></question>"_s;
        // The skipped question sits between two good ones, so a count of 2 shows that reading
        // resumed at the right place.
        const ReadResult r = ReadMoodleXml(Quiz(good + skipped + good));
        QVERIFY2(r.ok(), qPrintable(r.error));
        QCOMPARE(r.questions.size(), 2);
        QCOMPARE(r.questions.last().title, u"Good"_s);
        QFETCH(QString, typeName);
        QFETCH(QString, firstWords);
        // Comparing whole lists also rules out a second note for the same question.
        QCOMPARE(r.notes, QList<Note>{SkippedType(typeName, firstWords)});
    }

    // Each row gives the raw question text and answer elements, then the kind and content expected
    // of each.
    void readsTextsInTheirFormats_data()
    {
        QTest::addColumn<QString>("questionText");
        QTest::addColumn<QString>("answerText");
        QTest::addColumn<Text>("question");
        QTest::addColumn<Text>("answer");
        // Inside CDATA the XML parser decodes nothing, so &amp; and ]]&gt; stay as HTML entities.
        // Only the white space around the content is trimmed.
        QTest::newRow("html in CDATA, as it is")
            << u"<questiontext format=\"html\"><text><![CDATA[ <p>A &amp; <b>B</b> ]]&gt;</p> ]]></text></questiontext>"_s
            << u"<answer fraction=\"100\" format=\"html\"><text><![CDATA[<i>x</i>]]></text></answer>"_s
            << Text{Kind::Html, u"<p>A &amp; <b>B</b> ]]&gt;</p>"_s} << Text{Kind::Html, u"<i>x</i>"_s};
        // Exactly one level of escaping is removed: &amp;amp; becomes &amp;, which is still an
        // entity in the HTML, while &#33; becomes an exclamation mark.
        QTest::newRow("html escaped, entities decoded")
            << u"<questiontext format=\"html\"><text>&lt;p&gt;Fish &amp;amp; chips&#33;&lt;/p&gt;</text></questiontext>"_s
            << u"<answer fraction=\"100\" format=\"plain_text\"><text>a &lt; b</text></answer>"_s
            << Text{Kind::Html, u"<p>Fish &amp; chips!</p>"_s} << Text{Kind::Plain, u"a < b"_s};
        // Both moodle_auto_format and a missing format attribute read as plain text. The line
        // break within the question survives; the padding around the answer does not.
        QTest::newRow("moodle auto format, answer padded")
            << u"<questiontext format=\"moodle_auto_format\"><text>Line one\nline two</text></questiontext>"_s
            << u"<answer fraction=\"100\"><text>\n   padded\n   </text></answer>"_s
            << Text{Kind::Plain, u"Line one\nline two"_s} << Text{Kind::Plain, u"padded"_s};
        // Markdown is kept as source under its own kind and is not rendered.
        QTest::newRow("markdown") << u"<questiontext format=\"markdown\"><text>**bold**</text></questiontext>"_s
                                  << u"<answer fraction=\"100\" format=\"markdown\"><text>*it*</text></answer>"_s
                                  << Text{Kind::Markdown, u"**bold**"_s} << Text{Kind::Markdown, u"*it*"_s};
        QTest::newRow("plain text") << u"<questiontext format=\"plain_text\"><text>1 &lt; 2</text></questiontext>"_s
                                    << u"<answer fraction=\"100\"><text>x</text></answer>"_s
                                    << Text{Kind::Plain, u"1 < 2"_s} << Text{Kind::Plain, u"x"_s};
    }
    void readsTextsInTheirFormats()
    {
        QFETCH(QString, questionText);
        QFETCH(QString, answerText);
        const ReadResult r = ReadMoodleXml(
            Quiz(u"<question type=\"multichoice\"><name><text>N</text></name>"_s + questionText + answerText + u"</question>"_s));
        QVERIFY2(r.ok(), qPrintable(r.error));
        QCOMPARE(r.questions.size(), 1);
        QTEST(r.questions.first().question, "question");
        QCOMPARE(r.questions.first().answers.size(), 1);
        QTEST(r.questions.first().answers.first().text, "answer");
    }

    // Each entry in this quiz lacks or doubles something on purpose, to pin down which element
    // feeds which field and what is left when there is none.
    void readsPointsFeedbackAndCategories()
    {
        // A category entry is not a question but sets the category for those after it, until the
        // next one: the essay falls under Maths/Algebra, and both later questions under Shared.
        const QByteArray xml = Quiz(uR"(<!-- question: 0 -->
<question type="category"><category><text>$course$/top/Maths/Algebra</text></category>
  <info format="html"><text>about</text></info></question>
<question type="essay"><name><text> Essay
  one </text></name><questiontext format="html"><text>Why?</text></questiontext>
  <generalfeedback format="html"><text><![CDATA[<p>Because.</p>]]></text></generalfeedback>
  <defaultgrade>2.5000000</defaultgrade><penalty>0</penalty></question>
<question type="category"><category><text>$system$/Shared</text></category></question>
<question type="multichoice"><name><text>MC</text></name><questiontext format="html"><text>Pick</text></questiontext>
  <generalfeedback format="plain_text"><text>General</text></generalfeedback>
  <correctfeedback format="html"><text>Right!</text></correctfeedback>
  <incorrectfeedback format="html"><text><![CDATA[<b>No.</b>]]></text></incorrectfeedback>
  <defaultgrade>12</defaultgrade>
  <answer fraction="100"><text>a</text></answer><answer fraction="0"><text>b</text></answer></question>
<question type="truefalse"><name><text>No grade</text></name><questiontext><text>T?</text></questiontext>
  <answer fraction="100"><text>true</text></answer><answer fraction="0"><text>false</text></answer></question>
)"_s);
        const ReadResult r = ReadMoodleXml(xml);
        QVERIFY2(r.ok(), qPrintable(r.error));
        QCOMPARE(r.questions.size(), 3);
        const Question &essay = r.questions.at(0);
        // The line break and indent inside the name collapse to one space.
        QCOMPARE(essay.title, u"Essay one"_s);
        QCOMPARE(essay.category, u"Maths/Algebra"_s);
        QCOMPARE(essay.points, std::optional<double>(2.5));
        QCOMPARE(essay.explanationRight, (Text{Kind::Html, u"<p>Because.</p>"_s}));
        // Without incorrectfeedback the wrong explanation stays a default Text, and the general
        // feedback is not copied into it.
        QCOMPARE(essay.explanationWrong, Text());
        const Question &mc = r.questions.at(1);
        QCOMPARE(mc.category, u"Shared"_s);
        QCOMPARE(mc.points, std::optional<double>(12));
        // The question has both general and correct feedback, and the general one is expected to
        // win, bringing its plain format along; "Right!" is dropped.
        QCOMPARE(mc.explanationRight, (Text{Kind::Plain, u"General"_s}));
        QCOMPARE(mc.explanationWrong, (Text{Kind::Html, u"<b>No.</b>"_s}));
        QCOMPARE(r.questions.at(2).category, u"Shared"_s);
        // A missing grade stays unset instead of becoming 0 or 1, so a caller can tell the two
        // cases apart.
        QCOMPARE(r.questions.at(2).points, std::optional<double>());
    }

    // The context in dollar signs and one level named top directly after it are not part of the
    // category.
    void categoryPaths_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("category");
        QTest::newRow("course, top") << u"$course$/top/Default for C1"_s << u"Default for C1"_s;
        QTest::newRow("course, no top") << u"$course$/Default for C1"_s << u"Default for C1"_s;
        QTest::newRow("nested") << u"$course$/Iota/Kappa/Lambda"_s << u"Iota/Kappa/Lambda"_s;
        QTest::newRow("system") << u"$system$/top/Shared"_s << u"Shared"_s;
        QTest::newRow("module") << u"$module$/top/Quiz bank"_s << u"Quiz bank"_s;
        // A doubled slash stands for a slash within one level's name, so this is a single level
        // and not two.
        QTest::newRow("slash within a name") << u"$course$/top/Either//or"_s << u"Either/or"_s;
        QTest::newRow("spaces around levels") << u"  $course$/top/ A / B  "_s << u"A/B"_s;
        QTest::newRow("top only") << u"$course$/top"_s << QString();
        QTest::newRow("no context") << u"Plain name"_s << u"Plain name"_s;
        // Only the first top is the root; the second is a real category of that name and must be
        // kept.
        QTest::newRow("a level called top, deeper") << u"$course$/top/top"_s << u"top"_s;
    }
    void categoryPaths()
    {
        QFETCH(QString, path);
        QFETCH(QString, category);
        QCOMPARE(CategoryFromMoodlePath(path), category);
        // Writing a category as a path and reading it back must give the same string. The category
        // "top" is the telling case: written as $course$/top it would read back empty, as the "top
        // only" row shows, so the path has to keep it apart from the root.
        QCOMPARE(CategoryFromMoodlePath(MoodlePathOfCategory(category)), category);
    }

    // Covers files attached to the question, the general feedback and an answer, and the older
    // form with the picture in elements of its own.
    void readsPictures()
    {
        const QByteArray png = QByteArray::fromBase64(Png1.toLatin1());
        // Bytes that are no image must come through unchanged, since pictures are carried as data
        // and not opened.
        const QByteArray other("not really a picture");
        // The %20 in the first source looks like a place marker to arg as well. With two arguments
        // only the two lowest markers, %1 and %2, are filled and %20 survives; a third argument
        // would overwrite it.
        const QByteArray xml = Quiz(uR"(
<question type="multichoice"><name><text>Pictures</text></name>
  <questiontext format="html"><text><![CDATA[<p><img src="@@PLUGINFILE@@/my%20pic.png"> <img src="@@PLUGINFILE@@/sub/b.png"></p>]]></text>
    <file name="my pic.png" path="/" encoding="base64">%1</file>
    <file name="b.png" path="/sub/" encoding="base64">%2</file></questiontext>
  <generalfeedback format="html"><text><![CDATA[<img src="@@PLUGINFILE@@/fb.png">]]></text>
    <file name="fb.png" encoding="base64">%2</file></generalfeedback>
  <answer fraction="100" format="html"><text><![CDATA[<img src="@@PLUGINFILE@@/a.png">]]></text>
    <file name="a.png" path="/" encoding="base64">
      %1
    </file><feedback format="html"><text>x</text><file name="ignored.png" encoding="base64">%1</file></feedback></answer>
  <answer fraction="0" format="html"><text>no</text></answer>
</question>
<question type="multichoice"><name><text>Legacy</text></name>
  <questiontext format="html"><text>Old &amp; odd</text></questiontext>
  <image>moodle.png</image><image_base64>%1</image_base64>
  <answer fraction="100"><text>a</text></answer></question>
<question type="multichoice"><name><text>Legacy plain</text></name>
  <questiontext><text>1 &lt; 2</text></questiontext><image>gone.png</image>
  <answer fraction="100"><text>a</text></answer></question>
)"_s.arg(Png1, QString::fromLatin1(other.toBase64())));
        const ReadResult r = ReadMoodleXml(xml);
        QVERIFY2(r.ok(), qPrintable(r.error));
        QCOMPARE(r.questions.size(), 3);
        const Question &q = r.questions.first();
        // Keys have the exact form the src attribute uses, prefix and percent-encoding included,
        // although the file element names the picture "my pic.png". A path of /sub/ becomes part
        // of the key, and a missing path means the root.
        QCOMPARE(q.pictures.value(u"@@PLUGINFILE@@/my%20pic.png"_s), png);
        QCOMPARE(q.pictures.value(u"@@PLUGINFILE@@/sub/b.png"_s), other);
        QCOMPARE(q.pictures.value(u"@@PLUGINFILE@@/fb.png"_s), other);
        // The data of this file is surrounded by line breaks and spaces, which must not disturb
        // the decoding.
        QCOMPARE(q.pictures.value(u"@@PLUGINFILE@@/a.png"_s), png);
        // Feedback on a single answer is not kept, so its picture must not be either.
        QVERIFY(!q.pictures.contains(u"@@PLUGINFILE@@/ignored.png"_s));
        // Moodle 1.9's picture beside the text ends up in it.
        const Question &legacy = r.questions.at(1);
        // The text was already HTML, so after XML decoding it is not escaped again; a space and an
        // img tag are appended.
        QCOMPARE(legacy.question, (Text{Kind::Html, u"Old & odd <img src=\"@@PLUGINFILE@@/moodle.png\">"_s}));
        QCOMPARE(legacy.pictures.value(u"@@PLUGINFILE@@/moodle.png"_s), png);
        const Question &legacyPlain = r.questions.at(2);
        // Plain text has to become HTML to hold the tag, so "1 < 2" is escaped to 1 &lt; 2 on the
        // way. The tag is added even though the file brings no data for the picture.
        QCOMPARE(legacyPlain.question, (Text{Kind::Html, u"1 &lt; 2 <img src=\"@@PLUGINFILE@@/gone.png\">"_s}));
        QVERIFY(legacyPlain.pictures.isEmpty());
    }

    // Rows that expect a line number start with ^, because the pattern is otherwise searched for
    // anywhere in the message.
    void refusesBadFiles_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QString>("error"); // a regular expression the error matches
        // The wrong end tag stands on the fourth line, after the declaration, the quiz and the
        // question.
        QTest::newRow("mismatched tag")
            << QByteArray("<?xml version=\"1.0\"?>\n<quiz>\n<question type=\"essay\">\n  <name><text>x</name>\n</quiz>\n")
            << u"^Line 4, column \\d+: "_s;
        QTest::newRow("cut short") << QByteArray("<quiz>\n<question type=\"essay\"><name><text>x</text>")
                                   << u"^Line 2, column \\d+: "_s;
        QTest::newRow("junk after the end") << QByteArray("<quiz></quiz>\n<quiz>") << u"^Line 2, column \\d+: "_s;
        QTest::newRow("undeclared entity")
            << QByteArray("<quiz><question type=\"essay\"><name><text>&secret;</text></name></question></quiz>")
            << u"^Line 1, column \\d+: "_s;
        QTest::newRow("internal entity")
            << QByteArray("<?xml version=\"1.0\"?>\n<!DOCTYPE quiz [<!ENTITY boom \"EXPANDED\">]>\n<quiz><question type=\"essay\">"
                          "<name><text>&boom;</text></name><questiontext><text>&boom;</text></questiontext></question></quiz>")
            << u"^Line 2, column \\d+: .*document type"_s;
        // The same refusal at the declaration means the file named by the entity need not be
        // opened at all.
        QTest::newRow("external entity")
            << QByteArray("<?xml version=\"1.0\"?>\n<!DOCTYPE quiz [<!ENTITY leak SYSTEM \"file:///etc/hostname\">]>\n"
                          "<quiz><question type=\"essay\"><name><text>&leak;</text></name></question></quiz>")
            << u"^Line 2, column \\d+: .*document type"_s;
        // This is well-formed XML, so the failure is about the root element and carries no line
        // number in the pattern. A quiz further down does not count.
        QTest::newRow("not a quiz") << QByteArray("<?xml version=\"1.0\"?><assessmentItem><quiz/></assessmentItem>")
                                    << u"not a Moodle XML file"_s;
        QTest::newRow("not XML") << QByteArray("// GIFT, perhaps\nWho?{=me ~you}") << u"^Line 1, column \\d+: "_s;
    }
    void refusesBadFiles()
    {
        QFETCH(QByteArray, xml);
        QFETCH(QString, error);
        const ReadResult r = ReadMoodleXml(xml);
        QVERIFY(!r.ok());
        QVERIFY2(QRegularExpression(error).match(r.error).hasMatch(), qPrintable(r.error));
        // A failure part way through must not hand over the questions read up to then.
        QVERIFY(r.questions.isEmpty());
        // Matters for the internal entity row: its replacement text must not turn up in the
        // message either.
        QVERIFY(!r.error.contains(u"EXPANDED"_s));
    }

    // Nothing to read is a success with no questions, which callers can tell from a refused file
    // by ok().
    void emptyFilesHaveNoQuestions_data()
    {
        QTest::addColumn<QByteArray>("xml");
        // An empty document is not well-formed XML, so this case and the white space below must be
        // accepted apart from the parser's own verdict.
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("white space") << QByteArray(" \n\t\n");
        QTest::newRow("empty quiz") << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<quiz/>\n");
        QTest::newRow("categories only")
            << Quiz(u"<!-- c --><question type=\"category\"><category><text>$course$/top/A</text></category></question>"_s);
    }
    void emptyFilesHaveNoQuestions()
    {
        QFETCH(QByteArray, xml);
        const ReadResult r = ReadMoodleXml(xml);
        QVERIFY2(r.ok(), qPrintable(r.error));
        QVERIFY(r.questions.isEmpty());
        QVERIFY(r.notes.isEmpty());
    }

    // The expected column differs from the input only where the format forces it: missing titles
    // get filled in and ordered answers come sorted.
    void writtenQuestionsReadBackTheSame_data()
    {
        QTest::addColumn<QList<Question>>("questions");
        QTest::addColumn<QList<Question>>("expected"); // what reading back gives

        const QByteArray png = QByteArray::fromBase64(Png1.toLatin1());
        // Mixes both quote styles, a space and an escaped ampersand in picture names, and uses one
        // picture in two texts.
        Question single = Make(Code::SingleChoice, u"<p>Flag <img src=\"my pic.png\" width=\"20\"> and <img src='x&amp;y.png'></p>"_s,
                               {{u"<p><img src=\"flag.png\"> France</p>"_s, true}, {u"Spain"_s, false}});
        single.title = u"Flags"_s;
        single.category = u"Bank A"_s;
        single.points = 3;
        single.pictures = {{u"my pic.png"_s, png}, {u"x&y.png"_s, QByteArray("second")}, {u"flag.png"_s, QByteArray("third")}};
        single.explanationRight = {Kind::Html, u"<p>See <img src=\"my pic.png\">.</p>"_s};
        single.explanationWrong = {Kind::Html, u"<p>Look again.</p>"_s};
        // The sequence ]]> would end a CDATA section early and <![CDATA[ looks like the start of
        // one, so both must survive whatever way the writer quotes text.
        Question multiple = Make(Code::MultipleChoice, u"Pick ]]> and <![CDATA[ too"_s,
                                 {{u"a"_s, true}, {u"b"_s, false}, {u"c"_s, true}, {u"d"_s, false}, {u"e"_s, false}});
        multiple.title = u"Mixed"_s;
        multiple.category = u"Bank A"_s;
        multiple.points = 2;
        Question essay = Make(Code::Essay, u"<p>Discuss.</p>"_s);
        essay.category = u"Maths/Algebra"_s;
        essay.explanationRight = {Kind::Html, u"<p>Anything.</p>"_s};
        Question ordered = Make(Code::OrderedSet, u"Order these"_s);
        ordered.title = u"Order"_s;
        ordered.category = u"Maths/Algebra"_s;
        // Listed as 3, 1, 2 on purpose, so that writing them in list order would show up as a
        // wrong result.
        ordered.answers = {{{Kind::Html, u"third"_s}, false, 3}, {{Kind::Html, u"first"_s}, false, 1},
                           {{Kind::Html, u"second"_s}, false, 2}};
        ordered.explanationWrong = {Kind::Html, u"Not quite."_s};
        // Has no category and comes last, after questions in Maths/Algebra. As a category holds
        // until the next one, the writer has to end that one or this question would inherit it.
        Question plain = Make(Code::SingleChoice, u"Plain & <simple>"_s, {{u"yes"_s, true}, {u"no"_s, false}});
        plain.question.kind = Kind::Plain;
        // One question can mix kinds, so the format has to be written for each text and not once
        // for the question.
        plain.answers[0].text.kind = Kind::Markdown;

        // Without a title, the name is the text's first words; ordered items come in their order.
        Question essayBack = essay;
        essayBack.title = u"Discuss."_s;
        Question orderedBack = ordered;
        // Picks positions 1, 2 and 3 from the list above, where they stand at indexes 1, 2 and 0.
        orderedBack.answers = {ordered.answers[1], ordered.answers[2], ordered.answers[0]};
        Question plainBack = plain;
        plainBack.title = u"Plain & <simple>"_s;
        QTest::newRow("one of each") << QList<Question>{single, multiple, essay, ordered, plain}
                                     << QList<Question>{single, multiple, essayBack, orderedBack, plainBack};

        // Nine questions with ten answers each, of which 1 to 9 are right. An equal share of 100
        // is not a round number for many of them (33.33... for 3, 14.28... for 7), yet the same
        // answers must come back as right. With one right answer the type must still be multiple
        // choice.
        QList<Question> weights;
        for (int right = 1; right <= 9; ++right) {
            Question q = Make(Code::MultipleChoice, u"%1 right"_s.arg(right));
            // Setting the title to the text means the reader has nothing to fill in, so one list
            // serves as both input and expectation.
            q.title = q.question.text;
            for (int i = 0; i < 10; ++i)
                q.answers.append({{Kind::Html, QString::number(i)}, i < right, 0});
            weights << q;
        }
        QTest::newRow("multiple choice weights") << weights << weights;
    }
    void writtenQuestionsReadBackTheSame()
    {
        QFETCH(QList<Question>, questions);
        QFETCH(QList<Question>, expected);
        QList<Note> notes;
        const QByteArray xml = WriteMoodleXml(questions, &notes);
        // These questions fit the format, so a note here would mean that the writer believes it
        // lost something.
        QCOMPARE(notes, QList<Note>());
        const ReadResult r = ReadMoodleXml(xml);
        QVERIFY2(r.ok(), qPrintable(r.error));
        QCOMPARE(r.notes, QList<Note>());
        // Ends the test on a wrong count, so the loop below cannot index past the end of the
        // questions read.
        QCOMPARE(r.questions.size(), expected.size());
        for (qsizetype i = 0; i < expected.size(); ++i)
            QCOMPARE(Describe(r.questions.at(i)), Describe(expected.at(i)));
    }

    // Looks at the XML itself as well as the result of reading it, since a round trip alone would
    // not reveal a form Moodle does not use.
    void writesPicturesAsMoodleFiles()
    {
        // The second image has the same value in data-src and src, so replacing by value alone
        // would change both; only src may be rewritten.
        Question q = Make(Code::SingleChoice, u"<p><img src=\"a/same.png\"><img alt=\"x\" data-src=\"b/same.png\" src=\"b/same.png\"> <img src=\"http://elsewhere/p.png\"></p>"_s,
                          {{u"<img src=\"my pic.png\">"_s, true}, {u"no"_s, false}});
        q.pictures = {{u"a/same.png"_s, QByteArray("one")}, {u"b/same.png"_s, QByteArray("two")}, {u"my pic.png"_s, QByteArray("three")}};
        QList<Note> notes;
        const QByteArray xml = WriteMoodleXml({q}, &notes);
        // The name attribute holds the plain file name while the source in the text is
        // percent-encoded, and the two must still refer to each other.
        QVERIFY(xml.contains("<file name=\"my pic.png\" path=\"/\" encoding=\"base64\">" + QByteArray("three").toBase64() + "</file>"));
        QVERIFY(xml.contains("src=\"@@PLUGINFILE@@/my%20pic.png\""));
        // Not one of the question's pictures, so the address must be left alone.
        QVERIFY(xml.contains("src=\"http://elsewhere/p.png\""));
        const ReadResult r = ReadMoodleXml(xml);
        QVERIFY2(r.ok(), qPrintable(r.error));
        QCOMPARE(r.questions.size(), 1);
        // Two pictures of one file name in different folders stay two files.
        const Question &back = r.questions.first();
        static const QRegularExpression source(u"\\ssrc=\"(@@PLUGINFILE@@/[^\"]*)\""_s);
        QStringList shown;
        // Collects the bytes behind each image in the order shown. Had the two files named
        // same.png been merged, the same content would appear twice.
        for (const QRegularExpressionMatch &m : source.globalMatch(back.question.text))
            shown << QString::fromLatin1(back.pictures.value(m.captured(1)));
        QCOMPARE(shown, (QStringList{u"one"_s, u"two"_s}));
        QVERIFY(back.question.text.contains(u"data-src=\"b/same.png\""_s));
        QCOMPARE(back.pictures.value(u"@@PLUGINFILE@@/my%20pic.png"_s), QByteArray("three"));
    }

    // An explanation for wrong answers on an essay is dropped in writing, and the loss must be
    // reported as a change, not as a skipped question. The note names the question by its text, as
    // it has no title.
    void writingNotesWhatMoodleCannotCarry()
    {
        Question essay = Make(Code::Essay, u"Discuss"_s);
        essay.explanationWrong = {Kind::Html, u"Wrong!"_s};
        QList<Note> notes;
        const ReadResult r = ReadMoodleXml(WriteMoodleXml({essay}, &notes));
        QCOMPARE(notes.size(), 1);
        QCOMPARE(notes.first().kind, Note::Kind::Changed);
        QCOMPARE(notes.first().question, u"Discuss"_s);
        QCOMPARE(r.questions.size(), 1);
        QCOMPARE(r.questions.first().explanationWrong, Text());
    }

    void corpusFilesReadAsExpected_data() { AddSampleRows(u"moodlexml/"_s); }
    // Each row pairs a file with a JSON list describing its questions in file order, skipped ones
    // included. The list of positions below goes up to 6, so a sample with a longer ordered set
    // would need it extended.
    void corpusFilesReadAsExpected()
    {
        QFETCH(QString, path);
        QFETCH(QJsonArray, expected);
        if (path.isEmpty())
            QSKIP("the shared interchange samples are not here (QUORINTH_INTERCHANGE_SAMPLES)");
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const ReadResult r = ReadMoodleXml(file.readAll());
        QVERIFY2(r.ok(), qPrintable(r.error));
        // Two cursors over the questions and the notes: each expected entry moves one of them
        // forward, which ties the order of both lists to the order in the file.
        qsizetype read = 0, noted = 0;
        for (const QJsonValue &value : expected) {
            const QJsonObject e = value.toObject();
            const QString type = e.value(u"type"_s).toString();
            if (type == u"skip"_s) {
                // Notes name a question by its text's first words, not by its title.
                QVERIFY(noted < r.notes.size());
                QCOMPARE(r.notes.at(noted).kind, Note::Kind::Skipped);
                // The cursor moves on only here, after the kind was checked on the same note.
                QVERIFY(!r.notes.at(noted++).question.isEmpty());
                continue;
            }
            QVERIFY(read < r.questions.size());
            const Question &q = r.questions.at(read++);
            // Any type string other than the three named here is taken as an essay, so a misspelt
            // type in a sample shows up as a type mismatch.
            const Code code = type == u"single"_s     ? Code::SingleChoice
                              : type == u"multiple"_s ? Code::MultipleChoice
                              : type == u"ordering"_s ? Code::OrderedSet
                                                      : Code::Essay;
            QCOMPARE(q.type, code);
            QCOMPARE(q.title, e.value(u"name"_s).toString());
            // The expected value is a raw Moodle path and needs the same conversion as the one
            // read. Entries without the key are not checked for category.
            if (e.contains(u"category"_s))
                QCOMPARE(q.category, CategoryFromMoodlePath(e.value(u"category"_s).toString()));
            QStringList answers, right;
            for (const QJsonValue &a : e.value(u"answers"_s).toArray())
                answers << a.toString();
            for (const QJsonValue &a : e.value(u"right"_s).toArray())
                right << a.toString();
            QCOMPARE(Labels(q), answers);
            // An ordered set's right answer is its order: the positions count up.
            if (code == Code::OrderedSet)
                QCOMPARE(Positions(q), QList<int>({1, 2, 3, 4, 5, 6}).mid(0, q.answers.size()));
            else
                QCOMPARE(Labels(q, true), right);
            // Every picture the texts show is in the file.
            static const QRegularExpression image(u"<img[^>]*\\ssrc=\"(@@PLUGINFILE@@/[^\"]*)\""_s);
            // Pointers are enough, as the texts belong to a question in r, which outlives the
            // loop.
            QList<const Text *> texts{&q.question, &q.explanationRight};
            for (const Answer &a : q.answers)
                texts << &a.text;
            // Picture bytes are looked up by the source as it appears in the text; value() gives
            // an empty array for an unknown key, so a missing picture and an empty one both fail.
            for (const Text *text : std::as_const(texts))
                for (const QRegularExpressionMatch &m : image.globalMatch(text->text))
                    QVERIFY2(!q.pictures.value(m.captured(1)).isEmpty(), qPrintable(m.captured(1)));
        }
        // Both lists must be used up: a question or note beyond the expected entries would
        // otherwise go unnoticed.
        QCOMPARE(r.questions.size(), read);
        QCOMPARE(r.notes.size(), noted);
    }
};

// The moc include below has to stay after the class: a Q_OBJECT class defined in a source file
// needs its generated code compiled together with it.
QUORINTH_TEST_MAIN(MoodleXmlTest)
#include "test_interchange_moodle.moc"
