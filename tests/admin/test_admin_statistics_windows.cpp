// The item statistics' windows and export offscreen: the item table's model under Qt's model
// tester, its numbers sorting as numbers, flagged rows tinted with their flags in the tooltip,
// the totals' histogram bands; the export read back (CSV by Python's csv module, the workbook's
// sheet XML unzipped by Python, so cell types are seen), texts that look like formulas kept
// text, empty figures empty, failures leaving nothing; the "Item Analysis" window on hand-made
// figures and on a fixture database opened from the results page ("Statistics..."), its test
// group chooser, figures, table, question window and Export through the file chooser's seam.
// Python is needed for the read-backs: skipped without it, except in CI runs.

#include "AdminDatabase.h"
#include "ItemAnalysisExport.h"
#include "ItemAnalysisModel.h"
#include "ItemStatistics.h"
#include "ResultsListModels.h"
#include "core/AnswerChoices.h"
#include "core/QuestionTypes.h"
#include "fixtures/TempDatabase.h"
#include "fixtures/TestEnvironment.h"
#include "richtext/RichText.h"
#include "uItemAnalysis.h"
#include "uTestResults.h"
#include "ui/FolderChooser.h"
#include "ui/MessageDialogs.h"
#include "ui/RecordGrid.h"

#include <QAbstractItemModelTester>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QScatterSeries>
#include <QSqlQuery>
#include <QSortFilterProxyModel>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

using ItemStatistics::AnswerFigures;
using ItemStatistics::ItemFigures;
using ResultsExport::Format;
using Table = QList<QStringList>;
using Code = QuestionTypes::Code;
using P = Permissions::Permission;

namespace {

ItemFigures figures(const QString &bank, const QString &question, Code type, double points, int attempts,
                    std::optional<double> facility, std::optional<double> sd, std::optional<double> discrimination,
                    std::optional<double> efficiency, const QStringList &flags)
{
    ItemFigures f;
    f.item.bank = bank;
    f.item.question = question;
    f.item.type = int(type);
    f.item.points = points;
    f.attempts = attempts;
    f.facility = facility;
    f.sd = sd;
    f.discrimination = discrimination;
    f.efficiency = efficiency;
    f.flags = flags;
    return f;
}

AnswerFigures answer(int id, const QString &text, bool right, int rightPosition, int chosen,
                     std::optional<double> meanTotal)
{
    return {{id, text, right, rightPosition}, chosen, meanTotal};
}

// Four items whose figures sort differently as numbers and as texts, with every kind of flag
// and an item without figures; a question and a bank that look like formulas; answers known
// for a choice item and an ordered one.
ItemStatistics::Analysis handMade()
{
    using namespace ItemStatistics;
    ItemStatistics::Analysis a;
    a.test.sameItems = true;
    a.test.attempts = 120;
    a.test.mean = 61.234;
    a.test.median = 60;
    a.test.sd = 15.5;
    a.test.skewness = -0.1234;
    a.test.kurtosis = 1.5;
    a.test.alpha = 71.1;
    a.test.errorRatio = 53.756;
    a.test.standardError = 8.33;
    a.test.totals = {5, 15, 15, 99.5, 100, 40};
    ItemFigures sum = figures(QStringLiteral("Maths"), QStringLiteral("=SUM(A1:A9) equals?"), Code::SingleChoice, 1,
                              120, 95, 21.8, 12.5, 30, {QString::fromLatin1(VeryEasy)});
    sum.answers = {answer(11, QStringLiteral("45"), true, 0, 114, std::nullopt),
                   answer(12, QStringLiteral("-9, \"minus\""), false, 0, 6, 40.555)};
    ItemFigures france = figures(QStringLiteral("@Geography"), QStringLiteral("Capital of France?\nName one."),
                                 Code::MultipleChoice, 2, 20, 55.25, 40.1, -40, -20,
                                 {QString::fromLatin1(NegativeDiscrimination), QString::fromLatin1(Weak)});
    ItemFigures rivers = figures(QStringLiteral("Geography"), QStringLiteral("Order the rivers"), Code::OrderedSet, 1,
                                 19, 9.5, 29.4, 5, 60, {QString::fromLatin1(VeryHard)});
    rivers.answers = {answer(31, QStringLiteral("Nile"), false, 1, 10, 70), answer(32, QStringLiteral("Amazon"), false, 2, 4, 52)};
    ItemFigures essay = figures(QStringLiteral(""), QStringLiteral("Describe a river."), Code::Essay, 2.5, 9,
                                std::nullopt, std::nullopt, std::nullopt, std::nullopt, {});
    a.items = {sum, france, rivers, essay};
    return a;
}

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList folderEntries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

bool sameTable(const Table &actual, const Table &expected)
{
    if (actual == expected)
        return true;
    for (const QStringList &row : actual)
        qWarning("actual: %s", qPrintable(row.join(QStringLiteral(" | "))));
    for (const QStringList &row : expected)
        qWarning("expected: %s", qPrintable(row.join(QStringLiteral(" | "))));
    return false;
}

const QStringList ItemHeadings = {"Bank", "Question", "Type", "Points", "Attempts", "Facility", "SD",
                                  "Discrimination", "Efficiency", "Flags"};
const QStringList AnswerHeadings = {"Bank", "Question", "Answer", "Right", "Chosen", "Mean total of choosers"};

// What the files hold of handMade(): CSV texts from outside carry the formula guard. In the
// workbook's cells numbers are marked "#" (a number cell), so a figure written as text fails.
QString outside(const QString &text, Format f)
{
    return f == Format::Csv ? QLatin1Char('\'') + text : text;
}
QString number(const QString &text, Format f)
{
    return f == Format::Xlsx ? QLatin1Char('#') + text : text;
}

Table expectedItems(Format f)
{
    const auto n = [f](const char *t) { return number(QString::fromLatin1(t), f); };
    return {ItemHeadings,
            {"Maths", outside("=SUM(A1:A9) equals?", f), QuestionTypes::Name(Code::SingleChoice), n("1"), n("120"),
             n("95"), n("21.8"), n("12.5"), n("30"), "very easy"},
            {outside("@Geography", f), "Capital of France?\nName one.", QuestionTypes::Name(Code::MultipleChoice),
             n("2"), n("20"), n("55.25"), n("40.1"), n("-40"), n("-20"), "negative discrimination, weak"},
            {"Geography", "Order the rivers", QuestionTypes::Name(Code::OrderedSet), n("1"), n("19"), n("9.5"),
             n("29.4"), n("5"), n("60"), "very hard"},
            {"", "Describe a river.", QuestionTypes::Name(Code::Essay), n("2.5"), n("9"), "", "", "", "", ""}};
}

Table expectedAnswers(Format f)
{
    const auto n = [f](const char *t) { return number(QString::fromLatin1(t), f); };
    return {AnswerHeadings,
            {"Maths", outside("=SUM(A1:A9) equals?", f), "45", "Yes", n("114"), ""},
            {"Maths", outside("=SUM(A1:A9) equals?", f), outside("-9, \"minus\"", f), "No", n("6"), n("40.56")},
            {"Geography", "Order the rivers", "Nile", n("1"), n("10"), n("70")},
            {"Geography", "Order the rivers", "Amazon", n("2"), n("4"), n("52")}};
}

Table expectedTest(Format f, const QString &groupName)
{
    const auto n = [f](const char *t) { return number(QString::fromLatin1(t), f); };
    return {{"Figure", "Value"},
            {"Test group", groupName},
            {"Attempts", n("120")},
            {"Mean (%)", n("61.23")},
            {"Median (%)", n("60")},
            {"SD (%)", n("15.5")},
            {"Skewness", n("-0.12")},
            {"Kurtosis", n("1.5")},
            {"Internal consistency (alpha, %)", n("71.1")},
            {"Error ratio (%)", n("53.76")},
            {"Standard error (%)", n("8.33")}};
}

QStringList questionsInViewOrder(const QAbstractItemModel &model)
{
    QStringList list;
    for (int r = 0; r < model.rowCount(); ++r)
        list << model.index(r, ItemAnalysisModel::QuestionColumn).data().toString();
    return list;
}

// The question texts of handMade() as the table shows them (one line).
QString shown(int item)
{
    return handMade().items.at(item).item.question.simplified();
}

} // namespace

