/*
 * Turns the XML of one QTI item, or of the items in a zip package, into Questions and Notes of a
 * ReadResult. ParseTree first builds a tree of Nodes whose names are the same for both QTI
 * versions, and everything after it works on that tree. ReadItem looks for the one interaction of
 * an item, settles the question type from it, has Serializer turn body, choices and feedback into
 * HTML, and works out right answers, explanations and points. The serializer also gathers picture
 * references, so the pictures are loaded last, through the PackageFile callback. What spoils the
 * whole input goes to result.error, while an item that cannot be taken over becomes a Skipped note
 * and the others are still read.
 */
#include "QtiFormat.h"

#include "InterchangeText.h"
#include "XmlInput.h"
#include "ZipPackage.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QSet>
#include <QTextDocument>
#include <QUrl>
#include <QXmlStreamReader>

#include <algorithm>
#include <vector>

// Reading QTI items and packages; writing them is QtiWriter.cpp.

namespace Interchange {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("Interchange", text);
}

// Reading: the file becomes a small tree first. QTI 3.0's names ("qti-choice-interaction",
// "response-identifier") are turned into the 2.1 names ("choiceInteraction",
// "responseIdentifier"), so one reader serves both.

struct Node {
    QString name; // empty for text
    // Set only on text nodes; the words of an element sit in its text children, which is why
    // allText() has to descend.
    QString text;
    bool qti = false; // a QTI element rather than XHTML (or MathML) content
    // A list rather than a hash, so that Serializer writes the attributes back in document order.
    QList<QPair<QString, QString>> attributes;
    // Held by value. The pointers from child(), childrenNamed() and collect() point into these
    // vectors, so they are good only while the tree lives and is not changed.
    std::vector<Node> children;

    bool isText() const { return name.isEmpty(); }
    // A missing attribute and an empty one both give an empty string; hasAttribute() tells them
    // apart.
    QString attribute(const QString &key) const
    {
        for (const auto &a : attributes) {
            if (a.first == key)
                return a.second;
        }
        return {};
    }
    bool hasAttribute(const QString &key) const
    {
        return std::any_of(attributes.cbegin(), attributes.cend(), [&](const auto &a) { return a.first == key; });
    }
    // Looks at direct children only and returns the first match, or null.
    const Node *child(const QString &key) const
    {
        for (const Node &c : children) {
            if (c.name == key)
                return &c;
        }
        return nullptr;
    }
    QList<const Node *> childrenNamed(const QString &key) const
    {
        QList<const Node *> list;
        for (const Node &c : children) {
            if (c.name == key)
                list << &c;
        }
        return list;
    }
    // Depth first in document order. The node it is called on is not tested itself, and the search
    // goes on below a match, so matches nested in matches are found too.
    template<typename Predicate> void collect(Predicate wanted, QList<const Node *> *found) const
    {
        for (const Node &c : children) {
            if (c.isText())
                continue;
            if (wanted(c))
                found->append(&c);
            c.collect(wanted, found);
        }
    }
    // Joins the pieces without a separator, as identifiers and numbers need; PlainWords is the one
    // that puts blanks between elements.
    QString allText() const
    {
        QString all = text;
        for (const Node &c : children)
            all += c.allText();
        return all;
    }
};

// XHTML as QTI 2.1 embeds it, in the same namespace as the QTI elements.
const QSet<QString> &HtmlNames()
{
    // Consulted for 2.1 files only, where no prefix tells the two kinds of element apart. A name
    // not in this set counts as QTI, and for such an element Serializer by default writes the
    // content but not the tag.
    static const QSet<QString> names = [] {
        QSet<QString> set;
        for (const char *name :
             {"a", "abbr", "acronym", "address", "b", "big", "blockquote", "br", "caption", "cite", "code", "col",
              "colgroup", "dd", "dfn", "div", "dl", "dt", "em", "h1", "h2", "h3", "h4", "h5", "h6", "hr", "i", "img",
              "kbd", "li", "object", "ol", "p", "param", "pre", "q", "samp", "small", "span", "strong", "sub", "sup",
              "table", "tbody", "td", "tfoot", "th", "thead", "tr", "tt", "ul", "var", "u", "s", "label", "figure",
              "figcaption", "section", "article", "aside", "header", "footer", "nav", "audio", "video", "source",
              "track", "bdi", "bdo", "ruby", "rt", "rp", "picture", "mark"})
            set.insert(QString::fromLatin1(name));
        return set;
    }();
    return names;
}

// "qti-extended-text-interaction" -> "extendedTextInteraction"; names without the prefix stay.
QString CamelName(QStringView kebab, bool stripPrefix)
{
    if (stripPrefix) {
        // A name without the prefix is returned with its hyphens, because it is not a QTI name.
        if (!kebab.startsWith(u"qti-"))
            return kebab.toString();
        kebab = kebab.mid(4);
    }
    QString camel;
    bool upper = false;
    // A hyphen is never copied; it only marks the next character for upper case. "max-choices"
    // gives "maxChoices".
    for (const QChar c : kebab) {
        if (c == QLatin1Char('-')) {
            upper = true;
            continue;
        }
        camel += upper ? c.toUpper() : c;
        upper = false;
    }
    return camel;
}

