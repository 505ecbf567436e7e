/*
 * Converts quiz questions to and from QTI, either as a single item file or as a zip package with a
 * manifest. Reading goes from bytes to a tree of Node with 2.1 names, then ReadItem turns one
 * item's tree into a Question, with Serializer producing its HTML and ClassifyFeedback and
 * ItemPoints interpreting the scoring rules. Writing runs the other way: WriteItem loads each text
 * into a QTextDocument, RichWriter walks it into XHTML, and WriteManifest lists the finished items
 * before everything is zipped. Both directions share a few conventions, such as class names for
 * colour and alignment and the feedback identifiers "correct" and "incorrect", so a change on one
 * side needs the same change on the other. What cannot be carried over is reported in a list of
 * notes, while an error text is kept for failures that stop the whole job.
 */
#include "QtiFormat.h"
#include "InterchangeText.h"

#include "XmlInput.h"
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
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <vector>

namespace Interchange {

namespace {

// The functions here belong to no QObject, so the translation context is given by hand. It must
// stay the same string under which the translations are filed, or the lookup falls back to the
// source text.
QString tr(const char *text)
{
    return QCoreApplication::translate("Interchange", text);
}

// ---------------------------------------------------------------------------------------
// Reading: the file becomes a small tree first. QTI 3.0's names ("qti-choice-interaction",
// "response-identifier") are turned into the 2.1 names ("choiceInteraction",
// "responseIdentifier"), so one reader serves both.

struct Node {
    QString name; // empty for text
    // Filled for text nodes alone; an element's words sit in its text children, which keeps mixed
    // content such as "a <b>b</b> c" in order.
    QString text;
    // Set by ParseTree, from the name prefix in 3.0 and by excluding known XHTML and MathML in
    // 2.1. Serializer copies elements without this flag tag for tag and interprets the others.
    bool qti = false; // a QTI element rather than XHTML (or MathML) content
    // Kept in document order, because Serializer::element writes them back as they come. Names
    // carry no namespace prefix, so xml:base is found under "base".
    QList<QPair<QString, QString>> attributes;
    // In document order. The lookups below hand out pointers into these vectors, so a tree must
    // stay alive and unchanged while such pointers are held.
    std::vector<Node> children;

    bool isText() const { return name.isEmpty(); }
    // An absent attribute and an empty one both give an empty string; hasAttribute tells them
    // apart where that matters.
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
    // Looks at direct children and returns the first match, or null. Text nodes have an empty name
    // and so cannot match a real key.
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
    // Depth first, in document order. A match is searched further, so matches nested inside it are
    // listed too, after it; the node the call starts from is not tested itself.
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
    // Joins the text of the whole subtree with nothing in between, so a value split by markup or
    // comments comes back in one piece.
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
    // Built once, on the first call. In a 2.1 file an element missing from this set counts as QTI,
    // and Serializer then drops its tag and keeps at most its content, so new XHTML elements have
    // to be added here to survive an import.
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
    // With stripPrefix a name that lacks "qti-" is returned as it stands, hyphens included.
    // Attributes are passed without it, as they have no prefix to remove.
    if (stripPrefix) {
        if (!kebab.startsWith(u"qti-"))
            return kebab.toString();
        kebab = kebab.mid(4);
    }
    QString camel;
    bool upper = false;
    // A hyphen is swallowed and raises the next letter: "response-identifier" copies "response",
    // drops the hyphen, turns "i" into "I" and ends as "responseIdentifier".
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

// Builds the tree with a stack of the elements still open: a start tag pushes a node, an end tag
// pops it and moves it into its parent. Success is returned when the root closes, so whatever
// follows the root is not looked at. On failure *root keeps what the caller put there.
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
            // Tested before the push, so 200 open elements are accepted and the 201st start tag
            // fails. The recursive walks over the tree (collect, allText, Serializer, PlainWords,
            // ReadSections) have no depth check of their own and rely on this one.
            if (stack.size() >= MaxDepth) {
                *error = tr("Line %1, column %2: the elements are nested too deeply.")
                             .arg(xml.lineNumber())
                             .arg(xml.columnNumber());
                return false;
            }
            Node node;
            const QStringView local = xml.name();
            // The root alone decides the version for the whole file. A manifest, whose root has no
            // "qti-" prefix, is therefore read by the 2.1 rules, which leave its names as they
            // are.
            if (!rootSeen) {
                v3 = local.startsWith(u"qti-");
                rootSeen = true;
            }
            // Needed for 2.1, where the local name does not tell MathML from QTI: "mi" is not in
            // HtmlNames and would otherwise pass for a QTI element and lose its tag.
            const bool mathml = xml.namespaceUri().contains(u"MathML");
            if (v3) {
                node.qti = local.startsWith(u"qti-");
                node.name = node.qti ? CamelName(local, true) : local.toString();
            } else {
                node.name = local.toString();
                node.qti = !mathml && !HtmlNames().contains(node.name);
            }
            for (const QXmlStreamAttribute &a : xml.attributes()) {
                // XHTML and MathML attributes in a 3.0 file keep their spelling, so "data-x" stays
                // "data-x" while "max-choices" on a QTI element becomes "maxChoices". name() is
                // the local name, without any prefix.
                const QString key = (v3 && node.qti) ? CamelName(a.name(), false) : a.name().toString();
                node.attributes.append({key, a.value().toString()});
            }
            stack.push_back(std::move(node));
            break;
        }
        case QXmlStreamReader::EndElement: {
            // The stream reader reports an end tag only for an element it has opened, so the stack
            // holds at least that element here.
            Node done = std::move(stack.back());
            stack.pop_back();
            if (stack.empty()) {
                *root = std::move(done);
                return true;
            }
            // The child is attached when it is complete, which lets the whole subtree be moved
            // instead of copied.
            stack.back().children.push_back(std::move(done));
            break;
        }
        case QXmlStreamReader::Characters:
            if (!stack.empty()) {
                // The reader may deliver one run of text in several pieces, for instance around a
                // comment or a CDATA section. Joining them to the preceding text node gives one
                // node per run. Whitespace outside the root has no parent and is dropped.
                auto &siblings = stack.back().children;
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
    // Reached when the input ends or breaks before the root element has closed, an empty input
    // included.
    return false;
}

// Goes by the ending, so interactions this reader cannot convert are recognised too. ReadItem
// needs that to count them and to name them in its notes.
bool IsInteraction(const Node &node)
{
    return node.qti && node.name.endsWith(QLatin1String("Interaction"));
}

// How QTI's elements inside content become our HTML.
struct Serializer {
    // Compared by address, so it must point into the very tree being written. When it is null,
    // every interaction is left out, prompt included.
    const Node *interaction = nullptr; // replaced by its prompt
    // May be null when the caller does not need them. The same picture can be listed more than
    // once; AddPictures sorts that out.
    QStringList *sources = nullptr;    // pictures met on the way

    void children(const Node &node, QString *out) const
    {
        for (const Node &c : node.children)
            write(c, out);
    }