class StatisticsWindowsTest : public QObject
{
    Q_OBJECT

    QString m_python;

    void requirePython()
    {
        QUORINTH_REQUIRE_INPUT(!m_python.isEmpty(), "the python3 program",
                               "Debian package python3; scripts/install-deps.sh --test installs it");
    }

    QByteArray runPython(const QString &script, const QString &path)
    {
        QProcess p;
        p.start(m_python, {QStringLiteral("-c"), script, path});
        if (!p.waitForFinished(60000) || p.exitCode() != 0) {
            qWarning("python3: %s", p.readAllStandardError().constData());
            return {};
        }
        return p.readAllStandardOutput();
    }

    static Table tableOf(const QJsonArray &rows)
    {
        Table table;
        for (const QJsonValue &row : rows) {
            QStringList cells;
            for (const QJsonValue &cell : row.toArray())
                cells << cell.toString();
            table << cells;
        }
        return table;
    }

    // The cells of a CSV file as Python's csv module reads them (UTF-8, a byte order mark dropped).
    Table readCsv(const QString &path)
    {
        return tableOf(QJsonDocument::fromJson(runPython(QStringLiteral(
                                                             "import csv, json, sys\n"
                                                             "with open(sys.argv[1], encoding='utf-8-sig', newline='') as f:\n"
                                                             "    json.dump(list(csv.reader(f)), sys.stdout)\n"),
                                                         path))
                           .array());
    }

    // The workbook's sheets in their order, each as its rows of cells: number cells as "#"
    // and the number (the shortest text that reads back as the stored double), text cells
    // (shared or inline) as their text, missing cells empty up to the heading's width. Read from the sheet XML itself, so a number stored as text is seen as such.
    QList<std::pair<QString, Table>> readXlsx(const QString &path)
    {
        const QByteArray out = runPython(
            QStringLiteral(
                "import json, re, sys, zipfile\n"
                "import xml.etree.ElementTree as ET\n"
                "ns = {'m': 'http://schemas.openxmlformats.org/spreadsheetml/2006/main',\n"
                "      'r': 'http://schemas.openxmlformats.org/officeDocument/2006/relationships'}\n"
                "z = zipfile.ZipFile(sys.argv[1])\n"
                "shared = []\n"
                "if 'xl/sharedStrings.xml' in z.namelist():\n"
                "    for si in ET.fromstring(z.read('xl/sharedStrings.xml')).findall('m:si', ns):\n"
                "        shared.append(''.join(t.text or '' for t in si.iter('{%s}t' % ns['m'])))\n"
                "rels = {r.get('Id'): r.get('Target') for r in ET.fromstring(z.read('xl/_rels/workbook.xml.rels'))}\n"
                "def col(ref):\n"
                "    n = 0\n"
                "    for ch in re.match('[A-Z]+', ref).group(0):\n"
                "        n = n * 26 + ord(ch) - 64\n"
                "    return n - 1\n"
                "sheets = []\n"
                "for s in ET.fromstring(z.read('xl/workbook.xml')).find('m:sheets', ns):\n"
                "    target = rels[s.get('{%s}id' % ns['r'])].lstrip('/')\n"
                "    if not target.startswith('xl/'): target = 'xl/' + target\n"
                "    rows = []\n"
                "    for row in ET.fromstring(z.read(target)).iter('{%s}row' % ns['m']):\n"
                "        cells = []\n"
                "        for c in row.findall('m:c', ns):\n"
                "            i = col(c.get('r'))\n"
                "            while len(cells) < i: cells.append('')\n"
                "            t = c.get('t')\n"
                "            if t == 's': cells.append(shared[int(c.find('m:v', ns).text)])\n"
                "            elif t == 'inlineStr': cells.append(''.join(x.text or '' for x in c.iter('{%s}t' % ns['m'])))\n"
                "            elif t == 'str': cells.append('formula:' + (c.find('m:v', ns).text or ''))\n"
                "            else:\n"
                "                v = c.find('m:v', ns)\n"
                "                if v is None: cells.append('')\n"
                "                else:\n"
                "                    x = float(v.text)\n"
                "                    cells.append('#' + (str(int(x)) if x.is_integer() else repr(x)))\n"
                "        rows.append(cells)\n"
                "    width = len(rows[0]) if rows else 0\n"
                "    rows = [r + [''] * (width - len(r)) for r in rows]\n"
                "    sheets.append([s.get('name'), rows])\n"
                "json.dump(sheets, sys.stdout)\n"),
            path);
        QList<std::pair<QString, Table>> sheets;
        for (const QJsonValue &sheet : QJsonDocument::fromJson(out).array())
            sheets.append({sheet.toArray().at(0).toString(), tableOf(sheet.toArray().at(1).toArray())});
        return sheets;
    }

