/*
 * Feeds GIFT text to ReadGift and question lists to WriteGift, then compares the questions and
 * notes that come back. Most reading tests take their source from data rows, and several set it
 * between plain questions, so that a fault spilling over into a neighbour shows up as well. The
 * writing tests go through both directions: written text is read again and compared with the
 * questions it came from. The last test runs over sample files whose expected reading is kept in
 * JSON, and is skipped when they are absent. The helpers at the top reduce questions to plain
 * labels or descriptive lines, so that comparisons stay readable when they fail.
 */
#include "InterchangeSamples.h"
#include "GiftFormat.h"

#include "fixtures/TestEnvironment.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextDocumentFragment>

using namespace Interchange;
using namespace Qt::StringLiterals;
using Code = QuestionTypes::Code;
using Kind = Text::Kind;

// Lets the type be a column of test data, which is held in variants. The macro has to stand
// outside every namespace and before the first use of the type.
Q_DECLARE_METATYPE(Interchange::Text)
Q_DECLARE_METATYPE(QuestionTypes::Code)

namespace {

// The label a student reads (a picture's stand-in character left out).
QString Plain(const Text &text)
{
    // Only HTML goes through the document parser. Plain and Markdown texts keep characters such as
    // < and * as they are and merely lose the space around them.
    if (text.kind != Kind::Html)
        return text.text.trimmed();
    return QTextDocumentFragment::fromHtml(text.text).toPlainText().remove(QChar::ObjectReplacementCharacter).trimmed();
}

// The answers' labels in their stored order. With rightOnly, only those marked right are given, so
// a test can check the texts and the marking separately.
QStringList Labels(const Question &q, bool rightOnly = false)
{
    QStringList labels;
    for (const Answer &a : q.answers)
        if (!rightOnly || a.right)
            labels << Plain(a.text);
    return labels;
}

QString DescribeText(const Text &t)
{
    // Indexed by the number of the kind, so the names must stay in the order of Text::Kind. A
    // further kind needs a name here, or the index runs past the array.
    static const char *const kinds[] = {"plain", "html", "markdown"};
    return QLatin1String(kinds[int(t.kind)]) + u": "_s + t.text;
}

// Everything of a question on lines, so that a failed comparison shows where they differ.
QString Describe(const Question &q)
{
    // Missing points are written as "none", which keeps them apart from a question worth 0. Each
    // text carries its kind, so the same words as HTML and as plain text count as different.
    QStringList lines{u"type %1"_s.arg(int(q.type)), u"title "_s + q.title, u"category "_s + q.category,
                      u"points "_s + (q.points ? QString::number(*q.points) : u"none"_s),
                      u"question "_s + DescribeText(q.question), u"right "_s + DescribeText(q.explanationRight),
                      u"wrong "_s + DescribeText(q.explanationWrong)};
    for (const Answer &a : q.answers)
        lines << u"answer %1 %2 %3"_s.arg(a.right ? u"right"_s : u"wrong"_s).arg(a.position).arg(DescribeText(a.text));
    // A hash stands for the picture's bytes: a changed picture still alters the line, and binary
    // data stays out of the failure message.
    for (auto it = q.pictures.cbegin(); it != q.pictures.cend(); ++it)
        lines << u"picture "_s + it.key() + u' '
                     + QString::fromLatin1(QCryptographicHash::hash(it.value(), QCryptographicHash::Sha1).toHex());
    return lines.join(u'\n');
}

// Builds a question whose texts are all HTML and whose answers have position 0. Title, category,
// feedback and points stay at their defaults until a test sets them.
Question Make(Code type, const QString &html, const QList<std::pair<QString, bool>> &answers = {})
{
    Question q;
    q.type = type;
    q.question = {Kind::Html, html};
    for (const auto &[text, right] : answers)
        q.answers.append({{Kind::Html, text}, right, 0});
    return q;
}

} // namespace

