/*
 * Tests the QTI reader and writer on small items built in memory, on packages the writer has just
 * made, and on a folder of shared samples. An item is spelled once as 2.1 markup by Item(), which
 * sends it through ToV3() for a 3.0 row, so both versions are held to the same expected result.
 * AddVersions() lays down the pair of rows, and the test function then fetches what its _data
 * partner streamed. Exported() supplies the questions for the tests that write a package. Texts
 * are mostly compared through Plain(), because markup may change on the way while the words may
 * not. The tests keep no state between them.
 */
#include "InterchangeSamples.h"
#include "QtiFormat.h"
#include "ZipPackage.h"
#include "fixtures/TestEnvironment.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

using namespace Interchange;
using QuestionTypes::Code;

// QTest columns and QFETCH carry their values through Qt's meta-type system, so the two enums are
// registered here. The macro specialises a template in the global namespace, which is why it
// stands before the anonymous namespace and not inside it.
Q_DECLARE_METATYPE(Interchange::QtiVersion)
Q_DECLARE_METATYPE(QuestionTypes::Code)

namespace {

// A schema of the folder by its file name, wherever the folder keeps it (stored by its address).
QString schemaFile(const QString &schemas, const QString &name)
{
    // The first match wins, so two schemas of the same name in different subfolders would make the
    // choice depend on the directory order. With no match the result is a path directly under the
    // folder that need not exist; the caller checks for the file and can then print a useful path.
    QDirIterator it(schemas, {name}, QDir::Files, QDirIterator::Subdirectories);
    return it.hasNext() ? it.next() : schemas + QLatin1Char('/') + name;
}

// Reduces HTML to its words: the markup goes, and simplified() folds paragraph breaks and runs of
// spaces into single spaces. "<p>line one</p><p>line two</p>" gives "line one line two". A picture
// stays behind as the object replacement character, so its presence still counts in a comparison.
QString Plain(const Text &text)
{
    return QTextDocumentFragment::fromHtml(text.text).toPlainText().simplified();
}

// The fixtures are written in QTI 2.1; this gives the same item in 3.0's spelling (for the
// few QTI elements they use): "qti-" and kebab-case names, feedback inside a content body.
QByteArray ToV3(const QByteArray &v21)
{
    // Decides which elements are renamed; a name not listed is copied as it stands, as HTML. A
    // fixture that uses another QTI element needs it added here, or its 3.0 row would carry the
    // element without the prefix.
    static const QSet<QString> qti{
        QStringLiteral("assessmentItem"), QStringLiteral("responseDeclaration"), QStringLiteral("correctResponse"),
        QStringLiteral("value"), QStringLiteral("mapping"), QStringLiteral("mapEntry"),
        QStringLiteral("outcomeDeclaration"), QStringLiteral("defaultValue"), QStringLiteral("itemBody"),
        QStringLiteral("choiceInteraction"), QStringLiteral("orderInteraction"),
        QStringLiteral("extendedTextInteraction"), QStringLiteral("matchInteraction"),
        QStringLiteral("textEntryInteraction"), QStringLiteral("simpleChoice"), QStringLiteral("simpleMatchSet"),
        QStringLiteral("simpleAssociableChoice"), QStringLiteral("prompt"), QStringLiteral("responseProcessing"),
        QStringLiteral("responseCondition"), QStringLiteral("responseIf"), QStringLiteral("responseElse"),
        QStringLiteral("match"), QStringLiteral("variable"), QStringLiteral("correct"),
        QStringLiteral("setOutcomeValue"), QStringLiteral("baseValue"), QStringLiteral("modalFeedback")};
    // Puts a hyphen before a capital and lowers it: responseIdentifier becomes
    // response-identifier. A name that began with a capital would get a leading hyphen, so this
    // suits camel case names only.
    auto kebab = [](QStringView camel) {
        QString out;
        for (const QChar c : camel)
            out += c.isUpper() ? QLatin1Char('-') + c.toLower() : QString(c);
        return out;
    };
    QXmlStreamReader in(v21);
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.writeStartDocument();
    bool first = true;
    while (!in.atEnd()) {
        // Elements and character data are carried over and other tokens are dropped. That loses
        // comments, processing instructions and a document type, so a fixture that depends on one
        // of those can't go through here.
        switch (in.readNext()) {
        case QXmlStreamReader::StartElement: {
            const QString name = in.name().toString();
            const bool isQti = qti.contains(name);
            w.writeStartElement(isQti ? QStringLiteral("qti-") + kebab(name) : name);
            // The 3.0 namespace is declared once, on the root element, and has to follow
            // writeStartElement() to land on it. The 2.1 declaration isn't copied along, because
            // the reader reports namespace declarations apart from the attributes.
            if (first)
                w.writeDefaultNamespace(QStringLiteral("http://www.imsglobal.org/xsd/imsqtiasi_v3p0"));
            first = false;
            // Attribute names change on QTI elements alone; those of HTML elements such as img
            // keep their spelling. Values are left untouched, so identifiers like RESPONSE or C2
            // still match between declaration, interaction and feedback.
            for (const auto &a : in.attributes())
                w.writeAttribute(isQti ? kebab(a.name()) : a.name().toString(), a.value().toString());
            // Opens one element more than the source has. The end branch below tests for the same
            // name and closes it again, and the two conditions must stay alike for the nesting to
            // balance.
            if (name == QLatin1String("modalFeedback"))
                w.writeStartElement(QStringLiteral("qti-content-body"));
            break;
        }
        case QXmlStreamReader::EndElement:
            // Closes the content body first, then the common call below closes the feedback
            // element itself.
            if (in.name() == QLatin1String("modalFeedback"))
                w.writeEndElement();
            w.writeEndElement();
            break;
        // The reader hands over decoded text and writeCharacters() escapes it again, so "&lt;" in
        // a fixture is still "&lt;" in the 3.0 item.
        case QXmlStreamReader::Characters: w.writeCharacters(in.text().toString()); break;
        default: break;
        }
    }
    w.writeEndDocument();
    // A malformed fixture ends the loop too, since atEnd() is true after an error, and would leave
    // a truncated item. The assertion reports that in builds that keep assertions.
    Q_ASSERT(!in.hasError());
    return out;
}

// Wraps the parts of a fixture in a complete item. The tail goes after the item body, which is
// where response processing and modal feedback belong. The title "Fixture" is fixed here and
// checked in readsEachQuestionType().
QByteArray Item(QtiVersion version, const QString &declarations, const QString &body, const QString &tail = {})
{
    // All three parts go in through one arg() call, which doesn't scan inserted text for place
    // markers. Chained calls would: a body with "pic%201.png" contains "%20", and that would be
    // taken for a marker.
    const QByteArray v21 = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                          "<assessmentItem xmlns=\"http://www.imsglobal.org/xsd/imsqti_v2p1\" "
                                          "identifier=\"i\" title=\"Fixture\" adaptive=\"false\" timeDependent=\"false\">\n"
                                          "%1\n<itemBody>%2</itemBody>\n%3\n</assessmentItem>\n")
                               .arg(declarations, body, tail)
                               .toUtf8();
    return version == QtiVersion::V2_1 ? v21 : ToV3(v21);
}