    // --- the fixture database of the window ---------------------------------------------------

    std::unique_ptr<TempDatabase> db;
    AdminSession session;
    QList<P> refused;

    AdminPageContext context()
    {
        AdminPageContext c;
        c.session = &session;
        c.permit = [this](P p) { return !refused.contains(p); };
        return c;
    }

    // Attempts of two test groups as the results hold them: "Final" five times over the same
    // three questions of bank "Maths" (one point each), "Quiz" once; an unfinished attempt of
    // "Final" that is not analysed.
    void addAttempts()
    {
        const int bank = db->addBank(QStringLiteral("Maths"));
        db->addChoiceTest(bank, int(Code::SingleChoice), QStringLiteral("Two plus two?"), {"*4", "5"});
        db->addChoiceTest(bank, int(Code::SingleChoice), QStringLiteral("Three times three?"), {"*9", "6"});
        db->addChoiceTest(bank, int(Code::SingleChoice), QStringLiteral("Ten minus one?"), {"*9", "1"});
        const QStringList questions = {"Two plus two?", "Three times three?", "Ten minus one?"};
        // Right answers per attempt, for the three questions in order.
        const QList<QList<bool>> rights = {{true, true, true}, {true, true, false}, {true, false, false},
                                           {true, false, true}, {false, false, false}};
        int n = 0;
        for (const QList<bool> &right : rights) {
            ContentBuilder::Attempt a;
            a.date = QDate::currentDate();
            a.startTime = QTime(9, 0);
            a.finishTime = QTime(9, 30);
            a.lastName = QStringLiteral("Student%1").arg(++n);
            a.firstName = QStringLiteral("Ann");
            a.group = QStringLiteral("8C");
            a.testGroupId = 7;
            a.testGroupName = QStringLiteral("Final");
            a.maxPoints = 3;
            a.testsCount = 3;
            for (int q = 0; q < 3; ++q) {
                a.tests << ContentBuilder::AttemptTest{right[q], right[q] ? 1 : 0, 20,
                                                       RichText::PlainTextToRtf(questions[q]), QStringLiteral("Maths")};
                a.earnedPoints += right[q] ? 1 : 0;
                a.correctTests += right[q] ? 1 : 0;
            }
            db->builder().addAttempt(a);
        }
        ContentBuilder::Attempt quiz;
        quiz.date = QDate::currentDate();
        quiz.lastName = QStringLiteral("Quizzer");
        quiz.testGroupId = 8;
        quiz.testGroupName = QStringLiteral("Quiz");
        quiz.maxPoints = quiz.earnedPoints = quiz.testsCount = quiz.correctTests = 1;
        quiz.tests = {{true, 1, 5, RichText::PlainTextToRtf(questions[0]), QStringLiteral("Maths")}};
        db->builder().addAttempt(quiz);
        ContentBuilder::Attempt unfinished = quiz;
        unfinished.lastName = QStringLiteral("Leaver");
        unfinished.testGroupId = 7;
        unfinished.testGroupName = QStringLiteral("Final");
        unfinished.finished = false;
        db->builder().addAttempt(unfinished);
    }

    void openDatabase()
    {
        db = std::make_unique<TempDatabase>();
        QString error;
        QVERIFY2(db->addAdditions(&error), qPrintable(error));
        QVERIFY2(AdminDatabase::OpenDatabase(db->folder(), &error), qPrintable(error));
    }

private Q_SLOTS:
    void initTestCase() { m_python = QStandardPaths::findExecutable(QStringLiteral("python3")); }

    void cleanup()
    {
        SetNextChosenFile(std::nullopt);
        if (db) {
            AdminDatabase::CloseDatabase();
            db.reset();
        }
        refused.clear();
    }

    // --- the model -----------------------------------------------------------------------------