// Qt Test calls a slot ending in _data first and then runs the slot of the same name once for each
// row. A failed check leaves only the current row's run, so the other rows are still tried.
class GiftTest : public QObject
{
    Q_OBJECT

private slots:
    void readsEachSupportedForm_data()
    {
        // The order and types of these columns are fixed for every row: values are streamed by
        // position, and QFETCH and QTEST find them by name.
        QTest::addColumn<QString>("source");
        QTest::addColumn<Code>("type");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<QStringList>("right");
        // Taking the values as typed parameters lets the compiler check them. Streamed directly, a
        // value of the wrong type would be noticed only when the test runs.
        const auto row = [](const char *name, const QString &source, Code type, const QString &question,
                            const QStringList &answers, const QStringList &right) {
            QTest::newRow(name) << source << type << question << answers << right;
        };
        // True/false questions are read as single choice with these two answers, in this order
        // whichever of them is right.
        const QStringList trueFalse{u"True"_s, u"False"_s};
        row("single choice", u"Who is buried in Grant's tomb?{~Grant ~Jefferson =no one}"_s, Code::SingleChoice,
            u"Who is buried in Grant's tomb?"_s, {u"Grant"_s, u"Jefferson"_s, u"no one"_s}, {u"no one"_s});
        // Feedback after # does not become part of the answer, even when it runs on to a second
        // line. The test also expects no note about it.
        row("single choice, answers on lines with feedback",
            u"Which?{\n  ~wrong answer#feedback on it\n  continued here\n  =right answer#Very good!\n  ~other\n}"_s,
            Code::SingleChoice, u"Which?"_s, {u"wrong answer"_s, u"right answer"_s, u"other"_s}, {u"right answer"_s});
        // A partial-credit distractor is not right: only the "=" answer is.
        row("single choice with partial credit", u"Difficult.{~wrong ~%50%half credit =full credit}"_s,
            Code::SingleChoice, u"Difficult."_s, {u"wrong"_s, u"half credit"_s, u"full credit"_s}, {u"full credit"_s});
        // No answer has "=" here: the two positive weights make their answers right and the
        // negative ones make theirs wrong. The format marker after the last weight must not end up
        // in the label.
        row("multiple by weights", u"Pick.{~%50%yellow ~%-100%red ~%50%off-beige ~%-100%[plain]blue}"_s,
            Code::MultipleChoice, u"Pick."_s, {u"yellow"_s, u"red"_s, u"off-beige"_s, u"blue"_s},
            {u"yellow"_s, u"off-beige"_s});
        // The positive weights add up to only 66.66666, so an answer counts as right by its
        // positive weight and not because the total reaches 100.
        row("multiple by fractional weights", u"Continents?{~%33.33333%Africa ~%-100%China ~%33.33333%Asia}"_s,
            Code::MultipleChoice, u"Continents?"_s, {u"Africa"_s, u"China"_s, u"Asia"_s}, {u"Africa"_s, u"Asia"_s});
        // Two "=" answers beside a "~" turn the question into multiple choice without any weights.
        row("multiple by several equals", u"Both?{=one ~none =two}"_s, Code::MultipleChoice, u"Both?"_s,
            {u"one"_s, u"none"_s, u"two"_s}, {u"one"_s, u"two"_s});
        // Text goes on after the answer block, so the block's place in the sentence is filled with
        // five underscores.
        row("missing word", u"Grant is {~buried =entombed ~living} in Grant's tomb."_s, Code::SingleChoice,
            u"Grant is _____ in Grant's tomb."_s, {u"buried"_s, u"entombed"_s, u"living"_s}, {u"entombed"_s});
        row("T", u"The sky is blue.{T}"_s, Code::SingleChoice, u"The sky is blue."_s, trueFalse, {u"True"_s});
        row("TRUE", u"The sky is blue.{TRUE}"_s, Code::SingleChoice, u"The sky is blue."_s, trueFalse, {u"True"_s});
        row("F", u"Grass is red.{F}"_s, Code::SingleChoice, u"Grass is red."_s, trueFalse, {u"False"_s});
        row("FALSE with feedback", u"Grass is red.{\nFALSE#It is green.#Right.\n}"_s, Code::SingleChoice,
            u"Grass is red."_s, trueFalse, {u"False"_s});
        row("essay", u"How are you? {}"_s, Code::Essay, u"How are you?"_s, {}, {});
        // A block holding nothing but general feedback still counts as having no answers, so the
        // question remains an essay.
        row("essay with general feedback", u"How are you? {\n####Any answer will do.\n}"_s, Code::Essay,
            u"How are you?"_s, {}, {});
    }
    void readsEachSupportedForm()
    {
        QFETCH(QString, source);
        QFETCH(Code, type);
        // Each question is followed by another, so one that swallows its neighbour shows.
        const ReadResult r = ReadGift(source + u"\n\nNext?{=yes ~no}\n"_s);
        QVERIFY(r.ok());
        // Compared before the questions are counted, so a question that was skipped fails here,
        // with its note, rather than as a bare wrong count.
        QCOMPARE(r.notes, QList<Note>());
        QCOMPARE(r.questions.size(), 2);
        const Question &q = r.questions.first();
        QCOMPARE(q.type, type);
        QTEST(Plain(q.question), "question");
        QTEST(Labels(q), "answers");
        QTEST(Labels(q, true), "right");
        // The points must be unset, which is different from 0.
        QCOMPARE(q.points, std::optional<double>());
        QCOMPARE(Labels(r.questions.last()), (QStringList{u"yes"_s, u"no"_s}));
    }

