#pragma once
// The one list of question types. The station, the editor, the printout, the demonstration
// data, the question interchange and the statistics ask it instead of switching on stored
// numbers, so a new type is one entry here.

#include <QList>
#include <QString>

namespace QuestionTypes {

// The stored value of tests.test_type.
enum class Code { SingleChoice = 1, MultipleChoice = 2, Essay = 3, OrderedSet = 4 };

// How the station takes the answer and how it is judged.
enum class Judging {
    OneMarked,  // a radio button per row; right when the one marked row is the right one
    AllMarked,  // a check box per row; right when exactly the right rows are marked
    Positions,  // an order box per row; right when every row has its position
    ByHand,     // free text, scored later by a teacher
};

// Where the station stores an answer of this type.
enum class ResultsTable { Tests /* results_tests */, Essays /* results_essay */ };

struct QuestionType {
    Code code;
    const char *name; // as the editor and the printout show it
    bool answerRows;  // has rows in `answers`, shown with a selector each
    Judging judging;
    ResultsTable results;
};

// Every type, in the order the editor offers them.
const QList<QuestionType> &All();
// The type stored as `code`; nullptr for a value no type has.
const QuestionType *Find(int code);
QString Name(Code code);
QString NameOf(int code); // empty for an unknown value

bool HasAnswerRows(int code);
// Scored by hand, stored in results_essay.
bool IsEssay(int code);
inline bool IsEssay(Code code) { return IsEssay(int(code)); }
// `correct` of an answer row holds a position (1..N) rather than a 1/0 mark.
bool CorrectIsPosition(int code);
inline bool CorrectIsPosition(Code code) { return CorrectIsPosition(int(code)); }

} // namespace QuestionTypes