    // Three cases: text is escaped, XHTML and MathML are copied by element(), and QTI elements are
    // replaced, dropped or unwrapped according to their meaning.
    void write(const Node &node, QString *out) const
    {
        if (node.isText()) {
            *out += node.text.toHtmlEscaped();
            return;
        }
        if (!node.qti) {
            element(node, out);
            return;
        }
        if (IsInteraction(node)) {
            // The choices inside are not written here, as ReadItem turns them into answers;
            // writing them would show them twice. Any other interaction leaves nothing behind.
            if (&node == interaction) {
                if (const Node *prompt = node.child(QStringLiteral("prompt"))) {
                    QString inner;
                    children(*prompt, &inner);
                    // A paragraph cannot hold another block, so the prompt gets its own <p> only
                    // when it does not already begin with a block. "Pick <b>one</b>" becomes
                    // "<p>Pick <b>one</b></p>", while "<p>Pick one</p>" is used unchanged.
                    static const QRegularExpression block(
                        QStringLiteral("^\\s*<(p|div|ul|ol|table|h[1-6]|blockquote|pre)[\\s>]"));
                    *out += block.match(inner).hasMatch() ? inner : QStringLiteral("<p>%1</p>").arg(inner);
                }
            }
            return;
        }
        // A prompt that gets this far stands outside the interaction's own branch, which writes
        // the prompt's children directly and does not come through here.
        const QString &name = node.name;
        // Shown only in some outcomes, or not content at all.
        if (name == QLatin1String("feedbackBlock") || name == QLatin1String("feedbackInline")
            || name == QLatin1String("modalFeedback") || name == QLatin1String("printedVariable")
            || name == QLatin1String("stylesheet") || name == QLatin1String("catalogInfo")
            || name == QLatin1String("prompt"))
            return;
        // The view attribute is a list of roles. "scorer" alone is dropped, "candidate tutor" is
        // kept, and a block that names no view is kept as well.
        if (name == QLatin1String("rubricBlock")) {
            const QString view = node.attribute(QStringLiteral("view"));
            if (!view.isEmpty() && !view.contains(QLatin1String("candidate")))
                return;
        }
        children(node, out); // templateBlock, contentBody, rubricBlock...: their content
    }