    void reportsTypesItCannotHold_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("typeName");
        QTest::addColumn<QString>("firstWords");
        QTest::newRow("numerical") << u"When was Grant born?{#1822:5}"_s << u"Numerical"_s << u"When was Grant born?"_s;
        QTest::newRow("numerical with answers")
            << u"::Numerical example::\nWhen was Grant born? {#\n =1822:0 #Right\n =%50%1822:2\n}"_s << u"Numerical"_s
            << u"When was Grant born?"_s;
        // A lone "=" answer with no "~" beside it is a short answer, not a single choice. The note
        // is expected to name the question by its text, not by the title between the colons.
        QTest::newRow("short answer") << u"::Kanji Origins::Japanese characters came from {=China}"_s
                                      << u"Short answer"_s << u"Japanese characters came from"_s;
        QTest::newRow("matching") << u"Match the capitals.{=Canada -> Ottawa =Italy -> Rome}"_s << u"Matching"_s
                                  << u"Match the capitals."_s;
        // With no answer block at all the text is a description. Its tags are gone from the words
        // the note quotes.
        QTest::newRow("description") << u"[html]<p>Read the <b>text</b> below first.</p>"_s << u"Description"_s
                                     << u"Read the text below first."_s;
    }
    void reportsTypesItCannotHold()
    {
        QFETCH(QString, source);
        QFETCH(QString, typeName);
        QFETCH(QString, firstWords);
        // The unsupported question stands between two good ones. Both must survive, also when it
        // has no braces and only the blank lines mark where it ends.
        const ReadResult r = ReadGift(u"Before?{=yes ~no}\n\n"_s + source + u"\n\nAfter?{=yes ~no}"_s);
        QVERIFY(r.ok());
        QCOMPARE(r.questions.size(), 2);
        QCOMPARE(Plain(r.questions.at(1).question), u"After?"_s);
        // The expected note comes from SkippedType, so this test fixes the type name and the
        // quoted words but not the rest of the wording.
        QCOMPARE(r.notes, QList<Note>{SkippedType(typeName, firstWords)});
    }

    void decodesEscapesAndFormats_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<Text>("question");
        QTest::addColumn<Text>("firstAnswer");
        // In a raw string the backslashes reach the reader as written. The answer ends in an
        // escaped backslash, a space and then #: the pair gives one backslash, so the # is not
        // escaped and starts the feedback.
        QTest::newRow("escaped control characters")
            << uR"(Is 1\=1 \{really\}\: \~ \# \\ here?{= \~a\=b\#c\\ #feedback ~other})"_s
            << Text{Kind::Plain, uR"(Is 1=1 {really}: ~ # \ here?)"_s} << Text{Kind::Plain, uR"(~a=b#c\)"_s};
        // The source holds a backslash followed by the letter n, not a line break. The reader
        // turns the two characters into one.
        QTest::newRow("\\n is a line break") << uR"(One\ntwo{=a\nb ~c})"_s << Text{Kind::Plain, u"One\ntwo"_s}
                                             << Text{Kind::Plain, u"a\nb"_s};
        // A backslash before a character without a meaning of its own is kept, so \t does not
        // become a tab. In the answer a space follows the backslash, which leaves the ~ free to
        // start the next answer.
        QTest::newRow("other backslashes stay") << uR"(C:\temp \x{= \ ~b})"_s << Text{Kind::Plain, uR"(C:\temp \x)"_s}
                                                << Text{Kind::Plain, u"\\"_s};
        // Escapes are undone inside tags too: \= and \: in the style attribute become = and :. The
        // answers name no format and take over the question's HTML.
        QTest::newRow("html, inherited by the answers")
            << uR"([html]<p style\="color\: red">Sun?</p>{=<b>East</b> ~West})"_s
            << Text{Kind::Html, u"<p style=\"color: red\">Sun?</p>"_s} << Text{Kind::Html, u"<b>East</b>"_s};
        // An answer's own marker overrides the question's format, so <East> stays literal text
        // instead of being taken for a tag.
        QTest::newRow("answer with its own format")
            << u"[html]<p>Sun?</p>{=[plain]<East> ~[moodle]West}"_s << Text{Kind::Html, u"<p>Sun?</p>"_s}
            << Text{Kind::Plain, u"<East>"_s};
        QTest::newRow("markdown") << u"[markdown]Who is **buried**?{=[markdown]*no one* ~b}"_s
                                  << Text{Kind::Markdown, u"Who is **buried**?"_s}
                                  << Text{Kind::Markdown, u"*no one*"_s};
        // The tags stay in the text as ordinary characters, because this format is read as plain.
        QTest::newRow("moodle format is plain") << u"[moodle]Plain <i>enough</i>?{=a ~b}"_s
                                                << Text{Kind::Plain, u"Plain <i>enough</i>?"_s} << Text{Kind::Plain, u"a"_s};
        QTest::newRow("weight before format") << u"Q{~%100%[html]<i>x</i> ~%-100%y}"_s << Text{Kind::Plain, u"Q"_s}
                                              << Text{Kind::Html, u"<i>x</i>"_s};
        // A weight is recognised only ahead of the format marker. After [plain], %50% belongs to
        // the answer's text.
        QTest::newRow("weight-like text after format") << u"Q{=[plain]%50% off ~full price}"_s
                                                       << Text{Kind::Plain, u"Q"_s} << Text{Kind::Plain, u"%50% off"_s};
    }
    void decodesEscapesAndFormats()
    {
        QFETCH(QString, source);
        const ReadResult r = ReadGift(source);
        QCOMPARE(r.notes, QList<Note>());
        QCOMPARE(r.questions.size(), 1);
        QTEST(r.questions.first().question, "question");
        // Guards the calls to first() below, which must not run on an empty list: QVERIFY returns
        // from the test when it fails.
        QVERIFY(!r.questions.first().answers.isEmpty());
        QTEST(r.questions.first().answers.first().text, "firstAnswer");
        // The first answer is right in every row, including the one that has a weight of 100 in
        // place of "=".
        QVERIFY(r.questions.first().answers.first().right);
    }

    void readsTitlesCommentsCategoriesAndFeedback()
    {
        // The indentation and blank lines in this source matter: a blank line separates questions,
        // and the leading space before "two" is part of what is checked below.
        const QString source = uR"(// a comment line, not a question
::Q1 \: first:: What is
// a comment inside the question
 two plus two?{
  =four # right
  ~five # [html]wrong
  ####[html]Because <b>2+2=4</b>.
}

$CATEGORY: $course$/top/Maths/Algebra

::Q2::[html]<p>x?</p>{=a ~b ####General}

$CATEGORY: $course$/Other
Q3{T}
)"_s;
        const ReadResult r = ReadGift(source);
        QCOMPARE(r.notes, QList<Note>());
        QCOMPARE(r.questions.size(), 3);
        const Question &q1 = r.questions.at(0);
        QCOMPARE(q1.title, u"Q1 : first"_s);
        // The comment line disappears together with its line break, so a single break is left
        // between "What is" and the next line, whose leading space is kept.
        QCOMPARE(q1.question, (Text{Kind::Plain, u"What is\n two plus two?"_s}));
        // The first question stands before any $CATEGORY line, so its category is empty.
        QCOMPARE(q1.category, QString());
        // The general feedback after #### becomes explanationRight. The feedback on the two
        // answers is not carried into explanationWrong, and no note reports it.
        QCOMPARE(q1.explanationRight, (Text{Kind::Html, u"Because <b>2+2=4</b>."_s}));
        QCOMPARE(q1.explanationWrong, Text());
        QCOMPARE(Labels(q1), (QStringList{u"four"_s, u"five"_s}));
        const Question &q2 = r.questions.at(1);
        QCOMPARE(q2.title, u"Q2"_s);
        // The leading $course$/top/ is cut off and the rest of the path is kept with its slash.
        // The later $course$/Other, which has no "top", loses only $course$/.
        QCOMPARE(q2.category, u"Maths/Algebra"_s);
        // This feedback has no marker of its own and takes the format of its question, HTML.
        QCOMPARE(q2.explanationRight, (Text{Kind::Html, u"General"_s}));
        // A category line heading a question's lines sets that question's category.
        QCOMPARE(r.questions.at(2).category, u"Other"_s);
        QCOMPARE(r.questions.at(2).title, QString());
    }

    void faultyQuestionsAreReportedAndTheRestRead_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("firstWords");
        // The missing brace must not swallow what follows: the blank line after it still ends the
        // question, so "Good?" is read.
        QTest::newRow("no closing brace") << u"Broken {=a ~b"_s << u"Broken {=a ~b"_s;
        QTest::newRow("no opening brace") << u"Broken =a ~b}"_s << u"Broken =a ~b}"_s;
        // The title was closed properly, so it is left out of the quoted words. In the row with
        // the unclosed title no title can be split off, and the quote starts with the colons.
        QTest::newRow("nested braces") << u"::Nest::Broken {=a {~b}}"_s << u"Broken {=a {~b}}"_s;
        QTest::newRow("two answer blocks") << u"Broken {=a ~b} and {=c ~d}"_s << u"Broken {=a ~b} and {=c ~d}"_s;
        QTest::newRow("title not closed") << u"::Broken title {=a ~b}"_s << u"::Broken title {=a ~b}"_s;
        QTest::newRow("answers without markers") << u"Broken {just words}"_s << u"Broken {just words}"_s;
    }
    void faultyQuestionsAreReportedAndTheRestRead()
    {
        QFETCH(QString, source);
        QFETCH(QString, firstWords);
        const ReadResult r = ReadGift(u"First?{=a ~b}\n\n// the faulty one\n"_s + source + u"\n\nGood?{=yes ~no}\n"_s);
        QVERIFY(r.ok());
        QCOMPARE(r.questions.size(), 2);
        QCOMPARE(Plain(r.questions.last().question), u"Good?"_s);
        // Exactly one note: a fault is reported once, and neither neighbour is complained about.
        QCOMPARE(r.notes.size(), 1);
        QCOMPARE(r.notes.first().kind, Note::Kind::Skipped);
        QCOMPARE(r.notes.first().question, firstWords);
        QVERIFY2(r.notes.first().reason.startsWith(u"line 4: "_s), qPrintable(r.notes.first().reason));
    }

    void emptyInputHasNoQuestions_data()
    {
        QTest::addColumn<QString>("source");
        QTest::newRow("empty") << QString();
        QTest::newRow("blank lines") << u"\n\n  \r\n\t\n"_s;
        // The source begins with a byte order mark. It must not hide the // after it, or the
        // comment would be read as question text.
        QTest::newRow("comments and a category only") << u"\uFEFF// nothing\n$CATEGORY: $course$/top/A\n// more\n"_s;
    }
    void emptyInputHasNoQuestions()
    {
        QFETCH(QString, source);
        const ReadResult r = ReadGift(source);
        // A source without questions is a successful reading with an empty result, not an error.
        QVERIFY(r.ok());
        QVERIFY(r.questions.isEmpty());
        QVERIFY(r.notes.isEmpty());
    }

    void windowsLineEndingsAreRead()
    {
        // The line between the two questions holds only \r\n and must still count as blank, or the
        // second question would be joined to the first.
        const ReadResult r = ReadGift(u"::A::One?{\r\n=yes\r\n~no\r\n}\r\n\r\n::B::Two?{F}\r\n"_s);
        QCOMPARE(r.questions.size(), 2);
        QCOMPARE(Labels(r.questions.first()), (QStringList{u"yes"_s, u"no"_s}));
        QCOMPARE(r.questions.last().title, u"B"_s);
    }

    void writtenQuestionsReadBackTheSame_data()
    {
        QTest::addColumn<QList<Question>>("questions");

        Question single = Make(Code::SingleChoice, u"<p>Which is <b>right</b>?</p>"_s,
                               {{u"<p>this</p>"_s, true}, {u"that"_s, false}, {u"other"_s, false}});
        single.title = u"First"_s;
        single.category = u"Bank A"_s;
        // None of the round-trip questions sets explanationWrong or points, since the reader gives
        // neither back and the comparison would fail on them.
        single.explanationRight = {Kind::Html, u"<p>Because.</p>"_s};
        Question multiple = Make(Code::MultipleChoice, u"Pick two"_s,
                                 {{u"a"_s, true}, {u"b"_s, false}, {u"c"_s, true}, {u"d"_s, false}, {u"e"_s, false}});
        multiple.category = u"Bank A"_s;
        Question essay = Make(Code::Essay, u"<p>Discuss.</p>"_s);
        essay.category = u"Bank B"_s;
        essay.title = u"Essay"_s;
        // Differs from the essay before it only in the feedback, so an essay block is written and
        // read both empty and with feedback in it.
        Question essayWithFeedback = essay;
        essayWithFeedback.explanationRight = {Kind::Html, u"Anything goes."_s};
        QTest::newRow("one of each type, two categories")
            << QList<Question>{single, multiple, essay, essayWithFeedback};

        // Every character GIFT gives a meaning to, and line breaks, in every kind of text.
        const QString awkward = u"a ~ b = c # d { e } f : g \\ h\nline two \\n not a break"_s;
        // The text has a real line break and also a backslash followed by n. They must come back
        // as different things. The wrong answer looks as if it started with a weight, and must be
        // read back as text.
        Question marked = Make(Code::SingleChoice, awkward, {{awkward, true}, {u"%50% off"_s, false}});
        marked.title = u"Title :: with ~ = # { } \\ marks"_s;
        marked.category = u"Maths/Algebra"_s;
        marked.explanationRight = {Kind::Html, awkward};
        Question plain = marked;
        // The question is plain text that begins with something like a format marker. Together
        // with an HTML and a Markdown answer it shows that each text keeps its own kind.
        plain.question = {Kind::Plain, u"[html] is not a format here"_s};
        plain.answers[1].text = {Kind::Markdown, u"*stars* and //slashes"_s};
        QTest::newRow("characters GIFT gives a meaning to") << QList<Question>{marked, plain};

        QList<Question> weights;
        // One to seven of eight answers are right. Shares such as 100/3 and 100/7 have no exact
        // decimal form and must still be accepted when read. With a single right answer the
        // question must come back as multiple choice, not single.
        for (int right = 1; right <= 7; ++right) {
            Question q = Make(Code::MultipleChoice, u"%1 right"_s.arg(right));
            for (int i = 0; i < 8; ++i)
                q.answers.append({{Kind::Html, QString::number(i)}, i < right, 0});
            weights << q;
        }
        QTest::newRow("multiple choice weights") << weights;
    }
    void writtenQuestionsReadBackTheSame()
    {
        QFETCH(QList<Question>, questions);
        QList<Note> notes;
        const QString gift = WriteGift(questions, &notes);
        // Nothing in these questions is beyond GIFT, so the writer must not report any loss.
        QCOMPARE(notes, QList<Note>());
        const ReadResult r = ReadGift(gift);
        QCOMPARE(r.notes, QList<Note>());
        QCOMPARE(r.questions.size(), questions.size());
        // The order counts as well: questions are compared by index, through their descriptions,
        // so a failure shows the differing line.
        for (qsizetype i = 0; i < questions.size(); ++i)
            QCOMPARE(Describe(r.questions.at(i)), Describe(questions.at(i)));
    }

    void writingLeavesOutWhatGiftCannotCarry()
    {
        Question ordered = Make(Code::OrderedSet, u"Order them"_s);
        ordered.answers = {{{Kind::Html, u"b"_s}, false, 2}, {{Kind::Html, u"a"_s}, false, 1}};
        // Only the first picture is among the question's own pictures. The second is a web
        // address, and the answer refers to the first again with single quotes, to try the other
        // way of writing the attribute.
        Question pictured = Make(Code::SingleChoice, u"<p>Look: <img src=\"pic.png\" width=\"20\"> and <img src=\"http://x/y.png\"></p>"_s,
                                 {{u"<img src='pic.png'>yes"_s, true}, {u"no"_s, false}});
        pictured.title = u"Pictured"_s;
        pictured.pictures.insert(u"pic.png"_s, QByteArray("\x89PNG", 4));
        // The points are lost in writing without a note: the list below has none for them, and
        // they are unset after reading.
        pictured.points = 5;
        Question wrong = Make(Code::SingleChoice, u"Wrong feedback"_s, {{u"yes"_s, true}, {u"no"_s, false}});
        wrong.explanationWrong = {Kind::Html, u"<p>Read again.</p>"_s};

        QList<Note> notes;
        const QString gift = WriteGift({ordered, pictured, wrong}, &notes);
        // Notes follow the order of the questions. Skipped means the question is not in the
        // output, while Changed means it was written with something left out. The third question
        // has no note, because its feedback can be written.
        QCOMPARE(notes, (QList<Note>{{Note::Kind::Skipped, u"Order them"_s, u"GIFT has no ordered sets"_s},
                                     {Note::Kind::Changed, u"Look: and"_s, u"pictures are left out: GIFT cannot carry them"_s}}));
        QVERIFY(!gift.contains(u"pic.png"_s));
        // Only pictures of the question's own go; a picture on the web stays.
        QVERIFY(gift.contains(u"http\\://x/y.png"_s));
        QVERIFY(gift.contains(u"#[html]<p>Read again.</p>"_s));

        const ReadResult r = ReadGift(gift);
        QCOMPARE(r.notes, QList<Note>());
        QCOMPARE(r.questions.size(), 2);
        // Only the tag itself was removed, so the spaces from both sides of it now stand together.
        // The colon and slashes of the remaining address were escaped as needed and are read back
        // unchanged.
        QCOMPARE(r.questions.first().question.text, u"<p>Look:  and <img src=\"http://x/y.png\"></p>"_s);
        QCOMPARE(Labels(r.questions.first()), (QStringList{u"yes"_s, u"no"_s}));
        QCOMPARE(r.questions.first().points, std::optional<double>());
    }

    void corpusFilesReadAsExpected_data() { AddSampleRows(u"gift/"_s); }
    void corpusFilesReadAsExpected()
    {
        QFETCH(QString, path);
        QFETCH(QJsonArray, expected);
        // An empty path marks the single row that is added when expected.json cannot be opened.
        if (path.isEmpty())
            QSKIP("the shared interchange samples are not here (QUORINTH_INTERCHANGE_SAMPLES)");
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const ReadResult r = ReadGift(QString::fromUtf8(file.readAll()));
        QVERIFY(r.ok());
        // Expected entries form one list in file order, while the reader returns questions and
        // notes separately, so each has its own counter. For single, skip, essay, the entries meet
        // question 0, note 0 and question 1.
        qsizetype read = 0, noted = 0;
        for (const QJsonValue &value : expected) {
            const QJsonObject e = value.toObject();
            const QString type = e.value(u"type"_s).toString();
            if (type == u"skip"_s) {
                // Checked before at() is called. The message names the source type whose note is
                // absent.
                QVERIFY2(noted < r.notes.size(), qPrintable(e.value(u"source_type"_s).toString()));
                // Notes name a question by its text's first words, not by its title.
                QCOMPARE(r.notes.at(noted).kind, Note::Kind::Skipped);
                QVERIFY(!r.notes.at(noted).question.isEmpty());
                ++noted;
                continue;
            }
            QVERIFY(read < r.questions.size());
            const Question &q = r.questions.at(read++);
            // Any type other than "single", "multiple" and the "skip" handled above is compared as
            // an essay, so a new type name in expected.json needs a case here.
            const Code code = type == u"single"_s     ? Code::SingleChoice
                              : type == u"multiple"_s ? Code::MultipleChoice
                                                      : Code::Essay;
            QCOMPARE(q.type, code);
            // The title is compared only where the expected entry gives a name.
            if (e.contains(u"name"_s))
                QCOMPARE(q.title, e.value(u"name"_s).toString());
            QStringList answers, right;
            for (const QJsonValue &a : e.value(u"answers"_s).toArray())
                answers << a.toString();
            for (const QJsonValue &a : e.value(u"right"_s).toArray())
                right << a.toString();
            QCOMPARE(Labels(q), answers);
            QCOMPARE(Labels(q, true), right);
        }
        // The loop finds what is missing; these two checks find what is too much, such as a
        // question or note that no expected entry accounts for.
        QCOMPARE(r.questions.size(), read);
        QCOMPARE(r.notes.size(), noted);
    }
};

// The class with Q_OBJECT is defined in this source file, so its generated .moc file has to be
// included after it.
QUORINTH_TEST_MAIN(GiftTest)
#include "test_interchange_gift.moc"
