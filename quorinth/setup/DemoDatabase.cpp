/*
 * Builds a demonstration database in a folder: question banks, students, test groups and, on
 * request, a history of attempts. Both public functions lead to create, which makes the initial
 * database, opens it under a fixed connection name, lets fill add the content through a
 * ContentBuilder, then adds the attempts and applies the schema additions. The content has to be
 * there before the attempts, because these are drawn from the groups, banks and students found in
 * the database. When one of the steps after opening fails, the connection is closed and the file
 * deleted, so no half-filled demo remains.
 */
#include "DemoDatabase.h"

#include "core/ContentBuilder.h"
#include "core/Database.h"
#include "core/SchemaAdditions.h"
#include "core/InitialDatabase.h"
#include "core/QuestionTypes.h"
#include "core/SqlDates.h"
#include "richtext/RichText.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTextDocument>

#include <stdexcept>

namespace {

using Test = ContentBuilder::Test;
using Answer = ContentBuilder::Answer;
using QuestionTypes::Code;

constexpr int code(Code type) { return int(type); }

// Authoring markup for the demo's formatted texts, stored as the writer writes it, exactly as
// a document saved from the editor would be.
QString rtf(const QString &body)
{
    // The body is RTF, not plain text: braces and backslashes are markup, and special characters
    // are written as code page 1252 escapes, such as \'d7 for the multiplication sign. \cf2
    // selects the red and \cf3 the blue of the colour table, whose entry 0 is the empty default. A
    // percent sign in the body, as in "15% of 200", is left alone because arg is applied only
    // once.
    const QString markup =
        QStringLiteral("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\fmodern Courier New;}}"
                       "{\\colortbl;\\red0\\green0\\blue0;\\red192\\green0\\blue0;\\red0\\green0\\blue160;}"
                       "\\f0\\fs20 %1\\par}")
            .arg(body);
    // Loading and saving again replaces this hand-written markup with the writer's own form, so
    // the text above is never stored as it stands.
    QTextDocument document;
    RichText::LoadRichTextFromField(document, markup);
    return RichText::SaveRichTextToField(document);
}

// For text without markup. A special character such as the degree sign is passed directly here,
// not as an RTF escape.
QString plain(const QString &text) { return RichText::PlainTextToRtf(text); }

// A small diagram, drawn here so the demo needs no picture files.
QString pictureRtf()
{
    QImage image(160, 90, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::darkBlue, 3));
    p.drawLine(10, 80, 150, 80);
    p.drawLine(10, 80, 10, 10);
    p.setBrush(QColor(200, 40, 40));
    // The corners (20,80), (140,80) and (140,20) put the right angle at the lower right, with
    // sides of 120 and 60 pixels. The question that shows the picture counts "one right angle" as
    // true and "all sides equal" as false, so a new shape needs new answers.
    p.drawPolygon(QPolygon({QPoint(20, 80), QPoint(140, 80), QPoint(140, 20)}));
    // Painting has to end before the image is read for saving.
    p.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    // This is a fragment, not a document, so it has to be placed inside a body given to rtf. The
    // goal sizes are in twips at 15 per pixel: 160 pixels make 2400 and 90 make 1350. The PNG
    // bytes follow as hexadecimal text.
    return QStringLiteral("{\\pict\\pngblip\\picw160\\pich90\\picwgoal2400\\pichgoal1350 %1}")
        .arg(QString::fromLatin1(png.toHex()));
}

