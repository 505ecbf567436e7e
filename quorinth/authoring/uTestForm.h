#pragma once
// The test form of the "Test Editor" mode: the question, the type, the points and up to ten
// answers with their right-answer markers. It shows a TestAuthoring::TestForm and gives back
// the one the author typed; every rule (type changes, answer count, markers, checks) is
// TestAuthoring's, this only wires controls to it. The editor window embeds it and places
// its actions (type items, Add/Delete Answer) in its own menus and toolbar.

#include "TestAuthoring.h"

#include <QWidget>

#include <array>
#include <functional>

class QAction;
class QActionGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QMenu;
class QRadioButton;
class QScrollArea;
class QShortcut;
class QSpinBox;
class QSplitter;
class QToolButton;
class FocusedEditorBars;
class OrderComboBox;
class RichTextEditor;

class TfrmTestForm : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmTestForm(QWidget *parent = nullptr);

    void setForm(const TestAuthoring::TestForm &form);
    TestAuthoring::TestForm typedForm() const;
    // Edit face (true) or view face: the view face is read-only and shows the view bar.
    void setEditing(bool editing);
    bool isEditing() const { return m_editing; }
    // The view bar's "Test Bank Score: " label (the bank's total comes from the window).
    void setBankScore(int score);
    // The view bar's marks for the current test's introduction and explanation (hidden with
    // no test shown).
    void setPresence(bool shown, bool introduction, bool explanation);

    QAction *typeAction(TestAuthoring::TestType type) const;
    QMenu *typeMenu() const { return pmTestType; }

    struct Slot {
        QWidget *pnlAns = nullptr;
        RichTextEditor *rvAns = nullptr;
        QWidget *pnlMarker = nullptr; // the slot's row in the marker column
        QWidget *pnlRadioAns = nullptr;
        QRadioButton *rbAns = nullptr;
        QWidget *pnlChbAns = nullptr;
        QCheckBox *chbAns = nullptr;
        QWidget *pnlCbOrder = nullptr;
        OrderComboBox *cbOrder = nullptr;
    };
    const Slot &answerSlot(int index) const { return m_slots[size_t(index)]; }

    // The editing toolbars of the editor the author is in (question or an answer).
    FocusedEditorBars *editorBars = nullptr;
    QWidget *pnlEditorBars = nullptr, *pnlTBEdit = nullptr, *pnlTBView = nullptr;
    QToolButton *tbtnTestType = nullptr;
    QMenu *pmTestType = nullptr;
    QLabel *lblTestTypeEdit = nullptr;
    QSpinBox *edtTestPointsEdit = nullptr;
    QLabel *lblTestBankScoreView = nullptr, *lblTestPointsView = nullptr, *lblTestTypeView = nullptr;
    QLabel *imgIntroduction = nullptr, *imgExplanation = nullptr;
    RichTextEditor *rvTest = nullptr;
    QSplitter *splTestForm = nullptr; // the question above the answers
    QGroupBox *gbAnswers = nullptr;
    QScrollArea *scbAnswers = nullptr;
    QWidget *pnlAnswerTypes = nullptr, *pnlAnswersText = nullptr;
    QAction *actAddAnswer = nullptr, *actDeleteAnswer = nullptr;

Q_SIGNALS:
    void changed();

private:
    QWidget *buildEditBar();
    QWidget *buildViewBar();
    QGroupBox *buildAnswers();
    // Shows the form's type, markers and slots; the answer texts of slots from `firstText` on
    // are loaded, the others stay as the author left them.
    void showForm(const TestAuthoring::TestForm &form, int firstText);
    void showType(TestAuthoring::TestType type);
    // Reads, changes and shows the form through one of TestAuthoring's commands.
    void applyCommand(const std::function<bool(TestAuthoring::TestForm &)> &command, int firstText);
    void chooseType(TestAuthoring::TestType type);
    void cycleType();
    void addAnswer();
    void deleteAnswer();
    void markByKey(int index);
    void offerPositions(int index);
    void userChanged();

    std::array<Slot, TestAuthoring::MaxAnswers> m_slots;
    QActionGroup *m_typeGroup = nullptr;
    QList<QShortcut *> m_slotKeys;
    // What the form holds but does not show (introduction, explanations), given back as set.
    TestAuthoring::TestForm m_shown;
    TestAuthoring::TestType m_type = TestAuthoring::TestType::SingleChoice;
    int m_answerCount = 0;
    bool m_editing = true;
    bool m_loading = false; // set while the controls are being filled, not by the author
    bool m_pointsTyped = false; // the author changed the points box since the form was set
};