// Nesting beyond this is no question anyone wrote; it only serves to exhaust the stack.
constexpr int MaxDepth = 200;

// Keeps the open elements on a stack of its own instead of recursing. An element joins its parent
// when its end tag comes, and the end of the root element finishes the parse, so nothing after it
// is read. On failure *root stays as it was passed in.
bool ParseTree(const QByteArray &data, Node *root, QString *error)
{
    QXmlStreamReader xml(data);
    std::vector<Node> stack;
    bool rootSeen = false;
    bool v3 = false;
    while (!xml.atEnd()) {
        if (!ReadNextSafely(xml, error))
            return false;
        switch (xml.tokenType()) {
        case QXmlStreamReader::StartElement: {
            // The stack holds the elements still open, so the 201st level is refused. This loop
            // would cope with more, but collect(), allText(), Serializer and the destructor of
            // Node all recurse over the finished tree.
            if (stack.size() >= MaxDepth) {
                *error = tr("Line %1, column %2: the elements are nested too deeply.")
                             .arg(xml.lineNumber())
                             .arg(xml.columnNumber());
                return false;
            }
            Node node;
            const QStringView local = xml.name();
            // The root element alone decides the version, and the decision holds for the whole
            // document.
            if (!rootSeen) {
                v3 = local.startsWith(u"qti-");
                rootSeen = true;
            }
            // MathML elements such as "mi" are not in HtmlNames(), so without this test a 2.1 file
            // would have them taken for QTI and their tags dropped.
            const bool mathml = xml.namespaceUri().contains(u"MathML");
            if (v3) {
                node.qti = local.startsWith(u"qti-");
                node.name = node.qti ? CamelName(local, true) : local.toString();
            } else {
                node.name = local.toString();
                node.qti = !mathml && !HtmlNames().contains(node.name);
            }
            for (const QXmlStreamAttribute &a : xml.attributes()) {
                // Only attributes of QTI elements are renamed; "data-x" or "aria-label" on an HTML
                // element must keep its hyphen. a.name() is the local name, so "xml:base" is
                // stored as "base", which ReadQtiPackage relies on.
                const QString key = (v3 && node.qti) ? CamelName(a.name(), false) : a.name().toString();
                node.attributes.append({key, a.value().toString()});
            }
            stack.push_back(std::move(node));
            break;
        }
        case QXmlStreamReader::EndElement: {
            // There is always an element to pop: the stream reader reports an end tag without its
            // start tag as an error, not as a token.
            Node done = std::move(stack.back());
            stack.pop_back();
            if (stack.empty()) {
                *root = std::move(done);
                return true;
            }
            // Attached only now, with its own children complete, so no pointer into a growing
            // vector is needed while parsing.
            stack.back().children.push_back(std::move(done));
            break;
        }
        case QXmlStreamReader::Characters:
            if (!stack.empty()) {
                auto &siblings = stack.back().children;
                // The reader may deliver one run of text in several pieces, for example around a
                // comment or a CDATA section. Joining them keeps a run in one text node.
                if (!siblings.empty() && siblings.back().isText())
                    siblings.back().text += xml.text();
                else {
                    Node text;
                    text.text = xml.text().toString();
                    siblings.push_back(std::move(text));
                }
            }
            break;
        default: break;
        }
    }
    *error = XmlErrorText(xml);
    // Reached only when the input ends or breaks off before the root element is closed.
    return false;
}

// Goes by the ending of the name, so kinds we cannot import are recognised as well and ReadItem
// can name them in its note.
bool IsInteraction(const Node &node)
{
    return node.qti && node.name.endsWith(QLatin1String("Interaction"));
}

// How QTI's elements inside content become our HTML.
struct Serializer {
    // Compared by address, so it must point into the same tree that is being written. Other
    // interactions are left out entirely.
    const Node *interaction = nullptr; // replaced by its prompt
    // May be null when nobody wants the pictures. Holds the references as the item spells them,
    // not resolved to package paths.
    QStringList *sources = nullptr;    // pictures met on the way

    // Appends the content of the node without the node's own tag or any check of its kind.
    // ReadItem depends on that for modalFeedback, which write() would leave out.
    void children(const Node &node, QString *out) const
    {
        for (const Node &c : node.children)
            write(c, out);
    }

