// The import into banks and the export from them, over every format: what the plan keeps,
// changes and skips; the write as one unit; round trips through each format; files that are
// refused before anything is read.

#include "InterchangeExport.h"
#include "InterchangeFiles.h"
#include "InterchangeImport.h"
#include "InterchangeText.h"
#include "fixtures/TempDatabase.h"
#include "fixtures/TestEnvironment.h"
#include "richtext/RichText.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>

using namespace Interchange;
using QuestionTypes::Code;

namespace {

Text plain(const QString &text)
{
    return {Text::Kind::Plain, text};
}

// Builds a choice question whose answers all get position 0, since a position only matters in an
// ordered set. Pass std::nullopt as points for a question whose file gives none; the default is 1.
Question choice(Code type, const QList<std::pair<QString, bool>> &answers, std::optional<double> points = 1)
{
    Question q;
    q.type = type;
    q.question = plain(QStringLiteral("Which one?"));
    q.points = points;
    for (const auto &[text, right] : answers)
        q.answers << Answer{plain(text), right, 0};
    return q;
}

// Answers keep the order of the list while the number gives the right place: ordered({2, 3, 1})
// stores "item 2" first, with position 2. No answer is marked right, because the plan is checked
// against the position for this type.
Question ordered(const QList<int> &positions)
{
    Question q;
    q.type = Code::OrderedSet;
    q.question = plain(QStringLiteral("Put them in order."));
    for (int p : positions)
        q.answers << Answer{plain(QStringLiteral("item %1").arg(p)), false, p};
    return q;
}

// Encodes a one-colour picture in memory, so the tests need no image files. Pictures are told
// apart by their size only, so give a new one a size that no other picture in the same check has.
QByteArray png(int width, int height, QColor colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// What a reader of the text sees: the words, which of them are bold, italic, underlined or
// coloured (by colour), and the pictures' sizes. Robust against how fragments are split.
struct Features {
    QString words;
    // The key is "bold", "italic", "underline" or a colour name such as "#c80000"; the value holds
    // single words in document order. A word with two styles is listed under both.
    QMap<QString, QStringList> styled;
    // Width by height, such as "40x20", in document order with repeats kept.
    QStringList pictures;
    bool operator==(const Features &) const = default;
};

// Loads the RTF into a document and walks the fragments of each block, so two texts can be
// compared by look even when their RTF differs. With withPictures false the sizes are left out,
// for a format that carries no pictures.
Features featuresOf(const QString &rtf, bool withPictures = true)
{
    QTextDocument document;
    RichText::LoadRichTextFromField(document, rtf);
    Features f;
    for (QTextBlock block = document.firstBlock(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            if (format.isImageFormat()) {
                // A picture whose data is not in the document gives a null image and is listed as
                // "0x0", so a picture that lost its data differs from one that came through.
                const QImage image = document.resource(QTextDocument::ImageResource,
                                                       QUrl(format.toImageFormat().name())).value<QImage>();
                if (withPictures)
                    f.pictures << QStringLiteral("%1x%2").arg(image.width()).arg(image.height());
                // Skipped even when pictures are not wanted: the fragment's text is the
                // placeholder character U+FFFC, which would otherwise be listed as a styled word.
                continue;
            }
            // Splitting into words gives the same list whether "very bold" is one fragment or
            // comes as "very " and "bold". A split inside a word would still show as a difference.
            const QStringList words = fragment.text().split(QLatin1Char(' '), Qt::SkipEmptyParts);
            if (format.fontWeight() >= QFont::Bold)
                f.styled[QStringLiteral("bold")] << words;
            if (format.fontItalic())
                f.styled[QStringLiteral("italic")] << words;
            if (format.fontUnderline())
                f.styled[QStringLiteral("underline")] << words;
            const QColor colour = format.foreground().color();
            // Without a foreground brush the colour reads as black, so both checks together leave
            // out uncoloured text. Text set to black on purpose counts as uncoloured too.
            if (format.hasProperty(QTextFormat::ForegroundBrush) && colour != QColor(Qt::black))
                f.styled[colour.name()] << words;
        }
    // The placeholders of pictures go, and runs of spaces and line breaks become one space, so a
    // different paragraph layout does not count as a difference.
    f.words = document.toPlainText().remove(QChar(0xFFFC)).simplified();
    return f;
}

struct StoredTest {
    int type = 0;
    int points = 0;
    // The order of the fields matters: testsOfBank fills the struct by position, in the order of
    // declaration.
    QString question, explanationRight, explanationWrong;
    int explanationMode = 0;
    // For choices the number is 1 for a right answer and 0 for a wrong one; for an ordered set it
    // is the answer's place, counted from 1.
    QList<std::pair<QString, int>> answers; // text, correct
};

// Returns the tests by order_no and their answers by ID, so callers can compare two banks index by
// index. An unknown bank gives an empty list.
QList<StoredTest> testsOfBank(TempDatabase &db, const QString &bank)
{
    QList<StoredTest> tests;
    QSqlQuery q(db.db());
    q.prepare(QStringLiteral("select t.ID, t.test_type, t.test_point, t.test_name, t.test_explanation_mode, "
                             "t.test_explanation_right, t.test_explanation_wrong from tests t join test_banks b "
                             "on b.ID=t.No_ID where b.test_bank_name=? order by t.order_no"));
    q.addBindValue(bank);
    // A failed query ends the whole run: QVERIFY cannot be used here, since on failure it returns
    // without a value.
    if (!q.exec())
        qFatal("%s", qPrintable(q.lastQuery()));
    while (q.next()) {
        // The mode is column 4 in the query but comes after the two explanations in StoredTest, so
        // columns 5 and 6 are read before it. Change the select, this line and the struct
        // together.
        StoredTest t{q.value(1).toInt(), q.value(2).toInt(), q.value(3).toString(), q.value(5).toString(),
                     q.value(6).toString(), q.value(4).toInt(), {}};
        // A query of its own, because q is still in the middle of its rows.
        QSqlQuery a(db.db());
        a.prepare(QStringLiteral("select answer, correct from answers where No_ID=? order by ID"));
        a.addBindValue(q.value(0));
        a.exec();
        while (a.next())
            t.answers.append({a.value(0).toString(), a.value(1).toInt()});
        tests << t;
    }
    return tests;
}

// The colour table opens with an empty entry, so \cf1 means the red 200, 0, 0, which featuresOf
// lists as "#c80000". fillSource uses this text for a question and for an answer, so styles are
// checked in both places.
const QString Rich = QStringLiteral("{\\rtf1\\ansi{\\colortbl;\\red200\\green0\\blue0;}Plain {\\b bold} "
                                    "{\\i italic} {\\ul under} {\\cf1 red} end.\\par}");

// The PNG bytes go into the RTF as hex digits, and \picw and \pich repeat the real size of 40 by
// 20. The text before the picture is inserted as raw RTF, so it must not contain braces or
// backslashes.
QString pictureRtf(const QString &before)
{
    return QStringLiteral("{\\rtf1\\ansi %1\\par {\\pict\\pngblip\\picw40\\pich20 %2}\\par}")
        .arg(before, QString::fromLatin1(png(40, 20, Qt::darkGreen).toHex()));
}

// One bank with every type, rich text, a picture and explanations.
void fillSource(TempDatabase &db)
{
    const int bank = db.addBank(QStringLiteral("Source"));
    ContentBuilder &b = db.builder();
    const auto rtf = [](const QString &text) { return RichText::PlainTextToRtf(text); };
    b.addTest(bank, {Rich, int(Code::SingleChoice), 3,
                     {{rtf(QStringLiteral("first")), 0}, {rtf(QStringLiteral("second")), 1}, {Rich, 0}},
                     {}, 2, rtf(QStringLiteral("Because.")), rtf(QStringLiteral("Read again."))});
    // This test has only the explanation for a right answer, so the round trip also covers an
    // empty one beside a filled one.
    b.addTest(bank, {pictureRtf(QStringLiteral("Look at the picture.")), int(Code::MultipleChoice), 2,
                     {{rtf(QStringLiteral("alpha")), 1}, {rtf(QStringLiteral("beta")), 0}, {rtf(QStringLiteral("gamma")), 1}},
                     {}, 1, rtf(QStringLiteral("Alpha and gamma.")), {}});
    // Stored as 3, 1, 2 on purpose: if the answers were already in the right order, a format that
    // lost the positions and simply renumbered them would still pass.
    b.addTest(bank, {rtf(QStringLiteral("Order these.")), int(Code::OrderedSet), 4,
                     {{rtf(QStringLiteral("three")), 3}, {rtf(QStringLiteral("one")), 1}, {rtf(QStringLiteral("two")), 2}}});
    // An essay has no answers, so an empty answer list has to survive the round trip as well.
    b.addTest(bank, {rtf(QStringLiteral("Write about it.")), int(Code::Essay), 5, {}});
}

} // namespace

// Qt Test runs each private slot as a test; one with a partner ending in _data runs once for each
// row the partner adds. Tests that need a database create their own TempDatabase, so none depends
// on what another has written.
class InterchangeImportTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Rows with a skip reason end the test early, so their points and remark are only fillers. In
    // the other rows an empty remark means that the plan must hold no note at all.
    void planKeepsChangesAndSkips_data()
    {
        QTest::addColumn<Question>("question");
        QTest::addColumn<QString>("skipReason"); // empty: planned
        QTest::addColumn<int>("points");
        QTest::addColumn<QString>("remark");

        const QList<std::pair<QString, bool>> oneRight = {{QStringLiteral("a"), true}, {QStringLiteral("b"), false}};
        QTest::newRow("single, whole points") << choice(Code::SingleChoice, oneRight, 3) << QString() << 3 << QString();
        QTest::newRow("no points given") << choice(Code::SingleChoice, oneRight, std::nullopt) << QString() << 1
                                         << QString();
        QTest::newRow("fraction rounded") << choice(Code::SingleChoice, oneRight, 2.5) << QString() << 3
                                          << QStringLiteral("points 2.5 became 3");
        // Together with the row for 1000 points this fixes the range that is expected in a plan: 0
        // is raised to 1 and 1000 is cut to 255, each with a remark.
        QTest::newRow("zero points") << choice(Code::SingleChoice, oneRight, 0) << QString() << 1
                                     << QStringLiteral("points 0 became 1");
        // Also shows that a multiple choice question with a single right answer is kept.
        QTest::newRow("too many points") << choice(Code::MultipleChoice, oneRight, 1000) << QString() << 255
                                         << QStringLiteral("points 1000 became 255");
        // Only "answer 0" is right, so the number of answers is the one thing wrong with this
        // question.
        QList<std::pair<QString, bool>> eleven;
        for (int i = 0; i < 11; ++i)
            eleven.append({QStringLiteral("answer %1").arg(i), i == 0});
        QTest::newRow("eleven answers") << choice(Code::SingleChoice, eleven) << QStringLiteral("11 answers") << 0
                                        << QString();
        // The first ten still include the right answer, which makes this the same question at the
        // largest size accepted.
        QList<std::pair<QString, bool>> ten = eleven.mid(0, 10);
        QTest::newRow("ten answers") << choice(Code::SingleChoice, ten) << QString() << 1 << QString();
        QTest::newRow("one answer") << choice(Code::SingleChoice, {{QStringLiteral("a"), true}})
                                    << QStringLiteral("fewer than 2") << 0 << QString();
        QTest::newRow("single, two right")
            << choice(Code::SingleChoice, {{QStringLiteral("a"), true}, {QStringLiteral("b"), true}})
            << QStringLiteral("2 answers are marked right") << 0 << QString();
        QTest::newRow("multiple, none right")
            << choice(Code::MultipleChoice, {{QStringLiteral("a"), false}, {QStringLiteral("b"), false}})
            << QStringLiteral("no answer is marked right") << 0 << QString();
        QTest::newRow("ordered") << ordered({2, 3, 1}) << QString() << 1 << QString();
        // Place 1 is taken twice and place 3 is missing. The next row has no repeats, but 4 lies
        // past the end of three answers; a plan needs each place from 1 to the number of answers
        // once.
        QTest::newRow("ordered, repeated position") << ordered({1, 1, 2}) << QStringLiteral("order is incomplete") << 0
                                                    << QString();
        QTest::newRow("ordered, position past the end") << ordered({1, 4, 2}) << QStringLiteral("order is incomplete")
                                                        << 0 << QString();
        Question essay;
        essay.type = Code::Essay;
        essay.question = plain(QStringLiteral("Discuss."));
        essay.points = 10;
        QTest::newRow("essay") << essay << QString() << 10 << QString();
        // A picture that cannot be found does not cost the question: it is planned with a remark
        // that gives the address as it stands in the HTML.
        Question picture = choice(Code::SingleChoice, oneRight);
        picture.question = {Text::Kind::Html, QStringLiteral("<p>See <img src=\"@@PLUGINFILE@@/gone.png\"></p>")};
        QTest::newRow("missing picture") << picture << QString() << 1
                                         << QStringLiteral("the picture \"@@PLUGINFILE@@/gone.png\" is missing");
    }

    void planKeepsChangesAndSkips()
    {
        QFETCH(Question, question);
        QFETCH(QString, skipReason);
        QFETCH(int, points);
        QFETCH(QString, remark);
        ReadResult read;
        read.questions << question;
        // The empty second argument names no common bank, and the question has no category, so the
        // third argument, "file", becomes the bank.
        const ImportPlan plan = PlanImport(read, QString(), QStringLiteral("file"));
        if (!skipReason.isEmpty()) {
            QVERIFY(plan.tests.isEmpty());
            QCOMPARE(plan.skipped, 1);
            QCOMPARE(plan.notes.size(), 1);
            QCOMPARE(plan.notes[0].kind, Note::Kind::Skipped);
            QVERIFY2(plan.notes[0].reason.contains(skipReason), qPrintable(plan.notes[0].reason));
            return;
        }
        QCOMPARE(plan.tests.size(), 1);
        QCOMPARE(plan.skipped, 0);
        const PlannedTest &t = plan.tests[0];
        QCOMPARE(t.points, points);
        QCOMPARE(t.bank, QStringLiteral("file"));
        QCOMPARE(t.answers.size(), question.answers.size());
        // One field holds both meanings: ordered({2, 3, 1}) must give 2, 3, 1 with the answers
        // left in their order, while choices give 1 or 0.
        for (qsizetype i = 0; i < t.answers.size(); ++i)
            QCOMPARE(t.answers[i].correct, question.type == Code::OrderedSet ? question.answers[i].position
                                                                             : int(question.answers[i].right));
        if (remark.isEmpty()) {
            QVERIFY(plan.notes.isEmpty());
        } else {
            // The remark must stand on the planned test itself and also show up as a single note
            // of the plan.
            QCOMPARE(t.remarks, QStringList{remark});
            QCOMPARE(plan.notes.size(), 1);
            QCOMPARE(plan.notes[0].kind, Note::Kind::Changed);
        }
    }

    // Pictures come from the file only: an address on this computer stays a missing picture.
    void picturesNeverComeFromDisk()
    {
        // A real PNG is written at the path, so code that opened the address would succeed and be
        // caught. With no file there, the picture would be missing either way.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("secret.png"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(png(8, 8, Qt::red));
        file.close();
        QStringList missing;
        const QString rtf = ToRtf({Text::Kind::Html, QStringLiteral("<p>x<img src=\"%1\"></p>").arg(path)}, {}, &missing);
        QCOMPARE(missing, QStringList{path});
        QVERIFY(featuresOf(rtf).pictures.isEmpty());
        // The same picture given by the file is embedded.
        missing.clear();
        // The address has "%20" where the file's name has a space, so it must be decoded before
        // the lookup.
        const QString embedded = ToRtf({Text::Kind::Html, QStringLiteral("<p>x<img src=\"my%20pic.png\"></p>")},
                                       {{QStringLiteral("my pic.png"), png(8, 6, Qt::blue)}}, &missing);
        QVERIFY(missing.isEmpty());
        QCOMPARE(featuresOf(embedded).pictures, QStringList{QStringLiteral("8x6")});

    }

    void writeGoesIntoBanksByCategory()
    {
        TempDatabase db;
        const int existing = db.addBank(QStringLiteral("Algebra"));
        db.addChoiceTest(existing, int(Code::SingleChoice), QStringLiteral("Old"), {QStringLiteral("*a"), QStringLiteral("b")});
        ReadResult read;
        Question a = choice(Code::SingleChoice, {{QStringLiteral("x"), true}, {QStringLiteral("y"), false}});
        a.category = QStringLiteral("algebra"); // another case: the same bank
        Question b = a;
        b.category = QStringLiteral("Geometry");
        Question c = a;
        c.category.clear();
        // The same question goes in twice and both copies must be written: the import does not
        // drop duplicates.
        read.questions << a << b << c << a;
        const ImportPlan plan = PlanImport(read, QString(), QStringLiteral("quiz"));
        // Banks are listed as they first appear, in the plan's own spelling; "quiz" is the
        // fallback for the question without a category.
        QCOMPARE(BanksOf(plan), (QStringList{QStringLiteral("algebra"), QStringLiteral("Geometry"), QStringLiteral("quiz")}));
        ImportWrite written;
        Sql::Failure failure;
        QVERIFY2(WriteImport(db.db(), plan, &written, &failure), qPrintable(failure.text));
        QCOMPARE(written.tests, 4);
        // Three banks are named but two are created, because "algebra" finds the existing
        // "Algebra".
        QCOMPARE(written.banksCreated, 2);
        QCOMPARE(db.count(QStringLiteral("test_banks")), 3);
        // Appended after the bank's own test, positions 1..N without gaps.
        QCOMPARE(db.scalar(QStringLiteral("select count(*) from tests where No_ID=?"), {existing}).toInt(), 3);
        QCOMPARE(db.scalar(QStringLiteral("select max(order_no) from tests where No_ID=?"), {existing}).toInt(), 3);
        // One old test and two new ones make three rows; a highest position of 3 with three
        // different values leaves no room for a repeat.
        QCOMPARE(db.scalar(QStringLiteral("select count(distinct order_no) from tests where No_ID=?"), {existing}).toInt(), 3);
        QCOMPARE(db.scalar(QStringLiteral("select max(order_no) from test_banks")).toInt(), 3);

        // Works on a copy, because PutAllInto changes the plan it is given. Writing the same
        // questions a second time must succeed, now with all four in one bank.
        ImportPlan one = plan;
        PutAllInto(one, QStringLiteral("Everything"));
        QCOMPARE(BanksOf(one), QStringList{QStringLiteral("Everything")});
        QVERIFY(WriteImport(db.db(), one, &written, &failure));
        QCOMPARE(testsOfBank(db, QStringLiteral("Everything")).size(), 4);
    }

    void failedWriteLeavesNothing_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("the database refuses an answer") << false;
        QTest::newRow("cancelled at the second test") << true;
    }

