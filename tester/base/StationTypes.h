#pragma once
// What the preparation wizard hands to the attempt: the chosen test group's row as loaded,
// and the student as chosen or typed.

#include <QDateTime>
#include <QSqlRecord>
#include <QString>

struct TestGroupRow {
    int id = 0;
    QString name;
    bool fillStudents = false;
    int limitRetakes = 0;
    QDateTime activeFrom, activeTo;
    bool timeLimit = false;        // time_limit
    bool groupTimeLimit = false;   // test_group_time_limit: one limit for the whole attempt
    bool testTimeLimit = false;    // test_time_limit: a limit per test
    QString groupTimeLimitValue;   // minutes, as stored (text)
    QString testTimeLimitValue;    // seconds, as stored (text)
    bool shuffleQuestions = false;
    bool shuffleAnswers = false;
    bool showAllTests = false;
    int maxTests = 0;
    bool notifyCorrectAnswer = false;
    bool showCorrectAnswer = false;
    bool bypassQuestions = false;
    bool showMistakes = false;
    bool showPoints = false;
    bool showQuestionIntroduction = false;
    bool showQuestionExplanation = false;

    // Reads a test_groups row. Flags count as on only when they hold 1 (or the text "1");
    // NULL, text and other numbers are off. Numbers that do not parse read as 0.
    static TestGroupRow FromRecord(const QSqlRecord &record);
};

struct StudentIdentity {
    int sid = -1;         // students.ID, or -1 when typed in
    QString studentId;    // result_student_ID
    QString lastName;
    QString firstName;
    QString group;        // result_group
};

// What came of offering a student an unfinished attempt before a new one. Resumed: it runs
// again. Refused: it runs elsewhere, the password was not given, or the database failed (the
// student was told). None: nothing to continue, or the student declined.
enum class ResumeOffer { None, Resumed, Refused };