    void write(const Node &node, QString *out) const
    {
        // The parser has already decoded entities, so "&lt;" arrives here as "<" and has to be
        // escaped again.
        if (node.isText()) {
            *out += node.text.toHtmlEscaped();
            return;
        }
        if (!node.qti) {
            element(node, out);
            return;
        }
        if (IsInteraction(node)) {
            // Of the chosen interaction only the prompt belongs to the question text; its choices
            // become answers in ReadItem.
            if (&node == interaction) {
                if (const Node *prompt = node.child(QStringLiteral("prompt"))) {
                    QString inner;
                    children(*prompt, &inner);
                    // A prompt that starts with a block element is taken as it is, since a block
                    // inside <p> is not valid HTML; "Why?" becomes "<p>Why?</p>". The [\s>] at the
                    // end keeps "<p" from matching "<param".
                    static const QRegularExpression block(
                        QStringLiteral("^\\s*<(p|div|ul|ol|table|h[1-6]|blockquote|pre)[\\s>]"));
                    *out += block.match(inner).hasMatch() ? inner : QStringLiteral("<p>%1</p>").arg(inner);
                }
            }
            return;
        }
        // A prompt is in this list too, because the branch above writes the children of the
        // interaction's prompt directly and never passes the prompt itself to write().
        const QString &name = node.name;
        // Shown only in some outcomes, or not content at all.
        if (name == QLatin1String("feedbackBlock") || name == QLatin1String("feedbackInline")
            || name == QLatin1String("modalFeedback") || name == QLatin1String("printedVariable")
            || name == QLatin1String("stylesheet") || name == QLatin1String("catalogInfo")
            || name == QLatin1String("prompt"))
            return;
        if (name == QLatin1String("rubricBlock")) {
            // The view lists the roles a rubric is meant for. No view means everybody; "candidate
            // scorer" is kept and "scorer tutor" is dropped.
            const QString view = node.attribute(QStringLiteral("view"));
            if (!view.isEmpty() && !view.contains(QLatin1String("candidate")))
                return;
        }
        children(node, out); // templateBlock, contentBody, rubricBlock...: their content
    }

    // Writes an XHTML or MathML element with its attributes copied over, adds a style derived from
    // its classes and records the picture it refers to.
    void element(const Node &node, QString *out) const
    {
        *out += QLatin1Char('<') + node.name;
        QStringList styles;
        for (const auto &a : node.attributes) {
            *out += QLatin1Char(' ') + a.first + QLatin1String("=\"") + a.second.toHtmlEscaped() + QLatin1Char('"');
            if (a.first == QLatin1String("class")) {
                // QTI's XHTML has no style attribute; our writer says underline, colour and
                // alignment with classes, and these give them back to the HTML.
                for (const QString &cls : a.second.simplified().split(QLatin1Char(' '))) {
                    // "quorinth-color-ff0000" gives "color:#ff0000", and "qti-align-center" loses
                    // its first ten characters and gives "text-align:center". The class itself
                    // also stays in the output.
                    static const QRegularExpression colour(QStringLiteral("^quorinth-color-([0-9a-fA-F]{6})$"));
                    const auto m = colour.match(cls);
                    if (m.hasMatch())
                        styles << QStringLiteral("color:#%1").arg(m.captured(1));
                    else if (cls == QLatin1String("qti-underline"))
                        styles << QStringLiteral("text-decoration:underline");
                    else if (cls.startsWith(QLatin1String("qti-align-")))
                        styles << QStringLiteral("text-align:%1").arg(cls.mid(10));
                }
            }
        }
        // A style the element brings along wins and the derived ones are dropped, because an
        // element cannot carry the attribute twice.
        if (!styles.isEmpty() && !node.hasAttribute(QStringLiteral("style")))
            *out += QStringLiteral(" style=\"%1\"").arg(styles.join(QLatin1Char(';')));
        // These elements have no end tag in HTML; a written "</br>" would be read as a second line
        // break.
        const bool isVoid = node.name == QLatin1String("img") || node.name == QLatin1String("br")
                            || node.name == QLatin1String("hr") || node.name == QLatin1String("col")
                            || node.name == QLatin1String("param") || node.name == QLatin1String("source");
        // Two ways to embed a picture: the src of an img, and the data of an object, the latter
        // only if its type says it is an image.
        if (sources) {
            if (node.name == QLatin1String("img") && node.hasAttribute(QStringLiteral("src")))
                sources->append(node.attribute(QStringLiteral("src")));
            if (node.name == QLatin1String("object") && node.attribute(QStringLiteral("type")).startsWith(QLatin1String("image/")))
                sources->append(node.attribute(QStringLiteral("data")));
        }
        if (isVoid) {
            *out += QLatin1String(" />");
            return;
        }
        *out += QLatin1Char('>');
        children(node, out);
        *out += QLatin1String("</") + node.name + QLatin1Char('>');
    }
};

// The words of a piece of content, for notes and titles.
QString PlainWords(const Node &node, const Node *interaction)
{
    if (node.isText())
        return node.text;
    // Feedback appears after answering, so its words would not help anyone recognise the question.
    if (node.qti && (node.name == QLatin1String("modalFeedback") || node.name == QLatin1String("feedbackBlock")
                     || node.name == QLatin1String("feedbackInline")))
        return {};
    // With a null `interaction` this drops the words of every interaction, which is what an item
    // with several of them gets.
    if (IsInteraction(node) && &node != interaction)
        return {};
    QString words;
    for (const Node &c : node.children) {
        // Only the prompt of the chosen interaction counts; otherwise the answers would run into
        // the question's words.
        if (&node == interaction && c.name != QLatin1String("prompt"))
            continue;
        // The blank keeps the words of neighbouring elements apart: without it
        // "<p>One</p><p>Two</p>" would read "OneTwo".
        words += PlainWords(c, interaction) + QLatin1Char(' ');
    }
    return words;
}