    void failedWriteLeavesNothing()
    {
        QFETCH(bool, cancel);
        TempDatabase db;
        ReadResult read;
        for (int i = 0; i < 3; ++i) {
            Question q = choice(Code::SingleChoice, {{QStringLiteral("x"), true}, {QStringLiteral("y"), false}});
            q.category = QStringLiteral("New bank");
            read.questions << q;
        }
        // No common bank and no fallback are given, so each question goes by its category, "New
        // bank", which does not exist yet. A failed write therefore must not leave that bank
        // behind either.
        const ImportPlan plan = PlanImport(read, QString(), QString());
        const int banks = db.count(QStringLiteral("test_banks")), tests = db.count(QStringLiteral("tests"));
        if (!cancel)
            db.refuseWrites(QStringLiteral("insert"), QStringLiteral("answers"), QStringLiteral("disk full"));
        ImportWrite written;
        Sql::Failure failure;
        int calls = 0;
        // The callback gets the number done and the total, and returning false cancels. In the
        // cancel row it stops at 2 of 3, in the middle of the work; in the other row it returns
        // true each time, so only the database can fail.
        QVERIFY(!WriteImport(db.db(), plan, &written, &failure, [&](int done, int total) {
            ++calls;
            return !(cancel && done == 2 && total == 3);
        }));
        // The caller must be able to tell a cancel from a database error, though both leave the
        // tables unchanged.
        QCOMPARE(failure.kind, cancel ? Sql::Failure::Kind::Cancelled : Sql::Failure::Kind::Engine);
        if (!cancel)
            QVERIFY2(failure.text.contains(QStringLiteral("disk full")), qPrintable(failure.text));
        QCOMPARE(db.count(QStringLiteral("test_banks")), banks);
        QCOMPARE(db.count(QStringLiteral("tests")), tests);
        QCOMPARE(db.count(QStringLiteral("answers")), 0);
    }