    // Qt's tester watches every signal and answer of the model and its sort proxy while they
    // are filled, sorted, refilled and emptied.
    void theModelPassesQtsTester()
    {
        ItemAnalysisModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSortFilterProxyModel proxy;
        proxy.setSourceModel(&model);
        proxy.setSortRole(ItemAnalysisModel::SortRole);
        QAbstractItemModelTester proxyTester(&proxy, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setItems(handMade().items);
        QCOMPARE(model.rowCount(), 4);
        QCOMPARE(model.columnCount(), int(ItemAnalysisModel::ColumnCount));
        for (int c = 0; c < ItemAnalysisModel::ColumnCount; ++c)
            proxy.sort(c, c % 2 ? Qt::DescendingOrder : Qt::AscendingOrder);
        model.setLocale(QLocale(QLocale::German));
        model.setItems(handMade().items.mid(1, 2));
        QCOMPARE(proxy.rowCount(), 2);
        model.setItems({});
        QCOMPARE(proxy.rowCount(), 0);
    }

    // Figures with one decimal in the locale's form, empty where undefined; the question on one
    // line; the type's name from the registry.
    void cellsShowOneDecimalInTheLocalesForm()
    {
        ItemAnalysisModel model;
        model.setLocale(QLocale(QLocale::German, QLocale::Germany));
        model.setItems(handMade().items);
        const auto cell = [&](int row, int column) { return model.index(row, column).data().toString(); };
        QCOMPARE(cell(1, ItemAnalysisModel::FacilityColumn), QStringLiteral("55,3"));
        QCOMPARE(cell(1, ItemAnalysisModel::DiscriminationColumn), QStringLiteral("-40,0"));
        QCOMPARE(cell(1, ItemAnalysisModel::QuestionColumn), QStringLiteral("Capital of France? Name one."));
        QCOMPARE(cell(1, ItemAnalysisModel::TypeColumn), QuestionTypes::Name(Code::MultipleChoice));
        QCOMPARE(cell(3, ItemAnalysisModel::PointsColumn), QStringLiteral("2,5"));
        for (int c : {int(ItemAnalysisModel::FacilityColumn), int(ItemAnalysisModel::SdColumn),
                      int(ItemAnalysisModel::DiscriminationColumn), int(ItemAnalysisModel::EfficiencyColumn)})
            QCOMPARE(cell(3, c), QString());
        QCOMPARE(cell(1, ItemAnalysisModel::FlagsColumn), QStringLiteral("negative discrimination, weak"));
    }

    // Through the window's proxy every numeric column sorts as numbers (as texts "120" < "19" <
    // "20" < "9" and "-40" < "12.5" < "5"), an undefined figure first; text columns as texts.
    void columnsSortAsNumbers_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QList<int>>("ascending"); // handMade() items in ascending order
        QTest::newRow("attempts") << int(ItemAnalysisModel::AttemptsColumn) << QList<int>{3, 2, 1, 0};
        QTest::newRow("facility") << int(ItemAnalysisModel::FacilityColumn) << QList<int>{3, 2, 1, 0};
        QTest::newRow("discrimination") << int(ItemAnalysisModel::DiscriminationColumn) << QList<int>{3, 1, 2, 0};
        QTest::newRow("efficiency") << int(ItemAnalysisModel::EfficiencyColumn) << QList<int>{3, 1, 0, 2};
        QTest::newRow("points") << int(ItemAnalysisModel::PointsColumn) << QList<int>{0, 2, 1, 3};
        QTest::newRow("type") << int(ItemAnalysisModel::TypeColumn) << QList<int>{3, 1, 2, 0};
    }
    void columnsSortAsNumbers()
    {
        QFETCH(int, column);
        QFETCH(QList<int>, ascending);
        TfrmItemAnalysis window;
        window.ShowAnalysis(QStringLiteral("Final"), handMade());
        QStringList expected;
        for (int i : ascending)
            expected << shown(i);
        // A click on the heading sorts, as a person does it.
        window.dbgItems->horizontalHeader()->setSortIndicator(column, Qt::AscendingOrder);
        QCOMPARE(questionsInViewOrder(*window.dbgItems->model()), expected);
        window.dbgItems->horizontalHeader()->setSortIndicator(column, Qt::DescendingOrder);
        std::reverse(expected.begin(), expected.end());
        // Equal keys (points 1 and 1) may keep either order descending: compare the sets then.
        if (column == ItemAnalysisModel::PointsColumn)
            QCOMPARE(questionsInViewOrder(*window.dbgItems->model()).first(), shown(3));
        else
            QCOMPARE(questionsInViewOrder(*window.dbgItems->model()), expected);
    }

