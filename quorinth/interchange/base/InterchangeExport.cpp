/*
 * Loads tests from the database and turns them into format-neutral questions with HTML texts. The
 * bank list is read first and narrowed to the requested names; then each bank's tests and answers
 * are fetched with two queries and joined in memory by test ID. A failed query ends the export
 * with false, while a test of unknown type only leaves a note.
 */
#include "InterchangeExport.h"

#include "InterchangeText.h"
#include "core/SqlAccess.h"
#include "richtext/RichText.h"

#include <QCoreApplication>
#include <QHash>
#include <QSqlQuery>

namespace Interchange {

namespace {
QString tr(const char *text)
{
    return QCoreApplication::translate("Interchange", text);
}

struct BankRow {
    int id = 0;
    QString name;
};
} // namespace

// `questions` is emptied first but `notes` is only added to. After a false return `questions` may
// still hold tests of the banks already read, so it should not be used. `error` must not be null,
// as an unknown bank name is written to it directly.
bool ReadForExport(const QSqlDatabase &db, const QStringList &bankNames, QList<Question> *questions,
                   QList<Note> *notes, QString *error)
{
    questions->clear();
    QList<BankRow> all;
    if (!Sql::ReadEach(
            db, QStringLiteral("select ID, test_bank_name from test_banks order by order_no, ID"), {},
            [&all](const QSqlQuery &q) { all.append({q.value(0).toInt(), q.value(1).toString()}); }, error))
        return false;
    QList<BankRow> banks;
    for (const QString &name : bankNames) {
        // If several banks differ only in case, the first by order_no is taken.
        const auto it = std::find_if(all.begin(), all.end(), [&name](const BankRow &b) { return b.name.compare(name, Qt::CaseInsensitive) == 0; });
        if (it == all.end()) {
            *error = tr("There is no test bank named \"%1\".").arg(name);
            return false;
        }
        // Follows the order of `bankNames`, so a name given twice exports its bank twice.
        banks << *it;
    }
    if (bankNames.isEmpty())
        banks = all;

    for (const BankRow &bank : banks) {
        // The nullable columns stay QVariants; each is converted only where it is used.
        struct Row {
            int id, type;
            QVariant points, question, introduction, explanationMode, explanationRight, explanationWrong;
        };
        QList<Row> rows;
        if (!Sql::ReadEach(db,
                           QStringLiteral("select ID, test_type, test_point, test_name, test_introduction, "
                                          "test_explanation_mode, test_explanation_right, test_explanation_wrong "
                                          "from tests where No_ID=? order by order_no, ID"),
                           {bank.id},
                           [&rows](const QSqlQuery &q) {
                               // The positions follow the column list of the query above, so both
                               // must be changed together.
                               rows.append({q.value(0).toInt(), q.value(1).toInt(), q.value(2), q.value(3),
                                            q.value(4), q.value(5), q.value(6), q.value(7)});
                           },
                           error))
            return false;
        // Answers by test ID, fetched for the whole bank at once instead of with a query per test.
        // The sort by a.ID fixes their order within a test.
        QHash<int, QList<QPair<QVariant, QVariant>>> answers;
        if (!Sql::ReadEach(db,
                           QStringLiteral("select a.No_ID, a.answer, a.correct from answers a join tests t "
                                          "on t.ID=a.No_ID where t.No_ID=? order by a.No_ID, a.ID"),
                           {bank.id},
                           [&answers](const QSqlQuery &q) {
                               answers[q.value(0).toInt()].append({q.value(1), q.value(2)});
                           },
                           error))
            return false;

        for (const Row &row : rows) {
            const QString words = FirstWords(RichText::RichFieldPlainText(row.question));
            // Must come before the cast to Code below, which would accept any number.
            if (!QuestionTypes::Find(row.type)) {
                notes->append({Note::Kind::Skipped, words, tr("its type (%1) is not known").arg(row.type)});
                continue;
            }
            Question q;
            q.type = QuestionTypes::Code(row.type);
            q.category = bank.name;
            q.points = row.points.toDouble();
            // Question, explanations and answers all pass the same picture map, so one question's
            // pictures are collected together.
            q.question = HtmlOf(row.question.toString(), &q.pictures);
            // Mode 1 exports the first explanation, mode 2 both. With any other value, including
            // null, which reads as 0, stored explanations are not exported.
            const int mode = row.explanationMode.toInt();
            if (mode == 1 || mode == 2)
                q.explanationRight = HtmlOf(row.explanationRight.toString(), &q.pictures);
            if (mode == 2)
                q.explanationWrong = HtmlOf(row.explanationWrong.toString(), &q.pictures);
            if (!RichText::IsRichFieldEmpty(row.introduction))
                notes->append({Note::Kind::Changed, words, tr("its introduction is left out")});
            if (QuestionTypes::HasAnswerRows(row.type)) {
                const bool positions = QuestionTypes::CorrectIsPosition(row.type);
                // A test without answer rows gets an empty list and is still exported.
                for (const auto &[text, correct] : answers.value(row.id)) {
                    Answer a;
                    a.text = HtmlOf(text.toString(), &q.pictures);
                    if (positions)
                        a.position = correct.toInt();
                    else
                        a.right = correct.toString().trimmed() == QLatin1String("1");
                    q.answers << a;
                }
            }
            questions->append(q);
        }
    }
    return true;
}

} // namespace Interchange