    void roundTrip_data()
    {
        QTest::addColumn<QString>("format");
        QTest::newRow("Moodle XML") << QStringLiteral("moodle");
        QTest::newRow("QTI 2.1") << QStringLiteral("qti21");
        QTest::newRow("QTI 3.0") << QStringLiteral("qti30");
        QTest::newRow("GIFT") << QStringLiteral("gift");
    }

    // Export, then import into a new bank: the same tests, as far as the format carries them.
    void roundTrip()
    {
        QFETCH(QString, format);
        // The result is dereferenced at once, so a new row must use a name that FormatNamed knows.
        const Format f = *FormatNamed(format);
        const bool gift = f == Format::Gift;
        TempDatabase db;
        fillSource(db);
        QList<Question> questions;
        QList<Note> notes;
        QString error;
        // The bank is stored as "Source" and asked for as "source": the export must find it
        // whatever the case.
        QVERIFY2(ReadForExport(db.db(), {QStringLiteral("source")}, &questions, &notes, &error), qPrintable(error));
        QCOMPARE(questions.size(), 4);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("banks.") + FormatSuffix(f));
        QVERIFY2(WriteQuestionFile(path, f, questions, &notes, &error), qPrintable(error));

        const ReadResult read = ReadQuestionFile(path);
        QVERIFY2(read.ok(), qPrintable(read.error));
        // The common bank "Back" overrides any category in the file, which keeps the imported
        // tests apart from the source bank in the same database.
        const ImportPlan plan = PlanImport(read, QStringLiteral("Back"), QString());
        ImportWrite written;
        Sql::Failure failure;
        QVERIFY2(WriteImport(db.db(), plan, &written, &failure), qPrintable(failure.text));