// Content for the results history: a third bank and a test group open for all its years.
void addTermExamination(ContentBuilder &b, const QList<int> &banks, const QList<int> &studentGroups)
{
    const int arith = b.addBank(QStringLiteral("Arithmetic"), QStringLiteral("M. Weber"),
                                QStringLiteral("Mental arithmetic, fractions and percentages."));
    // right is the zero-based position of the correct answer in the list. For 7 times 8 it is 1,
    // which marks "56"; a position outside the list would leave the question without a correct
    // answer.
    const auto single = [&](const QString &question, int points, const QStringList &answers, int right) {
        QList<Answer> list;
        for (int i = 0; i < answers.size(); ++i)
            list.append({plain(answers[i]), i == right ? 1 : 0});
        b.addTest(arith, {rtf(question), code(Code::SingleChoice), points, list});
    };
    single(QStringLiteral("What is 7 \\'d7 8?"), 1, {QStringLiteral("54"), QStringLiteral("56"), QStringLiteral("64"), QStringLiteral("48")}, 1);
    single(QStringLiteral("What is 144 \\'f7 12?"), 1, {QStringLiteral("11"), QStringLiteral("12"), QStringLiteral("14")}, 1);
    single(QStringLiteral("Which fraction equals {\\b 0.25}?"), 1, {QStringLiteral("1/2"), QStringLiteral("1/4"), QStringLiteral("1/5")}, 1);
    single(QStringLiteral("What is 15% of 200?"), 2, {QStringLiteral("15"), QStringLiteral("20"), QStringLiteral("30"), QStringLiteral("45")}, 2);
    single(QStringLiteral("Round 3.46 to one decimal place."), 1, {QStringLiteral("3.4"), QStringLiteral("3.5"), QStringLiteral("3.0")}, 1);
    // Several answers carry a 1 here; in a multiple-choice test each answer is marked right or
    // wrong on its own.
    b.addTest(arith, {rtf(QStringLiteral("Which numbers are {\\i prime}?")), code(Code::MultipleChoice), 2,
                      {{plain(QStringLiteral("2")), 1}, {plain(QStringLiteral("9")), 0}, {plain(QStringLiteral("11")), 1},
                       {plain(QStringLiteral("15")), 0}, {plain(QStringLiteral("17")), 1}}});
    // For an ordered set the number is the answer's place in the right order, not a mark: 1/3 is
    // 1, 0.5 is 2 and 3/4 is 3. The list itself is deliberately out of order.
    b.addTest(arith, {rtf(QStringLiteral("Order the numbers from the smallest to the largest.")), code(Code::OrderedSet), 2,
                      {{plain(QStringLiteral("0.5")), 2}, {plain(QStringLiteral("1/3")), 1}, {plain(QStringLiteral("3/4")), 3}}});
    // The table of essay texts in DemoAttempts.cpp finds its answers by the "49" in this question.
    // Reworded without it, the question would get the general answers.
    b.addTest(arith, {rtf(QStringLiteral("Describe how you would work out 49 \\'d7 21 in your head.")), code(Code::Essay), 3});

    const QDate today = QDate::currentDate();
    // The start three years back matches the history window of DemoAttempts, so this group is open
    // on all of its days. The limit of 30 is in minutes and applies to the whole attempt; it takes
    // effect only with both time_limit and test_group_time_limit set to 1.
    const int term = b.addTestGroup(QStringLiteral("Term examination"),
                                    {{QStringLiteral("test_group_author"), QStringLiteral("K. Novak")},
                                     {QStringLiteral("test_group_description"),
                                      QStringLiteral("Eleven random tests from three banks, every term.")},
                                     {QStringLiteral("test_group_act_date_from"), SqlDates::DateTimeValue(QDateTime(today.addYears(-3), QTime(0, 0)))},
                                     {QStringLiteral("test_group_act_date_to"), SqlDates::DateTimeValue(QDateTime(today.addDays(30), QTime(0, 0)))},
                                     {QStringLiteral("fill_students"), 1},
                                     {QStringLiteral("show_all_tests"), 0},
                                     {QStringLiteral("max_tests"), 11},
                                     {QStringLiteral("shuffle_questions"), 1},
                                     {QStringLiteral("shuffle_answers"), 1},
                                     {QStringLiteral("time_limit"), 1},
                                     {QStringLiteral("test_group_time_limit"), 1},
                                     {QStringLiteral("test_group_time_limit_value"), QStringLiteral("30")}});
    // The caller passes the grammar bank with 4 tests and the science bank with 2. With the 8
    // arithmetic tests that makes 14 to draw 11 from, so removing more than three tests would
    // leave too few for max_tests.
    for (int bank : banks)
        b.linkBank(term, bank);
    b.linkBank(term, arith);
    for (int group : studentGroups)
        b.linkStudentGroup(term, group);
}