    // Negative discrimination tints the row light red whatever else is flagged, another flag
    // light yellow, none leaves the style's own; the tooltip names the flags on every cell.
    void flaggedRowsAreTinted_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QColor>("tint"); // invalid: none
        QTest::addColumn<QString>("tooltip");
        QTest::newRow("very easy") << 0 << ItemAnalysisModel::FlaggedColor() << "Flags: very easy";
        QTest::newRow("negative and weak") << 1 << ItemAnalysisModel::NegativeDiscriminationColor()
                                           << "Flags: negative discrimination, weak";
        QTest::newRow("very hard") << 2 << ItemAnalysisModel::FlaggedColor() << "Flags: very hard";
        QTest::newRow("none") << 3 << QColor() << "";
    }
    void flaggedRowsAreTinted()
    {
        QFETCH(int, row);
        QFETCH(QColor, tint);
        QFETCH(QString, tooltip);
        ItemAnalysisModel model;
        model.setItems(handMade().items);
        for (int c : {int(ItemAnalysisModel::BankColumn), int(ItemAnalysisModel::FacilityColumn),
                      int(ItemAnalysisModel::FlagsColumn)}) {
            const QModelIndex index = model.index(row, c);
            const QVariant background = index.data(Qt::BackgroundRole);
            QCOMPARE(background.isValid() ? background.value<QBrush>().color() : QColor(), tint);
            QCOMPARE(index.data(Qt::ToolTipRole).toString(), tooltip);
        }
    }

    void totalsFallInTenBands_data()
    {
        QTest::addColumn<QList<double>>("totals");
        QTest::addColumn<QList<int>>("counts");
        QTest::newRow("none") << QList<double>{} << QList<int>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        // A band's lower edge is in it; 100 is in the last band.
        QTest::newRow("edges") << QList<double>{0, 9.99, 10, 50, 89.9, 90, 100}
                               << QList<int>{2, 1, 0, 0, 0, 1, 0, 0, 1, 2};
        QTest::newRow("outside the range") << QList<double>{-3, 104} << QList<int>{1, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    }
    void totalsFallInTenBands()
    {
        QFETCH(QList<double>, totals);
        QFETCH(QList<int>, counts);
        QCOMPARE(TotalsHistogram(totals), counts);
    }

    // --- the export ----------------------------------------------------------------------------

    // Three CSV files: the items, the whole test and the answers, each read back by Python's csv
    // module: the formula guard on texts from outside, quoting, empty figures, numbers rounded to
    // two decimals, the test group's name as typed.
    void csvReadsBack()
    {
        requirePython();
        QTemporaryDir out;
        const QString path = out.filePath(QStringLiteral("stats.csv"));
        QStringList files;
        QString error;
        QVERIFY2(ItemAnalysisExport::Write(handMade(), QStringLiteral("Final, \"A\""), path, Format::Csv, &files,
                                           &error),
                 qPrintable(error));
        const QString test = out.filePath(QStringLiteral("stats-test.csv"));
        const QString answers = out.filePath(QStringLiteral("stats-answers.csv"));
        QCOMPARE(files, QStringList({path, test, answers}));
        QCOMPARE(folderEntries(out.path()), QStringList({"stats-answers.csv", "stats-test.csv", "stats.csv"}));
        const QByteArray bytes = fileBytes(path);
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF" "Bank,Question,Type,Points,Attempts,Facility,SD,Discrimination,"
                                 "Efficiency,Flags\r\n"));
        QVERIFY2(bytes.contains("\r\nMaths,'=SUM(A1:A9) equals?," + QuestionTypes::Name(Code::SingleChoice).toUtf8() +
                                ",1,120,95,21.8,12.5,30,very easy\r\n"),
                 bytes.constData());
        QVERIFY(sameTable(readCsv(path), expectedItems(Format::Csv)));
        QVERIFY(sameTable(readCsv(test), expectedTest(Format::Csv, QStringLiteral("Final, \"A\""))));
        QVERIFY(sameTable(readCsv(answers), expectedAnswers(Format::Csv)));
    }

    // The workbook: sheets Test, Items and Answers in that order, numbers as number cells, the
    // formula-looking texts as text cells (no apostrophe, no formula).
    void xlsxReadsBack()
    {
        requirePython();
        QTemporaryDir out;
        const QString path = out.filePath(QStringLiteral("stats.xlsx"));
        QStringList files;
        QString error;
        QVERIFY2(ItemAnalysisExport::Write(handMade(), QStringLiteral("=Final"), path, Format::Xlsx, &files, &error),
                 qPrintable(error));
        QCOMPARE(files, QStringList{path});
        QCOMPARE(folderEntries(out.path()), QStringList{"stats.xlsx"});
        const QList<std::pair<QString, Table>> sheets = readXlsx(path);
        QCOMPARE(sheets.size(), 3);
        QCOMPARE(sheets[0].first, QStringLiteral("Test"));
        QCOMPARE(sheets[1].first, QStringLiteral("Items"));
        QCOMPARE(sheets[2].first, QStringLiteral("Answers"));
        QVERIFY(sameTable(sheets[0].second, expectedTest(Format::Xlsx, QStringLiteral("=Final"))));
        QVERIFY(sameTable(sheets[1].second, expectedItems(Format::Xlsx)));
        QVERIFY(sameTable(sheets[2].second, expectedAnswers(Format::Xlsx)));
    }

    // Attempts that drew different tests: the whole test is its attempts and that line alone;
    // without answers known there is no answers table in either format.
    void differentTestsWithoutAnswers_data()
    {
        QTest::addColumn<int>("format");
        QTest::newRow("csv") << int(Format::Csv);
        QTest::newRow("xlsx") << int(Format::Xlsx);
    }
    void differentTestsWithoutAnswers()
    {
        QFETCH(int, format);
        requirePython();
        ItemStatistics::Analysis analysis = handMade();
        analysis.test = {};
        analysis.test.attempts = 7;
        for (ItemFigures &f : analysis.items)
            f.answers.clear();
        QTemporaryDir out;
        const QString path = out.filePath(format == int(Format::Csv) ? QStringLiteral("d.csv") : QStringLiteral("d.xlsx"));
        QStringList files;
        QString error;
        QVERIFY2(ItemAnalysisExport::Write(analysis, QStringLiteral("Mixed"), path, Format(format), &files, &error),
                 qPrintable(error));
        const Format f = Format(format);
        Table test = {{"Figure", "Value"},
                            {"Test group", "Mixed"},
                            {"Attempts", number(QStringLiteral("7"), f)},
                            {QString::fromLatin1(ItemStatistics::DifferentTests)}};
        if (f == Format::Xlsx)
            test.last() << QString(); // the sheet's rows are as wide as its heading
        if (f == Format::Csv) {
            QCOMPARE(files, QStringList({path, out.filePath(QStringLiteral("d-test.csv"))}));
            QCOMPARE(folderEntries(out.path()), QStringList({"d-test.csv", "d.csv"}));
            QVERIFY(sameTable(readCsv(files[1]), test));
            QCOMPARE(readCsv(path).size(), 5);
        } else {
            const QList<std::pair<QString, Table>> sheets = readXlsx(path);
            QCOMPARE(sheets.size(), 2);
            QCOMPARE(sheets[1].first, QStringLiteral("Items"));
            QVERIFY(sameTable(sheets[0].second, test));
            QCOMPARE(sheets[1].second.size(), 5);
        }
    }

    // A file that cannot be written: false, a message naming it, and the folder as it was (no
    // partial file, no temporary, no partner file of a CSV set).
    void failureLeavesNoFile_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("folder"); // made before the export
        QTest::addColumn<QString>("named");
        QTest::addColumn<int>("format");
        QTest::newRow("xlsx, missing folder") << "missing/s.xlsx" << "" << "missing/s.xlsx" << int(Format::Xlsx);
        QTest::newRow("xlsx over a folder") << "s.xlsx" << "s.xlsx" << "s.xlsx" << int(Format::Xlsx);
        QTest::newRow("csv test file over a folder") << "s.csv" << "s-test.csv" << "s-test.csv" << int(Format::Csv);
        QTest::newRow("csv answers over a folder") << "s.csv" << "s-answers.csv" << "s-answers.csv" << int(Format::Csv);
    }
    void failureLeavesNoFile()
    {
        QFETCH(QString, target);
        QFETCH(QString, folder);
        QFETCH(QString, named);
        QFETCH(int, format);
        QTemporaryDir out;
        if (!folder.isEmpty())
            QVERIFY(QDir(out.path()).mkdir(folder));
        const QStringList before = folderEntries(out.path());
        QStringList files = {QStringLiteral("left over")};
        QString error;
        QVERIFY(!ItemAnalysisExport::Write(handMade(), QStringLiteral("Final"), out.filePath(target), Format(format),
                                           &files, &error));
        QVERIFY2(error.startsWith(QStringLiteral("Could not write \"%1\": ").arg(out.filePath(named))), qPrintable(error));
        QVERIFY(files.isEmpty());
        QCOMPARE(folderEntries(out.path()), before);
    }

    // --- the window ----------------------------------------------------------------------------

    // Hand-made figures: the whole test's labels, the table, a histogram bar per band holding
    // every total, a scatter point per item with both figures (flagged ones apart).
    void theWindowShowsTheFigures()
    {
        TfrmItemAnalysis window;
        QCOMPARE(window.windowTitle(), QStringLiteral("Item Analysis"));
        window.ShowAnalysis(QStringLiteral("Final"), handMade());
        const QLocale locale;
        QCOMPARE(window.lblAttempts->text(), QStringLiteral("120"));
        QCOMPARE(window.lblMean->text(), locale.toString(61.2, 'f', 1) + QStringLiteral(" %"));
        QCOMPARE(window.lblSkewness->text(), locale.toString(-0.12, 'f', 2));
        QCOMPARE(window.lblErrorRatio->text(), locale.toString(53.8, 'f', 1) + QStringLiteral(" %"));
        QVERIFY(window.lblDifferentTests->isHidden());
        QVERIFY(!window.lblMean->isHidden());
        QCOMPARE(window.dbgItems->model()->rowCount(), 4);
        QVERIFY(window.btnExport->isEnabled());

        auto *bars = qobject_cast<QBarSeries *>(window.chvHistogram->chart()->series().value(0));
        QVERIFY(bars);
        QCOMPARE(bars->barSets().size(), 1);
        QBarSet *set = bars->barSets().first();
        QCOMPARE(set->count(), 10);
        QList<int> counts;
        for (int i = 0; i < set->count(); ++i)
            counts << int(set->at(i));
        QCOMPARE(counts, QList<int>({1, 2, 0, 0, 1, 0, 0, 0, 0, 2}));

        QList<QScatterSeries *> points;
        for (QAbstractSeries *s : window.chvScatter->chart()->series())
            points << qobject_cast<QScatterSeries *>(s);
        QCOMPARE(points.size(), 2);
        QVERIFY(points[0] && points[1]);
        QCOMPARE(points[0]->count() + points[1]->count(), 3); // the essay has neither figure
        QCOMPARE(points[1]->points(), QList<QPointF>({{95, 12.5}, {55.25, -40}, {9.5, 5}}));

        // Different tests: the attempts alone, and the words saying why.
        ItemStatistics::Analysis mixed = handMade();
        mixed.test = {};
        mixed.test.attempts = 7;
        window.ShowAnalysis(QStringLiteral("Mixed"), mixed);
        QVERIFY(!window.lblDifferentTests->isHidden());
        QVERIFY(window.lblDifferentTests->text().contains(QLatin1String(ItemStatistics::DifferentTests)));
        QVERIFY(window.lblMean->isHidden());
        QCOMPARE(window.lblAttempts->text(), QStringLiteral("7"));
        bars = qobject_cast<QBarSeries *>(window.chvHistogram->chart()->series().value(0));
        QCOMPARE(bars->barSets().first()->sum(), 0.0);

        window.ShowAnalysis({}, {});
        QVERIFY(!window.btnExport->isEnabled());
    }

    // Enter on the table (sorted) and a double click open the current item's question with its
    // answers; an item without kept answers says so for a choice item.
    void enterShowsTheQuestionAndItsAnswers()
    {
        MessageDialogHook hook;
        TfrmItemAnalysis window;
        window.ShowAnalysis(QStringLiteral("Final"), handMade());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.dbgItems->horizontalHeader()->setSortIndicator(ItemAnalysisModel::FacilityColumn, Qt::AscendingOrder);
        window.dbgItems->setCurrentRow(3); // the highest facility: the "=SUM" item
        QCOMPARE(window.CurrentItem(), 0);
        window.dbgItems->setFocus();
        QTest::keyClick(window.dbgItems, Qt::Key_Return);
        QVERIFY(window.frmQuestion->isVisible());
        QCOMPARE(window.frmQuestion->rvQuestion->toPlainText(), QStringLiteral("=SUM(A1:A9) equals?"));
        QCOMPARE(window.frmQuestion->lblBank->text(), QStringLiteral("Maths"));
        QCOMPARE(window.frmQuestion->dbgAnswers->rowCount(), 2);
        QCOMPARE(window.frmQuestion->dbgAnswers->item(1, 0)->text(), QStringLiteral("-9, \"minus\""));
        QCOMPARE(window.frmQuestion->dbgAnswers->item(1, 1)->text(), QStringLiteral("No"));
        QCOMPARE(window.frmQuestion->dbgAnswers->item(1, 2)->text(), QStringLiteral("6"));
        QVERIFY(window.frmQuestion->lblNoAnswers->isHidden());
        QTest::keyClick(window.frmQuestion, Qt::Key_Escape);
        QVERIFY(!window.frmQuestion->isVisible());

        window.dbgItems->setCurrentRow(2); // facility 55.25: France, no answers kept
        const QModelIndex index = window.dbgItems->currentIndex();
        Q_EMIT window.dbgItems->doubleClicked(index);
        QVERIFY(window.frmQuestion->isVisible());
        QCOMPARE(window.frmQuestion->rvQuestion->toPlainText(), QStringLiteral("Capital of France?\nName one."));
        QVERIFY(!window.frmQuestion->lblNoAnswers->isHidden());
        QVERIFY(window.frmQuestion->dbgAnswers->isHidden());
        window.frmQuestion->btnClose->click();
        // Escape closes the window itself.
        QTest::keyClick(&window, Qt::Key_Escape);
        QVERIFY(!window.isVisible());
        QVERIFY(hook.texts().isEmpty());
    }

    // Export through the chooser's seam: a name without a suffix becomes a workbook, the message
    // names the file; a CSV name gives the CSV set; a cancelled chooser writes nothing; a file
    // that cannot be written is told as an error.
    void exportWritesTheChosenFile()
    {
        requirePython();
        MessageDialogHook hook;
        QTemporaryDir out;
        TfrmItemAnalysis window;
        window.ShowAnalysis(QStringLiteral("Final"), handMade());

        hook.answer(DialogResult::OK);
        SetNextChosenFile(out.filePath(QStringLiteral("final")));
        window.btnExport->click();
        const QString xlsx = out.filePath(QStringLiteral("final.xlsx"));
        QCOMPARE(hook.requests().size(), 1);
        QCOMPARE(hook.requests().at(0).kind, MessageKind::Information);
        QVERIFY2(hook.requests().at(0).text.contains(QDir::toNativeSeparators(xlsx)), qPrintable(hook.texts().join(' ')));
        const QList<std::pair<QString, Table>> sheets = readXlsx(xlsx);
        QCOMPARE(sheets.size(), 3);
        QVERIFY(sameTable(sheets[1].second, expectedItems(Format::Xlsx)));

        hook.answer(DialogResult::OK);
        SetNextChosenFile(out.filePath(QStringLiteral("final.csv")));
        window.btnExport->click();
        QVERIFY(sameTable(readCsv(out.filePath(QStringLiteral("final.csv"))), expectedItems(Format::Csv)));
        QVERIFY(QFileInfo::exists(out.filePath(QStringLiteral("final-answers.csv"))));

        const QStringList before = folderEntries(out.path());
        SetNextChosenFile(QString());
        window.btnExport->click();
        QCOMPARE(folderEntries(out.path()), before);

        hook.answer(DialogResult::OK);
        SetNextChosenFile(out.filePath(QStringLiteral("missing/final.xlsx")));
        window.btnExport->click();
        QCOMPARE(hook.requests().size(), 3);
        QCOMPARE(hook.requests().last().kind, MessageKind::Error);
        QVERIFY(hook.requests().last().text.startsWith(QStringLiteral("Could not write")));
    }

    // From the results page: "Statistics..." beside Export, enabled with it, opens the window
    // on the listed attempts' test groups (the one with most attempts chosen; unfinished
    // attempts not counted) and the figures of the fixture's marks; choosing the other group
    // reads again.
    void statisticsFromTheResultsPage()
    {
        openDatabase();
        addAttempts();
        MessageDialogHook hook;
        TfrmTestResults page(context());
        QVERIFY(!page.btnStatistics->isEnabled());
        page.PageShown();
        QCOMPARE(page.Attempts()->rowCount(), 7);
        QVERIFY(page.btnStatistics->isEnabled());
        QCOMPARE(page.btnStatistics->text(), QStringLiteral("Statistics..."));
        QCOMPARE(page.btnStatistics->parentWidget(), page.btnExport->parentWidget());
        QVERIFY(!page.frmItemAnalysis.made());

        page.btnStatistics->click();
        QVERIFY2(hook.texts().isEmpty(), qPrintable(hook.texts().join(' ')));
        TfrmItemAnalysis *window = page.frmItemAnalysis.made();
        QVERIFY(window);
        QVERIFY(window->isVisible());
        QCOMPARE(window->cbTestGroup->count(), 2);
        QCOMPARE(window->cbTestGroup->itemText(0), QStringLiteral("Final (attempts: 5)"));
        QCOMPARE(window->cbTestGroup->itemText(1), QStringLiteral("Quiz (attempts: 1)"));
        QCOMPARE(window->cbTestGroup->currentIndex(), 0);

        const ItemStatistics::Analysis &analysis = window->CurrentAnalysis();
        QCOMPARE(analysis.test.attempts, 5);
        QVERIFY(analysis.test.sameItems);
        // Totals 3, 2, 1, 2, 0 of 3 points.
        QCOMPARE(analysis.test.totals.size(), 5);
        QCOMPARE(window->lblAttempts->text(), QStringLiteral("5"));
        QCOMPARE(window->lblMean->text(), QLocale().toString(53.3, 'f', 1) + QStringLiteral(" %"));
        QCOMPARE(window->Items()->rowCount(), 3);
        const auto facility = [&](int row) {
            return window->Items()->index(row, ItemAnalysisModel::FacilityColumn).data().toString();
        };
        QCOMPARE(window->Items()->index(0, ItemAnalysisModel::QuestionColumn).data().toString(),
                 QStringLiteral("Two plus two?"));
        QCOMPARE(facility(0), QLocale().toString(80.0, 'f', 1));
        QCOMPARE(facility(1), QLocale().toString(40.0, 'f', 1));
        QCOMPARE(facility(2), QLocale().toString(40.0, 'f', 1));
        auto *bars = qobject_cast<QBarSeries *>(window->chvHistogram->chart()->series().value(0));
        QVERIFY(bars);
        QCOMPARE(bars->barSets().first()->sum(), 5.0);

        window->cbTestGroup->setCurrentIndex(1);
        Q_EMIT window->cbTestGroup->activated(1);
        QCOMPARE(window->CurrentAnalysis().test.attempts, 1);
        QCOMPARE(window->Items()->rowCount(), 1);

        // Export from here too, as a person does it.
        requirePython();
        QTemporaryDir out;
        hook.answer(DialogResult::OK);
        SetNextChosenFile(out.filePath(QStringLiteral("quiz.xlsx")));
        window->btnExport->click();
        const QList<std::pair<QString, Table>> sheets = readXlsx(out.filePath(QStringLiteral("quiz.xlsx")));
        QCOMPARE(sheets.size(), 2);
        QCOMPARE(sheets[0].second.value(1), QStringList({"Test group", "Quiz"}));
        QCOMPARE(sheets[1].second.value(1).mid(0, 3), QStringList({"Maths", "Two plus two?", QuestionTypes::Name(Code::SingleChoice)}));

        // Another login forgets the figures with the window.
        page.PagesClosed();
        QVERIFY(!page.frmItemAnalysis.made());
    }

    // Attempts the station tracked, with what each student marked: the question window shows
    // each answer's count and the mean total of those who chose a wrong one.
    void keptAnswersReachTheQuestionWindow()
    {
        openDatabase();
        const int bank = db->addBank(QStringLiteral("Maths"));
        const int test = db->addChoiceTest(bank, int(Code::SingleChoice), QStringLiteral("Two plus two?"),
                                           {"*4", "5", "6"});
        QList<int> answerIds;
        QSqlQuery q(db->db());
        QVERIFY(q.exec(QStringLiteral("select ID from answers where No_ID = %1 order by ID").arg(test)));
        while (q.next())
            answerIds << q.value(0).toInt();
        QCOMPARE(answerIds.size(), 3);
        // The question as the editor stores it, with a bold word: shown so in the item window.
        db->builder().exec(QStringLiteral("update tests set test_name=? where ID=?"),
                           {QStringLiteral("{\\rtf1\\ansi Two plus {\\b two}?\\par}"), test});
        // Marked: the right "4" once, the wrong "5" twice.
        for (int marked : {0, 1, 1}) {
            const bool right = marked == 0;
            ContentBuilder::Attempt a;
            a.date = QDate::currentDate();
            a.lastName = QStringLiteral("Tracked");
            a.testGroupId = 9;
            a.testGroupName = QStringLiteral("Tracked");
            a.maxPoints = a.testsCount = 1;
            a.earnedPoints = a.correctTests = right ? 1 : 0;
            a.tests = {{right, right ? 1 : 0, 10, RichText::PlainTextToRtf(QStringLiteral("Two plus two?")),
                        QStringLiteral("Maths")}};
            const int id = db->builder().addAttempt(a);
            db->builder().exec(QStringLiteral("insert into attempt_draws (draw_result_id, draw_position, draw_test_id, "
                                              "draw_answered, draw_correct, draw_points) values (?, 0, ?, 1, ?, ?)"),
                               {id, test, right ? 1 : 0, right ? 1 : 0});
            QStringList given = {"0", "0", "0"};
            given[marked] = QStringLiteral("1");
            db->builder().exec(QStringLiteral("insert into attempt_choices (choice_result_id, choice_test_id, "
                                              "choice_given) values (?, ?, ?)"),
                               {id, test, AnswerChoices::Write(answerIds, given)});
        }
        MessageDialogHook hook;
        TfrmItemAnalysis window;
        QVERIFY(window.Open({}));
        QCOMPARE(window.Items()->rowCount(), 1);
        QCOMPARE(window.Items()->item(0).attempts, 3);
        window.dbgItems->setFocus();
        QTest::keyClick(window.dbgItems, Qt::Key_Enter);
        QTextDocument *question = window.frmQuestion->rvQuestion->document();
        QCOMPARE(question->toPlainText(), QStringLiteral("Two plus two?"));
        QTextCursor bold(question);
        bold.setPosition(question->toPlainText().indexOf(QLatin1String("two")) + 1);
        QCOMPARE(bold.charFormat().fontWeight(), int(QFont::Bold));
        QTableWidget *answers = window.frmQuestion->dbgAnswers;
        QVERIFY(!answers->isHidden());
        QCOMPARE(answers->rowCount(), 3);
        const QLocale locale;
        const QList<QStringList> expected = {{"4", "Yes", "1", ""},
                                             {"5", "No", "2", locale.toString(0.0, 'f', 1)},
                                             {"6", "No", "0", ""}};
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c)
                QCOMPARE(answers->item(r, c)->text(), expected[r][c]);
        QVERIFY(hook.texts().isEmpty());
    }

    // The results cannot be read: the error is said through the program's message and the
    // window stays closed.
    void aReadFailureIsSaid()
    {
        openDatabase();
        addAttempts();
        db->builder().exec(QStringLiteral("alter table results_students rename to results_gone"));
        MessageDialogHook hook;
        hook.answer(DialogResult::OK);
        TfrmItemAnalysis window;
        QVERIFY(!window.Open({}));
        QCOMPARE(hook.requests().size(), 1);
        QCOMPARE(hook.requests().at(0).kind, MessageKind::Error);
        QVERIFY2(hook.requests().at(0).text.startsWith(QStringLiteral("The results could not be read: ")),
                 qPrintable(hook.requests().at(0).text));
        QVERIFY(!window.isVisible());
    }

    // The results listed hold no finished attempt: said, and no window. Without the
    // permission to view results, nothing is read.
    void nothingToAnalyseOrNotPermitted()
    {
        openDatabase();
        ContentBuilder::Attempt leaver;
        leaver.date = QDate::currentDate();
        leaver.lastName = QStringLiteral("Leaver");
        leaver.testGroupName = QStringLiteral("Final");
        leaver.finished = false;
        db->builder().addAttempt(leaver);
        MessageDialogHook hook;
        TfrmTestResults page(context());
        page.PageShown();
        QCOMPARE(page.Attempts()->rowCount(), 1);
        hook.answer(DialogResult::OK);
        page.btnStatistics->click();
        QCOMPARE(hook.requests().size(), 1);
        QCOMPARE(hook.requests().at(0).kind, MessageKind::Information);
        QVERIFY(!page.frmItemAnalysis.made() || !page.frmItemAnalysis.made()->isVisible());

        refused = {P::ViewTestResults};
        hook.clear();
        page.frmItemAnalysis.destroy();
        page.btnStatistics->click();
        QVERIFY(!page.frmItemAnalysis.made());
        QVERIFY(hook.texts().isEmpty());
    }
};

QUORINTH_TEST_MAIN(StatisticsWindowsTest)
#include "test_admin_statistics_windows.moc"