        QList<StoredTest> source = testsOfBank(db, QStringLiteral("Source"));
        const QList<StoredTest> back = testsOfBank(db, QStringLiteral("Back"));
        // Taking the ordered set out leaves three source tests, so the indexes match those of the
        // imported bank again.
        if (gift) // no ordered sets in GIFT
            source.removeIf([](const StoredTest &t) { return t.type == int(Code::OrderedSet); });
        // Checked before the loop, which uses the same index in both lists; a failed QCOMPARE
        // leaves the test at once.
        QCOMPARE(back.size(), source.size());
        for (qsizetype i = 0; i < source.size(); ++i) {
            const StoredTest &s = source[i], &b = back[i];
            QCOMPARE(b.type, s.type);
            if (!gift) // GIFT has no points
                QCOMPARE(b.points, s.points);
            QCOMPARE(featuresOf(b.question, !gift), featuresOf(s.question, !gift));
            // Only the words of the explanations are compared, so lost styles there would not fail
            // the test.
            QCOMPARE(featuresOf(b.explanationRight).words, featuresOf(s.explanationRight).words);
            if (!gift)
                QCOMPARE(featuresOf(b.explanationWrong).words, featuresOf(s.explanationWrong).words);
            QCOMPARE(b.answers.size(), s.answers.size());
            // Moodle knows only the right order of an ordered set: its answers come back in it.
            QList<std::pair<QString, int>> expected = s.answers;
            // The source order 3, 1, 2 becomes "one", "two", "three" with places 1, 2, 3. For QTI
            // no sorting is done: the answers must come back as stored, each with its place.
            if (f == Format::MoodleXml && s.type == int(Code::OrderedSet))
                std::sort(expected.begin(), expected.end(), [](const auto &x, const auto &y) { return x.second < y.second; });
            for (qsizetype k = 0; k < expected.size(); ++k) {
                QCOMPARE(b.answers[k].second, expected[k].second);
                QCOMPARE(featuresOf(b.answers[k].first), featuresOf(expected[k].first));
            }
        }
    }

    void filesRefusedBeforeReading_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty") << QByteArray() << QStringLiteral("The file is empty.");
        QTest::newRow("blank") << QByteArray(" \n\t\n") << QStringLiteral("The file is empty.");
        QTest::newRow("document type with an entity")
            << QByteArray("<?xml version=\"1.0\"?>\n<!DOCTYPE quiz [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>\n"
                          "<quiz><question type=\"essay\"><questiontext><text>&x;</text></questiontext></question></quiz>")
            << QStringLiteral("Line 2, column");
        QTest::newRow("malformed XML") << QByteArray("<quiz>\n  <question type=\"essay\">\n</quiz>")
                                       << QStringLiteral("Line 3, column");
        QTest::newRow("XML of another kind") << QByteArray("<html><body/></html>")
                                             << QStringLiteral("root element is \"html\"");
        // The root is recognised as part of a package, so the message has to mention the zip file
        // and not just an unknown root element.
        QTest::newRow("unpacked package manifest") << QByteArray("<manifest/>") << QStringLiteral("zip file");
    }

    void filesRefusedBeforeReading()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        const ReadResult read = ReadQuestionData(content);
        QVERIFY(!read.ok());
        QVERIFY2(read.error.contains(message), qPrintable(read.error));
        QVERIFY(read.questions.isEmpty());
    }

    // The file is one byte over the limit, the smallest size to be refused. It holds nothing but
    // zeros, so getting the message about size shows that this check came before any look at the
    // content.
    void largeFileRefusedUnread()
    {
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("huge.xml")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(MaxFileSize + 1)); // sparse: nothing is written
        file.close();
        const ReadResult read = ReadQuestionFile(file.fileName());
        QVERIFY(!read.ok());
        QVERIFY2(read.error.contains(QStringLiteral("larger than 200 MB")), qPrintable(read.error));
    }

    void legacyGiftIsReadAsWindows1252()
    {
        // A lone byte E9 followed by a colon or a space is not valid UTF-8, but is "é" in
        // Windows-1252. A hex escape in C++ takes in every hex digit after it, so the next
        // character here must not be one of 0-9 or a-f.
        const ReadResult read = ReadQuestionData(QByteArray("::Caf\xe9::Le caf\xe9 est-il chaud? {T}\n"));
        QVERIFY2(read.ok(), qPrintable(read.error));
        QCOMPARE(read.questions.size(), 1);
        QCOMPARE(PlainOf(read.questions[0].question), QStringLiteral("Le caf\u00e9 est-il chaud?"));
        // The guess at the encoding must be reported in the notes, not made silently.
        QVERIFY(std::any_of(read.notes.begin(), read.notes.end(),
                            [](const Note &n) { return n.reason.contains(QStringLiteral("Windows-1252")); }));
    }

    void formatIsFoundByContent_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("type");
        // A true or false question in GIFT is expected to come in as single choice.
        QTest::newRow("GIFT named .xml") << QByteArray("Is it? {T}") << int(Code::SingleChoice);
        QTest::newRow("Moodle XML with a byte order mark")
            << QByteArray("\xEF\xBB\xBF<?xml version=\"1.0\"?><quiz><question type=\"essay\"><name><text>E</text></name>"
                          "<questiontext format=\"html\"><text>Discuss</text></questiontext></question></quiz>")
            << int(Code::Essay);
    }

    void formatIsFoundByContent()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, type);
        QTemporaryDir dir;
        // Both rows get the name questions.xml, so the GIFT text has to be recognised against its
        // suffix.
        QFile file(dir.filePath(QStringLiteral("questions.xml")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        const ReadResult read = ReadQuestionFile(file.fileName());
        QVERIFY2(read.ok(), qPrintable(read.error));
        QCOMPARE(read.questions.size(), 1);
        QCOMPARE(int(read.questions[0].type), type);
    }
};

// The class with Q_OBJECT is declared in a .cpp file, so its moc output is included below, where
// the class is complete.
QUORINTH_TEST_MAIN(InterchangeImportTest)
#include "test_interchange_import.moc"
