/*
 * Converts between GIFT text and Question objects. ReadGift() cuts the text into blocks at blank
 * lines, and ParseQuestion() turns each block into either a question or a note saying why it was
 * skipped. Escaped characters are hidden before a block is split and restored only in the finished
 * pieces, so the parser can search for bare delimiters. WriteGift() goes the other way, escaping
 * each text and noting what it leaves out.
 */
#include "GiftFormat.h"
#include "InterchangeText.h"

#include "MoodleXmlFormat.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QTextDocumentFragment>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace Interchange {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("Interchange", text);
}

// While a question is taken apart, its escaped characters stand in the private-use area, so
// that only unescaped ones delimit; each piece of text gets them back when it is taken out.
const QString Escapable = u"~=#{}:\\"_s;
constexpr char16_t FirstStandIn = 0xE000;

// An escaped "{" becomes the single character U+E003, and a backslash followed by n becomes a real
// line break. A backslash before anything else, or at the very end, stays as it is.
QString HideEscapes(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\\' && i + 1 < text.size()) {
            const QChar next = text.at(i + 1);
            const qsizetype escaped = Escapable.indexOf(next);
            if (escaped >= 0) {
                out += QChar(char16_t(FirstStandIn + escaped));
                ++i;
                continue;
            }
            if (next == u'n') {
                out += u'\n';
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

// Call this only on a piece that needs no more splitting, since it brings back characters that
// would count as delimiters again.
QString Unhide(QString text)
{
    for (qsizetype i = 0; i < Escapable.size(); ++i)
        text.replace(QChar(char16_t(FirstStandIn + i)), Escapable.at(i));
    return text;
}

// A leading "[html]" (or another format name) sets `*kind`; without one the text keeps the
// kind it inherits (answers and feedback take the question's).
QString TakeFormat(const QString &text, Text::Kind *kind)
{
    static const QRegularExpression prefix(u"^\\s*\\[(html|moodle|plain|markdown)\\]"_s,
                                           QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = prefix.match(text);
    if (!m.hasMatch())
        return text;
    const QString name = m.captured(1).toLower();
    *kind = name == u"html"_s ? Text::Kind::Html : name == u"markdown"_s ? Text::Kind::Markdown : Text::Kind::Plain;
    return text.mid(m.capturedEnd());
}

// The format prefix is taken off before the escapes come back, and the text is trimmed last. A
// piece with nothing left gives a default Text, whatever its prefix said.
Text TextOf(const QString &hidden, Text::Kind inherited)
{
    Text::Kind kind = inherited;
    const QString rest = Unhide(TakeFormat(hidden, &kind)).trimmed();
    return rest.isEmpty() ? Text() : Text{kind, rest};
}

// ParseQuestion() fills exactly one of the two on each of its ways out.
struct Parsed {
    std::optional<Question> question;
    std::optional<Note> note;
};

// One choice of a {~ =} block: its marker, optional %weight%, format, text and #feedback
// (the feedback is not kept).
struct Choice {
    // True for the "=" marker, which decides between single and multiple choice. It does not by
    // itself make the answer right.
    bool equals = false;
    // In percent, and possibly negative.
    double weight = 0;
    Text text;
};

// `body` is what follows the marker, with escapes still hidden. "~%50%Paris#Good" arrives as
// marker "~" and body "%50%Paris#Good", and gives weight 50 and the text "Paris".
Choice ParseChoice(QChar marker, const QString &body, Text::Kind inherited)
{
    static const QRegularExpression weightPattern(u"^\\s*%(-?\\d+(?:[.,]\\d+)?)%"_s);
    Choice choice;
    choice.equals = marker == u'=';
    // Without a written weight "=" counts as 100 and "~" as 0; a written one replaces either.
    choice.weight = choice.equals ? 100 : 0;
    QString rest = body;
    const QRegularExpressionMatch weight = weightPattern.match(rest);
    if (weight.hasMatch()) {
        choice.weight = weight.captured(1).replace(u',', u'.').toDouble();
        rest = rest.mid(weight.capturedEnd());
    }
    const qsizetype feedback = rest.indexOf(u'#');
    if (feedback >= 0)
        rest.truncate(feedback);
    choice.text = TextOf(rest, inherited);
    return choice;
}

// Takes the block apart from the outside in: title, format, braces, general feedback, then the
// answers. The tests on the answers build on one another, and each assumes that the earlier ones
// did not match, so their order matters. `line` is used only in notes.
Parsed ParseQuestion(const QString &source, int line, const QString &category)
{
    Parsed parsed;
    Question q;
    q.category = category;
    QString text = HideEscapes(source).trimmed();

    const auto skip = [&](const QString &reason) {
        // `text` is captured by reference, so the note quotes what is left of the block at the
        // moment of the call, for example without a title already taken off.
        parsed.note = Note{Note::Kind::Skipped, QuestionWords(q, TextOf(text, Text::Kind::Plain)), tr("line %1: %2").arg(line).arg(reason)};
        return parsed;
    };
    const auto skipType = [&](const QString &type, const Text &shown) {
        parsed.note = SkippedType(type, QuestionWords(q, shown));
        return parsed;
    };

    if (text.startsWith(u"::"_s)) {
        // The search starts behind the opening "::". In "::Q1::Text" it finds 4, so the title is
        // "Q1" and the rest starts at 6.
        const qsizetype end = text.indexOf(u"::"_s, 2);
        if (end < 0)
            return skip(tr("its title has no closing \"::\""));
        q.title = Unhide(text.mid(2, end - 2)).simplified();
        text = text.mid(end + 2);
    }
    Text::Kind kind = Text::Kind::Plain;
    text = TakeFormat(text, &kind);

    const qsizetype open = text.indexOf(u'{');
    // Without a "{" this looks for a stray "}", to tell a text with no braces at all (a
    // description) from one with unpaired braces.
    const qsizetype close = open < 0 ? text.indexOf(u'}') : text.indexOf(u'}', open);
    if (open < 0 && close < 0)
        return skipType(tr("Description"), TextOf(text, kind));
    const QString after = close < 0 ? QString() : text.mid(close + 1);
    const QString block = open < 0 || close < 0 ? QString() : text.mid(open + 1, close - open - 1);
    // A second answer block in the same question is refused here as well, because its "{" lies in
    // `after`.
    if (open < 0 || close < 0 || block.contains(u'{') || after.contains(u'{') || after.contains(u'}'))
        return skip(tr("its braces { } do not pair up (a \"{\" or \"}\" in its text must be written \\{ or \\})"));

    // Text after the answers makes it a fill-in sentence: the answers go in the blank.
    const QString before = text.left(open);
    // "Rome is in {=Italy} today." becomes "Rome is in _____ today.", while a block at the end
    // adds no blank.
    q.question = {kind, Unhide(after.trimmed().isEmpty() ? before : before + u"_____"_s + after).trimmed()};

    QString answers = block;
    // Cut off before the answers are split; otherwise a "~" or "=" in the general feedback would
    // start another choice.
    const qsizetype general = answers.indexOf(u"####"_s);
    if (general >= 0) {
        q.explanationRight = TextOf(answers.mid(general + 4), kind);
        answers.truncate(general);
    }
    const QString trimmed = answers.trimmed();
    // Reached by "{}" and also by a block holding only general feedback, which has just been cut
    // away. That is why this and the next test come after the cut.
    if (trimmed.isEmpty()) {
        q.type = QuestionTypes::Code::Essay;
        parsed.question = q;
        return parsed;
    }
    if (trimmed.startsWith(u'#'))
        return skipType(tr("Numerical"), q.question);
    // One "~" is enough to make the block a choice question, even if it also contains "->".
    if (trimmed.contains(u'~')) {
        QList<Choice> choices;
        qsizetype start = -1;
        QChar marker;
        // Runs one step past the end so that the last choice is added too. For "=A~B", index 0
        // opens a choice, index 2 adds "A" and opens the next, and index 4, the size, adds "B".
        // Text before the first marker is dropped.
        for (qsizetype i = 0; i <= answers.size(); ++i) {
            if (i < answers.size() && answers.at(i) != u'~' && answers.at(i) != u'=')
                continue;
            if (start >= 0)
                choices.append(ParseChoice(marker, answers.mid(start, i - start), kind));
            if (i < answers.size()) {
                marker = answers.at(i);
                start = i + 1;
            }
        }
        const auto equalsCount = std::count_if(choices.cbegin(), choices.cend(), [](const Choice &c) { return c.equals; });
        // One "=" answer is a single choice; none (weights only) or several is a multiple one.
        const bool single = equalsCount == 1;
        q.type = single ? QuestionTypes::Code::SingleChoice : QuestionTypes::Code::MultipleChoice;
        for (const Choice &c : choices) {
            Answer a;
            a.text = c.text;
            // The tolerance allows for rounding in the parsed weight. In a multiple choice each
            // positive weight is right, so 33.33333 counts as right, and 0 or -50 as wrong.
            a.right = single ? std::abs(c.weight - 100) < 1e-6 : c.weight > 0;
            q.answers.append(a);
        }
        parsed.question = q;
        return parsed;
    }
    // No "~" is present from here on, so "=" with "->" means pairs to match.
    if (trimmed.contains(u'=') && trimmed.contains(u"->"_s))
        return skipType(tr("Matching"), q.question);
    const qsizetype feedback = trimmed.indexOf(u'#');
    // Feedback may follow the word: "true#Well done" is compared as "TRUE".
    const QString truth = (feedback < 0 ? trimmed : trimmed.left(feedback)).trimmed().toUpper();
    if (truth == u"T"_s || truth == u"TRUE"_s || truth == u"F"_s || truth == u"FALSE"_s) {
        // The first letter is enough, as only the four accepted words get here.
        const bool isTrue = truth.startsWith(u'T');
        q.type = QuestionTypes::Code::SingleChoice;
        q.answers = {Answer{{Text::Kind::Plain, tr("True")}, isTrue, 0}, Answer{{Text::Kind::Plain, tr("False")}, !isTrue, 0}};
        parsed.question = q;
        return parsed;
    }
    // Only "=" answers without a "~" are typed answers, which are reported rather than imported.
    if (trimmed.contains(u'='))
        return skipType(tr("Short answer"), q.question);
    return skip(tr("its answers could not be read: they need \"=\" or \"~\" in front"));
}

// GIFT's own escaping: the control characters and the backslash get a backslash, line breaks
// become \n so that a text never holds the blank line that ends a question.
QString Escaped(const QString &text)
{
    QString out;
    out.reserve(text.size() + 16);
    for (const QChar c : text) {
        // Dropping the carriage return makes a "\r\n" pair come out as one escaped line break.
        if (c == u'\r')
            continue;
        if (c == u'\n')
            out += u"\\n"_s;
        else {
            if (Escapable.contains(c))
                out += u'\\';
            out += c;
        }
    }
    return out;
}

// Plain text gets its prefix too. An answer would otherwise inherit the question's format on
// reading, and a plain text that itself begins with "[html]" would lose those characters.
QString FormatPrefix(Text::Kind kind)
{
    switch (kind) {
    case Text::Kind::Html: return u"[html]"_s;
    case Text::Kind::Markdown: return u"[markdown]"_s;
    case Text::Kind::Plain: break;
    }
    return u"[plain]"_s;
}

QString Written(const Text &text)
{
    return FormatPrefix(text.kind) + Escaped(text.text);
}

// Pictures cannot travel in GIFT; their <img> tags go too, rather than point at nothing.
Text WithoutPictures(Text text, const QMap<QString, QByteArray> &pictures)
{
    // Only HTML holds <img> tags to remove, and without pictures there is nothing to look up.
    if (text.kind != Text::Kind::Html || pictures.isEmpty())
        return text;
    static const QRegularExpression image(u"<img\\b[^>]*>"_s, QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression source(u"\\bsrc\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s>\"']+))"_s,
                                           QRegularExpression::CaseInsensitiveOption);
    QString out;
    qsizetype from = 0;
    for (const QRegularExpressionMatch &m : image.globalMatch(text.text)) {
        const QRegularExpressionMatch src = source.match(m.captured(0));
        // At most one of the three groups, double-quoted, single-quoted or bare, has matched; the
        // others are empty, so joining them gives the name.
        const QString name = src.captured(1) + src.captured(2) + src.captured(3);
        // A tag whose source is not among the question's pictures stays. `from` is not moved, so
        // the tag is copied along with the next stretch of text. The name is also tried with
        // "&amp;" decoded, as the attribute may be escaped while the map's key is not.
        if (!src.hasMatch() || !(pictures.contains(name) || pictures.contains(QString(name).replace(u"&amp;"_s, u"&"_s))))
            continue;
        out += QStringView(text.text).mid(from, m.capturedStart() - from);
        from = m.capturedEnd();
    }
    out += QStringView(text.text).mid(from);
    text.text = out;
    return text;
}

// Five decimals without trailing zeros: a third of 100 gives "33.33333", and 100 goes from
// "100.00000" through "100." to "100". The decimal point stops the first loop, which keeps the
// zeros of the whole number.
QString Weight(double percent)
{
    QString number = QString::number(percent, 'f', 5);
    while (number.endsWith(u'0'))
        number.chop(1);
    if (number.endsWith(u'.'))
        number.chop(1);
    return number == u"-0"_s ? u"0"_s : number;
}

} // namespace

ReadResult ReadGift(const QString &text)
{
    ReadResult result;
    QString source = text;
    // A byte order mark left in place would hide a "::" or "$CATEGORY:" at the start of the first
    // line.
    if (source.startsWith(QChar(0xFEFF)))
        source.remove(0, 1);
    // Pairs must be replaced first; otherwise each "\r\n" would become two line breaks and every
    // line would look like the end of a question.
    source.replace(u"\r\n"_s, u"\n"_s).replace(u'\r', u'\n');

    QString category;
    QStringList block;
    QList<int> blockLines; // the file's line number of each line of the block
    int lineNumber = 0;
    // Hands the collected lines over as one question and empties the block. The category lives
    // outside, so it applies to all following questions until another category line changes it.
    const auto flush = [&] {
        if (block.isEmpty())
            return;
        if (block.first().trimmed().startsWith(u"$CATEGORY:"_s)) {
            // The mark is 10 characters long. The question may follow on the very next line, so
            // the rest of the block is still parsed.
            category = CategoryFromMoodlePath(block.first().trimmed().mid(10));
            block.removeFirst();
            blockLines.removeFirst();
        }
        if (!block.isEmpty()) {
            Parsed parsed = ParseQuestion(block.join(u'\n'), blockLines.first(), category);
            if (parsed.question)
                result.questions.append(std::move(*parsed.question));
            if (parsed.note)
                result.notes.append(*parsed.note);
        }
        block.clear();
        blockLines.clear();
    };
    // Blank lines separate the questions; a line starting with // is a comment wherever it is.
    for (const QStringView line : QStringView(source).split(u'\n')) {
        // Counted before blank and comment lines are sorted out, so notes give the line number in
        // the file.
        ++lineNumber;
        const QStringView trimmed = line.trimmed();
        if (trimmed.isEmpty())
            flush();
        else if (!trimmed.startsWith(u"//")) {
            block.append(line.toString());
            blockLines.append(lineNumber);
        }
    }
    // The last question need not be followed by a blank line.
    flush();
    return result;
}

// `notes` is appended to and must not be null. Each question ends with a blank line, and its own
// line breaks are escaped or followed by text, so ReadGift() finds the same borders again.
QString WriteGift(const QList<Question> &questions, QList<Note> *notes)
{
    QString out;
    QString category;
    for (const Question &q : questions) {
        const QString who = QuestionWords(q);
        // Skipped before the category is compared, so a category holding nothing but ordered sets
        // writes no category line.
        if (q.type == QuestionTypes::Code::OrderedSet) {
            notes->append({Note::Kind::Skipped, who, tr("GIFT has no ordered sets")});
            continue;
        }
        // Written only on a change. Questions without a category at the start need no line, since
        // `category` begins empty.
        if (q.category != category) {
            out += u"$CATEGORY: "_s + MoodlePathOfCategory(q.category) + u"\n\n"_s;
            category = q.category;
        }
        if (!q.pictures.isEmpty())
            notes->append({Note::Kind::Changed, who, tr("pictures are left out: GIFT cannot carry them")});

        if (!q.title.isEmpty())
            out += u"::"_s + Escaped(q.title) + u"::"_s;
        out += Written(WithoutPictures(q.question, q.pictures)) + u"{"_s;
        // Moodle shows a wrong choice's own feedback; our one feedback for a wrong answer goes on each.
        const Text wrong = WithoutPictures(q.explanationWrong, q.pictures);
        const QString wrongFeedback = wrong.isEmpty() ? QString() : u"#"_s + Written(wrong);
        if (q.type == QuestionTypes::Code::SingleChoice) {
            for (const Answer &a : q.answers)
                out += (a.right ? u"\n\t="_s : u"\n\t~"_s) + Written(WithoutPictures(a.text, q.pictures))
                       + (a.right ? QString() : wrongFeedback);
        } else if (q.type == QuestionTypes::Code::MultipleChoice) {
            // Every choice has a weight (so none starts with "="): right ones share 100%, wrong ones -100%.
            const auto rightCount = std::count_if(q.answers.cbegin(), q.answers.cend(), [](const Answer &a) { return a.right; });
            const auto wrongCount = q.answers.size() - rightCount;
            for (const Answer &a : q.answers) {
                // With three right and two wrong choices this gives 33.33333 and -50. Neither
                // division can be by zero, because the answer at hand is itself in the count used.
                const double weight = a.right ? 100.0 / double(rightCount) : -100.0 / double(wrongCount);
                out += u"\n\t~%"_s + Weight(weight) + u"%"_s + Written(WithoutPictures(a.text, q.pictures))
                       + (a.right ? QString() : wrongFeedback);
            }
        }
        const Text general = WithoutPictures(q.explanationRight, q.pictures);
        if (!general.isEmpty())
            out += u"\n\t####"_s + Written(general);
        // An essay without feedback closes at once as "{}"; otherwise the brace goes on its own
        // line.
        out += q.type == QuestionTypes::Code::Essay && general.isEmpty() ? u"}\n\n"_s : u"\n}\n\n"_s;
    }
    return out;
}

} // namespace Interchange