// Identifiers count from 1, so the first text is C1 and the correctResponse values in the fixtures
// refer to that numbering. The texts are inserted as raw markup and must be well-formed XML
// themselves.
QString Choices(const QStringList &texts)
{
    QString out;
    // The number is filled in before the text, so a percent sign within the text is not scanned by
    // a later arg().
    for (qsizetype i = 0; i < texts.size(); ++i)
        out += QStringLiteral("<simpleChoice identifier=\"C%1\">%2</simpleChoice>").arg(i + 1).arg(texts.at(i));
    return out;
}

// Adds one row for 2.1 and one for 3.0, tagged with the name and the version. The version is
// streamed here, so it must be the first column of the table; the callback streams the remaining
// columns in their order and gets the version to build its xml with.
void AddVersions(const char *name, const std::function<void(QtiVersion, QTestData &)> &row)
{
    for (const QtiVersion v : {QtiVersion::V2_1, QtiVersion::V3_0}) {
        QTestData &data = QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(
            QString::fromLatin1(name), v == QtiVersion::V2_1 ? QStringLiteral("2.1") : QStringLiteral("3.0"))));
        data << v;
        row(v, data);
    }
}

// Produces the bytes of a real PNG of 4 by 3 pixels in one colour. Different colours give
// different bytes, which lets a test tell pictures apart by content when their names have changed.
QByteArray Png(const QColor &colour)
{
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The plain label of an answer; a picture-only answer is named by its picture.
QString Label(const Answer &answer)
{
    // The replacement character of a picture is taken out first, or an answer that is just a
    // picture would look as if it had text. The second trim removes spaces that stood beside the
    // picture.
    const QString plain = Plain(answer.text).remove(QChar::ObjectReplacementCharacter).trimmed();
    if (!plain.isEmpty())
        return plain;
    // Names the answer by the first src in its HTML. Without a src the capture is empty and the
    // label becomes "[image ]".
    static const QRegularExpression src(QStringLiteral("src=\"([^\"]*)\""));
    return QStringLiteral("[image %1]").arg(src.match(answer.text.text).captured(1));
}

} // namespace

