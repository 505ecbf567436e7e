#pragma once
// Test forms for the authoring tests: a form of one type with answers "A1".."An".

#include "TestAuthoring.h"

#include <QList>
#include <QString>

#include <functional>

// `marks` gives each answer's marker: 1/0 for choice tests, the position for an ordered set (0
// for an empty order box). `asStored` turns a plain text into the rich text a field holds.
inline TestAuthoring::TestForm MakeTestForm(TestAuthoring::TestType type, const QList<int> &marks,
                                            const QString &points, const QString &question,
                                            const std::function<QString(const QString &)> &asStored)
{
    TestAuthoring::TestForm f;
    f.type = type;
    f.points = points;
    f.questionRtf = asStored(question);
    for (int i = 0; i < marks.size(); ++i) {
        TestAuthoring::AnswerSlot s;
        s.rtf = asStored(QStringLiteral("A%1").arg(i + 1));
        if (type == TestAuthoring::TestType::OrderedSet) {
            if (marks.at(i) != 0)
                s.position = marks.at(i);
        } else {
            s.right = marks.at(i) == 1;
        }
        f.answers.append(s);
    }
    return f;
}