// The package path of a picture the item names; none when it is no file of the package
// (another site, an absolute path) or would leave the package.
std::optional<QString> PackagePath(const QString &itemPath, const QString &reference, bool decode)
{
    // Catches "http:", "data:" and the like, and also a drive letter such as "C:".
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
    QString ref = reference.trimmed();
    if (ref.isEmpty() || scheme.match(ref).hasMatch() || ref.startsWith(QLatin1Char('/'))
        || ref.contains(QLatin1Char('\\')))
        return std::nullopt;
    // Has to come before the decoding, so that an encoded "#" stays part of the name:
    // "a%23b.png#x" is cut to "a%23b.png" and then decoded to "a#b.png".
    const qsizetype cut = ref.indexOf(QRegularExpression(QStringLiteral("[?#]")));
    if (cut >= 0)
        ref.truncate(cut);
    if (decode)
        ref = QUrl::fromPercentEncoding(ref.toUtf8());
    // Tested a second time because decoding can bring these characters in, from "%5C" or a leading
    // "%2F". The split into segments comes later still, so an encoded ".." is treated as ".." too.
    if (ref.contains(QLatin1Char('\\')) || ref.startsWith(QLatin1Char('/')))
        return std::nullopt;
    // The reference starts from the folder of the item: for "items/q1.xml" that is "items", and
    // "../img/a.png" leads to "img/a.png". An empty itemPath starts at the root of the package.
    QStringList segments = itemPath.split(QLatin1Char('/'));
    segments.removeAll(QString());
    if (!segments.isEmpty())
        segments.removeLast(); // the item file itself
    for (const QString &s : ref.split(QLatin1Char('/'))) {
        if (s.isEmpty() || s == QLatin1String("."))
            continue;
        if (s == QLatin1String("..")) {
            // Going up from the root would leave the package. From "items/q1.xml", "../../a.png"
            // uses up "items" with the first ".." and ends here with the second.
            if (segments.isEmpty())
                return std::nullopt;
            segments.removeLast();
            continue;
        }
        segments << s;
    }
    // References such as "." or ".." can lead back to the root, which is a folder and no file.
    if (segments.isEmpty())
        return std::nullopt;
    return segments.join(QLatin1Char('/'));
}

// Stores each picture under the reference exactly as the item spells it, since that is what the
// HTML of the question contains. One that cannot be found is simply not added.
void AddPictures(const QStringList &sources, const QString &itemPath, const PackageFile &file, Question *q)
{
    // A single item may be read without a package, and calling an empty std::function would throw.
    if (!file)
        return;
    for (const QString &src : sources) {
        // The same picture may occur in the question, in an answer and in feedback; it is read
        // once.
        if (q->pictures.contains(src))
            continue;
        // Decoded first, as the reference means; a file whose name really holds "%20" second.
        for (const bool decode : {true, false}) {
            const auto path = PackagePath(itemPath, src, decode);
            if (!path)
                continue;
            if (const auto bytes = file(*path)) {
                q->pictures.insert(src, *bytes);
                break;
            }
        }
    }
}

