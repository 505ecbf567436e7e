/*
 * Converts a loaded test_groups row into a TestGroupRow. Flags and numbers are read through their
 * text, so it makes no difference whether the driver returns integers or strings. A flag or number
 * column absent from the record reads as off or 0.
 */
#include "StationTypes.h"

#include "core/SqlDates.h"

#include <QVariant>

namespace {
// Compares trimmed text: " 1 " is on, while "01" and "2" are off.
bool flag(const QSqlRecord &r, const char *name)
{
    const QVariant v = r.value(QString::fromLatin1(name));
    return !v.isNull() && v.toString().trimmed() == QLatin1String("1");
}

// The whole text has to be an integer: "12" gives 12, but "12.5" or a value too large for int
// gives 0.
int number(const QSqlRecord &r, const char *name)
{
    bool ok = false;
    const int n = r.value(QString::fromLatin1(name)).toString().trimmed().toInt(&ok);
    return ok ? n : 0;
}
} // namespace

TestGroupRow TestGroupRow::FromRecord(const QSqlRecord &r)
{
    TestGroupRow g;
    g.id = number(r, "ID");
    g.name = r.value(QStringLiteral("test_group_name")).toString();
    g.fillStudents = flag(r, "fill_students");
    g.limitRetakes = number(r, "test_group_limit_retakes");
    g.activeFrom = SqlDates::ReadDateTime(r.value(QStringLiteral("test_group_act_date_from")));
    g.activeTo = SqlDates::ReadDateTime(r.value(QStringLiteral("test_group_act_date_to")));
    g.timeLimit = flag(r, "time_limit");
    g.groupTimeLimit = flag(r, "test_group_time_limit");
    g.testTimeLimit = flag(r, "test_time_limit");
    // Both limits are passed on unparsed, so whoever uses them has to handle empty text and text
    // that is not a number.
    g.groupTimeLimitValue = r.value(QStringLiteral("test_group_time_limit_value")).toString();
    g.testTimeLimitValue = r.value(QStringLiteral("test_time_limit_value")).toString();
    g.shuffleQuestions = flag(r, "shuffle_questions");
    g.shuffleAnswers = flag(r, "shuffle_answers");
    g.showAllTests = flag(r, "show_all_tests");
    g.maxTests = number(r, "max_tests");
    g.notifyCorrectAnswer = flag(r, "notify_correct_answer");
    g.showCorrectAnswer = flag(r, "show_correct_answer");
    g.bypassQuestions = flag(r, "bypass_questions");
    g.showMistakes = flag(r, "show_mistakes");
    g.showPoints = flag(r, "show_points");
    g.showQuestionIntroduction = flag(r, "show_question_introduction");
    g.showQuestionExplanation = flag(r, "show_question_explanation");
    return g;
}