// Banks, student groups and test groups are added first and their returned IDs kept, because the
// links between them are made from those IDs. Errors are expected as exceptions, which create
// turns into an error text.
void fill(ContentBuilder &b, bool withTermExamination)
{
    const int geo = b.addBank(QStringLiteral("Geometry basics"), QStringLiteral("M. Weber"),
                              QStringLiteral("Angles, triangles and areas."));
    b.addTest(geo, {rtf(QStringLiteral("How many degrees do the angles of a {\\b triangle} add up to?")), code(Code::SingleChoice), 2,
                    {{plain(QStringLiteral("90")), 0}, {plain(QStringLiteral("180")), 1},
                     {plain(QStringLiteral("270")), 0}, {plain(QStringLiteral("360")), 0}},
                    {}, 1, plain(QStringLiteral("Any triangle's angles sum to 180 degrees.")), {}});
    // The picture is joined into the body before rtf is called, so text and picture are converted
    // as one document. The blank after the first \par ends that control word.
    b.addTest(geo, {rtf(QStringLiteral("The picture shows a right triangle.\\par ") + pictureRtf() +
                        QStringLiteral("\\par Which of these statements are {\\i true}?")),
                    code(Code::MultipleChoice), 3,
                    {{plain(QStringLiteral("It has one right angle")), 1},
                     {plain(QStringLiteral("Its two other angles add up to 90 degrees")), 1},
                     {plain(QStringLiteral("All its sides are equal")), 0}},
                    rtf(QStringLiteral("{\\b Introduction.} A {\\cf2 right triangle} has one angle of 90 degrees.")), 2,
                    plain(QStringLiteral("Well done: both statements hold for every right triangle.")),
                    plain(QStringLiteral("Remember: the angles still add up to 180 degrees."))});
    // The numbers give the right order: triangle 1, square 2, pentagon 3, hexagon 4.
    b.addTest(geo, {rtf(QStringLiteral("Order the shapes by their number of corners, fewest first.")), code(Code::OrderedSet), 2,
                    {{plain(QStringLiteral("Square")), 2}, {plain(QStringLiteral("Triangle")), 1},
                     {plain(QStringLiteral("Hexagon")), 4}, {plain(QStringLiteral("Pentagon")), 3}}});
    // The word "trapezoid" selects the matching answers in DemoAttempts.cpp, so it should survive
    // any rewording.
    b.addTest(geo, {rtf(QStringLiteral("Explain in a few sentences how to find the area of a trapezoid.")), code(Code::Essay), 5});

    const int lang = b.addBank(QStringLiteral("English grammar"), QStringLiteral("A. Brown"),
                               QStringLiteral("Tenses and word order."));
    b.addTest(lang, {rtf(QStringLiteral("Choose the {\\b past tense} of \\'93go\\'94.")), code(Code::SingleChoice), 1,
                     {{plain(QStringLiteral("goed")), 0}, {plain(QStringLiteral("went")), 1},
                      {plain(QStringLiteral("gone")), 0}}});
    b.addTest(lang, {rtf(QStringLiteral("Which words are {\\ul verbs}?")), code(Code::MultipleChoice), 2,
                     {{plain(QStringLiteral("run")), 1}, {plain(QStringLiteral("quickly")), 0},
                      {plain(QStringLiteral("think")), 1}, {plain(QStringLiteral("table")), 0}}});
    b.addTest(lang, {rtf(QStringLiteral("Put the words in order to make a question.")), code(Code::OrderedSet), 1,
                     {{plain(QStringLiteral("you")), 2}, {plain(QStringLiteral("Are")), 1},
                      {plain(QStringLiteral("ready?")), 3}}});
    // "holiday" is the search word for this question's answers in the history. It has to stay in
    // one piece: formatting inside the word would split it in the stored text.
    b.addTest(lang, {rtf(QStringLiteral("Write a short paragraph about your last holiday, in the {\\cf3 past tense}.")),
                     code(Code::Essay), 4});

    // This bank is not part of the quiz below; its two tests are reached through the practice
    // group and, when present, the term examination.
    const int sci = b.addBank(QStringLiteral("Science"), QStringLiteral("K. Novak"), {});
    b.addTest(sci, {rtf(QStringLiteral("Water boils at sea level at\\'85")), code(Code::SingleChoice), 1,
                    {{plain(QStringLiteral("100 \u00B0C")), 1}, {plain(QStringLiteral("50 \u00B0C")), 0}}});
    b.addTest(sci, {rtf(QStringLiteral("Which of these are planets?")), code(Code::MultipleChoice), 2,
                    {{plain(QStringLiteral("Mars")), 1}, {plain(QStringLiteral("The Moon")), 0},
                     {plain(QStringLiteral("Jupiter")), 1}}});

    // The two group IDs are needed twice: for adding the students and for linking the groups to
    // the test groups that list them.
    const int classA = b.addStudentGroup(QStringLiteral("Class 7A"));
    const int classB = b.addStudentGroup(QStringLiteral("Class 7B"));
    b.addStudent(classA, QStringLiteral("Anna"), QStringLiteral("Schmidt"), QStringLiteral("7A-01"));
    b.addStudent(classA, QStringLiteral("Ben"), QStringLiteral("Okafor"), QStringLiteral("7A-02"));
    b.addStudent(classA, QStringLiteral("Chloé"), QStringLiteral("Dubois"), QStringLiteral("7A-03"));
    b.addStudent(classB, QStringLiteral("Dmitri"), QStringLiteral("Ivanov"), QStringLiteral("7B-01"));
    b.addStudent(classB, QStringLiteral("Emma"), QStringLiteral("Lindqvist"), QStringLiteral("7B-02"));

    // Students are picked from the linked groups. With five of them and a retake limit of 3, a
    // generated history can hold at most 15 attempts at this quiz; the rest fall to the other
    // groups.
    const int exam = b.addTestGroup(QStringLiteral("Geometry and grammar quiz"),
                                    {{QStringLiteral("test_group_author"), QStringLiteral("M. Weber")},
                                     {QStringLiteral("test_group_description"),
                                      QStringLiteral("All tests of two banks; students pick their names.")},
                                     {QStringLiteral("fill_students"), 1},
                                     {QStringLiteral("show_all_tests"), 1},
                                     {QStringLiteral("shuffle_answers"), 1},
                                     {QStringLiteral("notify_correct_answer"), 1},
                                     {QStringLiteral("show_correct_answer"), 1},
                                     {QStringLiteral("bypass_questions"), 1},
                                     {QStringLiteral("show_question_introduction"), 1},
                                     {QStringLiteral("show_question_explanation"), 1},
                                     {QStringLiteral("test_group_limit_retakes"), 3},
                                     {QStringLiteral("time_limit"), 1},
                                     {QStringLiteral("test_group_time_limit"), 1},
                                     {QStringLiteral("test_group_time_limit_value"), QStringLiteral("20")}});
    b.linkBank(exam, geo);
    b.linkBank(exam, lang);
    b.linkStudentGroup(exam, classA);
    b.linkStudentGroup(exam, classB);

    // With fill_students at 0 no student group is linked, and students type their own details. The
    // whole-attempt limit is switched off so that the per-test one applies, and its value of 60 is
    // in seconds, unlike the minutes of the other groups. Five tests are drawn from the ten in the
    // three banks.
    const int practice = b.addTestGroup(QStringLiteral("Open practice"),
                                        {{QStringLiteral("test_group_description"),
                                          QStringLiteral("Five random tests from all banks; type your own name.")},
                                         {QStringLiteral("fill_students"), 0},
                                         {QStringLiteral("show_all_tests"), 0},
                                         {QStringLiteral("max_tests"), 5},
                                         {QStringLiteral("shuffle_questions"), 1},
                                         {QStringLiteral("time_limit"), 1},
                                         {QStringLiteral("test_group_time_limit"), 0},
                                         {QStringLiteral("test_time_limit"), 1},
                                         {QStringLiteral("test_time_limit_value"), QStringLiteral("60")}});
    b.linkBank(practice, geo);
    b.linkBank(practice, lang);
    b.linkBank(practice, sci);

    // Added only together with a history, so the plain demo has two test groups and two fewer
    // things to explain: no arithmetic bank and no term examination.
    if (withTermExamination)
        addTermExamination(b, {lang, sci}, {classA, classB});

    // The demonstration opens on the administration window, where the station is one menu
    // command away.
    b.exec(QStringLiteral("UPDATE users_admin SET user_first_page=1, user_first_name=?, user_last_name=?"
                          " WHERE user_login_name='admin'"),
           {QStringLiteral("Demo"), QStringLiteral("Administrator")});
}

} // namespace