// An absent attribute arrives as an empty string, which is no number, so callers get none rather
// than zero. The conversion ignores the locale: "0.5" is read and "0,5" is not.
std::optional<double> Number(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

// The trimmed texts of the direct "value" children, in document order, which for an
// orderInteraction is the right order of the answers. Null gives an empty list.
QStringList Values(const Node *container)
{
    QStringList values;
    if (!container)
        return values;
    for (const Node *v : container->childrenNamed(QStringLiteral("value")))
        values << v->allText().trimmed();
    return values;
}

// Whether a rule of the response processing tests the response against the correct one.
bool TestsCorrect(const Node &condition)
{
    // The usual form is a match with a variable and a "correct" inside it. collect() does not test
    // the node it starts from, so the element has to lie below `condition`.
    QList<const Node *> found;
    condition.collect([](const Node &n) { return n.qti && n.name == QLatin1String("correct"); }, &found);
    return !found.isEmpty();
}

// ReadItem adds Right and General to the explanation for a right answer and Wrong to the one for a
// wrong answer; OneAnswer is dropped with a note.
enum class FeedbackFor { Right, Wrong, General, OneAnswer };

// Which outcome a modalFeedback is shown for. Our reading: a feedback for the correct
// response becomes the explanation for a right answer, one for an incorrect response the
// explanation for a wrong one, and one we cannot tie to either (shown always, or after any
// answer) counts as general feedback, which is what our right-answer explanation is.
// Feedback for single answers has no place in our questions.
FeedbackFor ClassifyFeedback(const Node &feedback, const Node &item, const QSet<QString> &choiceIds)
{
    // Tries three sources and stops at the first that settles it: the identifier's own wording,
    // the conditions that set the outcome to this identifier, and an outcome computed by a
    // comparison.
    const QString identifier = feedback.attribute(QStringLiteral("identifier"));
    const QString outcome = feedback.attribute(QStringLiteral("outcomeIdentifier"));
    const bool hide = feedback.attribute(QStringLiteral("showHide")) == QLatin1String("hide");
    // A feedback with showHide="hide" is shown when the outcome does not match, so right and wrong
    // change places: identifier "correct" with "hide" is feedback for a wrong answer. General
    // stays general.
    auto shown = [hide](FeedbackFor f) {
        if (!hide)
            return f;
        return f == FeedbackFor::Right ? FeedbackFor::Wrong : f == FeedbackFor::Wrong ? FeedbackFor::Right : f;
    };
    static const QSet<QString> rightWords{QStringLiteral("correct"), QStringLiteral("right"),
                                          QStringLiteral("fbcorrect"), QStringLiteral("feedbackcorrect")};
    static const QSet<QString> wrongWords{QStringLiteral("incorrect"), QStringLiteral("wrong"),
                                          QStringLiteral("fbincorrect"), QStringLiteral("feedbackincorrect")};
    // The word lists are in lower case, so "FBcorrect" and "Incorrect" are found too.
    const QString word = identifier.toLower();
    if (rightWords.contains(word))
        return shown(FeedbackFor::Right);
    if (wrongWords.contains(word))
        return shown(FeedbackFor::Wrong);

    const Node *processing = item.child(QStringLiteral("responseProcessing"));
    if (!processing)
        return FeedbackFor::General;
    // Where the outcome is set to this feedback's identifier, under which condition.
    QList<const Node *> conditions;
    processing->collect([](const Node &n) { return n.qti && n.name == QLatin1String("responseCondition"); },
                        &conditions);
    for (const Node *condition : conditions) {
        // Starts afresh for each condition and afterwards tells whether the branch just before the
        // current one tested for the correct response. If responseIf tests it and sets "F1" while
        // responseElse sets "F2", then F1 is for a right answer and F2 for a wrong one.
        bool previousTestedCorrect = false;
        for (const Node &branch : condition->children) {
            if (branch.isText())
                continue;
            const bool isElse = branch.name == QLatin1String("responseElse");
            bool testsCorrect = false;
            for (const Node &rule : branch.children) {
                if (rule.isText())
                    continue;
                if (rule.name != QLatin1String("setOutcomeValue")) {
                    // Relies on the expression standing before the rules of its branch. A nested
                    // responseCondition is left out because its test governs only its own
                    // branches; collect() has put it in `conditions`, so it gets its own turn.
                    if (!isElse && rule.name != QLatin1String("responseCondition") && TestsCorrect(rule))
                        testsCorrect = true; // the branch's expression
                    continue;
                }
                if (rule.attribute(QStringLiteral("identifier")) != outcome)
                    continue;
                // Only a plain value counts here; outcomes computed by an expression are handled
                // further down.
                const Node *value = rule.child(QStringLiteral("baseValue"));
                if (!value || value->allText().trimmed() != identifier)
                    continue;
                if (testsCorrect)
                    return shown(FeedbackFor::Right);
                // An else says "wrong" only if the branch directly before it tested for the
                // correct response; after some other test it proves nothing.
                if (isElse && previousTestedCorrect)
                    return shown(FeedbackFor::Wrong);
            }
            previousTestedCorrect = testsCorrect;
        }
    }
    // The outcome computed from a comparison, as ONYX writes: "correct", "incorrect" or an answer.
    QList<const Node *> settings;
    processing->collect(
        [&](const Node &n) {
            return n.qti && n.name == QLatin1String("setOutcomeValue") && n.attribute(QStringLiteral("identifier")) == outcome;
        },
        &settings);
    for (const Node *setting : settings) {
        if (setting->child(QStringLiteral("baseValue")))
            continue; // a plain value, not a comparison
        QList<const Node *> values;
        setting->collect([](const Node &n) { return n.qti && n.name == QLatin1String("baseValue"); }, &values);
        // The first value that is recognised decides, in document order.
        for (const Node *value : values) {
            const QString v = value->allText().trimmed();
            if (rightWords.contains(v.toLower()))
                return shown(FeedbackFor::Right);
            if (wrongWords.contains(v.toLower()))
                return shown(FeedbackFor::Wrong);
            // The comparison is with the identifier of a choice, so the feedback belongs to that
            // answer. An essay has no choices and never ends up here.
            if (choiceIds.contains(v))
                return FeedbackFor::OneAnswer;
        }
    }
    return FeedbackFor::General;
}

// Takes the first number it finds, in this order: the default of MAXSCORE, its normalMaximum, the
// normalMaximum of SCORE, the sum of the mapping, and finally 1.
std::optional<double> ItemPoints(const Node &item, const Node *declaration)
{
    const Node *score = nullptr;
    for (const Node *outcome : item.childrenNamed(QStringLiteral("outcomeDeclaration"))) {
        const QString id = outcome->attribute(QStringLiteral("identifier"));
        if (id == QLatin1String("MAXSCORE")) {
            if (const Node *def = outcome->child(QStringLiteral("defaultValue"))) {
                const QStringList values = Values(def);
                if (!values.isEmpty()) {
                    if (const auto n = Number(values.first()))
                        return n;
                }
            }
            if (const auto n = Number(outcome->attribute(QStringLiteral("normalMaximum"))))
                return n;
        }
        // Only remembered for now, so that a MAXSCORE declared after SCORE still takes precedence.
        if (id == QLatin1String("SCORE"))
            score = outcome;
    }
    if (score) {
        if (const auto n = Number(score->attribute(QStringLiteral("normalMaximum"))))
            return n;
    }
    const Node *mapping = declaration ? declaration->child(QStringLiteral("mapping")) : nullptr;
    const Node *processing = item.child(QStringLiteral("responseProcessing"));
    // A mapping counts only if the response processing uses it, either by a mapResponse of its own
    // or by the standard map_response template.
    bool mapsResponse = false;
    if (processing) {
        QList<const Node *> found;
        processing->collect([](const Node &n) { return n.qti && n.name == QLatin1String("mapResponse"); }, &found);
        mapsResponse = !found.isEmpty() || processing->attribute(QStringLiteral("template")).contains(QLatin1String("map_response"));
    }
    if (mapping && mapsResponse) {
        double total = 0;
        for (const Node *entry : mapping->childrenNamed(QStringLiteral("mapEntry"))) {
            const double value = Number(entry->attribute(QStringLiteral("mappedValue"))).value_or(0);
            // Deductions are not part of the total. Entries of 1, 0.5 and -1 give 1.5, and an
            // upperBound of 1 then lowers that to 1.
            if (value > 0)
                total += value;
        }
        if (const auto upper = Number(mapping->attribute(QStringLiteral("upperBound"))))
            total = qMin(total, *upper);
        return total;
    }
    return 1.0;
}

// Adds either one question, possibly with Changed notes, or one Skipped note. All checks that can
// reject the item come before the question is filled.
void ReadItem(const Node &item, const QString &itemPath, const PackageFile &file, const QString &category,
              ReadResult *result)
{
    const QString title = item.attribute(QStringLiteral("title"));
    const Node *body = item.child(QStringLiteral("itemBody"));
    QList<const Node *> interactions;
    if (body)
        body->collect([](const Node &n) { return IsInteraction(n); }, &interactions);
    // Null unless there is exactly one. The words are worked out before the count is checked
    // because the notes below use them to name the item.
    const Node *interaction = interactions.size() == 1 ? interactions.first() : nullptr;
    QString words = body ? FirstWords(PlainWords(*body, interaction)) : QString();
    if (words.isEmpty())
        words = title;

    if (interactions.isEmpty()) {
        result->notes << Note{Note::Kind::Skipped, words, tr("the item has no interaction to answer")};
        return;
    }
    if (interactions.size() > 1) {
        QStringList names;
        for (const Node *n : interactions)
            names << n->name;
        // Names each kind once, so two choiceInteractions are reported as one name.
        names.removeDuplicates();
        result->notes << Note{Note::Kind::Skipped, words,
                              tr("items with several interactions (%1) are not supported").arg(names.join(QStringLiteral(", ")))};
        return;
    }

    const QString responseId = interaction->attribute(QStringLiteral("responseIdentifier"));
    const Node *declaration = nullptr;
    for (const Node *d : item.childrenNamed(QStringLiteral("responseDeclaration"))) {
        // The first declaration is taken as a stand-by and replaced when one with the
        // interaction's identifier follows. Once the matching one is held, later ones with other
        // identifiers do not displace it.
        if (d->attribute(QStringLiteral("identifier")) == responseId || !declaration)
            declaration = d;
    }

    Question q;
    const QString &kind = interaction->name;
    const QString cardinality = declaration ? declaration->attribute(QStringLiteral("cardinality")) : QString();
    if (kind == QLatin1String("choiceInteraction")) {
        if (cardinality == QLatin1String("single"))
            q.type = QuestionTypes::Code::SingleChoice;
        else if (cardinality == QLatin1String("multiple"))
            q.type = QuestionTypes::Code::MultipleChoice;
        else if (cardinality.isEmpty()) {
            // Without a cardinality the number of choices allowed decides: none given or "1" means
            // single choice, anything else, "0" included, multiple choice.
            const QString max = interaction->attribute(QStringLiteral("maxChoices"));
            q.type = (max.isEmpty() || max == QLatin1String("1")) ? QuestionTypes::Code::SingleChoice
                                                                   : QuestionTypes::Code::MultipleChoice;
        } else {
            result->notes << SkippedType(QStringLiteral("choiceInteraction (%1)").arg(cardinality), words);
            return;
        }
    } else if (kind == QLatin1String("orderInteraction")) {
        q.type = QuestionTypes::Code::OrderedSet;
    } else if (kind == QLatin1String("extendedTextInteraction")) {
        q.type = QuestionTypes::Code::Essay;
    } else {
        result->notes << SkippedType(kind, words);
        return;
    }

    QStringList sources;
    // One serializer for body, answers and feedback, so that `sources` collects the pictures of
    // all three before AddPictures runs.
    Serializer serializer{interaction, &sources};
    q.title = title;
    q.category = category;
    QString questionHtml;
    serializer.children(*body, &questionHtml);
    q.question = Text{Text::Kind::Html, questionHtml.trimmed()};

    const QStringList correct = declaration ? Values(declaration->child(QStringLiteral("correctResponse"))) : QStringList();
    QSet<QString> choiceIds;
    if (q.type != QuestionTypes::Code::Essay) {
        QSet<QString> right(correct.cbegin(), correct.cend());
        const Node *mapping = declaration ? declaration->child(QStringLiteral("mapping")) : nullptr;
        // An order cannot be derived from a mapping, so ordered sets do without this fallback.
        if (right.isEmpty() && mapping && q.type != QuestionTypes::Code::OrderedSet) {
            // No correct response: the answers the mapping rewards (for one choice, the best).
            double best = 0;
            for (const Node *entry : mapping->childrenNamed(QStringLiteral("mapEntry")))
                best = qMax(best, Number(entry->attribute(QStringLiteral("mappedValue"))).value_or(0));
            for (const Node *entry : mapping->childrenNamed(QStringLiteral("mapEntry"))) {
                const double value = Number(entry->attribute(QStringLiteral("mappedValue"))).value_or(0);
                // With A=0.5, B=1 and C=-1, a multiple choice gets A and B as right and a single
                // choice only B. The exact comparison works because `best` was converted from the
                // same attribute text.
                if (value > 0 && (q.type == QuestionTypes::Code::MultipleChoice || value == best))
                    right.insert(entry->attribute(QStringLiteral("mapKey")).trimmed());
            }
        }
        bool allPlaced = true;
        for (const Node *choice : interaction->childrenNamed(QStringLiteral("simpleChoice"))) {
            const QString id = choice->attribute(QStringLiteral("identifier"));
            choiceIds.insert(id);
            Answer answer;
            QString html;
            serializer.children(*choice, &html);
            answer.text = Text{Text::Kind::Html, html.trimmed()};
            if (q.type == QuestionTypes::Code::OrderedSet) {
                // Positions count from 1. With the correct order C, A, B, answer A has index 1 and
                // gets position 2; an identifier not listed gives -1 and so position 0, which
                // stands for no known place.
                answer.position = int(correct.indexOf(id)) + 1;
                allPlaced = allPlaced && answer.position > 0;
            } else {
                answer.right = right.contains(id);
            }
            q.answers << answer;
        }
        const bool anyRight = std::any_of(q.answers.cbegin(), q.answers.cend(), [](const Answer &a) { return a.right; });
        // The question is imported all the same; the note only tells the user that its key is
        // missing or incomplete.
        if (q.type == QuestionTypes::Code::OrderedSet ? !allPlaced : !anyRight)
            result->notes << Note{Note::Kind::Changed, words,
                                  q.type == QuestionTypes::Code::OrderedSet
                                      ? tr("the item does not give the right place of every answer")
                                      : tr("the item gives no right answer")};
    }

    QString right;
    QString wrong;
    bool droppedAnswerFeedback = false;
    for (const Node *feedback : item.childrenNamed(QStringLiteral("modalFeedback"))) {
        QString html;
        // Pictures inside feedback are added to `sources` here, even when the feedback is left out
        // further down.
        serializer.children(*feedback, &html);
        html = html.trimmed();
        if (html.isEmpty())
            continue;
        // Several feedbacks of the same kind are joined in document order.
        switch (ClassifyFeedback(*feedback, item, choiceIds)) {
        case FeedbackFor::Right:
        case FeedbackFor::General: right += html; break;
        case FeedbackFor::Wrong: wrong += html; break;
        case FeedbackFor::OneAnswer: droppedAnswerFeedback = true; break;
        }
    }
    if (droppedAnswerFeedback)
        result->notes << Note{Note::Kind::Changed, words, tr("the feedback for single answers was left out")};
    if (!right.isEmpty())
        q.explanationRight = Text{Text::Kind::Html, right};
    if (!wrong.isEmpty())
        q.explanationWrong = Text{Text::Kind::Html, wrong};

    q.points = ItemPoints(item, declaration);
    // Must follow every use of the serializer, as `sources` is complete only then.
    AddPictures(sources, itemPath, file, &q);
    result->questions << q;
}

// Serves 3.0 too, since ParseTree has turned "qti-assessment-item" into this name.
bool IsItem(const Node &root)
{
    return root.name == QLatin1String("assessmentItem");
}

// An empty string means that the reference leads to no file of the package. `base` is the path of
// the referring file, not of its folder.
QString ResolveInPackage(const QString &base, const QString &href)
{
    return PackagePath(base, href, true).value_or(QString());
}

// Section titles by item path, from the package's tests.
void ReadSections(const Node &node, const QString &testPath, const QString &section, QHash<QString, QString> *sections)
{
    // Walks the test recursively and hands down the title of the innermost section.
    for (const Node &c : node.children) {
        if (c.isText())
            continue;
        if (c.name == QLatin1String("assessmentSection")) {
            // The section's own title replaces the outer one even when it is empty.
            ReadSections(c, testPath, c.attribute(QStringLiteral("title")).trimmed(), sections);
        } else if (c.name == QLatin1String("assessmentItemRef")) {
            const QString path = ResolveInPackage(testPath, c.attribute(QStringLiteral("href")));
            // An item used in several sections keeps the category of the first.
            if (!path.isEmpty() && !sections->contains(path))
                sections->insert(path, section);
        } else {
            // Other elements, such as testPart, pass the current section on unchanged.
            ReadSections(c, testPath, section, sections);
        }
    }
}

} // namespace