// Qt Test runs the private slots in the order they are declared and calls a slot once for each row
// of the _data slot with its name. A failed check returns from the slot at once, so the size
// checks below protect the accesses that follow them.
class QtiTest : public QObject
{
    Q_OBJECT

private slots:
    // The columns must be declared in the order in which the rows stream them, starting with the
    // version from AddVersions(). The lists answers, right and positions run in parallel, one
    // entry for each answer in the order shown.
    void readsEachQuestionType_data()
    {
        QTest::addColumn<QtiVersion>("version");
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<Code>("type");
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<QList<bool>>("right");
        QTest::addColumn<QList<int>>("positions");
        QTest::addColumn<double>("points");
        QTest::addColumn<QString>("question");

        // A score without a maximum. An item that declares nothing else about points and has no
        // mapping is expected to come out at 1 point.
        const QString score = QStringLiteral("<outcomeDeclaration identifier=\"SCORE\" cardinality=\"single\" baseType=\"float\"/>");
        // C2 is the correct value, so just the second answer is right. The expected question joins
        // the paragraph in front of the interaction with the prompt inside it: "Look at this." and
        // "Which planet?". Positions are 0 because the order of the answers carries no meaning
        // here.
        AddVersions("single", [&](QtiVersion v, QTestData &d) {
            d << Item(v,
                      QStringLiteral("<responseDeclaration identifier=\"RESPONSE\" cardinality=\"single\" baseType=\"identifier\">"
                                     "<correctResponse><value>C2</value></correctResponse></responseDeclaration>")
                          + score,
                      QStringLiteral("<p>Look at <strong>this</strong>.</p><choiceInteraction responseIdentifier=\"RESPONSE\" "
                                     "maxChoices=\"1\"><prompt>Which planet?</prompt>")
                          + Choices({QStringLiteral("Venus"), QStringLiteral("<em>Mercury</em>"), QStringLiteral("Mars")})
                          + QStringLiteral("</choiceInteraction>"),
                      QStringLiteral("<responseProcessing template=\"match_correct\"/>"))
              << Code::SingleChoice << QStringList{QStringLiteral("Venus"), QStringLiteral("Mercury"), QStringLiteral("Mars")}
              << QList<bool>{false, true, false} << QList<int>{0, 0, 0} << 1.0 << QStringLiteral("Look at this. Which planet?");
        });
        // The default value of MAXSCORE supplies the 3 points. The response is called R here
        // instead of RESPONSE, so the declaration has to be found through the interaction's
        // responseIdentifier and not by a fixed name.
        AddVersions("multiple with max score", [&](QtiVersion v, QTestData &d) {
            d << Item(v,
                      QStringLiteral("<responseDeclaration identifier=\"R\" cardinality=\"multiple\" baseType=\"identifier\">"
                                     "<correctResponse><value>C1</value><value>C3</value></correctResponse></responseDeclaration>")
                          + score
                          + QStringLiteral("<outcomeDeclaration identifier=\"MAXSCORE\" cardinality=\"single\" baseType=\"float\">"
                                           "<defaultValue><value>3</value></defaultValue></outcomeDeclaration>"),
                      QStringLiteral("<div>Pick the gases.</div><choiceInteraction responseIdentifier=\"R\" maxChoices=\"0\">")
                          + Choices({QStringLiteral("Helium"), QStringLiteral("Iron"), QStringLiteral("Neon")})
                          + QStringLiteral("</choiceInteraction>"))
              << Code::MultipleChoice << QStringList{QStringLiteral("Helium"), QStringLiteral("Iron"), QStringLiteral("Neon")}
              << QList<bool>{true, false, true} << QList<int>{0, 0, 0} << 3.0 << QStringLiteral("Pick the gases.");
        });
        // There is no correctResponse, so right and wrong come from the mapped values: 1.5 and 1
        // are positive and make C1 and C3 right, while -1 makes C2 wrong. The points are the sum
        // of the positive values, 1.5 + 1 = 2.5.
        AddVersions("multiple from a mapping", [&](QtiVersion v, QTestData &d) {
            d << Item(v,
                      QStringLiteral("<responseDeclaration identifier=\"RESPONSE\" cardinality=\"multiple\" baseType=\"identifier\">"
                                     "<mapping defaultValue=\"0\"><mapEntry mapKey=\"C1\" mappedValue=\"1.5\"/>"
                                     "<mapEntry mapKey=\"C2\" mappedValue=\"-1\"/><mapEntry mapKey=\"C3\" mappedValue=\"1\"/>"
                                     "</mapping></responseDeclaration>")
                          + score,
                      QStringLiteral("<choiceInteraction responseIdentifier=\"RESPONSE\" maxChoices=\"0\"><prompt>Even numbers?</prompt>")
                          + Choices({QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")})
                          + QStringLiteral("</choiceInteraction>"),
                      QStringLiteral("<responseProcessing template=\"http://www.imsglobal.org/question/qti_v2p1/rptemplates/map_response\"/>"))
              << Code::MultipleChoice << QStringList{QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")}
              << QList<bool>{true, false, true} << QList<int>{0, 0, 0} << 2.5 << QStringLiteral("Even numbers?");
        });
        // The correct order is C3, C1, C2, that is Athens, Rome, Paris. The answers stay in the
        // order shown and carry their place in it, so Rome, Paris, Athens get 2, 3, 1. The right
        // flags stay false, since an ordered set is judged by position.
        AddVersions("ordered", [&](QtiVersion v, QTestData &d) {
            d << Item(v,
                      QStringLiteral("<responseDeclaration identifier=\"RESPONSE\" cardinality=\"ordered\" baseType=\"identifier\">"
                                     "<correctResponse><value>C3</value><value>C1</value><value>C2</value></correctResponse>"
                                     "</responseDeclaration>")
                          + score,
                      QStringLiteral("<p>Oldest first.</p><orderInteraction responseIdentifier=\"RESPONSE\" shuffle=\"true\">")
                          + Choices({QStringLiteral("Rome"), QStringLiteral("Paris"), QStringLiteral("Athens")})
                          + QStringLiteral("</orderInteraction>"))
              << Code::OrderedSet << QStringList{QStringLiteral("Rome"), QStringLiteral("Paris"), QStringLiteral("Athens")}
              << QList<bool>{false, false, false} << QList<int>{2, 3, 1} << 1.0 << QStringLiteral("Oldest first.");
        });
        // Here the points come from normalMaximum on SCORE itself, giving 5. An essay has no
        // answers, so the three lists are empty, and its prompt still joins the question text.
        AddVersions("essay", [&](QtiVersion v, QTestData &d) {
            d << Item(v,
                      QStringLiteral("<responseDeclaration identifier=\"RESPONSE\" cardinality=\"single\" baseType=\"string\"/>"
                                     "<outcomeDeclaration identifier=\"SCORE\" cardinality=\"single\" baseType=\"float\" "
                                     "normalMaximum=\"5\"/>"),
                      QStringLiteral("<p>Describe your town.</p><extendedTextInteraction responseIdentifier=\"RESPONSE\">"
                                     "<prompt>Write 30 words.</prompt></extendedTextInteraction>"))
              << Code::Essay << QStringList() << QList<bool>() << QList<int>() << 5.0
              << QStringLiteral("Describe your town. Write 30 words.");
        });
    }

    void readsEachQuestionType()
    {
        QFETCH(QtiVersion, version);
        QFETCH(QByteArray, xml);
        QFETCH(Code, type);
        QFETCH(QStringList, answers);
        QFETCH(QList<bool>, right);
        QFETCH(QList<int>, positions);
        QFETCH(double, points);
        QFETCH(QString, question);
        // The version is already worked into the xml. ReadQtiItem() isn't told which one it gets,
        // so it has to recognise the spelling from the document.
        Q_UNUSED(version);

        const ReadResult result = ReadQtiItem(xml);
        QVERIFY2(result.ok(), qPrintable(result.error));
        // Must come before first(), which may not be called on an empty list. The has_value()
        // check further down guards the dereference of the points in the same way.
        QCOMPARE(result.questions.size(), 1);
        const Question &q = result.questions.first();
        QCOMPARE(q.type, type);
        QCOMPARE(q.title, QStringLiteral("Fixture"));
        QCOMPARE(q.question.kind, Text::Kind::Html);
        QCOMPARE(Plain(q.question), question);
        QVERIFY(q.points.has_value());
        QCOMPARE(*q.points, points);
        // The answers are gathered into three lists and compared whole, so a missing or surplus
        // answer fails as surely as a wrong one, and the message shows both lists' first
        // difference.
        QStringList texts;
        QList<bool> rights;
        QList<int> places;
        for (const Answer &a : q.answers) {
            QCOMPARE(a.text.kind, Text::Kind::Html);
            texts << Plain(a.text);
            rights << a.right;
            places << a.position;
        }
        QCOMPARE(texts, answers);
        QCOMPARE(rights, right);
        QCOMPARE(places, positions);
        // A fully supported item has to be read without remarks; a note here would mean that the
        // reader dropped something.
        QVERIFY(result.notes.isEmpty());
    }

    void unsupportedItemsAreSkippedWithANote_data()
    {
        QTest::addColumn<QtiVersion>("version");
        QTest::addColumn<QByteArray>("xml");
        // The expected reason is the same for both versions and uses the 2.1 name. A 3.0 item that
        // contains qti-text-entry-interaction must still be reported as textEntryInteraction.
        QTest::addColumn<QString>("reason");
        const QString decl = QStringLiteral("<responseDeclaration identifier=\"RESPONSE\" cardinality=\"single\" baseType=\"string\"/>");
        AddVersions("text entry", [&](QtiVersion v, QTestData &d) {
            d << Item(v, decl, QStringLiteral("<p>Capital of France: <textEntryInteraction responseIdentifier=\"RESPONSE\"/></p>"))
              << QStringLiteral("textEntryInteraction");
        });
        AddVersions("match", [&](QtiVersion v, QTestData &d) {
            d << Item(v, decl,
                      QStringLiteral("<matchInteraction responseIdentifier=\"RESPONSE\" maxAssociations=\"2\"><prompt>Capital of France</prompt>"
                                     "<simpleMatchSet><simpleAssociableChoice identifier=\"A\" matchMax=\"1\">a</simpleAssociableChoice>"
                                     "</simpleMatchSet><simpleMatchSet><simpleAssociableChoice identifier=\"B\" matchMax=\"1\">b"
                                     "</simpleAssociableChoice></simpleMatchSet></matchInteraction>"))
              << QStringLiteral("matchInteraction");
        });
        // Both kinds are readable on their own, as the essay and choice rows above show, but an
        // item maps to a single question. The reason lists the two in document order, separated by
        // a comma.
        AddVersions("two interactions", [&](QtiVersion v, QTestData &d) {
            d << Item(v, decl,
                      QStringLiteral("<p>Capital of France</p><choiceInteraction responseIdentifier=\"RESPONSE\">")
                          + Choices({QStringLiteral("Paris")})
                          + QStringLiteral("</choiceInteraction><extendedTextInteraction responseIdentifier=\"RESPONSE\"/>"))
              << QStringLiteral("choiceInteraction, extendedTextInteraction");
        });
        // Plain content without an interaction is still a valid document, so it is skipped with a
        // note of its own and not refused as an error.
        AddVersions("no interaction", [&](QtiVersion v, QTestData &d) {
            d << Item(v, decl, QStringLiteral("<p>Capital of France</p>")) << QStringLiteral("no interaction");
        });
    }

    void unsupportedItemsAreSkippedWithANote()
    {
        QFETCH(QtiVersion, version);
        QFETCH(QByteArray, xml);
        QFETCH(QString, reason);
        Q_UNUSED(version);
        const ReadResult result = ReadQtiItem(xml);
        // An item that can't be represented is no failure of the read: ok() stays true, the
        // question list is empty, and one Skipped note tells what was left out. Broken input
        // behaves differently, see badXmlIsRefused().
        QVERIFY2(result.ok(), qPrintable(result.error));
        QVERIFY(result.questions.isEmpty());
        QCOMPARE(result.notes.size(), 1);
        QCOMPARE(result.notes.first().kind, Note::Kind::Skipped);
        QVERIFY2(result.notes.first().reason.contains(reason), qPrintable(result.notes.first().reason));
        // Checks the beginning only, because the text entry row goes on with a colon after
        // "Capital of France".
        QVERIFY2(result.notes.first().question.startsWith(QStringLiteral("Capital of France")),
                 qPrintable(result.notes.first().question));
    }

    void feedbackBecomesExplanations_data()
    {
        QTest::addColumn<QtiVersion>("version");
        // The tail is kept in 2.1 spelling and turned into 3.0 later, when the test passes it to
        // Item(). That is why the row callbacks below ignore the version they are given.
        QTest::addColumn<QString>("tail");
        QTest::addColumn<QString>("right");
        QTest::addColumn<QString>("wrong");
        QTest::addColumn<bool>("answerFeedbackNoted");
        // The three markers stand for showHide, the identifier the outcome is compared with, and
        // the text.
        const QString fb = QStringLiteral(
            "<modalFeedback outcomeIdentifier=\"FEEDBACK\" showHide=\"%1\" identifier=\"%2\">%3</modalFeedback>");
        // Sets FEEDBACK to the first marker when the response equals the correct one and to the
        // second when it doesn't. This is what links a feedback identifier to the right or the
        // wrong branch.
        const QString processing = QStringLiteral(
            "<responseProcessing><responseCondition><responseIf><match><variable identifier=\"RESPONSE\"/>"
            "<correct identifier=\"RESPONSE\"/></match><setOutcomeValue identifier=\"FEEDBACK\"><baseValue "
            "baseType=\"identifier\">%1</baseValue></setOutcomeValue></responseIf><responseElse><setOutcomeValue "
            "identifier=\"FEEDBACK\"><baseValue baseType=\"identifier\">%2</baseValue></setOutcomeValue></responseElse>"
            "</responseCondition></responseProcessing>");
        // No response processing is present, so the names "correct" and "incorrect" have to
        // decide. The incorrect one comes first, so a reader that went by order would swap the two
        // explanations.
        AddVersions("named correct and incorrect", [&](QtiVersion, QTestData &d) {
            d << fb.arg(QStringLiteral("show"), QStringLiteral("incorrect"), QStringLiteral("Look again."))
                     + fb.arg(QStringLiteral("show"), QStringLiteral("correct"), QStringLiteral("Well done."))
              << QStringLiteral("Well done.") << QStringLiteral("Look again.") << false;
        });
        // FB7 and FB8 say nothing by themselves. Only the branches show that FB7 is set for a
        // correct response, which makes its text the explanation for a right answer.
        AddVersions("tied to the branches", [&](QtiVersion, QTestData &d) {
            d << processing.arg(QStringLiteral("FB7"), QStringLiteral("FB8"))
                     + fb.arg(QStringLiteral("show"), QStringLiteral("FB7"), QStringLiteral("Well done."))
                     + fb.arg(QStringLiteral("show"), QStringLiteral("FB8"), QStringLiteral("Look again."))
              << QStringLiteral("Well done.") << QStringLiteral("Look again.") << false;
        });
        // Three kinds in one item. Feedback hidden on "correct" is seen when the answer is wrong,
        // so "Look again." becomes the wrong explanation. ANY is set by neither branch and counts
        // as general feedback, expected in the right explanation. Feedback for one answer has no
        // field to go to and must leave a note.
        AddVersions("hidden when correct, general, one answer", [&](QtiVersion, QTestData &d) {
            // As ONYX writes feedback for one answer: a flag computed from the response.
            QString withAnswerFlag = processing.arg(QStringLiteral("correct"), QStringLiteral("incorrect"));
            // The extra rule goes just before the closing tag, so that it stays inside the
            // response processing. Its match yields true when C1, Venus, was chosen, and "true" is
            // the identifier that the feedback "Not Venus." waits for.
            withAnswerFlag.insert(withAnswerFlag.indexOf(QStringLiteral("</responseProcessing>")),
                                  QStringLiteral("<setOutcomeValue identifier=\"FB_ANSWER\"><match><baseValue "
                                                 "baseType=\"identifier\">C1</baseValue><variable identifier=\"RESPONSE\"/>"
                                                 "</match></setOutcomeValue>"));
            d << withAnswerFlag + fb.arg(QStringLiteral("hide"), QStringLiteral("correct"), QStringLiteral("Look again."))
                     + QStringLiteral("<modalFeedback outcomeIdentifier=\"FB_ANSWER\" showHide=\"show\" "
                                      "identifier=\"true\">Not Venus.</modalFeedback>")
                     + fb.arg(QStringLiteral("show"), QStringLiteral("ANY"), QStringLiteral("Planets orbit."))
              << QStringLiteral("Planets orbit.") << QStringLiteral("Look again.") << true;
        });
    }

    void feedbackBecomesExplanations()
    {
        QFETCH(QtiVersion, version);
        QFETCH(QString, tail);
        QFETCH(QString, right);
        QFETCH(QString, wrong);
        QFETCH(bool, answerFeedbackNoted);
        // The question is the same for all rows, with Mercury as the right answer; only the tail
        // differs.
        const QByteArray xml =
            Item(version,
                 QStringLiteral("<responseDeclaration identifier=\"RESPONSE\" cardinality=\"single\" baseType=\"identifier\">"
                                "<correctResponse><value>C2</value></correctResponse></responseDeclaration>"
                                "<outcomeDeclaration identifier=\"FEEDBACK\" cardinality=\"single\" baseType=\"identifier\"/>"),
                 QStringLiteral("<choiceInteraction responseIdentifier=\"RESPONSE\"><prompt>Closest planet?</prompt>")
                     + Choices({QStringLiteral("Venus"), QStringLiteral("Mercury")}) + QStringLiteral("</choiceInteraction>"),
                 tail);
        const ReadResult result = ReadQtiItem(xml);
        QVERIFY2(result.ok(), qPrintable(result.error));
        QCOMPARE(result.questions.size(), 1);
        QCOMPARE(Plain(result.questions.first().explanationRight), right);
        QCOMPARE(Plain(result.questions.first().explanationWrong), wrong);
        // One note for the row with feedback on a single answer, none for the others, so an
        // unexpected loss shows up as well.
        QCOMPARE(result.notes.size(), answerFeedbackNoted ? 1 : 0);
        // The feedback stays out of the question text.
        QCOMPARE(Plain(result.questions.first().question), QStringLiteral("Closest planet?"));
    }

    // The item is said to lie at items/sub/item.xml, and its picture addresses are relative to
    // that folder. "../shared/map.png" therefore means items/shared/map.png, and
    // "images/pic%201.png" has its %20 decoded to a space before the package is asked.
    void picturesAreFoundBesideTheItem()
    {
        for (const QtiVersion version : {QtiVersion::V2_1, QtiVersion::V3_0}) {
            // Besides three pictures that can be found, the body names one that isn't in the
            // package, one whose three steps up lead above the root from items/sub, and one on the
            // web. None of these may make the read fail. The object element checks a picture given
            // in data instead of src.
            const QByteArray xml = Item(
                version,
                QStringLiteral("<responseDeclaration identifier=\"RESPONSE\" cardinality=\"single\" baseType=\"string\"/>"),
                QStringLiteral("<p><img src=\"images/pic%201.png\" alt=\"\"/><img src=\"../shared/map.png\" alt=\"\"/>"
                               "<img src=\"images/gone.png\" alt=\"\"/><img src=\"../../../escape.png\" alt=\"\"/>"
                               "<img src=\"http://example.com/x.png\" alt=\"\"/></p>"
                               "<p><object type=\"image/png\" data=\"./images/obj.png\">fallback</object></p>"
                               "<extendedTextInteraction responseIdentifier=\"RESPONSE\"/>"));
            const QMap<QString, QByteArray> files{
                {QStringLiteral("items/sub/images/pic 1.png"), QByteArray("pic one")},
                {QStringLiteral("items/shared/map.png"), QByteArray("map")},
                {QStringLiteral("items/sub/images/obj.png"), QByteArray("object")},
                // What a reader that stops at the root instead of refusing would find.
                {QStringLiteral("escape.png"), QByteArray("outside")},
            };
            // Collects each path the reader asks for, including those that aren't found, so the
            // test can also judge requests that had no result.
            QStringList asked;
            const PackageFile file = [&](const QString &path) -> std::optional<QByteArray> {
                asked << path;
                // Asks with contains() first, because value() alone would return empty bytes for a
                // missing file and hide the difference between missing and empty.
                if (files.contains(path))
                    return files.value(path);
                return std::nullopt;
            };
            const ReadResult result = ReadQtiItem(xml, QStringLiteral("items/sub/item.xml"), file);
            QVERIFY2(result.ok(), qPrintable(result.error));
            QCOMPARE(result.questions.size(), 1);
            // The keys are the addresses exactly as written in the item, not the resolved and
            // decoded package paths. The three pictures that can't be had must be absent and not
            // present with empty bytes.
            const QMap<QString, QByteArray> expected{
                {QStringLiteral("images/pic%201.png"), QByteArray("pic one")},
                {QStringLiteral("../shared/map.png"), QByteArray("map")},
                {QStringLiteral("./images/obj.png"), QByteArray("object")},
            };
            QCOMPARE(result.questions.first().pictures, expected);
            // The reader must neither pass on an unresolved step up nor ask the package for a web
            // address.
            for (const QString &path : std::as_const(asked))
                QVERIFY2(!path.contains(QStringLiteral("..")) && !path.contains(QStringLiteral("example.com")), qPrintable(path));
            // The text names each picture by the key it is stored under.
            for (const QString &src : expected.keys())
                QVERIFY(result.questions.first().question.text.contains(QStringLiteral("=\"%1\"").arg(src)));
        }
    }

    // The expected errors are fragments. For syntax errors the line is fixed and the column left
    // open, since the exact column depends on where the parser notices the fault.
    void badXmlIsRefused_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QString>("error");
        // The closing tag that doesn't fit stands on the third line, and the message has to point
        // there.
        QTest::newRow("mismatched tag") << QByteArray("<?xml version=\"1.0\"?>\n<assessmentItem>\n  <itemBody></assessmentItem>\n")
                                        << QStringLiteral("Line 3, column ");
        QTest::newRow("cut short") << QByteArray("<assessmentItem title=\"x\">\n<itemBody>") << QStringLiteral("Line 2, column ");
        // The declaration brings in an external entity that the title then uses. The refusal must
        // name the document type, so the entity is not reached.
        QTest::newRow("document type")
            << QByteArray("<?xml version=\"1.0\"?>\n<!DOCTYPE assessmentItem [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>\n"
                          "<assessmentItem title=\"&x;\"/>")
            << QStringLiteral("document type");
        // Well-formed XML with another root element is refused too, and the message names the root
        // that was found.
        QTest::newRow("not an item") << QByteArray("<assessmentTest identifier=\"t\"/>") << QStringLiteral("assessmentTest");
        QByteArray deep;
        // Nests 5000 elements on a single line and closes none. The result must be an ordinary
        // error with a line and column, so depth alone may not bring the reader down.
        for (int i = 0; i < 5000; ++i)
            deep += "<div>";
        QTest::newRow("nested without end") << QByteArray("<assessmentItem><itemBody>") + deep << QStringLiteral("Line 1, column ");
    }

    void badXmlIsRefused()
    {
        QFETCH(QByteArray, xml);
        QFETCH(QString, error);
        const ReadResult result = ReadQtiItem(xml);
        // Refused input must give an error and no questions, not even those read before the fault.
        QVERIFY(!result.ok());
        QVERIFY2(result.error.contains(error), qPrintable(result.error));
        QVERIFY(result.questions.isEmpty());
    }

    void writtenPackageReadsBack_data()
    {
        QTest::addColumn<QtiVersion>("version");
        QTest::newRow("2.1") << QtiVersion::V2_1;
        QTest::newRow("3.0") << QtiVersion::V3_0;
    }

    // Writes the sample questions, reads the package back and compares field by field. Both steps
    // must finish without notes, which means that nothing in these questions may be reported as
    // lost.
    void writtenPackageReadsBack()
    {
        QFETCH(QtiVersion, version);
        const QList<Question> questions = Exported();
        QList<Note> notes;
        QString error;
        const QByteArray zip = WriteQtiPackage(questions, version, &notes, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY(notes.isEmpty());
        const ReadResult result = ReadQtiPackage(zip);
        QVERIFY2(result.ok(), qPrintable(result.error));
        QVERIFY(result.notes.isEmpty());
        QCOMPARE(result.questions.size(), questions.size());
        for (qsizetype i = 0; i < questions.size(); ++i) {
            const Question &in = questions.at(i);
            const Question &out = result.questions.at(i);
            QCOMPARE(out.type, in.type);
            QCOMPARE(out.title, in.title);
            // The fallbacks differ on purpose of the check: a question without points counts as
            // worth 1, while a result without points becomes -1 and can't match the values used
            // here.
            QCOMPARE(out.points.value_or(-1), in.points.value_or(1));
            QCOMPARE(Plain(out.question), Plain(in.question));
            QCOMPARE(Plain(out.explanationRight), Plain(in.explanationRight));
            QCOMPARE(Plain(out.explanationWrong), Plain(in.explanationWrong));
            QCOMPARE(out.answers.size(), in.answers.size());
            for (qsizetype a = 0; a < in.answers.size(); ++a) {
                QCOMPARE(Plain(out.answers.at(a).text), Plain(in.answers.at(a).text));
                QCOMPARE(out.answers.at(a).right, in.answers.at(a).right);
                QCOMPARE(out.answers.at(a).position, in.answers.at(a).position);
            }
            // Compares the pictures by content as sets, since the package is free to store them
            // under other names. The names are tied to the text further down, where the image in
            // the question must be a key of its pictures.
            QCOMPARE(QSet<QByteArray>(out.pictures.cbegin(), out.pictures.cend()),
                     QSet<QByteArray>(in.pictures.cbegin(), in.pictures.cend()));
        }

        // Formatting survives: bold, italic, underline, colour, and the picture in the text.
        QTextDocument doc;
        // Parsed again as a document, so that the check looks at the resulting formats and not at
        // the tags or styles the writer chose to express them.
        doc.setHtml(result.questions.first().question.text);
        QHash<QString, QTextCharFormat> formats;
        int images = 0;
        // A fragment is a run of text with one format. Each formatted word of the first question
        // therefore forms its own fragment and can be looked up by its trimmed text.
        for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
            for (auto it = b.begin(); !it.atEnd(); ++it) {
                if (it.fragment().charFormat().isImageFormat()) {
                    ++images;
                    // An image format's name is the src of the picture, so this confirms that the
                    // text refers to a picture that was really delivered.
                    QVERIFY(result.questions.first().pictures.contains(it.fragment().charFormat().toImageFormat().name()));
                } else {
                    formats.insert(it.fragment().text().trimmed(), it.fragment().charFormat());
                }
            }
        }
        QCOMPARE(images, 1);
        // A word that was lost gives a default format from value(), which is neither bold, italic,
        // underlined nor red, so these four checks fail for a missing word too.
        QVERIFY(formats.value(QStringLiteral("bold")).fontWeight() >= QFont::Bold);
        QVERIFY(formats.value(QStringLiteral("slanted")).fontItalic());
        QVERIFY(formats.value(QStringLiteral("underlined")).fontUnderline());
        QCOMPARE(formats.value(QStringLiteral("red")).foreground().color(), QColor(0xcc, 0x00, 0x11));
        QVERIFY(!formats.value(QStringLiteral("plain")).fontItalic());
    }

    // A choice question without answers is left out with a note, while the export as a whole
    // succeeds and keeps the other question.
    void questionsWithoutAnswersAreNotExported()
    {
        Question empty;
        empty.type = Code::MultipleChoice;
        empty.question = Text{Text::Kind::Html, QStringLiteral("<p>Nothing to choose</p>")};
        QList<Note> notes;
        QString error;
        // The second question is the essay, which has no answers either. It must be exported all
        // the same, so the type has to be considered and not just an empty answer list.
        const QByteArray zip = WriteQtiPackage({empty, Exported().last()}, QtiVersion::V2_1, &notes, &error);
        QVERIFY(error.isEmpty());
        QCOMPARE(notes.size(), 1);
        QCOMPARE(notes.first().kind, Note::Kind::Skipped);
        // The note carries the question as plain text, without the paragraph tags of the input.
        QCOMPARE(notes.first().question, QStringLiteral("Nothing to choose"));
        QCOMPARE(ReadQtiPackage(zip).questions.size(), 1);
    }

    void exportedPackageValidates_data()
    {
        // Called as an ordinary function, it adds its column and rows to the table of the test
        // that is being prepared, so both tests run for the same versions.
        writtenPackageReadsBack_data();
    }

    void exportedPackageValidates()
    {
        QFETCH(QtiVersion, version);
        const QString schemas = InterchangeSamplesFolder() + QStringLiteral("/schemas");
        // The skip returns from the test, so a machine without the samples doesn't get as far as
        // the demand for xmllint.
        if (!(QFileInfo::exists(schemas + QStringLiteral("/catalog.xml"))))
            QSKIP("the shared interchange samples are not here (QUORINTH_INTERCHANGE_SAMPLES)");
        const QString xmllint = QStandardPaths::findExecutable(QStringLiteral("xmllint"));
        QUORINTH_REQUIRE_INPUT(!xmllint.isEmpty(), "the xmllint program", "install libxml2-utils");

        QList<Note> notes;
        QString error;
        const QByteArray zip = WriteQtiPackage(Exported(), version, &notes, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        ZipReader reader;
        QVERIFY2(reader.open(zip, &error), qPrintable(error));
        // The folder and its contents are deleted when this object goes out of scope, so it has to
        // live until the last xmllint run is over.
        QTemporaryDir dir;
        QStringList items;
        for (const QString &path : reader.paths()) {
            const QString target = dir.filePath(path);
            // Opening a file for writing doesn't create its folders, so they are made first from
            // the path inside the package.
            QDir().mkpath(QFileInfo(target).path());
            // Closed and flushed when the loop body ends, which puts the complete file on disk
            // before xmllint reads it.
            QFile out(target);
            QVERIFY(out.open(QIODevice::WriteOnly));
            // An entry that can't be read is written as an empty file; for an item or the manifest
            // that then fails the validation below.
            out.write(reader.read(path, &error).value_or(QByteArray()));
            if (path.startsWith(QStringLiteral("items/")) && path.endsWith(QStringLiteral(".xml")))
                items << target;
        }
        // One item file is expected for each question. Without this count a package that left
        // items out could still validate.
        QCOMPARE(items.size(), Exported().size());

        // Items and manifest have schemas of their own in both versions. The 3.0 manifest schema
        // is searched for by name, the other three have fixed places.
        const bool v3 = version == QtiVersion::V3_0;
        const QString itemSchema = schemas + (v3 ? QStringLiteral("/qti30-standin/imsqti_asiv3p0_sbacv1p0_v1p0.xsd")
                                                 : QStringLiteral("/www.imsglobal.org/xsd/qti/qtiv2p1/imsqti_v2p1.xsd"));
        const QString manifestSchema = v3 ? schemaFile(schemas, QStringLiteral("imsqtiv3p0_imscpv1p2_v1p0.xsd"))
                                          : schemas + QStringLiteral("/www.imsglobal.org/xsd/qti/qtiv2p1/qtiv2p1_imscpv1p2_v1p0.xsd");
        // schemaFile() returns a path even when it found nothing, so its result is checked here,
        // before xmllint would fail with a less direct message.
        QVERIFY2(QFileInfo::exists(manifestSchema), qPrintable(manifestSchema));
        // Two runs: all item files together against the item schema, then the manifest alone
        // against the manifest schema.
        const QList<QPair<QString, QStringList>> runs{{itemSchema, items},
                                                      {manifestSchema, {dir.filePath(QStringLiteral("imsmanifest.xml"))}}};
        for (const auto &run : runs) {
            QProcess lint;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            // The catalog maps the addresses that schemas import to local files. It is needed
            // because --nonet forbids xmllint to fetch them from the network.
            env.insert(QStringLiteral("XML_CATALOG_FILES"), schemas + QStringLiteral("/catalog.xml"));
            lint.setProcessEnvironment(env);
            lint.start(xmllint, QStringList{QStringLiteral("--nonet"), QStringLiteral("--noout"), QStringLiteral("--schema"),
                                            run.first}
                                    + run.second);
            // Waits without a time limit, since loading the schemas may take long. The call also
            // returns false when the program could not be started.
            QVERIFY(lint.waitForFinished(-1));
            const QString output = QString::fromLocal8Bit(lint.readAllStandardError());
            QVERIFY2(lint.exitStatus() == QProcess::NormalExit && lint.exitCode() == 0, qPrintable(output));
            // xmllint reports "validates" for each good file on its error output, and "fails to
            // validate" doesn't contain that word. Counting the reports makes sure that every file
            // was really checked, beyond the exit code.
            QCOMPARE(output.count(QStringLiteral(" validates")), run.second.size());
        }
    }

    void readsTheSharedSamples_data() { AddSampleRows(QStringLiteral("qti")); }

    // Compares one sample file with the list of questions and skips expected of it. An empty path
    // means that there are no samples to read, and the test is skipped.
    void readsTheSharedSamples()
    {
        QFETCH(QString, path);
        QFETCH(QJsonArray, expected);
        if (path.isEmpty())
            QSKIP("the shared interchange samples are not here (QUORINTH_INTERCHANGE_SAMPLES)");
        // Cuts off the folder and the separator after it, leaving a name such as
        // "qti21/order-rqti-partial-scoring.xml", the form used as key in the table below.
        const QString file = path.mid(InterchangeSamplesFolder().size() + 1);
        QFile in(path);
        QVERIFY(in.open(QIODevice::ReadOnly));
        const ReadResult result = file.endsWith(QStringLiteral(".zip")) ? ReadQtiPackage(in.readAll()) : ReadQtiItem(in.readAll());
        // Where we knowingly differ from the expectations, and why.
        const QHash<QString, QString> refused{
            // Every document type declaration is refused before anything is read, even one
            // without entities: telling the harmless ones apart is left to the shared reader.
            {QStringLiteral("qti21/order-rqti-partial-scoring.xml"), QStringLiteral("document type")},
        };
        // A listed file has to be refused for the stated reason. Should the reader begin to accept
        // it, this fails and the entry must go, after which the file is compared like the others.
        if (refused.contains(file)) {
            QVERIFY(!result.ok());
            QVERIFY2(result.error.contains(refused.value(file)), qPrintable(result.error));
            return;
        }
        QVERIFY2(result.ok(), qPrintable(result.error));

        // Index of the next question to compare. It moves on for real questions only: with single,
        // skip, essay expected, the essay is compared with question 1.
        qsizetype next = 0;
        QStringList skippedReasons;
        for (const Note &note : result.notes) {
            // Other kinds of note are allowed here; just the skips have to agree with the
            // expectations.
            if (note.kind == Note::Kind::Skipped)
                skippedReasons << note.reason;
        }
        for (const QJsonValue &value : expected) {
            const QJsonObject e = value.toObject();
            const QString type = e.value(QStringLiteral("type")).toString();
            if (type == QStringLiteral("skip")) {
                const QString source = e.value(QStringLiteral("source_type")).toString();
                // Exactly one reason must contain the source type, so a skip that wasn't reported
                // and one reported twice both fail.
                QVERIFY2(skippedReasons.filter(source).size() == 1, qPrintable(skippedReasons.join(QLatin1Char('|'))));
                continue;
            }
            QVERIFY(next < result.questions.size());
            const Question &q = result.questions.at(next++);
            // Translates the type words of the expectations. A new word in the samples needs an
            // entry here.
            const QHash<QString, Code> types{{QStringLiteral("single"), Code::SingleChoice},
                                             {QStringLiteral("multiple"), Code::MultipleChoice},
                                             {QStringLiteral("essay"), Code::Essay},
                                             {QStringLiteral("ordering"), Code::OrderedSet}};
            QCOMPARE(q.type, types.value(type));
            // The expectations list an ordered set's answers in the right order; ours are in
            // the order shown, each with its place.
            QList<Answer> answers = q.answers;
            // Sorts a copy, so the question itself stays in the order shown. Rome, Paris, Athens
            // with places 2, 3, 1 become Athens, Rome, Paris.
            if (q.type == Code::OrderedSet)
                std::stable_sort(answers.begin(), answers.end(), [](const Answer &a, const Answer &b) { return a.position < b.position; });
            QStringList labels;
            QStringList right;
            for (const Answer &a : answers) {
                labels << Label(a);
                // In an ordered set no answer is flagged as right, so each one counts, and the
                // list of right answers is the whole sequence in its correct order.
                if (a.right || q.type == Code::OrderedSet)
                    right << Label(a);
            }
            QStringList expectedLabels;
            for (const QJsonValue &v : e.value(QStringLiteral("answers")).toArray())
                expectedLabels << v.toString();
            QStringList expectedRight;
            for (const QJsonValue &v : e.value(QStringLiteral("right")).toArray())
                expectedRight << v.toString();
            QCOMPARE(labels, expectedLabels);
            QCOMPARE(right, expectedRight);
        }
        // Questions beyond those expected make this fail, since the loop has counted only the ones
        // it compared.
        QCOMPARE(next, result.questions.size());
    }

    void packageFollowsItsManifestAndSections()
    {
        const QString root = InterchangeSamplesFolder() + QStringLiteral("/qti30/conformance-t4-t7");
        if (!(QFileInfo::exists(root + QStringLiteral("/imsmanifest.xml"))))
            QSKIP("the shared interchange samples are not here (QUORINTH_INTERCHANGE_SAMPLES)");
        // The loose sample folder, zipped by the test; the item files listed in reverse so
        // that the order can only come from the manifest.
        ZipWriter writer;
        const QStringList files{QStringLiteral("items/extended-text.xml"), QStringLiteral("items/text-entry.xml"),
                                QStringLiteral("items/choice-multiple-cardinality.xml"),
                                QStringLiteral("items/choice-single-cardinality.xml"), QStringLiteral("assessment.xml"),
                                QStringLiteral("imsmanifest.xml")};
        // The list order becomes the order in the archive, with the manifest last, so the reader
        // can't rely on meeting the manifest first.
        for (const QString &f : files) {
            QFile in(root + QLatin1Char('/') + f);
            QVERIFY(in.open(QIODevice::ReadOnly));
            writer.add(f, in.readAll());
        }
        const ReadResult result = ReadQtiPackage(writer.finish());
        QVERIFY2(result.ok(), qPrintable(result.error));
        QList<Code> types;
        // Each question must carry the category "Section 1", whichever item it came from.
        for (const Question &q : result.questions) {
            types << q.type;
            QCOMPARE(q.category, QStringLiteral("Section 1"));
        }
        // Four item files give three questions, because the text entry item is of an unsupported
        // kind. The inner parentheses keep the macro from splitting the list at its commas.
        QCOMPARE(types, (QList<Code>{Code::SingleChoice, Code::MultipleChoice, Code::Essay}));
        QCOMPARE(result.questions.first().title, QStringLiteral("T1 - Test Entry - Item 1"));
    }

private:
    // Questions as the export hands them over: HTML, pictures by the name the HTML uses.
    static QList<Question> Exported()
    {
        // One question of each type, built anew for each call. The order matters to the tests: the
        // first must be the one with the formatted text and a single picture, the last must be the
        // essay without answers.
        QList<Question> list;
        Question single;
        single.type = Code::SingleChoice;
        // The ampersand and angle brackets must be escaped in the XML and come back unchanged.
        single.title = QStringLiteral("Colours & <shapes>");
        single.category = QStringLiteral("Bank A");
        single.points = 1;
        // Each format has a word to itself, which the round trip uses as the key for its look-up.
        // The escaped "<" must survive as text and not turn into markup.
        single.question = Text{Text::Kind::Html,
                               QStringLiteral("<p>plain <b>bold</b> <i>slanted</i> <u>underlined</u> "
                                              "<span style=\"color:#cc0011\">red</span></p><p><img src=\"pic.png\" width=\"4\"/> 3 &lt; 4</p>")};
        single.pictures.insert(QStringLiteral("pic.png"), Png(Qt::red));
        // An answer is given as text, right flag and position, with 0 where order has no meaning.
        // The third one has two paragraphs, to see that block markup within an answer is kept.
        single.answers = {{Text{Text::Kind::Html, QStringLiteral("<p>first</p>")}, false, 0},
                          {Text{Text::Kind::Html, QStringLiteral("<p>second <b>one</b></p>")}, true, 0},
                          {Text{Text::Kind::Html, QStringLiteral("<p>line one</p><p>line two</p>")}, false, 0}};
        single.explanationRight = Text{Text::Kind::Html, QStringLiteral("<p>Because.</p>")};
        single.explanationWrong = Text{Text::Kind::Html, QStringLiteral("<p>Try again.</p>")};
        list << single;

        Question multiple;
        multiple.type = Code::MultipleChoice;
        multiple.title = QStringLiteral("Primes");
        multiple.points = 3;
        multiple.question = Text{Text::Kind::Html, QStringLiteral("<ul><li>Which</li><li>are prime?</li></ul>")};
        // These answers are bare text without a paragraph, and the last is nothing but a picture.
        // Its plain text is the replacement character, so a lost picture fails the text comparison
        // too.
        multiple.answers = {{Text{Text::Kind::Html, QStringLiteral("2")}, true, 0},
                            {Text{Text::Kind::Html, QStringLiteral("4")}, false, 0},
                            {Text{Text::Kind::Html, QStringLiteral("<img src=\"five.png\"/>")}, true, 0}};
        multiple.pictures.insert(QStringLiteral("five.png"), Png(Qt::blue));
        list << multiple;

        Question ordered;
        ordered.type = Code::OrderedSet;
        ordered.title = QStringLiteral("Order");
        ordered.points = 2;
        ordered.question = Text{Text::Kind::Html, QStringLiteral("<h2>Smallest first</h2>")};
        // Shown as ten, one, five with places 3, 1, 2, so the right order is one, five, ten. The
        // shown order differs from the right one, which reveals a writer or reader that mixes them
        // up.
        ordered.answers = {{Text{Text::Kind::Html, QStringLiteral("ten")}, false, 3},
                           {Text{Text::Kind::Html, QStringLiteral("one")}, false, 1},
                           {Text{Text::Kind::Html, QStringLiteral("five")}, false, 2}};
        list << ordered;

        // Has an explanation for a right answer but none for a wrong one, so the round trip also
        // checks that a missing explanation stays empty.
        Question essay;
        essay.type = Code::Essay;
        essay.title = QStringLiteral("Essay");
        essay.points = 10;
        essay.question = Text{Text::Kind::Html, QStringLiteral("<p align=\"center\">Describe a day.</p>")};
        essay.explanationRight = Text{Text::Kind::Html, QStringLiteral("<p>Any day will do.</p>")};
        list << essay;
        return list;
    }
};

// The class uses Q_OBJECT inside a .cpp file, so the output of moc is included here, after the
// class is complete.
QUORINTH_TEST_MAIN(QtiTest)
#include "test_interchange_qti.moc"
