#pragma once
// Inserts content rows (banks, tests, answers, groups, students, test groups and their links)
// on an open connection. Used by the demonstration database and by test fixtures, so both
// write rows exactly as the administrator program does. Rich columns take RTF text.

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>

class ContentBuilder
{
public:
    explicit ContentBuilder(QString connectionName);

    struct Answer {
        QString rtf;
        int correct = 0; // 1/0 for choice tests, the position for an ordered set
    };
    struct Test {
        QString questionRtf;
        int type = 1; // a QuestionTypes::Code; any value, so tests can store a damaged one
        int points = 1;
        QList<Answer> answers;
        QString introductionRtf;
        int explanationMode = 0;
        QString explanationRightRtf;
        QString explanationWrongRtf;
    };

    // Each returns the new row's ID; a failed insert throws std::runtime_error with the
    // engine's message (builders are used by tools and tests, where failing loudly is right).
    int addBank(const QString &name, const QString &author = {}, const QString &description = {});
    int addTest(int bankId, const Test &test);
    int addStudentGroup(const QString &name, const QString &description = {});
    int addStudent(int groupId, const QString &firstName, const QString &lastName, const QString &studentId);

    // Columns of test_groups by name; unset columns take the values a new, activated test
    // group gets in the administrator program (see defaults in the source).
    int addTestGroup(const QString &name, const QMap<QString, QVariant> &columns = {});
    void linkBank(int testGroupId, int bankId);
    void linkStudentGroup(int testGroupId, int studentGroupId);

    // An account of the administrator program, role and flags scrambled with its login name
    // as the program stores them. `flags` is the 29-character text (any text, to store a
    // damaged one on purpose); `admin` gives the administrator role.
    struct Account {
        QString login;
        QString password;
        bool admin = false;
        QString flags;
        int firstPage = 1;
        bool active = true;
        QString firstName, lastName;
    };
    int addAccount(const Account &account);

    // A finished attempt as the station stores it (results_students), with one answered-test
    // row per entry of `tests` (results_tests) and one essay row per entry of `essays`
    // (results_essay, unscored). Totals are stored as given.
    struct AttemptTest {
        bool correct = false;
        int point = 1;
        int seconds = 0;
        QString questionRtf;
        QString bank;
    };
    struct AttemptEssay {
        QString questionRtf;
        QString answerRtf;
        int points = 1;
    };
    struct Attempt {
        int testGroupId = 0;
        int sid = -1;
        QDate date;
        QTime startTime, finishTime;
        QString studentId, lastName, firstName, group, testGroupName;
        int maxPoints = 0, earnedPoints = 0, testsCount = 0, correctTests = 0;
        bool finished = true;
        QList<AttemptTest> tests;
        QList<AttemptEssay> essays;
    };
    int addAttempt(const Attempt &attempt);

    // Runs an arbitrary statement with positional values (fixtures that break the rules on purpose).
    // Returns the new row's ID after an insert.
    QVariant exec(const QString &sql, const QVariantList &values = {});
    QVariant scalar(const QString &sql, const QVariantList &values = {});

private:
    int insert(const QString &table, const QMap<QString, QVariant> &values);
    QString m_connection;
};