    // Writes the tag with its attributes in their original order and then its content, so XHTML
    // comes through unchanged apart from the style restored from classes.
    void element(const Node &node, QString *out) const
    {
        *out += QLatin1Char('<') + node.name;
        QStringList styles;
        for (const auto &a : node.attributes) {
            *out += QLatin1Char(' ') + a.first + QLatin1String("=\"") + a.second.toHtmlEscaped() + QLatin1Char('"');
            // The class attribute itself has already been copied; the styles come on top of it.
            // "qti-underline quorinth-color-ff0000" yields
            // style="text-decoration:underline;color:#ff0000".
            if (a.first == QLatin1String("class")) {
                // QTI's XHTML has no style attribute; our writer says underline, colour and
                // alignment with classes, and these give them back to the HTML.
                for (const QString &cls : a.second.simplified().split(QLatin1Char(' '))) {
                    // Exactly six hex digits, the form RichWriter::inlines produces from a colour
                    // name without its "#". Anything else is left as an ordinary class with no
                    // style.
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
        // An element that brings its own style keeps it and gets nothing added, since a second
        // style attribute would make the tag malformed.
        if (!styles.isEmpty() && !node.hasAttribute(QStringLiteral("style")))
            *out += QStringLiteral(" style=\"%1\"").arg(styles.join(QLatin1Char(';')));
        // These have no end tag in HTML. All the others get an explicit one even when empty,
        // because an HTML parser reads "<span />" as an opening tag and would style everything
        // after it.
        const bool isVoid = node.name == QLatin1String("img") || node.name == QLatin1String("br")
                            || node.name == QLatin1String("hr") || node.name == QLatin1String("col")
                            || node.name == QLatin1String("param") || node.name == QLatin1String("source");
        // The attribute is recorded as it reads after XML decoding, not in the escaped form
        // written above. It is the key under which AddPictures files the bytes, and an HTML parser
        // arrives at the same name.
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
    // Feedback is no part of what is asked, and taking it in could put the answer into a note or a
    // title.
    if (node.qti && (node.name == QLatin1String("modalFeedback") || node.name == QLatin1String("feedbackBlock")
                     || node.name == QLatin1String("feedbackInline")))
        return {};
    // The interaction passed in is the one whose prompt belongs to the question; others, or all of
    // them when it is null, contribute no words.
    if (IsInteraction(node) && &node != interaction)
        return {};
    QString words;
    for (const Node &c : node.children) {
        // Of the chosen interaction just the prompt is read, so the choices do not end up in the
        // words of the question.
        if (&node == interaction && c.name != QLatin1String("prompt"))
            continue;
        // The space keeps neighbouring elements apart: "<p>One</p><p>Two</p>" would otherwise read
        // "OneTwo".
        words += PlainWords(c, interaction) + QLatin1Char(' ');
    }
    return words;
}

// The package path of a picture the item names; none when it is no file of the package
// (another site, an absolute path) or would leave the package.
std::optional<QString> PackagePath(const QString &itemPath, const QString &reference, bool decode)
{
    // Matches "https:" and "data:" references, and a drive letter such as "C:" as well.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
    QString ref = reference.trimmed();
    if (ref.isEmpty() || scheme.match(ref).hasMatch() || ref.startsWith(QLatin1Char('/'))
        || ref.contains(QLatin1Char('\\')))
        return std::nullopt;
    // The query and fragment are cut before decoding, so an encoded "%3F" or "%23" stays part of
    // the file name instead of ending it.
    const qsizetype cut = ref.indexOf(QRegularExpression(QStringLiteral("[?#]")));
    if (cut >= 0)
        ref.truncate(cut);
    if (decode)
        ref = QUrl::fromPercentEncoding(ref.toUtf8());
    // Tested a second time because decoding can bring these characters in: "%2Fetc" passes the
    // first test and starts with a slash only now.
    if (ref.contains(QLatin1Char('\\')) || ref.startsWith(QLatin1Char('/')))
        return std::nullopt;
    // References are relative to the folder of the file that holds them. For "items/q1.xml" the
    // walk starts at "items", so "../images/a.png" removes "items" and gives "images/a.png".
    QStringList segments = itemPath.split(QLatin1Char('/'));
    segments.removeAll(QString());
    if (!segments.isEmpty())
        segments.removeLast(); // the item file itself
    for (const QString &s : ref.split(QLatin1Char('/'))) {
        if (s.isEmpty() || s == QLatin1String("."))
            continue;
        if (s == QLatin1String("..")) {
            // Going up from the top of the package would leave it. With the item at "q1.xml" the
            // list starts empty, and "../a.png" is refused here.
            if (segments.isEmpty())
                return std::nullopt;
            segments.removeLast();
            continue;
        }
        segments << s;
    }
    if (segments.isEmpty())
        return std::nullopt;
    return segments.join(QLatin1Char('/'));
}

// Fetches each referenced picture and stores it under the reference exactly as the HTML spells it,
// so that HTML and map agree. A picture found under neither spelling is not added.
void AddPictures(const QStringList &sources, const QString &itemPath, const PackageFile &file, Question *q)
{
    // A lone item file may come without access to other files, and then there is nothing to fetch
    // from.
    if (!file)
        return;
    for (const QString &src : sources) {
        // The first hit for a reference is kept; a picture used in both the question and an answer
        // is read once.
        if (q->pictures.contains(src))
            continue;
        // Decoded first, as the reference means; a file whose name really holds "%20" second.
        for (const bool decode : {true, false}) {
            // For "a%20b.png" beside the item the first round looks for "a b.png" and the second
            // for "a%20b.png". A spelling that gives no path does not stop the other one from
            // being tried.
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

std::optional<double> Number(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

// Accepts null, so a caller can pass the result of child() without a test of its own. The order of
// the values is kept, which matters for ordered responses.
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
    // Looks for a "correct" element at any depth below the expression, as in match(variable,
    // correct), so comparisons wrapped in "and" or similar are noticed too.
    QList<const Node *> found;
    condition.collect([](const Node &n) { return n.qti && n.name == QLatin1String("correct"); }, &found);
    return !found.isEmpty();
}

// OneAnswer is kept apart from General so that ReadItem can drop it and say so, instead of showing
// feedback meant for one choice to everybody.
enum class FeedbackFor { Right, Wrong, General, OneAnswer };

// Which outcome a modalFeedback is shown for. Our reading: a feedback for the correct
// response becomes the explanation for a right answer, one for an incorrect response the
// explanation for a wrong one, and one we cannot tie to either (shown always, or after any
// answer) counts as general feedback, which is what our right-answer explanation is.
// Feedback for single answers has no place in our questions.
FeedbackFor ClassifyFeedback(const Node &feedback, const Node &item, const QSet<QString> &choiceIds)
{
    // Three sources are tried in order: the identifier itself, the conditions that set the outcome
    // to it, and an outcome computed from a comparison. The first that gives an answer decides.
    const QString identifier = feedback.attribute(QStringLiteral("identifier"));
    const QString outcome = feedback.attribute(QStringLiteral("outcomeIdentifier"));
    const bool hide = feedback.attribute(QStringLiteral("showHide")) == QLatin1String("hide");
    auto shown = [hide](FeedbackFor f) {
        if (!hide)
            return f;
        // Hidden for one result means shown for the other, so hide swaps Right and Wrong: a
        // feedback hidden on "correct" becomes a wrong-answer explanation. The other two kinds
        // have no opposite and stay.
        return f == FeedbackFor::Right ? FeedbackFor::Wrong : f == FeedbackFor::Wrong ? FeedbackFor::Right : f;
    };
    static const QSet<QString> rightWords{QStringLiteral("correct"), QStringLiteral("right"),
                                          QStringLiteral("fbcorrect"), QStringLiteral("feedbackcorrect")};
    static const QSet<QString> wrongWords{QStringLiteral("incorrect"), QStringLiteral("wrong"),
                                          QStringLiteral("fbincorrect"), QStringLiteral("feedbackincorrect")};
    // Compared in lower case, so "Correct" and "FBCORRECT" match the lists. What our writer calls
    // "correct" and "incorrect" is settled here without looking at the processing rules.
    const QString word = identifier.toLower();
    if (rightWords.contains(word))
        return shown(FeedbackFor::Right);
    if (wrongWords.contains(word))
        return shown(FeedbackFor::Wrong);

    const Node *processing = item.child(QStringLiteral("responseProcessing"));
    // With no rules in the item nothing ties the feedback to a result.
    if (!processing)
        return FeedbackFor::General;
    // Where the outcome is set to this feedback's identifier, under which condition.
    QList<const Node *> conditions;
    // Conditions nested in other conditions are collected as well, each then being examined by
    // itself.
    processing->collect([](const Node &n) { return n.qti && n.name == QLatin1String("responseCondition"); },
                        &conditions);
    for (const Node *condition : conditions) {
        // Starts afresh for each condition, since an else belongs to the branches of its own
        // condition.
        bool previousTestedCorrect = false;
        for (const Node &branch : condition->children) {
            if (branch.isText())
                continue;
            const bool isElse = branch.name == QLatin1String("responseElse");
            bool testsCorrect = false;
            // The expression stands before the rules in a branch, so testsCorrect is settled when
            // the first setOutcomeValue is reached. With an if that matches the correct response
            // and sets fb1, and an else that sets fb2, fb1 is Right and fb2 is Wrong.
            for (const Node &rule : branch.children) {
                if (rule.isText())
                    continue;
                if (rule.name != QLatin1String("setOutcomeValue")) {
                    // A nested condition is left out because its tests govern its own branches,
                    // not the rules standing beside it.
                    if (!isElse && rule.name != QLatin1String("responseCondition") && TestsCorrect(rule))
                        testsCorrect = true; // the branch's expression
                    continue;
                }
                // Branches usually set the score as well; a rule for another outcome says nothing
                // about this feedback.
                if (rule.attribute(QStringLiteral("identifier")) != outcome)
                    continue;
                const Node *value = rule.child(QStringLiteral("baseValue"));
                if (!value || value->allText().trimmed() != identifier)
                    continue;
                if (testsCorrect)
                    return shown(FeedbackFor::Right);
                // An else means "wrong" only when the branch just before it tested the correct
                // response. After an else-if about something different, it is merely the remaining
                // case.
                if (isElse && previousTestedCorrect)
                    return shown(FeedbackFor::Wrong);
            }
            // Overwritten for each branch, so an else is judged by its direct predecessor and not
            // by an earlier one.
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
        // Such rules were examined above with their conditions; here they would say nothing new
        // about how the outcome comes about.
        if (setting->child(QStringLiteral("baseValue")))
            continue; // a plain value, not a comparison
        QList<const Node *> values;
        setting->collect([](const Node &n) { return n.qti && n.name == QLatin1String("baseValue"); }, &values);
        // The first value with a known meaning decides. A choice identifier among them means the
        // outcome is compared with one particular answer.
        for (const Node *value : values) {
            const QString v = value->allText().trimmed();
            if (rightWords.contains(v.toLower()))
                return shown(FeedbackFor::Right);
            if (wrongWords.contains(v.toLower()))
                return shown(FeedbackFor::Wrong);
            if (choiceIds.contains(v))
                return FeedbackFor::OneAnswer;
        }
    }
    // Also the result for the "general" identifier our writer gives an essay's explanation, which
    // is set outside any condition.
    return FeedbackFor::General;
}

// Tries the sources from the most explicit to the least: the default of MAXSCORE, its
// normalMaximum, the normalMaximum of SCORE, the sum of the mapping, and finally 1. A value that
// is not a number counts as absent and the next source is tried.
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
        // Remembered rather than used at once, because a MAXSCORE declared further down takes
        // precedence.
        if (id == QLatin1String("SCORE"))
            score = outcome;
    }
    if (score) {
        if (const auto n = Number(score->attribute(QStringLiteral("normalMaximum"))))
            return n;
    }
    const Node *mapping = declaration ? declaration->child(QStringLiteral("mapping")) : nullptr;
    const Node *processing = item.child(QStringLiteral("responseProcessing"));
    // A mapping counts only if the item scores by it, either through a mapResponse rule or through
    // the standard template of that name. Otherwise it may be present without affecting the
    // points.
    bool mapsResponse = false;
    if (processing) {
        QList<const Node *> found;
        processing->collect([](const Node &n) { return n.qti && n.name == QLatin1String("mapResponse"); }, &found);
        mapsResponse = !found.isEmpty() || processing->attribute(QStringLiteral("template")).contains(QLatin1String("map_response"));
    }
    if (mapping && mapsResponse) {
        // The best attainable result is the sum of the rewarded entries, penalties left aside.
        // Entries of 1, 0.5 and -1 give 1.5, and an upperBound of 1 brings that down to 1.
        double total = 0;
        for (const Node *entry : mapping->childrenNamed(QStringLiteral("mapEntry"))) {
            const double value = Number(entry->attribute(QStringLiteral("mappedValue"))).value_or(0);
            if (value > 0)
                total += value;
        }
        if (const auto upper = Number(mapping->attribute(QStringLiteral("upperBound"))))
            total = qMin(total, *upper);
        return total;
    }
    return 1.0;
}

// Adds either one question or one Skipped note to the result; a question may come with Changed
// notes about what it lost. Nothing already in the result is touched, so a package can call it
// item after item.
void ReadItem(const Node &item, const QString &itemPath, const PackageFile &file, const QString &category,
              ReadResult *result)
{
    const QString title = item.attribute(QStringLiteral("title"));
    const Node *body = item.child(QStringLiteral("itemBody"));
    QList<const Node *> interactions;
    if (body)
        body->collect([](const Node &n) { return IsInteraction(n); }, &interactions);
    // Set just when there is exactly one. The words are worked out before the checks below because
    // the notes for skipped items need them as well.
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
        names.removeDuplicates();
        result->notes << Note{Note::Kind::Skipped, words,
                              tr("items with several interactions (%1) are not supported").arg(names.join(QStringLiteral(", ")))};
        return;
    }

    const QString responseId = interaction->attribute(QStringLiteral("responseIdentifier"));
    const Node *declaration = nullptr;
    // The first declaration is taken provisionally and gives way to the one the interaction names.
    // An item whose identifiers do not agree is thus still read with the declaration it has.
    for (const Node *d : item.childrenNamed(QStringLiteral("responseDeclaration"))) {
        if (d->attribute(QStringLiteral("identifier")) == responseId || !declaration)
            declaration = d;
    }

    Question q;
    const QString &kind = interaction->name;
    // Empty both when there is no declaration and when it states no cardinality; the choice branch
    // below then judges by the interaction.
    const QString cardinality = declaration ? declaration->attribute(QStringLiteral("cardinality")) : QString();
    if (kind == QLatin1String("choiceInteraction")) {
        if (cardinality == QLatin1String("single"))
            q.type = QuestionTypes::Code::SingleChoice;
        else if (cardinality == QLatin1String("multiple"))
            q.type = QuestionTypes::Code::MultipleChoice;
        else if (cardinality.isEmpty()) {
            // A missing limit or "1" is read as one choice. Any other number means several,
            // including "0", which in QTI stands for no limit.
            const QString max = interaction->attribute(QStringLiteral("maxChoices"));
            q.type = (max.isEmpty() || max == QLatin1String("1")) ? QuestionTypes::Code::SingleChoice
                                                                   : QuestionTypes::Code::MultipleChoice;
        } else {
            // For example "ordered" or "record" on a choice interaction, for which there is no
            // question type here.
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

    // Filled by every use of the serializer below: question, answers and feedback. AddPictures
    // therefore has to wait until all of them have been written.
    QStringList sources;
    Serializer serializer{interaction, &sources};
    q.title = title;
    q.category = category;
    QString questionHtml;
    serializer.children(*body, &questionHtml);
    q.question = Text{Text::Kind::Html, questionHtml.trimmed()};

    // Kept as a list, since for an order interaction the sequence of the values is the answer.
    const QStringList correct = declaration ? Values(declaration->child(QStringLiteral("correctResponse"))) : QStringList();
    QSet<QString> choiceIds;
    if (q.type != QuestionTypes::Code::Essay) {
        QSet<QString> right(correct.cbegin(), correct.cend());
        const Node *mapping = declaration ? declaration->child(QStringLiteral("mapping")) : nullptr;
        // An order question is excluded because a mapping gives points per answer and says nothing
        // about places.
        if (right.isEmpty() && mapping && q.type != QuestionTypes::Code::OrderedSet) {
            // No correct response: the answers the mapping rewards (for one choice, the best).
            double best = 0;
            for (const Node *entry : mapping->childrenNamed(QStringLiteral("mapEntry")))
                best = qMax(best, Number(entry->attribute(QStringLiteral("mappedValue"))).value_or(0));
            // With A worth 1, B 0.5 and C -1, a multiple choice gets A and B as right and a single
            // choice gets A. The comparison with best is exact because best is a copy of one of
            // these numbers. If nothing is rewarded, best stays 0 and no answer is taken.
            for (const Node *entry : mapping->childrenNamed(QStringLiteral("mapEntry"))) {
                const double value = Number(entry->attribute(QStringLiteral("mappedValue"))).value_or(0);
                if (value > 0 && (q.type == QuestionTypes::Code::MultipleChoice || value == best))
                    right.insert(entry->attribute(QStringLiteral("mapKey")).trimmed());
            }
        }
        bool allPlaced = true;
        for (const Node *choice : interaction->childrenNamed(QStringLiteral("simpleChoice"))) {
            const QString id = choice->attribute(QStringLiteral("identifier"));
            // Collected for ClassifyFeedback, which needs them to recognise feedback tied to one
            // answer. For an essay the set stays empty.
            choiceIds.insert(id);
            Answer answer;
            QString html;
            serializer.children(*choice, &html);
            answer.text = Text{Text::Kind::Html, html.trimmed()};
            if (q.type == QuestionTypes::Code::OrderedSet) {
                // Places count from 1. With the correct response C, A, B the answer A is found at
                // index 1 and gets place 2; an answer not listed gives -1 and so place 0.
                answer.position = int(correct.indexOf(id)) + 1;
                allPlaced = allPlaced && answer.position > 0;
            } else {
                answer.right = right.contains(id);
            }
            q.answers << answer;
        }
        const bool anyRight = std::any_of(q.answers.cbegin(), q.answers.cend(), [](const Answer &a) { return a.right; });
        // The question is imported all the same and the note tells the user what has to be
        // completed.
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
        serializer.children(*feedback, &html);
        html = html.trimmed();
        // Tested on the HTML, so a feedback that consists of a picture is kept although it has no
        // words.
        if (html.isEmpty())
            continue;
        switch (ClassifyFeedback(*feedback, item, choiceIds)) {
        // Several feedbacks for the same result are appended in document order, none replacing
        // another.
        case FeedbackFor::Right:
        case FeedbackFor::General: right += html; break;
        case FeedbackFor::Wrong: wrong += html; break;
        case FeedbackFor::OneAnswer: droppedAnswerFeedback = true; break;
        }
    }
    // A flag rather than a note in the loop, so an item with feedback on each choice is reported
    // once.
    if (droppedAnswerFeedback)
        result->notes << Note{Note::Kind::Changed, words, tr("the feedback for single answers was left out")};
    if (!right.isEmpty())
        q.explanationRight = Text{Text::Kind::Html, right};
    if (!wrong.isEmpty())
        q.explanationWrong = Text{Text::Kind::Html, wrong};

    q.points = ItemPoints(item, declaration);
    // Comes after the last use of the serializer, when the list of references is complete.
    AddPictures(sources, itemPath, file, &q);
    result->questions << q;
}

// ParseTree has already turned "qti-assessment-item" into this name, so both versions pass the
// same test.
bool IsItem(const Node &root)
{
    return root.name == QLatin1String("assessmentItem");
}

// The form used for item and test paths, where an empty string stands for "not in the package".
// The base is the file containing the href; an empty base means the top of the package.
QString ResolveInPackage(const QString &base, const QString &href)
{
    return PackagePath(base, href, true).value_or(QString());
}

// Section titles by item path, from the package's tests.
void ReadSections(const Node &node, const QString &testPath, const QString &section, QHash<QString, QString> *sections)
{
    // Walks the test and hands the title of the enclosing section down, so an item gets the
    // innermost section around it. Elements such as testPart pass the title on unchanged.
    for (const Node &c : node.children) {
        if (c.isText())
            continue;
        if (c.name == QLatin1String("assessmentSection")) {
            ReadSections(c, testPath, c.attribute(QStringLiteral("title")).trimmed(), sections);
        } else if (c.name == QLatin1String("assessmentItemRef")) {
            const QString path = ResolveInPackage(testPath, c.attribute(QStringLiteral("href")));
            // The first reference to an item wins, within one test and across several, because the
            // same table is passed for each.
            if (!path.isEmpty() && !sections->contains(path))
                sections->insert(path, section);
        } else {
            ReadSections(c, testPath, section, sections);
        }
    }
}

// ---------------------------------------------------------------------------------------
// Writing.

struct Names {
    // Lets WriteItem use one set of 2.1 names for both versions. Names of a single lower-case
    // word, such as "identifier", are the same in both and are written directly.
    QtiVersion version;
    // The 2.1 name in the version's spelling.
    QString element(const char *name) const
    {
        // "choiceInteraction" stays as it is for 2.1 and becomes "qti-choice-interaction" for 3.0.
        const QString n = QString::fromLatin1(name);
        return version == QtiVersion::V2_1 ? n : QStringLiteral("qti-") + Kebab(n);
    }
    QString attribute(const char *name) const
    {
        // Attributes change their spelling but take no prefix: "maxChoices" becomes "max-choices".
        const QString n = QString::fromLatin1(name);
        return version == QtiVersion::V2_1 ? n : Kebab(n);
    }
    static QString Kebab(const QString &camel)
    {
        // The reverse of CamelName: each capital becomes a hyphen and its small letter.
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
        // Tab, line feed and carriage return are the control characters XML allows; the others are
        // dropped without a replacement. Surrogates are kept, so characters beyond the basic plane
        // come through.
        const ushort u = c.unicode();
        if ((u < 0x20 && u != 0x09 && u != 0x0a && u != 0x0d) || u == 0xfffe || u == 0xffff)
            continue;
        out += c;
    }
    return out;
}

struct RichWriter {
    // The same writer WriteItem uses. The methods write into whatever element is open and close
    // what they opened themselves, so the caller's nesting is undisturbed.
    QXmlStreamWriter &w;
    // The picture names of the question's HTML and the file each is written to, relative to the item.
    const QMap<QString, QString> &pictureFiles;
    // A set, so a picture used several times without its bytes leads to one note.
    QSet<QString> *missing;

    void text(const QTextDocument &doc, bool inlineIfOneParagraph)
    {
        QTextFrame *root = doc.rootFrame();
        // Lets a short answer stand directly in its element instead of inside a paragraph. The
        // question passes false, as the item body takes block elements rather than loose text.
        if (inlineIfOneParagraph && doc.blockCount() == 1 && root->childFrames().isEmpty()) {
            const QTextBlock block = doc.begin();
            // A list item, a heading or an aligned paragraph carries its meaning in its own
            // element or class and would lose it if just its text were written.
            if (!block.textList() && block.blockFormat().headingLevel() == 0 && AlignClass(block).isEmpty()) {
                inlines(block);
                return;
            }
        }
        frame(root);
    }

    // The names must agree with what Serializer::element turns back into text-align. Left
    // alignment gives an empty string and so no class.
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

    void frame(QTextFrame *f)
    {
        // Qt gives the blocks one after another with no list element around them. openList
        // remembers which list they belong to, so that ol and ul can be opened and closed at the
        // right blocks.
        QTextList *openList = nullptr;
        auto closeList = [&] {
            if (openList)
                w.writeEndElement();
            openList = nullptr;
        };
        for (auto it = f->begin(); !it.atEnd(); ++it) {
            if (QTextFrame *child = it.currentFrame()) {
                // A table or frame is no list item, so the list has to end before it; otherwise
                // the table would stand directly inside ol or ul.
                closeList();
                if (auto *t = qobject_cast<QTextTable *>(child))
                    table(t);
                else
                    frame(child);
                continue;
            }
            const QTextBlock block = it.currentBlock();
            QTextList *list = block.textList();
            // Also true when a list ends in an ordinary paragraph, where list is null. Two lists
            // in direct succession are different objects and get separate elements.
            if (list != openList) {
                closeList();
                if (list) {
                    const auto style = list->format().style();
                    // Bullet styles and anything else not named here become ul.
                    const bool ordered = style == QTextListFormat::ListDecimal || style == QTextListFormat::ListLowerAlpha
                                         || style == QTextListFormat::ListUpperAlpha
                                         || style == QTextListFormat::ListLowerRoman
                                         || style == QTextListFormat::ListUpperRoman;
                    w.writeStartElement(ordered ? QStringLiteral("ol") : QStringLiteral("ul"));
                    openList = list;
                }
            }
            // Membership in a list comes first, then the heading level. Level 0 is ordinary text
            // and becomes a paragraph.
            const int heading = block.blockFormat().headingLevel();
            w.writeStartElement(list ? QStringLiteral("li")
                                     : heading >= 1 && heading <= 6 ? QStringLiteral("h%1").arg(heading)
                                                                    : QStringLiteral("p"));
            const QString align = AlignClass(block);
            if (!align.isEmpty())
                w.writeAttribute(QStringLiteral("class"), align);
            inlines(block);
            w.writeEndElement();
        }
        // A document that ends with a list has no later block to close it.
        closeList();
    }

    void table(QTextTable *t)
    {
        w.writeStartElement(QStringLiteral("table"));
        w.writeStartElement(QStringLiteral("tbody"));
        for (int row = 0; row < t->rows(); ++row) {
            w.writeStartElement(QStringLiteral("tr"));
            for (int column = 0; column < t->columns(); ++column) {
                const QTextTableCell cell = t->cellAt(row, column);
                // cellAt returns the same cell for each position it covers, while row() and
                // column() give its top left corner. A cell spanning columns 0 and 1 is written at
                // column 0, and at column 1 its column() is still 0, so it is passed over.
                if (cell.row() != row || cell.column() != column)
                    continue; // covered by a spanning cell
                w.writeStartElement(QStringLiteral("td"));
                if (cell.rowSpan() > 1)
                    w.writeAttribute(QStringLiteral("rowspan"), QString::number(cell.rowSpan()));
                if (cell.columnSpan() > 1)
                    w.writeAttribute(QStringLiteral("colspan"), QString::number(cell.columnSpan()));
                // Paragraphs of a cell are joined by line breaks rather than wrapped, so a cell
                // with one paragraph holds plain inline content.
                bool first = true;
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

    // Qt splits a block into fragments of uniform format. Each is written by itself with the
    // elements its format calls for, opened and closed around its text.
    void inlines(const QTextBlock &block)
    {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            const QTextCharFormat format = fragment.charFormat();
            if (format.isImageFormat()) {
                const QTextImageFormat image = format.toImageFormat();
                // Equal pictures in a row share one fragment, with one placeholder character for
                // each, so the length is the number of pictures.
                for (int i = 0; i < fragment.length(); ++i)
                    picture(image);
                continue;
            }
            QStringList classes;
            // Underline and colour travel as class names, since QTI's XHTML has no style
            // attribute. Serializer::element recognises exactly these names on import.
            if (format.fontUnderline())
                classes << QStringLiteral("qti-underline");
            // An unset brush would give a colour nobody chose. name() returns "#rrggbb", and the
            // "#" is cut off because the class name is built from the digits.
            if (format.hasProperty(QTextFormat::ForegroundBrush) && format.foreground().style() != Qt::NoBrush)
                classes << QStringLiteral("quorinth-color-%1").arg(format.foreground().color().name().mid(1));
            // Counts the elements opened for this fragment, so the loop at the end closes just
            // those, in reverse order.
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
            // Qt keeps a line break within a paragraph as the character U+2028. Splitting there
            // and writing br between the parts restores it: "a", separator, "b" becomes a<br/>b.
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

    void picture(const QTextImageFormat &image)
    {
        const auto file = pictureFiles.constFind(image.name());
        // A picture the question holds no bytes for is left out altogether, as its img would point
        // to a file the package does not contain. WriteItem reports the collected names.
        if (file == pictureFiles.constEnd()) {
            missing->insert(image.name());
            return;
        }
        // The writer still accepts attributes after writeEmptyElement, until the next item is
        // written.
        w.writeEmptyElement(QStringLiteral("img"));
        w.writeAttribute(QStringLiteral("src"), *file);
        // The alt attribute is mandatory, so it is written even though there is no description to
        // put in it.
        w.writeAttribute(QStringLiteral("alt"), QString());
        // Qt reports 0 when the image has no size of its own set; the attribute is then left out
        // and the natural size applies.
        if (image.width() > 0)
            w.writeAttribute(QStringLiteral("width"), QString::number(qRound(image.width())));
        if (image.height() > 0)
            w.writeAttribute(QStringLiteral("height"), QString::number(qRound(image.height())));
    }
};

// Brings all three kinds of text into one document form, so RichWriter has a single structure to
// walk, whatever the question was written in.
void LoadText(QTextDocument *doc, const Text &text)
{
    switch (text.kind) {
    case Text::Kind::Html: doc->setHtml(text.text); break;
    case Text::Kind::Markdown: doc->setMarkdown(text.text); break;
    case Text::Kind::Plain: doc->setPlainText(text.text); break;
    }
}

// The content is believed before the name: a picture called "photo.png" that starts as a JPEG gets
// "jpg". Other formats take the ending of their name, so "logo.SVG" gives "svg", and a name
// without a usable ending falls back to "png".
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

// One finished item, kept in memory until all are done, because the manifest is written first and
// has to list every file.
struct WrittenItem {
    QString identifier;
    // From the top of the package, as are the picture paths below. Inside the XML the pictures are
    // named relative to this file instead.
    QString path;
    QByteArray xml;
    QList<QPair<QString, QByteArray>> pictures; // package path, bytes
};

// Returns none for a choice or order question without answers, after noting it. The number goes
// into the identifier and all file names, so the caller must give each written item its own.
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
    // Each picture has two paths. The second one of item 3, a PNG, is "images/item-3-2.png" in the
    // XML, which is relative to the item, and "items/images/item-3-2.png" in the package.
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
        // Indentation is switched off after the start tag and back on after the end tag, so
        // neither tag adds whitespace to the text between them.
        w.writeStartElement(element);
        w.setAutoFormatting(false);
        QTextDocument doc;
        LoadText(&doc, text);
        rich.text(doc, inlineIfOneParagraph);
        w.writeEndElement();
        w.setAutoFormatting(true);
    };

    w.writeStartDocument();
    // Called before the start element, so both namespaces are declared on the root.
    w.writeDefaultNamespace(v3 ? QStringLiteral("http://www.imsglobal.org/xsd/imsqtiasi_v3p0")
                               : QStringLiteral("http://www.imsglobal.org/xsd/imsqti_v2p1"));
    w.writeNamespace(QStringLiteral("http://www.w3.org/2001/XMLSchema-instance"), QStringLiteral("xsi"));
    w.writeStartElement(n.element("assessmentItem"));
    w.writeAttribute(QStringLiteral("xsi:schemaLocation"),
                     v3 ? QStringLiteral("http://www.imsglobal.org/xsd/imsqtiasi_v3p0 "
                                         "https://purl.imsglobal.org/spec/qti/v3p0/schema/xsd/imsqti_asiv3p0_v1p0.xsd")
                        : QStringLiteral("http://www.imsglobal.org/xsd/imsqti_v2p1 "
                                         "http://www.imsglobal.org/xsd/qti/qtiv2p1/imsqti_v2p1.xsd"));
    w.writeAttribute(QStringLiteral("identifier"), item.identifier);
    // A title is required, so there are two fallbacks: the first words of the question and then
    // its number. An item consisting of a picture alone ends up as "Question 3" or the like.
    QString title = XmlSafe(q.title.simplified());
    if (title.isEmpty())
        title = XmlSafe(FirstWords(plain));
    if (title.isEmpty())
        title = tr("Question %1").arg(number);
    w.writeAttribute(QStringLiteral("title"), title);
    w.writeAttribute(QStringLiteral("adaptive"), QStringLiteral("false"));
    w.writeAttribute(n.attribute("timeDependent"), QStringLiteral("false"));

    auto value = [&](const QString &text) { w.writeTextElement(n.element("value"), text); };
    // Counts from 1: index 0 is "choice-1". The correct response and the choices below both take
    // their identifiers from here and so agree.
    const auto choiceId = [](qsizetype index) { return QStringLiteral("choice-%1").arg(index + 1); };

    w.writeStartElement(n.element("responseDeclaration"));
    w.writeAttribute(QStringLiteral("identifier"), QStringLiteral("RESPONSE"));
    switch (q.type) {
    case QuestionTypes::Code::SingleChoice: w.writeAttribute(QStringLiteral("cardinality"), QStringLiteral("single")); break;
    case QuestionTypes::Code::MultipleChoice: w.writeAttribute(QStringLiteral("cardinality"), QStringLiteral("multiple")); break;
    case QuestionTypes::Code::OrderedSet: w.writeAttribute(QStringLiteral("cardinality"), QStringLiteral("ordered")); break;
    // A written answer is one string, so an essay is declared as "single" too; the base type below
    // sets it apart from a single choice.
    case QuestionTypes::Code::Essay: w.writeAttribute(QStringLiteral("cardinality"), QStringLiteral("single")); break;
    }
    w.writeAttribute(n.attribute("baseType"), choices ? QStringLiteral("identifier") : QStringLiteral("string"));
    if (choices) {
        QStringList correct;
        if (q.type == QuestionTypes::Code::OrderedSet) {
            QList<qsizetype> order;
            for (qsizetype i = 0; i < q.answers.size(); ++i)
                order << i;
            // Sorts indexes, not answers, because the identifiers come from the original order.
            // Positions 2, 3, 1 give the indexes 2, 0, 1 and so choice-3, choice-1, choice-2.
            // Answers with equal positions keep their order in the question.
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
        // An empty correctResponse would not be valid, so a question without a right answer is
        // written without the element.
        if (!correct.isEmpty()) {
            w.writeStartElement(n.element("correctResponse"));
            for (const QString &c : correct)
                value(c);
            w.writeEndElement();
        }
    }
    w.writeEndElement();

    // A question without points counts 1. The value goes into SCORE as its maximum and into
    // MAXSCORE as its default, and ItemPoints finds it there on import.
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
    // The outcome, the rules that set it and the modalFeedback elements depend on one another;
    // this flag keeps the declaration and the rules out when there is no explanation.
    const bool feedback = !q.explanationRight.isEmpty() || !q.explanationWrong.isEmpty();
    if (feedback) {
        w.writeStartElement(n.element("outcomeDeclaration"));
        w.writeAttribute(QStringLiteral("identifier"), QStringLiteral("FEEDBACK"));
        w.writeAttribute(QStringLiteral("cardinality"), QStringLiteral("single"));
        w.writeAttribute(n.attribute("baseType"), QStringLiteral("identifier"));
        w.writeEndElement();
    }

    w.writeStartElement(n.element("itemBody"));
    // Off while the question's own text is written, since added line breaks would become part of
    // it; on again for the interaction.
    w.setAutoFormatting(false);
    {
        QTextDocument doc;
        LoadText(&doc, q.question);
        rich.text(doc, false);
    }
    w.setAutoFormatting(true);
    switch (q.type) {
    case QuestionTypes::Code::SingleChoice:
    case QuestionTypes::Code::MultipleChoice:
        w.writeStartElement(n.element("choiceInteraction"));
        w.writeAttribute(n.attribute("responseIdentifier"), QStringLiteral("RESPONSE"));
        // The answers are to be shown in the order in which the question holds them.
        w.writeAttribute(QStringLiteral("shuffle"), QStringLiteral("false"));
        // "0" means no limit in QTI. ReadItem understands both values should the cardinality be
        // absent.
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
            // An answer of one plain paragraph goes straight into the choice; one with lists or
            // tables keeps its block elements.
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
        // For outcomes set to a fixed value. The rule that copies MAXSCORE into SCORE is written
        // out below, because it holds a variable instead of a baseValue.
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
        // Compares the response with the declared correct one. The cardinality decides how:
        // sequence counts for an ordered response and not for a multiple one.
        w.writeStartElement(n.element("match"));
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
        // The two words are those under which the modalFeedback elements are written below and
        // which ClassifyFeedback knows on import.
        if (feedback)
            setOutcome(QStringLiteral("FEEDBACK"), "identifier", QStringLiteral("incorrect"));
        w.writeEndElement();
        w.writeEndElement(); // responseCondition
        w.writeEndElement();
    } else if (feedback) {
        // An essay is marked by hand: its explanation is shown after any answer.
        w.writeStartElement(n.element("responseProcessing"));
        setOutcome(QStringLiteral("FEEDBACK"), "identifier", QStringLiteral("general"));
        w.writeEndElement();
    }

    // Writes one explanation, which is shown when FEEDBACK has been set to the given identifier.
    auto modal = [&](const QString &identifier, const Text &text) {
        w.writeStartElement(n.element("modalFeedback"));
        w.writeAttribute(n.attribute("outcomeIdentifier"), QStringLiteral("FEEDBACK"));
        w.writeAttribute(n.attribute("showHide"), QStringLiteral("show"));
        w.writeAttribute(QStringLiteral("identifier"), identifier);
        // In 3.0 the content of a feedback sits in an element of its own; in 2.1 it stands
        // directly in modalFeedback. Serializer unwraps the extra element when reading.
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

    // The picture names are known only after all texts have been written, which is why this comes
    // last.
    for (const QString &name : std::as_const(missing))
        notes->append(Note{Note::Kind::Changed, words, tr("the picture \"%1\" is missing and was left out").arg(name)});
    return item;
}

// Lists one resource per item, with the item file first and then its pictures. The paths are used
// as they are, since the manifest lies at the top of the package.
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
    w.writeAttribute(QStringLiteral("xsi:schemaLocation"),
                     ns + QLatin1Char(' ')
                         + (v3 ? QStringLiteral("https://purl.imsglobal.org/spec/qti/v3p0/schema/xsd/imsqtiv3p0_imscpv1p2_v1p0.xsd")
                               : QStringLiteral("http://www.imsglobal.org/xsd/qti/qtiv2p1/qtiv2p1_imscpv1p2_v1p0.xsd")));
    w.writeAttribute(QStringLiteral("identifier"), QStringLiteral("quorinth-export"));
    w.writeStartElement(QStringLiteral("metadata"));
    w.writeTextElement(QStringLiteral("schema"), v3 ? QStringLiteral("QTI Package") : QStringLiteral("QTIv2.1 Package"));
    w.writeTextElement(QStringLiteral("schemaversion"), v3 ? QStringLiteral("3.0.0") : QStringLiteral("1.0.0"));
    w.writeEndElement();
    // Empty, but content packaging expects the element to be there.
    w.writeEmptyElement(QStringLiteral("organizations"));
    w.writeStartElement(QStringLiteral("resources"));
    for (const WrittenItem &item : items) {
        w.writeStartElement(QStringLiteral("resource"));
        w.writeAttribute(QStringLiteral("identifier"), item.identifier);
        // Both types begin with "imsqti_item_", the prefix by which ReadQtiPackage recognises an
        // item without parsing it.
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

// Reads a single item file. An unreadable file or a different root element is an error here, not a
// note, as there is nothing else to return. Such a question has no category, which comes from the
// sections of a package's tests.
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

// Works in two steps: first the paths of the items and their sections are gathered, from the
// manifest or by looking at each XML file, then the items are read in that order. An item that
// cannot be read costs a note and the others continue.
ReadResult ReadQtiPackage(const QByteArray &zip)
{
    ReadResult result;
    ZipReader package;
    if (!package.open(zip, &result.error))
        return result;
    // Holds the package by reference, so it must not outlive this function. The error text is
    // dropped, as a picture that cannot be read is treated like one that is not there.
    const PackageFile file = [&package](const QString &path) -> std::optional<QByteArray> {
        QString ignored;
        return package.read(path, &ignored);
    };

    // The item files in the order to read them, with the category of each.
    QStringList itemPaths;
    // Keyed by the full package path, so items of the same name in different folders stay apart.
    // An item in no section is looked up later with an empty category as the result.
    QHash<QString, QString> sections;
    const QString manifestPath = QStringLiteral("imsmanifest.xml");
    if (package.contains(manifestPath)) {
        QString error;
        const auto bytes = package.read(manifestPath, &error);
        Node manifest;
        // A manifest that is present but unreadable ends the import, as the package's contents
        // cannot be told from it.
        if (!bytes || !ParseTree(*bytes, &manifest, &error)) {
            result.error = QStringLiteral("imsmanifest.xml: %1").arg(error);
            return result;
        }
        const Node *resources = manifest.child(QStringLiteral("resources"));
        const QString resourcesBase = resources ? resources->attribute(QStringLiteral("base")) : QString();
        QStringList testPaths;
        // A manifest without resources runs the loop over an empty list and leads to an empty
        // result rather than an error.
        for (const Node *resource : resources ? resources->childrenNamed(QStringLiteral("resource")) : QList<const Node *>()) {
            QString href = resource->attribute(QStringLiteral("href"));
            // Some resources name their file in a child element alone; the first one is then taken
            // as the main file.
            if (href.isEmpty()) {
                if (const Node *first = resource->child(QStringLiteral("file")))
                    href = first->attribute(QStringLiteral("href"));
            }
            // xml:base on resources and resource prefix the hrefs.
            const QString path = ResolveInPackage(QString(), resourcesBase + resource->attribute(QStringLiteral("base")) + href);
            // Also left out are resources that point to another site or outside the package. With
            // "content/" as the base and "q1.xml" as the href the path is "content/q1.xml".
            if (path.isEmpty())
                continue;
            const QString type = resource->attribute(QStringLiteral("type"));
            // The version follows the prefix, as in "imsqti_item_xmlv2p1", so all versions are
            // accepted here and the file's root decides how it is read.
            if (type.startsWith(QLatin1String("imsqti_item_")) || type.startsWith(QLatin1String("imsqti_apipitem_")))
                itemPaths << path;
            else if (type.startsWith(QLatin1String("imsqti_test_")) || type.startsWith(QLatin1String("imsqti_apiptest_")))
                testPaths << path;
            else if (path.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive)) {
                // Tools differ in their types; the file itself says whether it is an item.
                QString ignored;
                Node root;
                const auto data = package.read(path, &ignored);
                // A resource that is neither item nor test, or does not parse, is passed over
                // without a note, since a package may hold other XML files.
                if (data && ParseTree(*data, &root, &ignored)) {
                    if (IsItem(root))
                        itemPaths << path;
                    else if (root.name == QLatin1String("assessmentTest"))
                        testPaths << path;
                }
            }
        }
        // Read after all resources have been seen. A test that cannot be read costs the items
        // their categories but not their import.
        for (const QString &testPath : std::as_const(testPaths)) {
            QString ignored;
            Node test;
            const auto data = package.read(testPath, &ignored);
            if (data && ParseTree(*data, &test, &ignored))
                ReadSections(test, testPath, QString(), &sections);
        }
    } else {
        // Without a manifest each XML file is parsed to find the items. There are no tests to read
        // here, so these questions get no category.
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
    // A file may be listed by several resources; its first place in the order is kept and it gives
    // one question.
    itemPaths.removeDuplicates();

    for (const QString &path : std::as_const(itemPaths)) {
        QString error;
        const auto data = package.read(path, &error);
        if (!data) {
            result.notes << Note{Note::Kind::Skipped, path, error};
            continue;
        }
        Node root;
        if (!ParseTree(*data, &root, &error)) {
            result.notes << Note{Note::Kind::Skipped, path, error};
            continue;
        }
        // Possible when the manifest declares an item type for a file that holds something else.
        if (!IsItem(root)) {
            result.notes << Note{Note::Kind::Skipped, path, tr("the file is no QTI item")};
            continue;
        }
        ReadItem(root, path, file, sections.value(path), &result);
    }
    return result;
}

// Returns the zip, or an empty array with *error set when the size limits are exceeded. Skipped
// questions do not make it fail; with none left, the package holds just the manifest.
QByteArray WriteQtiPackage(const QList<Question> &questions, QtiVersion version, QList<Note> *notes, QString *error)
{
    QList<WrittenItem> items;
    int number = 0;
    for (const Question &q : questions) {
        // The number advances only for written items, so the names have no gaps: if the second of
        // three questions is skipped, the third becomes item-2.
        if (auto item = WriteItem(q, number + 1, version, notes)) {
            items << *item;
            ++number;
        }
    }
    // Starts at 1 for the manifest. The zip format counts entries in 16 bits, with 0xffff
    // reserved, hence the limit of 0xfffe, which is 65534. The byte limit lies below 4 GiB to
    // leave room for the manifest and the zip's own headers, which are not counted here.
    qint64 entries = 1;
    qint64 bytes = 0;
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
    // The paths must be the ones the manifest lists; both come from the same WrittenItem.
    for (const WrittenItem &item : std::as_const(items)) {
        zip.add(item.path, item.xml);
        for (const auto &picture : item.pictures)
            zip.add(picture.first, picture.second);
    }
    return zip.finish();
}

} // namespace Interchange