namespace {

// attempts of 0 means no history, and summary may then be null. When a history is made, summary is
// filled before the schema additions run, so it counts only if the function returns true.
bool create(const QString &folder, qint64 attempts, DemoAttempts::Summary *summary, QString *error,
            const std::function<void(qint64)> &progress)
{
    if (!InitialDatabase::Create(folder, error))
        return false;
    const QString path = Database::Locate(folder);
    const QString connection = QStringLiteral("quorinth-demo-database");
    if (!Database::Open(connection, path, error))
        return false;
    bool ok = true;
    try {
        // The builder lives only inside the try block, so it is gone before DemoAttempts::Add
        // starts its own transaction on the same connection.
        ContentBuilder builder(connection);
        fill(builder, attempts > 0);
    } catch (const std::exception &e) {
        if (error) *error = QString::fromUtf8(e.what());
        ok = false;
    }
    if (ok && attempts > 0)
        ok = DemoAttempts::Add(connection, attempts, summary, error, progress);
    // A database this release makes has what its features need (resuming an attempt).
    int before = 0, after = 0;
    // Runs after the content and the attempts, and only if both succeeded. before and after are
    // required outputs that are not used here.
    if (ok)
        ok = SchemaAdditions::Apply(QSqlDatabase::database(connection), &before, &after, error);
    // The connection is closed before the file is removed, because some platforms refuse to delete
    // an open file. Closing happens on success too, which frees the fixed connection name for
    // another call.
    Database::Close(connection);
    if (!ok)
        QFile::remove(path);
    return ok;
}

} // namespace

// Makes the demo with its two basic test groups and no attempts.
bool CreateDemoDatabase(const QString &folder, QString *error)
{
    return create(folder, 0, nullptr, error, {});
}

bool CreateDemoDatabaseWithAttempts(const QString &folder, qint64 attempts, DemoAttempts::Summary *summary,
                                    QString *error, const std::function<void(qint64)> &progress)
{
    // Add checks the same range, but only after the database has been made and filled. Checking
    // here refuses a bad count before anything is written to the folder.
    if (attempts < 1 || attempts > DemoAttempts::MaxAttempts) {
        if (error) *error = QStringLiteral("The number of attempts must be from 1 to %1.").arg(DemoAttempts::MaxAttempts);
        return false;
    }
    return create(folder, attempts, summary, error, progress);
}