// Gives the question no category, because that comes from a package's tests. `itemPath` and `file`
// matter only for the pictures.
ReadResult ReadQtiItem(const QByteArray &xml, const QString &itemPath, const PackageFile &file)
{
    ReadResult result;
    Node root;
    if (!ParseTree(xml, &root, &result.error))
        return result;
    if (!IsItem(root)) {
        result.error = tr("The file is no QTI item: its root element is \"%1\".").arg(root.name);
        return result;
    }
    ReadItem(root, itemPath, file, QString(), &result);
    return result;
}

// Collects the item paths first and reads the items in a second pass, so that the categories are
// known by then. Only an archive that cannot be opened or a manifest that cannot be read fails the
// whole import.
ReadResult ReadQtiPackage(const QByteArray &zip)
{
    ReadResult result;
    ZipReader package;
    if (!package.open(zip, &result.error))
        return result;
    // Refers to the local `package`, so it must not outlive this call. The error text is dropped
    // because a missing picture does not spoil an item.
    const PackageFile file = [&package](const QString &path) -> std::optional<QByteArray> {
        QString ignored;
        return package.read(path, &ignored);
    };

    // The item files in the order to read them, with the category of each.
    QStringList itemPaths;
    QHash<QString, QString> sections;
    const QString manifestPath = QStringLiteral("imsmanifest.xml");
    if (package.contains(manifestPath)) {
        QString error;
        const auto bytes = package.read(manifestPath, &error);
        Node manifest;
        // `error` comes from whichever step failed, reading or parsing. There is no falling back
        // to a search of the files when a manifest exists but is unreadable.
        if (!bytes || !ParseTree(*bytes, &manifest, &error)) {
            result.error = QStringLiteral("imsmanifest.xml: %1").arg(error);
            return result;
        }
        const Node *resources = manifest.child(QStringLiteral("resources"));
        // This is xml:base, stored without its prefix. The bases and the href are joined as plain
        // text: "items/" and "q1.xml" give "items/q1.xml".
        const QString resourcesBase = resources ? resources->attribute(QStringLiteral("base")) : QString();
        QStringList testPaths;
        for (const Node *resource : resources ? resources->childrenNamed(QStringLiteral("resource")) : QList<const Node *>()) {
            QString href = resource->attribute(QStringLiteral("href"));
            if (href.isEmpty()) {
                // A resource without an href of its own is represented by the first file it lists.
                if (const Node *first = resource->child(QStringLiteral("file")))
                    href = first->attribute(QStringLiteral("href"));
            }
            // xml:base on resources and resource prefix the hrefs.
            const QString path = ResolveInPackage(QString(), resourcesBase + resource->attribute(QStringLiteral("base")) + href);
            // Resources that point outside the package, a web address for example, are passed over
            // without a note.
            if (path.isEmpty())
                continue;
            const QString type = resource->attribute(QStringLiteral("type"));
            // The declared type is taken at its word here; the reading loop below still checks the
            // root element.
            if (type.startsWith(QLatin1String("imsqti_item_")) || type.startsWith(QLatin1String("imsqti_apipitem_")))
                itemPaths << path;
            else if (type.startsWith(QLatin1String("imsqti_test_")) || type.startsWith(QLatin1String("imsqti_apiptest_")))
                testPaths << path;
            else if (path.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive)) {
                // Tools differ in their types; the file itself says whether it is an item.
                QString ignored;
                Node root;
                const auto data = package.read(path, &ignored);
                if (data && ParseTree(*data, &root, &ignored)) {
                    if (IsItem(root))
                        itemPaths << path;
                    else if (root.name == QLatin1String("assessmentTest"))
                        testPaths << path;
                }
            }
        }
        // Tests only supply categories and add no items. One that cannot be read costs its
        // categories and nothing else.
        for (const QString &testPath : std::as_const(testPaths)) {
            QString ignored;
            Node test;
            const auto data = package.read(testPath, &ignored);
            if (data && ParseTree(*data, &test, &ignored))
                ReadSections(test, testPath, QString(), &sections);
        }
    } else {
        // Without a manifest every .xml file that parses as an item is taken, in the order of the
        // archive's listing, and the questions get no category.
        for (const QString &path : package.paths()) {
            if (!path.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive))
                continue;
            QString ignored;
            Node root;
            const auto data = package.read(path, &ignored);
            if (data && ParseTree(*data, &root, &ignored) && IsItem(root))
                itemPaths << path;
        }
    }
    // An item that the manifest names twice is imported once, at its first place.
    itemPaths.removeDuplicates();

    for (const QString &path : std::as_const(itemPaths)) {
        QString error;
        const auto data = package.read(path, &error);
        // One unreadable item is noted under its path and the rest are still imported.
        if (!data) {
            result.notes << Note{Note::Kind::Skipped, path, error};
            continue;
        }
        Node root;
        if (!ParseTree(*data, &root, &error)) {
            result.notes << Note{Note::Kind::Skipped, path, error};
            continue;
        }
        if (!IsItem(root)) {
            result.notes << Note{Note::Kind::Skipped, path, tr("the file is no QTI item")};
            continue;
        }
        // Looking up by path works because the manifest's and the tests' references both went
        // through ResolveInPackage and are spelled alike. An item that no test mentions gets an
        // empty category.
        ReadItem(root, path, file, sections.value(path), &result);
    }
    return result;
}

} // namespace Interchange
